/*
 * Holds the scene-wide drawing settings in one block per world, read and written through static
 * accessors, and registers the light and sky components. Reset assigns a new block, so the
 * initialisers in Settings are the defaults.
 */
#include "platform/render/Light.h"

#include "platform/core/World.h"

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
    return World::Current().Part<Settings, struct SPart>();
}
}  // namespace

std::shared_ptr<Material> DrawSettings::skybox() { return S().skybox; }
void DrawSettings::SetSkybox(std::shared_ptr<Material> m) { S().skybox = std::move(m); }
Color DrawSettings::ambientLight() { return S().ambient; }
void DrawSettings::SetAmbientLight(const Color& c) { S().ambient = c; }
bool DrawSettings::fog() { return S().fog; }
void DrawSettings::SetFog(bool on) { S().fog = on; }
int DrawSettings::pixelLightCount() { return S().pixelLights; }
// A negative count is stored as 0, so -3 turns per-pixel lights off; there is no upper limit here.
void DrawSettings::SetPixelLightCount(int count) { S().pixelLights = count < 0 ? 0 : count; }
bool DrawSettings::invertCulling() { return S().invertCulling; }
void DrawSettings::SetInvertCulling(bool invert) { S().invertCulling = invert; }
void DrawSettings::Reset() { S() = Settings{}; }

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Light)
ENGINE_REGISTER_COMPONENT(engine::Skybox)
