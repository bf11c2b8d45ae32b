#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/ShaderText.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/render/DrawnPose.h"
#include "platform/render/MeshCells.h"

namespace engine::desktop {

namespace {

// One vertex: position, normal, colour, texture coordinate.
constexpr int kFloatsPerVertex = 12;

enum LitUniform {
    kModel, kViewProjection, kNormalMatrix, kColor, kTexture, kReflection, kReflect, kLightDirection, kLightColor,
    kSkyLight, kGroundLight, kFogColor, kFog, kCameraPosition, kUnlit, kGloss, kEmission, kViewport, kGrain,
    kGrainParams, kShadowMap, kShadowMatrix, kShadowParams, kLampCount, kLampPosition, kLampColor, kLampAim,
    kLitUniformCount
};
const char* kLitNames[] = {"uModel", "uViewProjection", "uNormalMatrix", "uColor", "uTexture", "uReflection",
                           "uReflect", "uLightDirection", "uLightColor", "uSkyLight", "uGroundLight", "uFogColor",
                           "uFog", "uCameraPosition", "uUnlit", "uGloss", "uEmission", "uViewport", "uGrain",
                           "uGrainParams", "uShadowMap", "uShadowMatrix", "uShadowParams", "uLampCount",
                           "uLampPosition", "uLampColor", "uLampAim"};
enum SkyUniform { kSkyInverse, kSkyCamera, kSkySun, kSkyTint, kSkyHorizon, kSkyGrain, kSkyTime, kSkyUniformCount };
const char* kSkyNames[] = {"uInverseViewProjection", "uCameraPosition", "uLightDirection", "uTint", "uHorizon",
                           "uGrain", "uTime"};
enum DepthUniform { kDepthModel, kDepthViewProjection, kDepthUniformCount };
const char* kDepthNames[] = {"uModel", "uViewProjection"};

// The square of ground the sun's shadow map covers, centred a little ahead of the camera.
constexpr int kShadowSize = 1024;
constexpr float kShadowReach = 42.f;  // metres from the centre to an edge
// The lamps and head lights a pixel is lit by at night, nearest the camera first: each costs
// every lit pixel its share of the frame.
constexpr size_t kMostLamps = 4;  // the lit shader's lamp arrays hold four

// Equals the horizon colour written in the sky shader, so distant things fade into the sky; change
// the two together.
const Vector3 kHorizon{0.72f, 0.82f, 0.93f};

// Meshes this large (the track's road, verges, barriers, rows of trees) are drawn in cells
// of ground kCellSize metres across, each culled on its own.
constexpr size_t kCellMinTriangles = 1024;
constexpr float kCellSize = 40.f;

}  // namespace

// The first line every shader starts with: desktop GLSL; a browser build puts
// shaders::kEsVersion here, and the bodies are written to compile under both.
const char* GlRenderer::shaderVersion = shaders::kDesktopVersion;

namespace {

unsigned Compile(GLenum kind, const char* body, const char* what, const std::string& defines) {
    const std::string source = std::string(GlRenderer::shaderVersion) + defines + body;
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

unsigned Link(const char* vertex, const char* fragment, const char* what, const std::string& defines = {}) {
    const unsigned p = glCreateProgram();
    const unsigned v = Compile(GL_VERTEX_SHADER, vertex, what, defines),
                   f = Compile(GL_FRAGMENT_SHADER, fragment, what, defines);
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

// Describes the 12 floats of a vertex, 48 bytes: position at float 0, normal at 3, colour at 6,
// texture coordinate at 10. It records the array buffer bound at this moment into the bound vertex
// array, so both must be bound before the call. PushVertex and Upload must write the same order.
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

// One of three signs is enough: a late render queue, a shader flagged transparent, or a colour
// whose alpha is below 0.999.
bool Transparent(const Material& m) {
    return m.effectiveRenderQueue() >= 2500 || (m.shader && m.shader->transparent) || m.color.a < 0.999f;
}

bool Drawn(const Component& c, int mask) {
    return c.enabled() && c.sceneObject().activeWithParents() && (mask & (1 << c.sceneObject().layer()));
}

// The normal is a filler that keeps the layout the same as for meshes; DrawDynamic draws these
// vertices unlit.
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
    // Dropping the top bit leaves 0 to 2147483647, so the result lies within 0 to 1. The unsigned
    // arithmetic above wraps on overflow by definition, which makes the value repeatable.
    return static_cast<float>(n & 0x7fffffffu) / 2147483647.f;
}

// The grain every textured surface and the clouds share: 256×256, tiling, made here at start-up.
// Red is a fine speckle (asphalt stones, grass blades), green a soft value noise over a few
// octaves (patches of wear and colour, the clouds' shapes).
std::vector<uint8_t> MakeGrain(int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    auto lattice = [](int x, int y, int period, uint32_t seed) {
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
        return Hash(static_cast<uint32_t>(x * 7919 + y * 104729) + seed);
    };
    auto value = [&](float x, float y, int period, uint32_t seed) {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
        fx = fx * fx * (3.f - 2.f * fx);
        fy = fy * fy * (3.f - 2.f * fy);
        const float a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
        const float c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
            const float speck = Hash(static_cast<uint32_t>(y * size + x) * 2654435761u) * 0.6f +
                                value(static_cast<float>(x) / 2.f, static_cast<float>(y) / 2.f, size / 2, 11u) * 0.4f;
            float soft = 0.f, amp = 0.5f, total = 0.f;
            for (int o = 0, cells = 4; o < 5; ++o, cells *= 2, amp *= 0.5f) {
                const float k = static_cast<float>(cells) / static_cast<float>(size);
                soft += value(static_cast<float>(x) * k, static_cast<float>(y) * k, cells, 97u + static_cast<uint32_t>(o)) * amp;
                total += amp;
            }
            px[i] = static_cast<uint8_t>(std::clamp(speck, 0.f, 1.f) * 255.f);
            px[i + 1] = static_cast<uint8_t>(std::clamp(soft / total, 0.f, 1.f) * 255.f);
            px[i + 2] = 128;
            px[i + 3] = 255;
        }
    return px;
}

}  // namespace

// The lit shader in the variant with just the features asked for: a software rasteriser pays
// for every branch of a shader on every pixel, so what a surface does not use is left out
// rather than switched off. Each variant is built the first time it is wanted.
void GlRenderer::UseLit(int features) {
    unsigned& program = litPrograms_[features];
    if (!program) {
        program = Link(shaders::kLitVertex, shaders::kLitFragment, "lit", shaders::LitDefines(features));
        for (int i = 0; i < kLitUniformCount; ++i) litTables_[features][i] = glGetUniformLocation(program, kLitNames[i]);
    }
    lit_ = litTables_[features];
    glUseProgram(program);
    litFeatures_ = features;
    uint64_t& prepared = preparedLit_[features >> 6];
    const uint64_t bit = uint64_t{1} << (features & 63);
    if (prepared & bit) return;
    prepared |= bit;
    const LitFrame& f = litFrame_;
    glUniformMatrix4fv(lit_[kViewProjection], 1, GL_FALSE, &viewProjection_[0][0]);
    glUniform3fv(lit_[kLightDirection], 1, &f.lightDir[0]);
    glUniform3fv(lit_[kLightColor], 1, &f.lightColor[0]);
    glUniform3fv(lit_[kSkyLight], 1, &f.skyLight[0]);
    glUniform3fv(lit_[kGroundLight], 1, &f.groundLight[0]);
    glUniform3fv(lit_[kFogColor], 1, &f.haze[0]);
    glUniform2fv(lit_[kFog], 1, &f.fog[0]);
    glUniform3fv(lit_[kCameraPosition], 1, &cameraPosition_[0]);
    glUniform4fv(lit_[kViewport], 1, &f.viewport[0]);
    glUniform1i(lit_[kTexture], 0);
    glUniform1i(lit_[kReflection], 1);
    glUniform1i(lit_[kGrain], 2);
    glUniform1i(lit_[kShadowMap], 3);
    glUniformMatrix4fv(lit_[kShadowMatrix], 1, GL_FALSE, &f.shadowMatrix[0][0]);
    glUniform3f(lit_[kShadowParams], 1.f, 0.8f / static_cast<float>(kShadowSize), 0.0005f);
    glUniform1i(lit_[kLampCount], f.lampCount);
    lampsGiven_[features] = (1u << f.lampCount) - 1u;
    if (f.lampCount > 0) {
        glUniform4fv(lit_[kLampPosition], f.lampCount, &f.lampPosition[0][0]);
        glUniform4fv(lit_[kLampColor], f.lampCount, &f.lampColor[0][0]);
        glUniform4fv(lit_[kLampAim], f.lampCount, &f.lampAim[0][0]);
    }
}

// The features a material needs from the lit shader under this camera.
int GlRenderer::FeaturesFor(const Material& m) const {
    const std::string& shader = m.shader ? m.shader->name : std::string();
    int f = litBase_;
    if (shader.rfind("Unlit", 0) == 0 || shader.rfind("Particles", 0) == 0) f = (f & kFogFeature) | kUnlitFeature;
    if (grainOn_ && m.GetFloat("_Grain") > 0.f) f |= kGrainFeature;
    if (!(f & kUnlitFeature) && m.GetFloat("_Glossiness") > 0.f) f |= kGlossFeature;
    if (shader == "Reflective/Mirror" && m.GetTexture("_ReflectionTex")) f |= kReflectFeature;
    // Only a render texture shows on a surface (any other draws as plain white): without one
    // the pixel skips the texture lookup.
    if (m.texture && dynamic_cast<const DrawTarget*>(m.texture.get())) f |= kTextureFeature;
    return f;
}

GlRenderer::GlRenderer() {
    skyProgram_ = Link(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    depthProgram_ = Link(shaders::kDepthVertex, shaders::kDepthFragment, "shadow");
    UseLit(0);
    for (int i = 0; i < kSkyUniformCount; ++i) sky_[i] = glGetUniformLocation(skyProgram_, kSkyNames[i]);
    for (int i = 0; i < kDepthUniformCount; ++i) depth_[i] = glGetUniformLocation(depthProgram_, kDepthNames[i]);
    {
        const int size = 256;
        const std::vector<uint8_t> grain = MakeGrain(size);
        glGenTextures(1, &grainTexture_);
        glBindTexture(GL_TEXTURE_2D, grainTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, grain.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    {
        glGenTextures(1, &shadowTexture_);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("The sun's shadow map could not be made; the race is drawn without shadows");
            glDeleteFramebuffers(1, &shadowFbo_);
            shadowFbo_ = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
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
    // A soft round puff for particles: smoke, dust and flames read as clouds, not as the
    // squares their quads are.
    constexpr int kPuff = 32;
    std::vector<uint8_t> puff(static_cast<size_t>(kPuff * kPuff * 4), 255);
    for (int y = 0; y < kPuff; ++y)
        for (int x = 0; x < kPuff; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kPuff * 2.f - 1.f;
            const float dy = (static_cast<float>(y) + 0.5f) / kPuff * 2.f - 1.f;
            const float r = std::min(1.f, std::sqrt(dx * dx + dy * dy));
            const float a = (1.f - r) * (1.f - r) * (3.f - 2.f * (1.f - r));  // smooth falloff to the rim
            puff[static_cast<size_t>((y * kPuff + x) * 4 + 3)] = static_cast<uint8_t>(std::lround(a * 255.f));
        }
    glGenTextures(1, &puffTexture_);
    glBindTexture(GL_TEXTURE_2D, puffTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPuff, kPuff, 0, GL_RGBA, GL_UNSIGNED_BYTE, puff.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
    glDeleteTextures(1, &puffTexture_);
    glDeleteTextures(1, &grainTexture_);
    glDeleteTextures(1, &shadowTexture_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteProgram(depthProgram_);
    glDeleteBuffers(1, &dynamicVbo_);
    glDeleteVertexArrays(1, &dynamicVao_);
    glDeleteVertexArrays(1, &skyVao_);
    for (unsigned p : litPrograms_)
        if (p) glDeleteProgram(p);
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
    drawCalls_ = 0;
    triangles_ = 0;
    gathered_ = false;
    RenderBackend::Draw();
    // A camera drawn between frames (by a screen of its own) finds its drawers afresh.
    gathered_ = false;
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
    const Bounds b = mesh->bounds();
    g.boundsCentre = b.center;
    g.boundsExtents = b.extents;
    g.cells.clear();
    // A mesh code rewrites in place (the skidmarks) changes too often to be cut up.
    if (mesh->revision == 0) g.cells = MeshCells::Split(*mesh, kCellSize, kCellMinTriangles, indexScratch_);
    const std::vector<uint32_t>& indices = g.cells.empty() ? mesh->triangles : indexScratch_;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_DYNAMIC_DRAW);
    VertexLayout();
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(indices.size());
    return &g;
}

// A box outside any plane of the view is not drawn: racers behind the camera, the far side
// of the lap, most of the scene in a mirror.
bool GlRenderer::Within(const Vector3& centre, const Vector3& extents, const Matrix4& model, const Vector4 (&planes)[6]) {
    const Vector3 c = Vector3(model * Vector4(centre, 1.f));
    const glm::mat3 m(model);
    const Vector3 e = extents;
    for (const Vector4& p : planes) {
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

// Every mesh drawer shown this frame, where it is and what it is drawn with: the same for
// every camera of the frame (the mirrors' and the minimap's too), so found and placed once.
void GlRenderer::Gather() {
    gathered_ = true;
    placed_.clear();
    auto place = [&](Drawer& d, const std::shared_ptr<Mesh>& mesh) {
        if (!d.enabled() || !d.sceneObject().activeWithParents() || !mesh) return;
        const GpuMesh* g = Upload(mesh);
        if (!g) return;
        const auto& mats = d.sharedMaterials;
        const Material* m = !mats.empty() && mats[0] ? mats[0].get() : nullptr;
        static const Material kPlain;
        if (!m) m = &kPlain;
        Placed p{g, DrawnPose::Correction(d.sceneObject()) * d.transform().localToWorldMatrix(), m, {}, 0.f,
                 1 << d.sceneObject().layer(), Transparent(*m), m->HasProperty("_NoShadow")};
        // About half the box's diagonal, and the box's middle.
        p.size = glm::length(glm::mat3(p.model) * g->boundsExtents);
        p.centre = Vector3(p.model * Vector4(g->boundsCentre, 1.f));
        placed_.push_back(p);
    };
    for (MeshDrawer* d : Scene::FindAll<MeshDrawer>()) place(*d, d->mesh);
    for (SkinnedMeshDrawer* d : Scene::FindAll<SkinnedMeshDrawer>()) place(*d, d->mesh);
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
    bool sunShadows = true;
    for (Light* l : Scene::FindAll<Light>()) {
        if (l->lightType != Light::Type::Directional || !l->enabled()) continue;
        lightDir = l->transform().forward();
        lightColor = l->color * l->intensity;
        sunShadows = l->shadows;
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

    // What this camera sees, opaque first, then the see-through things back to front. Every
    // drawer is gathered once; the shadow pass and the view each keep what lies in their box.
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    const int mask = camera.drawnLayers;
    // The sun's shadow is drawn for the cameras that show the race on the screen; the mirrors
    // and the minimap look at it without one (their pictures are small or seen from above).
    const bool shadowed = sunShadows && shadowFbo_ && !camera.drawTarget && !camera.orthographic;
    Matrix4 shadowViewProjection(1.f);
    if (shadowed) {
        // Centred ahead of the camera along the ground, and moved in whole texels so that the
        // shadows' edges do not crawl as the camera moves.
        const Matrix4 toWorld = glm::inverse(view);
        Vector3 ahead = Vector3(toWorld[2]);
        ahead.y = 0.f;
        if (glm::length(ahead) < 1e-3f) ahead = {0, 0, 1};
        Vector3 centre = cameraPosition_ + glm::normalize(ahead) * (kShadowReach * 0.7f);
        const Vector3 sun = glm::normalize(-lightDir);
        const Vector3 upHint = std::abs(sun.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        Matrix4 lightView = glm::lookAt(Vector3(0.f), -sun, upHint);
        Vector3 c = Vector3(lightView * Vector4(centre, 1.f));
        const float texel = 2.f * kShadowReach / static_cast<float>(kShadowSize);
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        const Matrix4 lightProjection =
            glm::ortho(c.x - kShadowReach, c.x + kShadowReach, c.y - kShadowReach, c.y + kShadowReach, -c.z - 80.f, -c.z + 80.f);
        shadowViewProjection = lightProjection * lightView;
    }
    Vector4 shadowPlanes[6];
    {
        const Matrix4 t = glm::transpose(shadowViewProjection);
        const Vector4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (int i = 0; i < 6; ++i) {
            const float len = glm::length(Vector3(planes[i]));
            shadowPlanes[i] = len > 0.f ? planes[i] / len : planes[i];
        }
    }
    // What would cover a few pixels at most is left out (a far racer's fingers, lights and
    // rims cost a draw each and show nothing): below `smallest` times its distance in a
    // perspective view, below `smallestFlat` metres in a flat one (the minimap, where the
    // racers' pointers show them). The mirrors' small, blurred pictures leave out more.
    float smallest = 0.f, smallestFlat = 0.f;
    if (!camera.orthographic) {
        const float perRadian = viewportSize_.y / (2.f * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
        smallest = (camera.drawTarget ? 6.f : 2.5f) / std::max(perRadian, 1.f);
    } else {
        smallestFlat = 2.5f * 2.f * camera.halfHeight / std::max(viewportSize_.y, 1.f);
    }
    if (!gathered_) Gather();
    for (const Placed& p : placed_) {
        if (!(mask & p.layerBit)) continue;
        const GpuMesh* g = p.mesh;
        const Matrix4& model = p.model;
        const Material* m = p.material;
        const float size = p.size;
        const float distance = glm::length(p.centre - cameraPosition_);
        if (size < distance * smallest || size < smallestFlat) continue;
        // Flat things on the ground (road, verges, kerbs, paint: their materials say so),
        // see-through ones and small parts (lamps, fingers, or anything far off) cast no
        // shadow worth its cost.
        const bool casts = shadowed && !p.transparent && !p.ground && size > 0.3f && size > distance * 0.01f;
        if (g->cells.empty()) {
            if (casts && Within(g->boundsCentre, g->boundsExtents, model, shadowPlanes))
                casters_.push_back({g, model, m, 0.f, 0, g->indexCount, false});
            if (!Within(g->boundsCentre, g->boundsExtents, model, frustum_)) continue;
            (p.transparent ? transparent_ : opaque_).push_back({g, model, m, distance, 0, g->indexCount, p.ground, p.centre, size});
            continue;
        }
        // Cell by cell: each run of neighbouring cells in view is one draw, placed by its
        // nearest cell.
        auto runs = [&](std::vector<Item>& into, const Vector4 (&planes)[6], bool measure) {
            Item run{g, model, m, 0.f, 0, 0, p.ground};
            Vector3 lo(0.f), hi(0.f);  // the run's box in the world, for its ball
            const auto close = [&] {
                run.centre = (lo + hi) * 0.5f;
                run.radius = glm::length(hi - lo) * 0.5f;
                into.push_back(run);
            };
            for (const MeshCell& k : g->cells) {
                if (!Within(k.bounds.center, k.bounds.extents, model, planes)) continue;
                const Vector3 centre = Vector3(model * Vector4(k.bounds.center, 1.f));
                const float d = measure ? glm::length(centre - cameraPosition_) : 0.f;
                const Vector3 reach = Vector3(glm::length(glm::mat3(model) * k.bounds.extents));
                if (run.count > 0 && run.first + run.count == k.first) {
                    run.count += k.count;
                    run.distance = std::min(run.distance, d);
                    lo = glm::min(lo, centre - reach);
                    hi = glm::max(hi, centre + reach);
                    continue;
                }
                if (run.count > 0) close();
                run.first = k.first;
                run.count = k.count;
                run.distance = d;
                lo = centre - reach;
                hi = centre + reach;
            }
            if (run.count > 0) close();
        };
        if (casts) runs(casters_, shadowPlanes, false);
        runs(p.transparent ? transparent_ : opaque_, frustum_, true);
    }

    if (shadowed) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.f);
        glUseProgram(depthProgram_);
        glUniformMatrix4fv(depth_[kDepthViewProjection], 1, GL_FALSE, &shadowViewProjection[0][0]);
        for (const Item& it : casters_) {
            glUniformMatrix4fv(depth_[kDepthModel], 1, GL_FALSE, &it.model[0][0]);
            glBindVertexArray(it.mesh->vao);
            glDrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(it.first) * sizeof(uint32_t)));
            ++drawCalls_;
            triangles_ += it.count / 3;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (camera.drawTarget) glBindFramebuffer(GL_FRAMEBUFFER, TargetFor(*camera.drawTarget)->fbo);
        else glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
    }

    // Day or night: a camera that clears to a plain dark colour is under a night sky, and its
    // haze is that colour; by day the haze is the sky's own horizon.
    Color tint{0.5f, 0.5f, 0.5f, 1.f};
    if (auto skybox = DrawSettings::skybox(); skybox && skybox->HasProperty("_Tint")) tint = skybox->GetColor("_Tint");
    const Vector3 horizon = kHorizon;
    Vector3 haze = horizon;
    if (camera.background == Camera::Background::Plain)
        haze = {camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b};
    const float brightness = 0.2126f * haze.x + 0.7152f * haze.y + 0.0722f * haze.z;
    const bool night = brightness < 0.2f;

    LitFrame& f = litFrame_;
    f.lightDir = lightDir;
    f.lightColor = {lightColor.r, lightColor.g, lightColor.b};
    // Sky light from above, bluish; light thrown back by the ground from below, dimmer and warmer.
    const Color ambient = DrawSettings::ambientLight();
    f.skyLight = night ? Vector3(0.1f, 0.12f, 0.2f)
                       : Vector3(std::max(ambient.r, 0.36f), std::max(ambient.g, 0.4f), std::max(ambient.b, 0.5f));
    f.groundLight = night ? Vector3(0.05f, 0.05f, 0.06f) : f.skyLight * Vector3(0.62f, 0.6f, 0.5f);
    f.haze = haze;
    const float far = camera.farDistance;
    const bool fogged = DrawSettings::fog() || !camera.orthographic;
    f.fog = fogged ? Vector2(far * 0.04f, (night ? 3.2f : 2.2f) / far) : Vector2(0.f);
    f.viewport = {static_cast<float>(vx), static_cast<float>(vy), viewportSize_.x, viewportSize_.y};
    const Matrix4 bias = glm::translate(Matrix4(1.f), Vector3(0.5f)) * glm::scale(Matrix4(1.f), Vector3(0.5f));
    f.shadowMatrix = bias * shadowViewProjection;
    // The mirrors' pictures are small and dim: they show the lamps' glowing heads, not their light.
    SetLamps(night && !camera.drawTarget);
    grainOn_ = !camera.orthographic;
    litBase_ = (shadowed ? kShadowFeature : 0) | (f.lampCount > 0 ? kLampsFeature : 0) | (fogged ? kFogFeature : 0);
    std::fill(std::begin(preparedLit_), std::end(preparedLit_), uint64_t{0});
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, grainTexture_);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Near things first, so that the rasteriser skips the ground they hide; the ground itself
    // (which casts no shadow) after the rest.
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.ground != b.ground) return b.ground;
        return a.distance < b.distance;
    });
    DrawItems(opaque_, false);
    // The sky goes behind what is drawn, after it: only the pixels still empty are shaded.
    if (sky) {
        DrawSky(lightDir, horizon, tint);
        UseLit(litFeatures_);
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

// The lamps nearest the camera light what is drawn: the scene's point and spot lights (lamp
// posts, head lights), four at most (what the lit shader takes), and only under a night sky,
// where they show.
void GlRenderer::SetLamps(bool night) {
    LitFrame& f = litFrame_;
    f.lampCount = 0;
    if (!night) return;
    lamps_.clear();
    for (Light* l : Scene::FindAll<Light>()) {
        if (l->lightType == Light::Type::Directional || !l->enabled() || !l->sceneObject().activeWithParents()) continue;
        const Matrix4 m = DrawnPose::Correction(l->sceneObject()) * l->transform().localToWorldMatrix();
        const Vector3 p(m[3]);
        const float d = glm::length(p - cameraPosition_);
        if (d > l->range + 80.f) continue;
        lamps_.push_back({l, p, glm::normalize(Vector3(m[2]) + Vector3(1e-6f)), d});
    }
    std::sort(lamps_.begin(), lamps_.end(), [](const Lamp& a, const Lamp& b) { return a.distance < b.distance; });
    f.lampCount = static_cast<int>(std::min<size_t>(lamps_.size(), kMostLamps));
    for (int i = 0; i < f.lampCount; ++i) {
        const Lamp& k = lamps_[static_cast<size_t>(i)];
        f.lampPosition[i] = Vector4(k.position, std::max(1.f, k.light->range));
        const Color c = k.light->color * k.light->intensity;
        f.lampColor[i] = Vector4(c.r, c.g, c.b, 1.f);
        const bool spot = k.light->lightType == Light::Type::Spot;
        f.lampAim[i] = Vector4(k.aim, spot ? std::cos(glm::radians(k.light->spotAngle * 0.5f)) : -2.f);
    }
}

// The variant in use gets the lamps whose reach touches the item's ball: the same light on
// every pixel, for fewer turns of the lamp loop on the pixels of things no lamp reaches.
void GlRenderer::LampsFor(const Item& item) {
    const LitFrame& f = litFrame_;
    uint32_t mask = 0;
    for (int i = 0; i < f.lampCount; ++i)
        if (glm::length(Vector3(f.lampPosition[i]) - item.centre) < f.lampPosition[i].w + item.radius) mask |= 1u << i;
    uint32_t& given = lampsGiven_[litFeatures_];
    if (mask == given) return;
    given = mask;
    Vector4 position[8], color[8], aim[8];
    int n = 0;
    for (int i = 0; i < f.lampCount; ++i)
        if (mask & (1u << i)) {
            position[n] = f.lampPosition[i];
            color[n] = f.lampColor[i];
            aim[n] = f.lampAim[i];
            ++n;
        }
    glUniform1i(lit_[kLampCount], n);
    if (n > 0) {
        glUniform4fv(lit_[kLampPosition], n, &position[0][0]);
        glUniform4fv(lit_[kLampColor], n, &color[0][0]);
        glUniform4fv(lit_[kLampAim], n, &aim[0][0]);
    }
}

void GlRenderer::DrawSky(const Vector3& lightDir, const Vector3& horizon, const Color& tint) {
    glUseProgram(skyProgram_);
    const Matrix4 inverse = glm::inverse(viewProjection_);
    glUniformMatrix4fv(sky_[kSkyInverse], 1, GL_FALSE, &inverse[0][0]);
    glUniform3fv(sky_[kSkyCamera], 1, &cameraPosition_[0]);
    glUniform3fv(sky_[kSkySun], 1, &lightDir[0]);
    glUniform3f(sky_[kSkyTint], std::clamp(tint.r * 2.f, 0.5f, 1.5f), std::clamp(tint.g * 2.f, 0.5f, 1.5f),
                std::clamp(tint.b * 2.f, 0.5f, 1.5f));
    glUniform3fv(sky_[kSkyHorizon], 1, &horizon[0]);
    glUniform1i(sky_[kSkyGrain], 2);
    glUniform1f(sky_[kSkyTime], static_cast<float>(std::fmod(Clock::realNowPrecise(), 10000.0)));
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    ++triangles_;
    glDepthMask(GL_TRUE);
}

void GlRenderer::SetMaterial(const Material& m) {
    const int features = FeaturesFor(m);
    if (features != litFeatures_ || !lit_) UseLit(features);
    glUniform4f(lit_[kColor], m.color.r, m.color.g, m.color.b, m.color.a);
    const std::string& shader = m.shader ? m.shader->name : std::string();
    glUniform1f(lit_[kGloss], std::clamp(m.GetFloat("_Glossiness"), 0.f, 1.f));
    Color e{0, 0, 0, 1};
    if (m.HasProperty("_EmissionColor")) e = m.GetColor("_EmissionColor");
    glUniform3f(lit_[kEmission], e.r * 0.6f, e.g * 0.6f, e.b * 0.6f);
    // "_Grain": how strongly the shared grain shows on the surface; "_GrainScale": its
    // repeats per metre; "_Patches": the strength of the broad patches under it.
    glUniform3f(lit_[kGrainParams], m.GetFloat("_Grain"), m.HasProperty("_GrainScale") ? m.GetFloat("_GrainScale") : 1.f,
                m.GetFloat("_Patches"));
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
    lit_ = nullptr;
    for (const Item& it : items) {
        if (it.material != current) {
            SetMaterial(*it.material);
            current = it.material;
        }
        if (litFeatures_ & kLampsFeature) LampsFor(it);
        glUniformMatrix4fv(lit_[kModel], 1, GL_FALSE, &it.model[0][0]);
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix3fv(lit_[kNormalMatrix], 1, GL_FALSE, &normal[0][0]);
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(it.first) * sizeof(uint32_t)));
        ++drawCalls_;
        triangles_ += it.count / 3;
    }
}

void GlRenderer::DrawDynamic(const std::vector<float>& vertices, unsigned texture, bool additive) {
    if (vertices.empty()) return;
    const Matrix4 identity(1.f);
    const glm::mat3 normal(1.f);
    UseLit((litBase_ & kFogFeature) | kUnlitFeature | kTextureFeature);
    glUniformMatrix4fv(lit_[kModel], 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix3fv(lit_[kNormalMatrix], 1, GL_FALSE, &normal[0][0]);
    glUniform4f(lit_[kColor], 1, 1, 1, 1);
    glUniform3f(lit_[kEmission], 0, 0, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / kFloatsPerVertex));
    ++drawCalls_;
    triangles_ += static_cast<long>(vertices.size() / kFloatsPerVertex / 3);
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
    DrawDynamic(scratch_, puffTexture_, false);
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
