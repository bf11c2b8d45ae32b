#pragma once
// The desktop's devices for the input model: keyboard, mouse (also standing in for one
// finger when the on-screen controls are in use), game controllers through SDL's controller
// API and its mapping database, and tilt from a sensor or, where there is none, from two
// keys ("Comma" tilts left, "Period" right).
//
// Controller axes land where content/input.json expects them: 0 left X, 1 left Y (down
// positive, as SDL reports it), 2 both triggers as one axis (right minus left), 3 right X,
// 4 right Y, 8 left trigger and 9 right trigger, each 0..1. Buttons: 0 A, 1 B, 2 X, 3 Y,
// 4 left shoulder, 5 right shoulder, 6 back, 7 start, 8 left stick, 9 right stick,
// 10..13 the pad up, down, left, right, 14 guide.
#include <functional>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/KeyQueue.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine::desktop {

class SdlInput : public InputBackend {
public:
    explicit SdlInput(bool mouseIsTouch);
    ~SdlInput() override;

    void Poll(DeviceState& state) override;

    // Hears every window event first (the widget layer takes its clicks from here).
    void SetEventListener(std::function<void(const SDL_Event&)> listener) { listener_ = std::move(listener); }

private:
    void OpenControllers(DeviceState& state);
    void ReadControllers(DeviceState& state);
    void ReadTilt(DeviceState& state, float dt);
    void ReadTouch(DeviceState& state);

    bool mouseIsTouch_;
    KeyQueue keys_;
    std::function<void(const SDL_Event&)> listener_;
    std::vector<_SDL_GameController*> controllers_;
    bool controllersChanged_ = true;
    bool touchDown_ = false, touchWasDown_ = false;
    Vector2 lastTouch_{0, 0};
    float keyTilt_ = 0;
    bool sensorTilt_ = false;
    uint64_t lastTicks_ = 0;
};

}  // namespace engine::desktop
