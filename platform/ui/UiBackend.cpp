#include "platform/ui/UiBackend.h"

#include "platform/core/Engine.h"

namespace engine {

namespace {
std::unique_ptr<UiBackend>& Installed() {
    static std::unique_ptr<UiBackend> backend = std::make_unique<UiBackend>();
    return backend;
}

// Widgets draw after the cameras: the render module's hook is added first (lower order).
const bool kModule = Engine::RegisterModule(
    "ui", 110, [] { Engine::AddPhaseHook(EnginePhase::Render, [] { Installed()->Draw(); }); }, nullptr);
}  // namespace

UiBackend& Ui::backend() { return *Installed(); }

void Ui::SetBackend(std::unique_ptr<UiBackend> backend) {
    Installed() = backend ? std::move(backend) : std::make_unique<UiBackend>();
}

}  // namespace engine
