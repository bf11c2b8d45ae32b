#include "platform/desktop/GlRenderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/render/DrawnPose.h"

namespace engine::desktop {

namespace {

// One vertex: position, normal, colour, texture coordinate.
constexpr int kFloatsPerVertex = 12;

// Written once for both GLSL 3.30 core and GLSL ES 3.00: only the version line differs.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

const char* kLitFragment = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2D uReflection;
uniform float uReflect;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCameraPosition;
uniform float uUnlit;
uniform float uGloss;
uniform vec3 uEmission;
uniform vec4 uViewport;
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor * texture(uTexture, vUv);
    vec3 rgb = base.rgb;
    if (uUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        vec3 toEye = normalize(uCameraPosition - vWorld);
        vec3 halfway = normalize(toEye - uLightDirection);
        float shine = pow(max(dot(n, halfway), 0.0), 8.0 + 56.0 * uGloss) * uGloss;
        rgb = rgb * (uAmbient + uLightColor * diffuse) + uLightColor * shine * 0.6;
    }
    if (uReflect > 0.0) {
        vec2 screen = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
        rgb = mix(rgb, texture(uReflection, screen).rgb, uReflect);
    }
    rgb += uEmission;
    if (uFog.y > uFog.x) {
        float f = clamp((length(vWorld - uCameraPosition) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
        rgb = mix(rgb, uFogColor, f);
    }
    fragColor = vec4(rgb, base.a);
}
)";

// The sky: one triangle over the whole viewport, coloured by the direction it looks.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
precision mediump float;
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uTint;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    vec3 zenith = vec3(0.22, 0.42, 0.78);
    vec3 horizon = vec3(0.72, 0.82, 0.93);
    vec3 ground = vec3(0.42, 0.47, 0.40);
    float up = dir.y;
    vec3 rgb = up > 0.0 ? mix(horizon, zenith, pow(up, 0.6)) : mix(horizon, ground, min(1.0, -up * 6.0));
    float sun = max(dot(dir, -uLightDirection), 0.0);
    rgb += vec3(1.0, 0.9, 0.7) * (pow(sun, 600.0) * 2.0 + pow(sun, 12.0) * 0.15);
    fragColor = vec4(rgb * uTint * 2.0, 1.0);
}
)";

enum LitUniform {
    kModel, kViewProjection, kNormalMatrix, kColor, kTexture, kReflection, kReflect, kLightDirection, kLightColor,
    kAmbient, kFogColor, kFog, kCameraPosition, kUnlit, kGloss, kEmission, kViewport, kLitUniformCount
};
const char* kLitNames[] = {"uModel", "uViewProjection", "uNormalMatrix", "uColor", "uTexture", "uReflection",
                           "uReflect", "uLightDirection", "uLightColor", "uAmbient", "uFogColor", "uFog",
                           "uCameraPosition", "uUnlit", "uGloss", "uEmission", "uViewport"};
enum SkyUniform { kSkyInverse, kSkyCamera, kSkyLight, kSkyTint, kSkyUniformCount };
const char* kSkyNames[] = {"uInverseViewProjection", "uCameraPosition", "uLightDirection", "uTint"};

const Vector3 kHorizon{0.72f, 0.82f, 0.93f};

unsigned Compile(GLenum kind, const char* body, const char* what) {
    const std::string source = std::string("#version 330 core\n") + body;
    const char* text = source.c_str();
    const unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("Shader ") + what + " did not compile: " + log);
    }
    return s;
}

unsigned Link(const char* vertex, const char* fragment, const char* what) {
    const unsigned p = glCreateProgram();
    const unsigned v = Compile(GL_VERTEX_SHADER, vertex, what), f = Compile(GL_FRAGMENT_SHADER, fragment, what);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("Shader ") + what + " did not link: " + log);
    }
    return p;
}

void VertexLayout() {
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
}

bool Transparent(const Material& m) {
    return m.effectiveRenderQueue() >= 2500 || (m.shader && m.shader->transparent) || m.color.a < 0.999f;
}

bool Drawn(const Component& c, int mask) {
    return c.enabled() && c.sceneObject().activeWithParents() && (mask & (1 << c.sceneObject().layer()));
}

void PushVertex(std::vector<float>& v, const Vector3& p, const Color& c, float u, float t) {
    v.insert(v.end(), {p.x, p.y, p.z, 0.f, 1.f, 0.f, c.r, c.g, c.b, c.a, u, t});
}

// A quad as two triangles, corners in order around it.
void PushQuad(std::vector<float>& v, const Vector3 (&p)[4], const Color& c, const Vector2 (&uv)[4]) {
    for (int i : {0, 1, 2, 0, 2, 3}) PushVertex(v, p[i], c, uv[i].x, uv[i].y);
}

// A small repeatable scatter for particle i of an emitter.
float Hash(uint32_t n) {
    n = (n << 13u) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    return static_cast<float>(n & 0x7fffffffu) / 2147483647.f;
}

}  // namespace

GlRenderer::GlRenderer() {
    litProgram_ = Link(kLitVertex, kLitFragment, "lit");
    skyProgram_ = Link(kSkyVertex, kSkyFragment, "sky");
    for (int i = 0; i < kLitUniformCount; ++i) lit_[i] = glGetUniformLocation(litProgram_, kLitNames[i]);
    for (int i = 0; i < kSkyUniformCount; ++i) sky_[i] = glGetUniformLocation(skyProgram_, kSkyNames[i]);
    glGenVertexArrays(1, &skyVao_);
    glGenVertexArrays(1, &dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    VertexLayout();
    glBindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlRenderer::~GlRenderer() {
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : targets_) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    glDeleteTextures(1, &whiteTexture_);
    glDeleteBuffers(1, &dynamicVbo_);
    glDeleteVertexArrays(1, &dynamicVao_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteProgram(litProgram_);
    glDeleteProgram(skyProgram_);
}

void GlRenderer::Draw() {
    if (!drawing_) return;
    const auto start = std::chrono::steady_clock::now();
    // Meshes and targets whose assets are gone free their copies on the card.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Display::width(), Display::height());
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderBackend::Draw();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Display::width(), Display::height());
    lastDrawMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->vertices.empty() || mesh->triangles.empty()) return nullptr;
    GpuMesh& g = meshes_[mesh.get()];
    if (g.vao && g.revision == mesh->revision && !g.source.expired()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.source = mesh;
    g.revision = mesh->revision;
    const size_t n = mesh->vertices.size();
    scratch_.clear();
    scratch_.reserve(n * kFloatsPerVertex);
    for (size_t i = 0; i < n; ++i) {
        const Vector3& p = mesh->vertices[i];
        const Vector3 nn = i < mesh->normals.size() ? mesh->normals[i] : Vector3(0, 1, 0);
        const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white;
        const Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2(0, 0);
        scratch_.insert(scratch_.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->triangles.size() * sizeof(uint32_t)),
                 mesh->triangles.data(), GL_DYNAMIC_DRAW);
    VertexLayout();
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(mesh->triangles.size());
    const Bounds b = mesh->bounds();
    g.boundsCentre = b.center;
    g.boundsExtents = b.extents;
    return &g;
}

// A box outside any plane of the view is not drawn: racers behind the camera, the far side
// of the lap, most of the scene in a mirror.
bool GlRenderer::Visible(const GpuMesh& mesh, const Matrix4& model) const {
    const Vector3 c = Vector3(model * Vector4(mesh.boundsCentre, 1.f));
    const glm::mat3 m(model);
    const Vector3 e = mesh.boundsExtents;
    for (const Vector4& p : frustum_) {
        const Vector3 n(p);
        // The box's reach toward the plane's normal, through the model's axes.
        const float r = e.x * std::abs(glm::dot(n, m[0])) + e.y * std::abs(glm::dot(n, m[1])) + e.z * std::abs(glm::dot(n, m[2]));
        if (glm::dot(n, c) + p.w < -r) return false;
    }
    return true;
}

GlRenderer::Target* GlRenderer::TargetFor(DrawTarget& texture) {
    Target& t = targets_[&texture];
    const int w = std::max(1, texture.width), h = std::max(1, texture.height);
    if (t.fbo && t.width == w && t.height == h) return &t;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    t.width = w;
    t.height = h;
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Warning("Render texture " + std::to_string(w) + "x" + std::to_string(h) + " could not be made");
    texture.created = true;
    return &t;
}

unsigned GlRenderer::TextureId(const Texture* texture) {
    if (!texture) return 0;
    auto it = targets_.find(static_cast<const DrawTarget*>(texture));
    if (it != targets_.end()) return it->second.color;
    // A render texture not drawn into yet still shows (blank) rather than nothing.
    if (auto* rt = dynamic_cast<const DrawTarget*>(texture)) return TargetFor(const_cast<DrawTarget&>(*rt))->color;
    return whiteTexture_;
}

void GlRenderer::RenderCamera(Camera& camera) {
    // The target and the viewport on it.
    int tw = Display::width(), th = Display::height();
    if (camera.drawTarget) {
        Target* t = TargetFor(*camera.drawTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        tw = t->width;
        th = t->height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const int vx = static_cast<int>(std::lround(camera.rect.x * static_cast<float>(tw)));
    const int vy = static_cast<int>(std::lround(camera.rect.y * static_cast<float>(th)));
    const int vw = std::max(1, static_cast<int>(std::lround(camera.rect.z * static_cast<float>(tw))));
    const int vh = std::max(1, static_cast<int>(std::lround(camera.rect.w * static_cast<float>(th))));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    viewportSize_ = {static_cast<float>(vw), static_cast<float>(vh)};

    const Matrix4 view = camera.worldToCameraMatrix();
    viewProjection_ = camera.projectionMatrix() * view;
    {
        const Matrix4 t = glm::transpose(viewProjection_);
        const Vector4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (int i = 0; i < 6; ++i) {
            const float len = glm::length(Vector3(planes[i]));
            frustum_[i] = len > 0.f ? planes[i] / len : planes[i];
        }
    }
    cameraPosition_ = Vector3(glm::inverse(view)[3]);

    // The light the scene is lit by: its first directional light.
    Vector3 lightDir = glm::normalize(Vector3(-0.4f, -1.f, 0.3f));
    Color lightColor{1.f, 0.97f, 0.9f, 1.f};
    for (Light* l : Scene::FindAll<Light>()) {
        if (l->lightType != Light::Type::Directional || !l->enabled()) continue;
        lightDir = l->transform().forward();
        lightColor = l->color * l->intensity;
        break;
    }

    const bool sky = camera.background == Camera::Background::Sky;
    switch (camera.background) {
        case Camera::Background::Sky: glClear(GL_DEPTH_BUFFER_BIT); break;
        case Camera::Background::Plain:
            glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, camera.backgroundColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::Background::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
        case Camera::Background::Keep: break;
    }

    glUseProgram(litProgram_);
    glUniformMatrix4fv(lit_[kViewProjection], 1, GL_FALSE, &viewProjection_[0][0]);
    glUniform3fv(lit_[kLightDirection], 1, &lightDir[0]);
    glUniform3f(lit_[kLightColor], lightColor.r, lightColor.g, lightColor.b);
    const Color ambient = DrawSettings::ambientLight();
    glUniform3f(lit_[kAmbient], std::max(ambient.r, 0.35f), std::max(ambient.g, 0.37f), std::max(ambient.b, 0.42f));
    glUniform3fv(lit_[kFogColor], 1, &kHorizon[0]);
    const float far = camera.farDistance;
    if (DrawSettings::fog() || !camera.orthographic) glUniform2f(lit_[kFog], far * 0.3f, far * 1.1f);
    else glUniform2f(lit_[kFog], 0.f, 0.f);
    glUniform3fv(lit_[kCameraPosition], 1, &cameraPosition_[0]);
    glUniform4f(lit_[kViewport], static_cast<float>(vx), static_cast<float>(vy), viewportSize_.x, viewportSize_.y);
    glUniform1i(lit_[kTexture], 0);
    glUniform1i(lit_[kReflection], 1);

    // What this camera sees, opaque first, then the see-through things back to front.
    opaque_.clear();
    transparent_.clear();
    const int mask = camera.drawnLayers;
    auto collect = [&](Drawer& d, const std::shared_ptr<Mesh>& mesh) {
        if (!Drawn(d, mask) || !mesh) return;
        const GpuMesh* g = Upload(mesh);
        if (!g) return;
        const auto& mats = d.sharedMaterials;
        const Material* m = !mats.empty() && mats[0] ? mats[0].get() : nullptr;
        static const Material kPlain;
        if (!m) m = &kPlain;
        const Matrix4 model = DrawnPose::Correction(d.sceneObject()) * d.transform().localToWorldMatrix();
        if (!Visible(*g, model)) return;
        const float distance = glm::length(Vector3(model[3]) - cameraPosition_);
        (Transparent(*m) ? transparent_ : opaque_).push_back({g, model, m, distance});
    };
    for (MeshDrawer* d : Scene::FindAll<MeshDrawer>()) collect(*d, d->mesh);
    for (SkinnedMeshDrawer* d : Scene::FindAll<SkinnedMeshDrawer>()) collect(*d, d->mesh);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    DrawItems(opaque_, false);
    // The sky goes behind what is drawn, after it: only the pixels still empty are shaded.
    if (sky) {
        DrawSky(lightDir);
        glUseProgram(litProgram_);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
    DrawItems(transparent_, true);
    DrawLines(camera, view);
    DrawParticles(camera, view);
    DrawTexts(camera);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void GlRenderer::DrawSky(const Vector3& lightDir) {
    glUseProgram(skyProgram_);
    const Matrix4 inverse = glm::inverse(viewProjection_);
    glUniformMatrix4fv(sky_[kSkyInverse], 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(sky_[kSkyCamera], 1, &cameraPosition_[0]);
    glUniform3fv(sky_[kSkyLight], 1, &lightDir[0]);
    Color tint{0.5f, 0.5f, 0.5f, 1.f};
    if (auto skybox = DrawSettings::skybox(); skybox && skybox->HasProperty("_Tint")) tint = skybox->GetColor("_Tint");
    glUniform3f(sky_[kSkyTint], tint.r, tint.g, tint.b);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void GlRenderer::SetMaterial(const Material& m) {
    glUniform4f(lit_[kColor], m.color.r, m.color.g, m.color.b, m.color.a);
    const std::string& shader = m.shader ? m.shader->name : std::string();
    const bool unlit = shader.rfind("Unlit", 0) == 0 || shader.rfind("Particles", 0) == 0;
    glUniform1f(lit_[kUnlit], unlit ? 1.f : 0.f);
    glUniform1f(lit_[kGloss], std::clamp(m.GetFloat("_Glossiness"), 0.f, 1.f));
    Color e{0, 0, 0, 1};
    if (m.HasProperty("_EmissionColor")) e = m.GetColor("_EmissionColor");
    glUniform3f(lit_[kEmission], e.r * 0.6f, e.g * 0.6f, e.b * 0.6f);
    glActiveTexture(GL_TEXTURE0);
    unsigned tex = m.texture ? TextureId(m.texture.get()) : whiteTexture_;
    if (m.texture && m.texture->width == 0 && !dynamic_cast<const DrawTarget*>(m.texture.get())) tex = whiteTexture_;
    glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture_);
    // A mirror shows what its reflection camera drew, looked up where the pixel lies.
    float reflect = 0.f;
    if (shader == "Reflective/Mirror") {
        if (auto r = m.GetTexture("_ReflectionTex")) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, TextureId(r.get()));
            glActiveTexture(GL_TEXTURE0);
            reflect = 0.45f;
        }
    }
    glUniform1f(lit_[kReflect], reflect);
}

void GlRenderer::DrawItems(std::vector<Item>& items, bool transparent) {
    (void)transparent;
    const Material* current = nullptr;
    for (const Item& it : items) {
        if (it.material != current) {
            SetMaterial(*it.material);
            current = it.material;
        }
        glUniformMatrix4fv(lit_[kModel], 1, GL_FALSE, &it.model[0][0]);
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix3fv(lit_[kNormalMatrix], 1, GL_FALSE, &normal[0][0]);
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    }
}

void GlRenderer::DrawDynamic(const std::vector<float>& vertices, unsigned texture, bool additive) {
    if (vertices.empty()) return;
    const Matrix4 identity(1.f);
    const glm::mat3 normal(1.f);
    glUniformMatrix4fv(lit_[kModel], 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix3fv(lit_[kNormalMatrix], 1, GL_FALSE, &normal[0][0]);
    glUniform4f(lit_[kColor], 1, 1, 1, 1);
    glUniform1f(lit_[kUnlit], 1.f);
    glUniform1f(lit_[kReflect], 0.f);
    glUniform3f(lit_[kEmission], 0, 0, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / kFloatsPerVertex));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::DrawLines(const Camera& camera, const Matrix4& view) {
    scratch_.clear();
    const Vector3 camRight(view[0][0], view[1][0], view[2][0]);
    (void)camRight;
    for (LineDrawer* l : Scene::FindAll<LineDrawer>()) {
        if (!Drawn(*l, camera.drawnLayers) || l->positions.size() < 2) continue;
        const Matrix4 m = l->useWorldSpace ? Matrix4(1.f) : DrawnPose::Correction(l->sceneObject()) * l->transform().localToWorldMatrix();
        const size_t n = l->positions.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            const Vector3 a = Vector3(m * Vector4(l->positions[i], 1.f)), b = Vector3(m * Vector4(l->positions[i + 1], 1.f));
            const float ta = static_cast<float>(i) / static_cast<float>(n - 1), tb = static_cast<float>(i + 1) / static_cast<float>(n - 1);
            const Vector3 along = b - a;
            Vector3 side = glm::cross(along, cameraPosition_ - a);
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side);
            const float wa = glm::mix(l->startWidth, l->endWidth, ta) * 0.5f, wb = glm::mix(l->startWidth, l->endWidth, tb) * 0.5f;
            const float tm = (ta + tb) * 0.5f;
            const Color c = l->startColor * (1.f - tm) + l->endColor * tm;
            const Vector3 q[4] = {a - side * wa, b - side * wb, b + side * wb, a + side * wa};
            const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            PushQuad(scratch_, q, c, uv);
        }
    }
    DrawDynamic(scratch_, whiteTexture_, false);
}

void GlRenderer::DrawParticles(const Camera& camera, const Matrix4& view) {
    scratch_.clear();
    const Vector3 right(view[0][0], view[1][0], view[2][0]);
    const Vector3 up(view[0][1], view[1][1], view[2][1]);
    for (ParticleEmitter* e : Scene::FindAll<ParticleEmitter>()) {
        if (!Drawn(*e, camera.drawnLayers)) continue;
        if (ages_.size() < static_cast<size_t>(std::max(1, e->maxParticles))) ages_.resize(static_cast<size_t>(std::max(1, e->maxParticles)));
        const int n = e->LiveAges(ages_.data(), std::min(e->maxParticles, 400));
        if (n == 0) continue;
        const Matrix4 m = DrawnPose::Correction(e->sceneObject()) * e->transform().localToWorldMatrix();
        const Vector3 origin(m[3]);
        const Vector3 forward = glm::normalize(Vector3(m[2]) + Vector3(1e-6f));
        const uint32_t seed = static_cast<uint32_t>(e->totalEmitted());
        for (int i = 0; i < n; ++i) {
            const float age = ages_[static_cast<size_t>(i)];
            const float life = std::max(0.05f, e->startLifetime);
            const float t = std::clamp(age / life, 0.f, 1.f);
            const uint32_t k = seed - static_cast<uint32_t>(i);
            const Vector3 spread(Hash(k * 3u) - 0.5f, Hash(k * 3u + 1u) - 0.5f, Hash(k * 3u + 2u) - 0.5f);
            const Vector3 dir = glm::normalize(forward + spread * 0.6f);
            const Vector3 p = origin + dir * (e->startSpeed * age);
            const float size = e->startSize * (0.5f + t) * 0.5f;
            Color c = e->startColor;
            c.a *= (1.f - t);
            const Vector3 q[4] = {p - right * size - up * size, p + right * size - up * size, p + right * size + up * size,
                                  p - right * size + up * size};
            const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            PushQuad(scratch_, q, c, uv);
        }
    }
    DrawDynamic(scratch_, whiteTexture_, false);
}

void GlRenderer::DrawTexts(const Camera& camera) {
    if (!fontAtlas_ || !ImGui::GetCurrentContext()) return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Fonts.empty()) return;
    ImFont* font = atlas->Fonts.back();  // the largest size: sharpest when near
    scratch_.clear();
    for (WorldText* tm : Scene::FindAll<WorldText>()) {
        if (!Drawn(*tm, camera.drawnLayers) || tm->text.empty()) continue;
        const Matrix4 m = DrawnPose::Correction(tm->sceneObject()) * tm->transform().localToWorldMatrix();
        // One line is characterSize x (fontSize / 10) metres tall (the font's own size reads as 10).
        const float lineHeight = tm->characterSize * static_cast<float>(tm->fontSize > 0 ? tm->fontSize : 10) / 10.f;
        const float scale = lineHeight / font->FontSize;
        float width = 0;
        for (char ch : tm->text)
            if (const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(static_cast<unsigned char>(ch)))) width += g->AdvanceX;
        const int a = static_cast<int>(tm->anchor);
        const float ox = (a % 3 == 0) ? 0.f : (a % 3 == 1) ? -width * 0.5f : -width;
        const float oy = (a / 3 == 0) ? 0.f : (a / 3 == 1) ? -font->FontSize * 0.5f : -font->FontSize;
        // Text faces the way the label looks; seen from behind it reads mirrored, so the
        // glyph row is flipped to face the camera instead.
        const Vector3 origin(m[3]);
        const bool fromBehind = glm::dot(Vector3(m[2]), cameraPosition_ - origin) > 0.f;
        float x = ox;
        for (char ch : tm->text) {
            const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(static_cast<unsigned char>(ch)));
            if (!g) continue;
            const float x0 = (x + g->X0) * scale, x1 = (x + g->X1) * scale;
            const float y0 = -(oy + g->Y0) * scale, y1 = -(oy + g->Y1) * scale;
            auto P = [&](float px, float py) {
                return Vector3(m * Vector4(fromBehind ? -px : px, py, 0.f, 1.f));
            };
            // Local X flips with the viewing side so that words read left to right.
            const Vector3 q[4] = {P(x0, y1), P(x1, y1), P(x1, y0), P(x0, y0)};
            const Vector2 uv[4] = {{g->U0, g->V1}, {g->U1, g->V1}, {g->U1, g->V0}, {g->U0, g->V0}};
            PushQuad(scratch_, q, tm->color, uv);
            x += g->AdvanceX;
        }
    }
    DrawDynamic(scratch_, fontAtlas_, false);
}

}  // namespace engine::desktop
