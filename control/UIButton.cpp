/*
 * Moves a button's value at a fixed rate, up while held and down while released; at 1.5 per second
 * a full press takes 0.67 s.
 */
#include "control/UIButton.h"

namespace Vanta {

void UIButton::OnFrame() {
    const float step = inputSensitivity * engine::Clock::frameDelta();
    inputValue = engine::Clamp(inputValue + (buttonPressed ? step : -step), 0.f, 1.f);
}

void UIButton::OnDisabled() {
    buttonPressed = false;
    inputValue = 0.f;
}

void UIButton::OnPointerDown() { buttonPressed = true; }

void UIButton::OnPointerUp() { buttonPressed = false; }

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::UIButton)
