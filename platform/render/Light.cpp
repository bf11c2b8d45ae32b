#include "platform/render/Light.h"

namespace engine {

namespace {
struct Settings {
    std::shared_ptr<Material> skybox;
    Color ambient{0.2f, 0.2f, 0.2f, 1.f};
    bool fog = false;
    int pixelLights = 4;
    bool invertCulling = false;
};
Settings& S() {
    static Settings s;
    return s;
}
}  // namespace

std::shared_ptr<Material> RenderSettings::skybox() { return S().skybox; }
void RenderSettings::SetSkybox(std::shared_ptr<Material> m) { S().skybox = std::move(m); }
Color RenderSettings::ambientLight() { return S().ambient; }
void RenderSettings::SetAmbientLight(const Color& c) { S().ambient = c; }
bool RenderSettings::fog() { return S().fog; }
void RenderSettings::SetFog(bool on) { S().fog = on; }
int RenderSettings::pixelLightCount() { return S().pixelLights; }
void RenderSettings::SetPixelLightCount(int count) { S().pixelLights = count < 0 ? 0 : count; }
bool RenderSettings::invertCulling() { return S().invertCulling; }
void RenderSettings::SetInvertCulling(bool invert) { S().invertCulling = invert; }
void RenderSettings::Reset() { S() = Settings{}; }

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Light)
ENGINE_REGISTER_COMPONENT(engine::Skybox)
