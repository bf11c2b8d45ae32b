#pragma once
// Where the widgets get drawn and clicked. The headless backend does nothing (tests click
// through Button::Click, PointerEvents::PointerDown...); the desktop one draws every active
// widget after the scene and turns mouse and touch input into the same calls.
#include <memory>

namespace engine {

class UiBackend {
public:
    virtual ~UiBackend() = default;
    // Once per tick, in the engine's Render phase, after the cameras.
    virtual void Draw() {}
};

class Ui {
public:
    // The installed backend (never null while the engine runs; headless by default).
    static UiBackend& backend();
    // Takes effect at once; nullptr puts the headless backend back.
    static void SetBackend(std::unique_ptr<UiBackend> backend);
};

}  // namespace engine
