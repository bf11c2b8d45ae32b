#include "control/PlayerControl.h"

#include "control/InputManager.h"
#include "control/MobileControlManager.h"
#include "control/UIButton.h"
#include "platform/input/Input.h"
#include "platform/store/Prefs.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace Vanta {

namespace {
constexpr float kRespawnGrace = 3.f;  // s of ignored collisions after a respawn
}

// ---------------------------------------------------------------------------------------------
// Set-up

void PlayerControl::Awake() {
    car_controller = GetComponent<Car_Controller>();
    bike_controller = GetComponent<Motorbike_Controller>();
}

void PlayerControl::Start() {
    if (!InputManager::instance) {
        engine::Debug::LogError(
            "No Input Manager Found! Please Create an Input Manager by going to Window/VantaTools/RaceComponents");
        SetEnabled(false);
        return;
    }
    // Only the exact word the menu writes turns it on.
    autoAcceleration = engine::Prefs::GetString("AutoAcceleration") == "True";
    if (inputType != InputTypes::Desktop && MobileControlManager::instance)
        MobileControlManager::instance->UpdateControls(this);
}

// ---------------------------------------------------------------------------------------------
// Every frame

void PlayerControl::Update() {
    // Re-enabled after switching itself off for want of bindings: still nothing to read.
    if (!InputManager::instance) return;
    if (inputType == InputTypes::Desktop)
        DesktopControl();
    else
        MobileControl();  // Automatic plays exactly like Mobile
}

void PlayerControl::DesktopControl() {
    using engine::Clamp;
    using engine::Input;
    const InputManager& input = *InputManager::instance;

    float accel, brake, steer, handbrake;
    bool nitro, pause, respawn;
    if (input.inputDevice == InputManager::InputDevice::Keyboard) {
        const auto& keys = input.keyboardInput;
        const float vertical = Input::GetAxis(keys.verticalAxis);
        accel = autoAcceleration ? 1.f : Clamp(vertical, 0.f, 1.f);
        brake = Clamp(-vertical, 0.f, 1.f);
        steer = Clamp(Input::GetAxis(keys.horizontalAxis), -1.f, 1.f);
        handbrake = Clamp(Input::GetAxis(keys.handbrakeAxis), 0.f, 1.f);
        nitro = Input::GetKey(keys.nitroKey);
        pause = Input::GetKeyDown(keys.pauseKey);
        respawn = Input::GetKeyDown(keys.respawnKey);
    } else {
        const auto& pad = input.xboxControllerInput;
        accel = autoAcceleration ? 1.f : Clamp(Input::GetAxis(pad.verticalAxis), 0.f, 1.f);
        brake = Clamp(Input::GetAxis(pad.negativeVerticalAxis), 0.f, 1.f);
        steer = Clamp(Input::GetAxis(pad.horizontalAxis), -1.f, 1.f);
        handbrake = Input::GetButton(pad.handbrakeButton) ? 1.f : 0.f;
        nitro = Input::GetButton(pad.nitroButton);
        pause = Input::GetButtonDown(pad.pauseButton);
        respawn = Input::GetButton(pad.respawnButton);  // held: asks again every frame
    }

    SendInputs(accel, brake, steer, handbrake, nitro);

    if (pause && RaceManager::instance) RaceManager::instance->PauseRace();
    if (respawn) Respawn();
}

void PlayerControl::MobileControl() {
    const InputManager::MobileInput& buttons = InputManager::instance->mobileInput;

    float steer = 0.f;
    if (mobileSteerType == MobileSteerType::TouchSteer) {
        if (buttons.steerRight && buttons.steerLeft)
            steer = buttons.steerRight->inputValue - buttons.steerLeft->inputValue;
    } else {
        // Raw sensor reading; the vehicle limits the wheel angle itself.
        steer = engine::Input::acceleration().x;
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
    if (brake > 0.f) accel = 0.f;  // braking wins, also over automatic acceleration
    if (car_controller) {
        car_controller->motorInput = accel;
        car_controller->brakeInput = brake;
        car_controller->steerInput = steer;
        car_controller->handbrakeInput = handbrake;
        car_controller->usingNitro = nitro;
    }
    if (bike_controller) {
        bike_controller->motorInput = accel;
        bike_controller->brakeInput = brake;
        bike_controller->steerInput = steer;
        bike_controller->usingNitro = nitro;
    }
}

void PlayerControl::Respawn() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    Statistics* stats = GetComponent<Statistics>();
    if (!stats) return;
    race->RespawnRacer(&transform(), stats->lastPassedNode, kRespawnGrace);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::PlayerControl)
