#include "control/InputManager.h"

#include <array>

#include "control/UIButton.h"

namespace Vanta {

namespace {
// The controller parts whose movement counts as using the controller. "LeftAnalogVertical"
// and "Triggers" serve only here: no driving or camera code reads them.
constexpr std::array<const char*, 5> kControllerAxes = {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers",
                                                        "RightAnalogHorizontal", "RightAnalogVertical"};
constexpr int kControllerButtons = 20;
}  // namespace

void InputManager::OnCreate() {
    instance = this;  // the last one created wins
    if (dontDestroyOnLoad) engine::KeepAcrossLoads(&sceneObject());
}

void InputManager::OnDestroyed() {
    if (instance.get() == this) instance.reset();
}

bool InputManager::DetectControllerInput() const {
    for (int button = 0; button < kControllerButtons; ++button)
        if (engine::Input::KeyHeld(engine::JoystickButton(button))) return true;
    for (const char* axis : kControllerAxes)
        if (engine::Input::Axis(axis) != 0.f) return true;
    return false;
}

void InputManager::OnFrame() {
    if (!autoDetectInputDevice) return;

    if (inputDevice == InputDevice::Keyboard) {
        if (!DetectControllerInput()) return;
        inputDevice = InputDevice::XboxController;
        engine::Log::Info("Switched to Controller input");
        return;  // controller activity keeps it on the controller below anyway
    }
    // On the controller: a key goes back only once every controller part is at rest, so a
    // stick held away from centre keeps the controller selected while keys are pressed.
    if (!DetectControllerInput() && engine::Input::AnyPressed()) {
        inputDevice = InputDevice::Keyboard;
        engine::Log::Info("Switched to Keyboard input");
    }
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::InputManager)
