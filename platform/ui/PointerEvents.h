#pragma once
// Pointer down and up on a widget (the on-screen driving buttons hold while pressed).
// The desktop backend, and tests, call PointerDown()/PointerUp(); the event reaches the code
// listeners and every component on the same object that derives from PointerHandler.
// Inactive objects and disabled PointerEvents components take no pointer events.
#include "platform/ui/Widget.h"

namespace engine {

// Implement on a gameplay component to hear the pointer events of its own object.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
};

class PointerEvents : public Component {
public:
    Event<> onPointerDown;
    Event<> onPointerUp;

    // Returns whether the event was taken (active and enabled).
    bool PointerDown();
    bool PointerUp();
    bool isPointerDown() const { return down_; }

    // Sends the event to `target` whether or not it carries a PointerEvents: its
    // PointerEvents listeners (if any) and its PointerHandler components.
    static bool SendPointerDown(SceneObject& target);
    static bool SendPointerUp(SceneObject& target);

    void OnDisabled() override;

    BOOST_DESCRIBE_CLASS(PointerEvents, (Component), (), (), ())

private:
    bool down_ = false;
};

}  // namespace engine
