#pragma once
// The drawing's shaders as text, with no OpenGL in sight: the renderer compiles them, and a
// check compiles every variant as desktop GLSL 3.30 and as GLSL ES 3.00 (the browser build's).
// A shader is its version line, the lit shader's feature switches (each "#define NAME 0|1"),
// then its body.
#include <string>
#include <vector>

namespace engine::desktop::shaders {

inline constexpr const char* kDesktopVersion = "#version 330 core\n";
inline constexpr const char* kEsVersion = "#version 300 es\n";

// Written once for both GLSL 3.30 core and GLSL ES 3.00: only the version line differs.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec3 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vUv = aUv;
    vShadow = (uShadowMatrix * world).xyz;
    gl_Position = uViewProjection * world;
}
)";

// Sun and sky light, the sun's shadow (four filtered taps of the shadow map: a soft edge),
// a grain laid over the surface in world space (asphalt, grass, dirt), up to four lamps,
// and haze that thickens with distance.
inline constexpr const char* kLitFragment = R"(
precision highp float;
precision mediump sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec3 vShadow;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2D uReflection;
uniform sampler2D uGrain;
uniform sampler2DShadow uShadowMap;
uniform float uReflect;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCameraPosition;
uniform float uUnlit;
uniform float uGloss;
uniform vec3 uEmission;
uniform vec4 uViewport;
uniform vec3 uGrainParams;
uniform vec3 uShadowParams;
uniform int uLampCount;
uniform vec4 uLampPosition[4];
uniform vec4 uLampColor[4];
uniform vec4 uLampAim[4];
out vec4 fragColor;

#if SHADOW
// One tap of the shadow map, filtered by the card across the four texels around it: a soft
// edge a few centimetres wide for the price of one lookup.
float SunShadow() {
    vec3 p = vShadow;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float s = texture(uShadowMap, vec3(p.xy, p.z - uShadowParams.z));
    // Fades out toward the edge of the mapped square rather than stopping at a line.
    return mix(1.0, s, clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0));
}
#endif

#if LAMPS
// One lamp's light on the pixel: falling off to nothing at its reach (position.w), inside its
// cone for a spot light (aim.w the cone's cosine; below -1.5 a lamp that lights all round).
vec3 Lamp(vec4 position, vec4 color, vec4 aim, vec3 n) {
    vec3 d = position.xyz - vWorld;
    float dist = length(d);
    vec3 l = d / max(dist, 0.001);
    float fall = clamp(1.0 - dist / position.w, 0.0, 1.0);
    float cone = aim.w < -1.5 ? 1.0 : smoothstep(aim.w, aim.w + 0.08, dot(-l, aim.xyz));
    return color.rgb * (fall * fall * cone * (max(dot(n, l), 0.0) * 0.8 + 0.2));
}
#endif

void main() {
#if TEXTURE
    vec4 base = uColor * vColor * texture(uTexture, vUv);
#else
    vec4 base = uColor * vColor;  // no picture on the surface: its colours alone
#endif
    vec3 rgb = base.rgb;
#if GRAIN
    vec4 g = texture(uGrain, vWorld.xz * uGrainParams.y);
    rgb *= 1.0 + ((g.r - 0.5) * uGrainParams.x + (g.g - 0.5) * uGrainParams.z) * 1.6;
#endif
#if !UNLIT
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
#if SHADOW
    diffuse *= SunShadow();
#endif
    vec3 light = mix(uGroundLight, uSkyLight, n.y * 0.5 + 0.5) + uLightColor * diffuse;
#if LAMPS
    // Written out lamp by lamp, each read from a fixed place: a software rasteriser reads a
    // uniform array at an index it cannot see through pixel by pixel.
    if (uLampCount > 0) light += Lamp(uLampPosition[0], uLampColor[0], uLampAim[0], n);
    if (uLampCount > 1) light += Lamp(uLampPosition[1], uLampColor[1], uLampAim[1], n);
    if (uLampCount > 2) light += Lamp(uLampPosition[2], uLampColor[2], uLampAim[2], n);
    if (uLampCount > 3) light += Lamp(uLampPosition[3], uLampColor[3], uLampAim[3], n);
#endif
    rgb *= light;
#if GLOSS
    vec3 toEye = normalize(uCameraPosition - vWorld);
    vec3 halfway = normalize(toEye - uLightDirection);
    rgb += uLightColor * (pow(max(dot(n, halfway), 0.0), 8.0 + 56.0 * uGloss) * uGloss * min(diffuse * 4.0, 1.0) * 0.6);
#endif
#endif
#if REFLECT
    vec2 screen = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    rgb = mix(rgb, texture(uReflection, screen).rgb, uReflect);
#endif
    rgb += uEmission;
#if FOG
    float f = 1.0 - exp(-max(length(vWorld - uCameraPosition) - uFog.x, 0.0) * uFog.y);
    rgb = mix(rgb, uFogColor, min(f, 0.92));
#endif
    fragColor = vec4(rgb, base.a);
}
)";

// The shadow map's pass: depth only.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0)); }
)";

inline constexpr const char* kDepthFragment = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The sky: one triangle over the whole viewport, coloured by the direction it looks: a
// gradient from the haze at the horizon to the deep blue overhead, the sun's glow, and
// clouds drawn from the grain texture projected onto a high flat layer, drifting slowly.
// The direction a pixel looks is worked out at the triangle's corners: the far plane's point
// less the camera's, both over the far point's w, is linear across the screen, so it comes to
// each pixel exact, and the pixel only normalises it (and turns it round where w is below zero).
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec4 vLook;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vLook = vec4(far.xyz - uCameraPosition * far.w, far.w);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec4 vLook;
uniform vec3 uLightDirection;
uniform vec3 uTint;
uniform vec3 uHorizon;
uniform sampler2D uGrain;
uniform float uTime;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vLook.xyz) * (vLook.w < 0.0 ? -1.0 : 1.0);
    vec3 zenith = vec3(0.16, 0.36, 0.74) * uTint;
    vec3 ground = uHorizon * 0.8;
    float up = dir.y;
    vec3 rgb = up > 0.0 ? mix(uHorizon, zenith, sqrt(max(up, 0.0))) : mix(uHorizon, ground, min(1.0, -up * 6.0));
    float sun = max(dot(dir, -uLightDirection), 0.0);
    if (up > 0.01) {
        vec2 layer = dir.xz / (up + 0.08) * 0.11 + vec2(uTime * 0.002, uTime * 0.0007);
        float c = texture(uGrain, layer).g;
        float cover = smoothstep(0.48, 0.72, c) * smoothstep(0.01, 0.25, up);
        vec3 cloud = mix(vec3(0.78, 0.8, 0.85), vec3(1.0, 0.98, 0.95), smoothstep(0.5, 0.9, c) * 0.6 + sun * 0.4);
        rgb = mix(rgb, cloud, cover * 0.9);
    }
    // The sun's disc and its glow, sun^600 and sun^12, by squaring: a software rasteriser
    // pays for a power function on every pixel of the sky.
    float s2 = sun * sun, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16, s64 = s32 * s32;
    float s128 = s64 * s64, s256 = s128 * s128, s512 = s256 * s256;
    rgb += vec3(1.0, 0.9, 0.7) * (s512 * s64 * s16 * s8 * 2.0 + s8 * s4 * 0.18);
    fragColor = vec4(rgb, 1.0);
}
)";

// The lit shader's switches, in the order of their bits in a variant's number.
inline constexpr const char* kLitFeatures[] = {"SHADOW", "GRAIN", "LAMPS", "REFLECT", "UNLIT", "FOG", "GLOSS", "TEXTURE"};
inline constexpr int kLitFeatureCount = 8;

inline std::string LitDefines(int features) {
    std::string d;
    for (int i = 0; i < kLitFeatureCount; ++i)
        d += std::string("#define ") + kLitFeatures[i] + ((features >> i) & 1 ? " 1\n" : " 0\n");
    return d;
}

struct Program {
    const char* name;
    const char* vertex;
    const char* fragment;
    bool variants;  // built once per combination of the lit shader's switches
};
inline std::vector<Program> Programs() {
    return {{"lit", kLitVertex, kLitFragment, true}, {"sky", kSkyVertex, kSkyFragment, false},
            {"shadow", kDepthVertex, kDepthFragment, false}};
}

}  // namespace engine::desktop::shaders
