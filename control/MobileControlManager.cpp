#include "control/MobileControlManager.h"

#include <algorithm>

#include "control/InputManager.h"
#include "control/PlayerControl.h"
#include "control/UIButton.h"
#include "platform/store/Store.h"
#include "platform/ui/UI.h"
#include "presentation/RaceUI.h"
#include "presentation/PlayerCamera.h"

namespace Vanta {

namespace {
const char* const kControlTypeKey = "MobileControlType";
}

void MobileControlManager::OnCreate() {
    instance = this;
    if (!engine::Store::Has(kControlTypeKey)) engine::Store::SetString(kControlTypeKey, "Touch");
}

void MobileControlManager::OnDestroyed() {
    if (instance.get() == this) instance.reset();
}

void MobileControlManager::UpdateControls(PlayerControl* control) {
    const std::string type = engine::Store::GetString(kControlTypeKey);
    // Any other stored value leaves the panels as the scene has them.
    if (type == "Touch" || type == "Tilt") {
        const bool touch = type == "Touch";
        if (touchPanel) touchPanel->SetActiveFlag(touch);
        if (tiltPanel) tiltPanel->SetActiveFlag(!touch);
        if (control)
            control->mobileSteerType =
                touch ? PlayerControl::MobileSteerType::TouchSteer : PlayerControl::MobileSteerType::TiltToSteer;
    }
    playerControl = control;
    SetMobileUiButtons();
}

void MobileControlManager::SetMobileUiButtons() {
    if (!InputManager::instance) return;
    InputManager::MobileInput& slots = InputManager::instance->mobileInput;

    // Buttons on a hidden panel are not collected, so only the shown scheme is bound.
    for (UIButton* button : FindAllInChildren<UIButton>(false)) {
        using Action = UIButton::ButtonAction;
        switch (button->buttonAction) {
            case Action::Accelerate: slots.accelerate = button; continue;
            case Action::Brake: slots.brake = button; continue;
            case Action::Handbrake: slots.handBrake = button; continue;
            case Action::SteerLeft: slots.steerLeft = button; continue;
            case Action::SteerRight: slots.steerRight = button; continue;
            case Action::Nitro: slots.nitro = button; continue;
            default: break;
        }

        // The command buttons need a clickable widget on the same object.
        engine::Button* clickable = button->Get<engine::Button>();
        if (!clickable) continue;
        // Each button gets its command once, however often the controls are set up again:
        // a second pause handler would undo the first on every tap.
        const engine::Ref<UIButton> key(button);
        if (std::find(wiredButtons.begin(), wiredButtons.end(), key) != wiredButtons.end()) continue;

        switch (button->buttonAction) {
            case Action::Respawn: {
                // The player control remembered at the time of the tap.
                engine::Ref<MobileControlManager> self(this);
                clickable->clicked.Connect([self] {
                    if (self && self->playerControl) self->playerControl->Respawn();
                });
                break;
            }
            case Action::SwitchCamera: {
                engine::Ref<PlayerCamera> camera(engine::Scene::FindFirst<PlayerCamera>());
                if (!camera) continue;
                clickable->clicked.Connect([camera] {
                    if (camera) camera->SwitchCameras();
                });
                break;
            }
            case Action::Pause: {
                engine::Ref<RaceUI> ui(RaceUI::instance);
                if (!ui) continue;
                clickable->clicked.Connect([ui] {
                    if (ui) ui->PauseResume();
                });
                break;
            }
            default: continue;
        }
        wiredButtons.push_back(key);
    }
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::MobileControlManager)
