#include "platform/render/RenderBackend.h"

#include "platform/core/Engine.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"

namespace engine {

namespace {
std::unique_ptr<RenderBackend>& Installed() {
    static std::unique_ptr<RenderBackend> backend = std::make_unique<RenderBackend>();
    return backend;
}

// Every start: fresh scene-wide settings and asset caches, and the cameras drawn in the
// Render phase of each tick.
const bool kModule = Engine::RegisterModule(
    "render", 100,
    [] {
        DrawSettings::Reset();
        Material::ClearCache();
        Engine::AddPhaseHook(EnginePhase::Render, [] { Installed()->Draw(); });
    },
    nullptr);
}  // namespace

RenderBackend& RenderBackend::current() { return *Installed(); }

void RenderBackend::Set(std::unique_ptr<RenderBackend> backend) {
    Installed() = backend ? std::move(backend) : std::make_unique<RenderBackend>();
}

}  // namespace engine
