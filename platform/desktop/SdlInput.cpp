#include "platform/desktop/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/Log.h"

namespace engine::desktop {

namespace {

// Scancodes name physical positions, so the keyboard layout does not change the result. The three
// ranges need Key to list its letters, digits 1 to 9 and function keys in unbroken runs: C is two
// past A in both enums. Keys without a match give None, which Poll drops.
Key KeyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL places 0 after 9, outside the run that starts at 1, so it needs its own case.
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_GRAVE: return Key::BackQuote;
        case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
        case SDL_SCANCODE_KP_PLUS: return Key::KeypadPlus;
        case SDL_SCANCODE_KP_MINUS: return Key::KeypadMinus;
        default: return Key::None;
    }
}

// Our button numbers for SDL's controller buttons (see the header).
int ButtonOf(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 10;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 11;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 12;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 13;
        case SDL_CONTROLLER_BUTTON_GUIDE: return 14;
        // ReadControllers skips buttons that come back as -1.
        default: return -1;
    }
}

float AxisValue(SDL_GameController* c, SDL_GameControllerAxis a) {
    // SDL's range is -32768 to 32767, so full deflection the negative way would come out slightly
    // below -1 without the clamp.
    return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.f, -1.f, 1.f);
}

}  // namespace

SdlInput::SdlInput(bool mouseIsTouch) : mouseIsTouch_(mouseIsTouch) {
    lastTicks_ = SDL_GetTicks64();
}

SdlInput::~SdlInput() {
    for (SDL_GameController* c : controllers_)
        if (c) SDL_GameControllerClose(c);
}

void SdlInput::Poll(DeviceState& state) {
    // Motion and wheel steps add up over the events of one Poll, so both start again from zero.
    state.mouseDelta = {0, 0};
    state.scrollDelta = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (listener_) listener_(e);
        switch (e.type) {
            case SDL_QUIT: App::Quit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Display::SetSize(e.window.data1, e.window.data2);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const Key k = KeyOf(e.key.keysym.scancode);
                if (k != Key::None) keys_.Change(k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // SDL numbers the buttons left, middle, right; here right is 1 and middle is 2.
                // Further buttons give -1 and are ignored.
                const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b >= 0) keys_.Change(static_cast<Key>(static_cast<int>(Key::Mouse0) + b), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEMOTION:
                // SDL counts Y downward and the model upward: a move up by 5 arrives as -5 and is
                // added as +5.
                state.mouseDelta += Vector2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel));
                break;
            case SDL_MOUSEWHEEL: state.scrollDelta += static_cast<float>(e.wheel.y); break;
            case SDL_CONTROLLERDEVICEADDED:
            // Only noted here, so several changes in one Poll lead to a single reopening after the
            // loop.
            case SDL_CONTROLLERDEVICEREMOVED: controllersChanged_ = true; break;
            default: break;
        }
    }
    // Each press and release counts, however quickly they followed each other.
    keys_.Apply(state.keys);
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    // The position is measured from the bottom edge: in a window 720 high, SDL's 100 becomes 620.
    // A resize handled in the loop above already counts in the height.
    state.mousePosition = {static_cast<float>(mx), static_cast<float>(Display::height() - my), 0};

    // The flag starts out true, so the first Poll opens controllers that were plugged in
    // beforehand.
    if (controllersChanged_) OpenControllers(state);
    ReadControllers(state);
    const uint64_t now = SDL_GetTicks64();
    // Milliseconds become seconds, capped so that a long stall cannot make the key tilt jump:
    // after two seconds it still moves by 0.1 s worth.
    const float dt = std::min(0.1f, static_cast<float>(now - lastTicks_) / 1000.f);
    lastTicks_ = now;
    ReadTilt(state, dt);
    ReadTouch(state);
}

// Closes all handles and opens the present controllers afresh, so indices may shift when one is
// unplugged. Both lists grow together, which keeps handle i matched with joystick i.
void SdlInput::OpenControllers(DeviceState& state) {
    controllersChanged_ = false;
    for (SDL_GameController* c : controllers_)
        if (c) SDL_GameControllerClose(c);
    controllers_.clear();
    state.joysticks.clear();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // Joysticks for which SDL has no controller mapping are passed over, as the reads below
        // use its named axes and buttons.
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        controllers_.push_back(c);
        JoystickState js;
        const char* name = SDL_GameControllerName(c);
        // SDL may return null for the name, which a std::string must not be built from.
        js.name = name && *name ? name : "Controller";
        state.joysticks.push_back(js);
        // SDL leaves sensors off until asked, and ReadTilt uses only controllers whose
        // accelerometer is enabled.
        if (SDL_GameControllerHasSensor(c, SDL_SENSOR_ACCEL)) SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_ACCEL, SDL_TRUE);
        Log::Info("Controller connected: " + js.name);
    }
}

void SdlInput::ReadControllers(DeviceState& state) {
    for (size_t i = 0; i < controllers_.size() && i < state.joysticks.size(); ++i) {
        SDL_GameController* c = controllers_[i];
        JoystickState& js = state.joysticks[i];
        const float lt = std::max(0.f, AxisValue(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        const float rt = std::max(0.f, AxisValue(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        js.axes[0] = AxisValue(c, SDL_CONTROLLER_AXIS_LEFTX);
        js.axes[1] = AxisValue(c, SDL_CONTROLLER_AXIS_LEFTY);
        // Right fully pulled and left a quarter gives 0.75. Equal pulls cancel out, and the
        // separate axes 8 and 9 still tell them apart.
        js.axes[2] = rt - lt;
        js.axes[3] = AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTX);
        js.axes[4] = AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTY);
        js.axes[8] = lt;
        js.axes[9] = rt;
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            const int ours = ButtonOf(b);
            if (ours >= 0 && ours < kJoystickButtonCount)
                js.buttons[ours] = SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b)) != 0;
        }
    }
}

void SdlInput::ReadTilt(DeviceState& state, float dt) {
    // A controller with an accelerometer tilts like a phone held in landscape.
    for (SDL_GameController* c : controllers_) {
        if (!c || !SDL_GameControllerIsSensorEnabled(c, SDL_SENSOR_ACCEL)) continue;
        float a[3] = {0, 0, 0};
        // Zero means success; the first controller that delivers a reading decides the tilt, and
        // after a failed read the next one is tried.
        if (SDL_GameControllerGetSensorData(c, SDL_SENSOR_ACCEL, a, 3) == 0) {
            constexpr float g = 9.80665f;
            // SDL reports metres per second squared, so dividing by standard gravity gives the
            // tilt in g.
            state.tilt = {a[0] / g, a[1] / g, -a[2] / g};
            sensorTilt_ = true;
            return;
        }
    }
    sensorTilt_ = false;
    // Two keys: the tilt eases toward 0.6 g either way and back, as a wrist would.
    const bool left = state.keys[static_cast<int>(Key::Comma)], right = state.keys[static_cast<int>(Key::Period)];
    // Holding both keys counts as holding neither, and the tilt returns to level.
    const float target = left == right ? 0.f : (right ? 0.6f : -0.6f);
    // At 2.5 g per second, going from level to the full 0.6 g takes 0.24 s.
    const float step = 2.5f * dt;
    // The min and max stop the step at the target, so the tilt settles there instead of swinging
    // around it.
    keyTilt_ = keyTilt_ < target ? std::min(target, keyTilt_ + step) : std::max(target, keyTilt_ - step);
    // Z takes what is left of a vector one g long: a tilt of 0.6 leaves -0.8.
    state.tilt = {keyTilt_, 0, -std::sqrt(std::max(0.f, 1.f - keyTilt_ * keyTilt_))};
}

// Makes finger 0 out of the left mouse button by comparing this Poll with the last. A press gives
// Began, holding gives Moved or Stationary, and the release gives one Ended before the list stays
// empty.
void SdlInput::ReadTouch(DeviceState& state) {
    state.touches.clear();
    if (!mouseIsTouch_) return;
    // The old value has to be saved before the next line overwrites it, as the phase depends on
    // both.
    touchWasDown_ = touchDown_;
    touchDown_ = state.keys[static_cast<int>(Key::Mouse0)];
    const Vector2 p{state.mousePosition.x, state.mousePosition.y};
    if (!touchDown_ && !touchWasDown_) return;
    TouchPoint t;
    t.fingerId = 0;
    t.position = p;
    // A new touch has no earlier point of its own, and lastTouch_ still holds where the previous
    // one ended, so its delta is zero.
    t.deltaPosition = touchWasDown_ ? p - lastTouch_ : Vector2{0, 0};
    t.phase = !touchWasDown_ ? TouchPhase::Began
              : !touchDown_  ? TouchPhase::Ended
              : (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchPhase::Moved
                                                                   : TouchPhase::Stationary;
    lastTouch_ = p;
    state.touches.push_back(t);
}

}  // namespace engine::desktop
