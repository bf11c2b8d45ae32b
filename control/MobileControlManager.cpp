#include "control/MobileControlManager.h"

#include <algorithm>

#include "control/InputManager.h"
#include "control/PlayerControl.h"
#include "control/UIButton.h"
#include "platform/store/Store.h"
#include "platform/ui/UI.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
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

void MobileControlManager::OnFrame() {
    // The controls are for driving: over the pause panel, the results or the replay they
    // would only lie under the buttons that are there to be pressed, and a tap meant for
    // those would steer.
    using State = RaceManager::RaceState;
    const RaceManager* race = RaceManager::instance;
    const bool driving = !race || race->_raceState == State::Racing || race->_raceState == State::StartingGrid;
    if (driving == shownWhileDriving_) return;
    shownWhileDriving_ = driving;
    for (const auto& [panel, shown] : {std::pair{touchPanel, touchShown_}, std::pair{tiltPanel, tiltShown_}})
        if (panel && shown) panel->SetActiveFlag(driving);
}

void MobileControlManager::UpdateControls(PlayerControl* control) {
    const std::string type = engine::Store::GetString(kControlTypeKey);
    // Any other stored value leaves the panels as the scene has them.
    if (type == "Touch" || type == "Tilt") {
        const bool touch = type == "Touch";
        touchShown_ = touch;
        tiltShown_ = !touch;
        if (touchPanel) touchPanel->SetActiveFlag(touch && shownWhileDriving_);
        if (tiltPanel) tiltPanel->SetActiveFlag(!touch && shownWhileDriving_);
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
                // The camera is looked for at the tap: the controls are set up on the first
                // frame, before the race switches its player camera on.
                clickable->clicked.Connect([] {
                    if (auto* camera = engine::Scene::FindFirst<PlayerCamera>()) camera->SwitchCameras();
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
