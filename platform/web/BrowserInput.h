#pragma once
// The browser's devices for the input model: the desktop's keyboard, mouse and gamepads
// (SdlInput), every finger on a touch screen as its own touch, and tilt from the device's
// orientation where the browser grants it. Until a finger touches the screen the mouse is
// the one finger, as on the desktop with the on-screen controls.
#include <functional>
#include <vector>

#include "platform/desktop/SdlInput.h"
#include "platform/input/Input.h"

union SDL_Event;

namespace engine::web {

class BrowserInput : public InputBackend {
public:
    BrowserInput();
    ~BrowserInput() override;

    void Poll(DeviceState& state) override;

    // Hears every window event first (the widget layer takes its clicks from here).
    void SetEventListener(std::function<void(const SDL_Event&)> listener) { listener_ = std::move(listener); }

    // Tilt from the device's orientation, in degrees as the browser reports them.
    void SetOrientation(float beta, float gamma, int screenAngle);

private:
    struct Finger {
        long long id = 0;
        Vector2 position{0, 0}, last{0, 0};
        bool began = true, ended = false;
    };
    void OnFinger(const SDL_Event& e);

    desktop::SdlInput devices_;
    std::function<void(const SDL_Event&)> listener_;
    std::vector<Finger> fingers_;
    bool fingersSeen_ = false;
    bool orientationSeen_ = false;
    Vector3 tilt_{0, 0, -1};
};

}  // namespace engine::web
