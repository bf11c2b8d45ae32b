#include "platform/ui/UiBackend.h"

#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/ui/WidgetInput.h"

namespace engine {

namespace {
// Each world draws through its own backend: a headless one until a window installs its own.
struct InstalledBackend {
    std::unique_ptr<UiBackend> backend = std::make_unique<UiBackend>();
};
std::unique_ptr<UiBackend>& Installed() { return World::Current().Part<InstalledBackend>().backend; }

// Widgets draw after the cameras: the render module's hook is added first (lower order). The
// player's operations of this tick come just before, so that what is drawn is what they did.
const bool kModule = Engine::RegisterModule(
    "ui", 110,
    [] {
        WidgetInput::Reset();
        Engine::AddPhaseHook(EnginePhase::Render, [] {
            WidgetInput::Update();
            Installed()->Draw();
            WidgetInput::AfterDraw();
        });
    },
    [] { WidgetInput::Reset(); });
}  // namespace

UiBackend& Ui::backend() { return *Installed(); }

void Ui::SetBackend(std::unique_ptr<UiBackend> backend) {
    Installed() = backend ? std::move(backend) : std::make_unique<UiBackend>();
}

}  // namespace engine
