/*
 * Turns the player's keyboard, game-controller or on-screen input into throttle, brake, steering,
 * handbrake and nitro for the vehicle controller found at creation. The first frame needs an
 * InputManager to exist and, unless the input type is Desktop, has MobileControlManager bind the
 * on-screen buttons into it. From then on every frame reads one set of bindings, and both the
 * desktop and the mobile path end in SendInputs, which settles throttle against brake before the
 * vehicle sees them. Pause and respawn go to RaceManager instead of the vehicle.
 */
#include "control/PlayerControl.h"

#include "control/InputManager.h"
#include "control/MobileControlManager.h"
#include "control/UIButton.h"
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/VehicleController.h"

namespace Vanta {

namespace {
constexpr float kRespawnGrace = 3.f;  // s of ignored collisions after a respawn
}

// ---------------------------------------------------------------------------------------------
// Set-up

void PlayerControl::OnCreate() {
    vehicle = VehicleController::Of(sceneObject());
}

void PlayerControl::OnFirstFrame() {
    if (!InputManager::instance) {
        engine::Log::Error(
            "No Input Manager Found! Please Create an Input Manager by going to Window/VantaTools/RaceComponents");
        SetEnabled(false);
        return;
    }
    // Only the exact word the menu writes turns it on.
    autoAcceleration = engine::Store::GetString("AutoAcceleration") == "True";
    // May overwrite mobileSteerType with the stored steering choice, and fills the button slots
    // that MobileControl reads.
    if (inputType != InputTypes::Desktop && MobileControlManager::instance)
        MobileControlManager::instance->UpdateControls(this);
}

// ---------------------------------------------------------------------------------------------
// Every frame

void PlayerControl::OnFrame() {
    // Re-enabled after switching itself off for want of bindings: still nothing to read.
    if (!InputManager::instance) return;
    if (inputType == InputTypes::Desktop)
        DesktopControl();
    else
        MobileControl();  // Automatic plays exactly like Mobile
}

// Dereferences the input manager unchecked, relying on the test in OnFrame.
void PlayerControl::DesktopControl() {
    using engine::Clamp;
    using engine::Input;
    const InputManager& input = *InputManager::instance;

    float accel, brake, steer, handbrake;
    bool nitro, pause, respawn;
    if (input.inputDevice == InputManager::InputDevice::Keyboard) {
        const auto& keys = input.keyboardInput;
        const float vertical = Input::Axis(keys.verticalAxis);
        accel = autoAcceleration ? 1.f : Clamp(vertical, 0.f, 1.f);
        // One axis serves both pedals: -0.6 gives throttle 0 and brake 0.6, while +0.6 gives
        // throttle 0.6 and brake 0.
        brake = Clamp(-vertical, 0.f, 1.f);
        steer = Clamp(Input::Axis(keys.horizontalAxis), -1.f, 1.f);
        handbrake = Clamp(Input::Axis(keys.handbrakeAxis), 0.f, 1.f);
        nitro = Input::KeyHeld(keys.nitroKey);
        // Pressed, not held, so keeping the key down does not ask for the pause again every frame.
        pause = Input::KeyPressed(keys.pauseKey);
        respawn = Input::KeyPressed(keys.respawnKey);
    } else {
        const auto& pad = input.xboxControllerInput;
        accel = autoAcceleration ? 1.f : Clamp(Input::Axis(pad.verticalAxis), 0.f, 1.f);
        // The triggers are separate axes, so throttle and brake can both be above zero here;
        // SendInputs resolves that.
        brake = Clamp(Input::Axis(pad.negativeVerticalAxis), 0.f, 1.f);
        steer = Clamp(Input::Axis(pad.horizontalAxis), -1.f, 1.f);
        handbrake = Input::Held(pad.handbrakeButton) ? 1.f : 0.f;
        nitro = Input::Held(pad.nitroButton);
        pause = Input::Pressed(pad.pauseButton);
        respawn = Input::Held(pad.respawnButton);  // held: asks again every frame
    }

    SendInputs(accel, brake, steer, handbrake, nitro);

    if (pause && RaceManager::instance) RaceManager::instance->PauseRace();
    if (respawn) Respawn();
}

void PlayerControl::MobileControl() {
    const InputManager::MobileInput& buttons = InputManager::instance->mobileInput;

    float steer = 0.f;
    if (mobileSteerType == MobileSteerType::TouchSteer) {
        // Steers only when both buttons are bound. Right at 1 and left at 0.25 give 0.75; equal
        // values cancel to 0.
        if (buttons.steerRight && buttons.steerLeft)
            steer = buttons.steerRight->inputValue - buttons.steerLeft->inputValue;
    } else {
        // Raw sensor reading; the vehicle limits the wheel angle itself.
        steer = engine::Input::Tilt().x;
    }
    // Unbound accelerate or brake buttons read as released rather than failing.
    const float accel = autoAcceleration ? 1.f : (buttons.accelerate ? buttons.accelerate->inputValue : 0.f);
    const float brake = buttons.brake ? buttons.brake->inputValue : 0.f;
    const float handbrake = buttons.handBrake ? buttons.handBrake->inputValue : 0.f;
    const bool nitro = buttons.nitro ? buttons.nitro->buttonPressed : false;

    SendInputs(accel, brake, steer, handbrake, nitro);
}

// ---------------------------------------------------------------------------------------------
// Operations

void PlayerControl::SendInputs(float accel, float brake, float steer, float handbrake, bool nitro) {
    // Any brake above zero cuts the throttle completely: throttle 1 with brake 0.1 is sent as 0
    // and 0.1.
    if (brake > 0.f) accel = 0.f;  // braking wins, also over automatic acceleration
    if (!vehicle) return;
    vehicle->SetInputs(accel, brake, steer, handbrake);
    // Written every frame, so releasing nitro clears the flag on the next one, and a value set
    // elsewhere lasts only until this line runs again.
    vehicle->usingNitro = nitro;
}

// Also called from the on-screen respawn button's click handler, outside OnFrame, so it makes its
// own checks. Without a race manager or Statistics on this object the request is dropped.
void PlayerControl::Respawn() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    Statistics* stats = Get<Statistics>();
    if (!stats) return;
    race->RespawnRacer(&transform(), stats->lastPassedNode, kRespawnGrace);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::PlayerControl)
