#ifdef __EMSCRIPTEN__
#include "platform/web/BrowserInput.h"

#include <SDL.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"

namespace engine::web {

namespace {

BrowserInput* current = nullptr;

EM_BOOL OnOrientation(int, const EmscriptenDeviceOrientationEvent* e, void*) {
    if (current) {
        const int angle = EM_ASM_INT({ return (screen.orientation && screen.orientation.angle) || window.orientation || 0; });
        current->SetOrientation(static_cast<float>(e->beta), static_cast<float>(e->gamma), angle);
    }
    return EM_FALSE;
}

}  // namespace

BrowserInput::BrowserInput() : devices_(true) {
    current = this;
    devices_.SetEventListener([this](const SDL_Event& e) {
        if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP) OnFinger(e);
        if (listener_) listener_(e);
    });
    emscripten_set_deviceorientation_callback(nullptr, EM_FALSE, &OnOrientation);
}

BrowserInput::~BrowserInput() {
    emscripten_set_deviceorientation_callback(nullptr, EM_FALSE, nullptr);
    if (current == this) current = nullptr;
}

void BrowserInput::SetOrientation(float beta, float gamma, int screenAngle) {
    // Which way gravity pulls in the device's own axes (x right, y up the portrait screen)...
    constexpr float kRad = 3.14159265f / 180.f;
    const float b = beta * kRad, g = gamma * kRad;
    const float dx = std::cos(b) * std::sin(g), dy = -std::sin(b), dz = -std::cos(b) * std::cos(g);
    // ... turned into the screen's axes as the page is shown: at 90 degrees (landscape, the
    // device's top to the left) the screen's right is the device's bottom.
    const float a = static_cast<float>(screenAngle) * kRad;
    const float sx = dx * std::cos(a) - dy * std::sin(a);
    const float sy = dx * std::sin(a) + dy * std::cos(a);
    tilt_ = {sx, sy, dz};
    orientationSeen_ = true;
}

void BrowserInput::OnFinger(const SDL_Event& e) {
    fingersSeen_ = true;
    const Vector2 p{e.tfinger.x * static_cast<float>(Display::width()),
                    (1.f - e.tfinger.y) * static_cast<float>(Display::height())};
    const long long id = static_cast<long long>(e.tfinger.fingerId);
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id && !f.ended; });
    if (e.type == SDL_FINGERDOWN) {
        if (it == fingers_.end()) {
            Finger f;
            f.id = id;
            f.position = f.last = p;
            fingers_.push_back(f);
        }
        return;
    }
    if (it == fingers_.end()) return;
    it->position = p;
    if (e.type == SDL_FINGERUP) it->ended = true;
}

void BrowserInput::Poll(DeviceState& state) {
    devices_.Poll(state);
    if (orientationSeen_) state.tilt = tilt_;
    if (!fingersSeen_) return;  // the mouse stays the one finger
    state.touches.clear();
    for (Finger& f : fingers_) {
        TouchPoint t;
        t.fingerId = static_cast<int>(f.id & 0x7fffffff);
        t.position = f.position;
        t.deltaPosition = f.began ? Vector2{0, 0} : f.position - f.last;
        t.phase = f.began ? TouchPhase::Began
                  : f.ended ? TouchPhase::Ended
                  : (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchPhase::Moved
                                                                       : TouchPhase::Stationary;
        state.touches.push_back(t);
        f.last = f.position;
    }
    // A finger lifted in the tick it touched ends in the next one, so both are seen.
    std::erase_if(fingers_, [](const Finger& f) { return f.ended && !f.began; });
    for (Finger& f : fingers_) f.began = false;
}

}  // namespace engine::web
#endif
