#pragma once
// An on-screen driving control. Its value ramps up while a finger is on it and back down
// when released, so a touch steers and accelerates smoothly rather than all at once.
#include "platform/core/Core.h"
#include "platform/ui/PointerEvents.h"

namespace Vanta {

class UIButton : public engine::Component, public engine::PointerHandler {
public:
    enum class ButtonAction {
        Accelerate = 0,
        Brake = 1,
        Handbrake = 2,
        SteerLeft = 3,
        SteerRight = 4,
        Nitro = 5,
        SwitchCamera = 6,
        Respawn = 7,
        Pause = 8
    };
    BOOST_DESCRIBE_NESTED_ENUM(ButtonAction, Accelerate, Brake, Handbrake, SteerLeft, SteerRight, Nitro,
                               SwitchCamera, Respawn, Pause)

    ButtonAction buttonAction = ButtonAction::Accelerate;
    float inputValue = 0.f;          // 0..1
    float inputSensitivity = 1.5f;   // ramp speed of inputValue, per second
    bool buttonPressed = false;      // a pointer is down on the button

    void OnFrame() override;
    // A hidden control cannot be touched: it reads as released at once, not frozen where it was.
    void OnDisabled() override;

    // The user-interface system's pointer events on this control.
    void OnPointerDown() override;
    void OnPointerUp() override;

    BOOST_DESCRIBE_CLASS(UIButton, (engine::Component), (buttonAction, inputValue, inputSensitivity, buttonPressed),
                         (), ())
};

}  // namespace Vanta
