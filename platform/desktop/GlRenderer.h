#pragma once
// The render model drawn with OpenGL 3.3 core (shaders kept to what GLSL ES 3.00 also
// accepts, for a later browser build): meshes with normals and vertex colours under one
// directional light with fog, materials (colour, main texture, alpha blending), the sky,
// every camera into its viewport or render texture by depth and culling mask, particles,
// lines and 3D text. Moving bodies are drawn where DrawnPose puts them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/MeshCells.h"
#include "platform/render/Render.h"

namespace engine::desktop {

class GlRenderer : public RenderBackend {
public:
    GlRenderer();
    ~GlRenderer() override;

    void Draw() override;
    void SetDrawing(bool on) { drawing_ = on; }
    void RenderCamera(Camera& camera) override;

    // The texture a widget shows for `texture` (a render texture's picture); 0 when none.
    unsigned TextureId(const Texture* texture);
    // The glyph atlas 3D text is drawn with (set by the widget layer once its font is made).
    void SetFontAtlas(unsigned texture) { fontAtlas_ = texture; }

    // Time spent drawing in the last Draw(), in milliseconds of the CPU's wall clock.
    double lastDrawMilliseconds() const { return lastDrawMs_; }
    // Draw calls and triangles handed to OpenGL in the last Draw(): every camera, the shadow
    // map and the sky.
    long lastDrawCalls() const { return drawCalls_; }
    long lastTriangles() const { return triangles_; }

    // The line every shader starts with (platform/desktop/ShaderText.h holds the shaders).
    static const char* shaderVersion;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        uint32_t revision = 0;
        std::weak_ptr<Mesh> source;
        Vector3 boundsCentre{0, 0, 0}, boundsExtents{0, 0, 0};  // the mesh's own box
        std::vector<MeshCell> cells;  // a large mesh's cells of ground; empty: drawn whole
    };
    struct Target {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        std::weak_ptr<DrawTarget> source;
    };
    struct Item {
        const GpuMesh* mesh;
        Matrix4 model;
        const Material* material;
        float distance;
        int first, count;  // the stretch of the mesh's indices drawn
        bool ground;       // flat on the ground: drawn after what stands on it
        Vector3 centre{0, 0, 0};  // a ball around what is drawn, in the world
        float radius = 0;
    };

    GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
    // A mesh drawer as this frame shows it.
    struct Placed {
        const GpuMesh* mesh;
        Matrix4 model;
        const Material* material;
        Vector3 centre;  // of the mesh's box, in the world
        float size;      // about half the box's diagonal
        int layerBit;
        bool transparent, ground;
    };
    void Gather();
    std::vector<Placed> placed_;
    bool gathered_ = false;
    Target* TargetFor(DrawTarget& texture);
    struct Lamp {
        const Light* light;
        Vector3 position, aim;
        float distance;
    };
    void DrawSky(const Vector3& lightDir, const Vector3& horizon, const Color& tint);
    void SetLamps(bool night);
    void LampsFor(const Item& item);
    void DrawItems(std::vector<Item>& items, bool transparent);
    void DrawParticles(const Camera& camera, const Matrix4& view);
    void DrawLines(const Camera& camera, const Matrix4& view);
    void DrawTexts(const Camera& camera);
    void DrawDynamic(const std::vector<float>& vertices, unsigned texture, bool additive);
    void SetMaterial(const Material& material);

    // Features of the lit shader's variants.
    enum LitFeature { kShadowFeature = 1, kGrainFeature = 2, kLampsFeature = 4, kReflectFeature = 8, kUnlitFeature = 16, kFogFeature = 32, kGlossFeature = 64, kTextureFeature = 128 };
    static constexpr int kLitFeatureCount = 8;
    void UseLit(int features);
    int FeaturesFor(const Material& m) const;
    // What every variant used under the camera drawing now is given once.
    struct LitFrame {
        Vector3 lightDir{0, -1, 0}, lightColor{1, 1, 1}, skyLight{0.4f}, groundLight{0.2f}, haze{0.7f};
        Vector2 fog{0, 0};
        Vector4 viewport{0, 0, 1, 1};
        Matrix4 shadowMatrix{1.f};
        int lampCount = 0;
        Vector4 lampPosition[8], lampColor[8], lampAim[8];
    };
    // Which of the frame's lamps each lit variant was last given (bit i: lamp i), so that a
    // draw out of a lamp's reach leaves it out of the loop every pixel runs.
    uint32_t lampsGiven_[1 << kLitFeatureCount] = {};
    LitFrame litFrame_;
    unsigned litPrograms_[1 << kLitFeatureCount] = {};
    int litTables_[1 << kLitFeatureCount][32] = {};
    int* lit_ = nullptr;
    int litFeatures_ = 0, litBase_ = 0;
    uint64_t preparedLit_[(1 << kLitFeatureCount) / 64] = {};
    unsigned skyProgram_ = 0, depthProgram_ = 0;
    unsigned grainTexture_ = 0, shadowTexture_ = 0, shadowFbo_ = 0;
    std::vector<Item> casters_;
    std::vector<Lamp> lamps_;
    long drawCalls_ = 0, triangles_ = 0;
    bool grainOn_ = true;
    int depth_[2] = {};
    unsigned skyVao_ = 0;
    unsigned dynamicVao_ = 0, dynamicVbo_ = 0;
    unsigned whiteTexture_ = 0, puffTexture_ = 0, fontAtlas_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const DrawTarget*, Target> targets_;
    std::vector<Item> opaque_, transparent_;
    std::vector<float> scratch_;
    std::vector<float> ages_;
    Vector3 cameraPosition_{0, 0, 0};
    Vector4 frustum_[6];  // planes of the camera drawing now, inside positive
    static bool Within(const Vector3& centre, const Vector3& extents, const Matrix4& model, const Vector4 (&planes)[6]);
    std::vector<uint32_t> indexScratch_;
    Matrix4 viewProjection_{1.f};
    Vector2 viewportSize_{1, 1};
    double lastDrawMs_ = 0;
    bool drawing_ = true;
    int sky_[8] = {};   // and of the sky's
};

}  // namespace engine::desktop
