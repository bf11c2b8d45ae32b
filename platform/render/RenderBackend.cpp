#include "platform/render/RenderBackend.h"

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"

namespace engine {

namespace {
// Each world draws through its own backend: a headless one until a window installs its own.
struct InstalledBackend {
    std::unique_ptr<RenderBackend> backend = std::make_unique<RenderBackend>();
};
std::unique_ptr<RenderBackend>& Installed() { return World::Current().Part<InstalledBackend>().backend; }

// Every start: fresh scene-wide settings and asset caches, and the cameras drawn in the
// Render phase of each tick.
const bool kModule = Engine::RegisterModule(
    "render", 100,
    [] {
        DrawSettings::Reset();
        Material::ClearCache();
        // The backend is looked up at each draw, so one installed after start-up is used from the
        // next draw.
        Engine::AddPhaseHook(EnginePhase::Render, [] { Installed()->Draw(); });
    },
    nullptr);
}  // namespace

std::vector<CameraDrawListener*>& CameraListeners() {
    return World::Current().Part<std::vector<CameraDrawListener*>, struct ListenersPart>();
}

// The list does not own its listeners: each must be removed before it is destroyed. Adding one
// twice keeps a single entry.
void RenderBackend::AddCameraListener(CameraDrawListener* listener) {
    auto& l = CameraListeners();
    if (std::find(l.begin(), l.end(), listener) == l.end()) l.push_back(listener);
}

void RenderBackend::RemoveCameraListener(CameraDrawListener* listener) {
    auto& l = CameraListeners();
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

RenderBackend& RenderBackend::current() { return *Installed(); }

// The previous backend is destroyed here, so a reference obtained earlier from current() must not
// be kept across this call.
void RenderBackend::Set(std::unique_ptr<RenderBackend> backend) {
    Installed() = backend ? std::move(backend) : std::make_unique<RenderBackend>();
}

}  // namespace engine
