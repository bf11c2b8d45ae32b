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

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        uint32_t revision = 0;
        std::weak_ptr<Mesh> source;
        Vector3 boundsCentre{0, 0, 0}, boundsExtents{0, 0, 0};  // the mesh's own box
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
    };

    GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
    Target* TargetFor(DrawTarget& texture);
    void DrawSky(const Vector3& lightDir);
    void DrawItems(std::vector<Item>& items, bool transparent);
    void DrawParticles(const Camera& camera, const Matrix4& view);
    void DrawLines(const Camera& camera, const Matrix4& view);
    void DrawTexts(const Camera& camera);
    void DrawDynamic(const std::vector<float>& vertices, unsigned texture, bool additive);
    void SetMaterial(const Material& material);

    unsigned litProgram_ = 0, skyProgram_ = 0;
    unsigned skyVao_ = 0;
    unsigned dynamicVao_ = 0, dynamicVbo_ = 0;
    unsigned whiteTexture_ = 0, fontAtlas_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const DrawTarget*, Target> targets_;
    std::vector<Item> opaque_, transparent_;
    std::vector<float> scratch_;
    std::vector<float> ages_;
    Vector3 cameraPosition_{0, 0, 0};
    Vector4 frustum_[6];  // planes of the camera drawing now, inside positive
    bool Visible(const GpuMesh& mesh, const Matrix4& model) const;
    Matrix4 viewProjection_{1.f};
    Vector2 viewportSize_{1, 1};
    double lastDrawMs_ = 0;
    bool drawing_ = true;
    int lit_[20] = {};  // uniform locations of the lit program
    int sky_[6] = {};   // and of the sky's
};

}  // namespace engine::desktop
