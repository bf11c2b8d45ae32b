#include "platform/ui/PointerEvents.h"

namespace engine {

namespace {
// `down` true for pointer down. Handlers are the enabled components of the object itself.
bool Send(SceneObject& target, bool down) {
    if (!target.activeWithParents()) return false;
    if (auto* pe = target.Get<PointerEvents>()) {
        if (!pe->enabled()) return false;
        (down ? pe->onPointerDown : pe->onPointerUp).Fire();
    }
    Ref<SceneObject> alive(&target);
    for (size_t i = 0; alive && i < target.components().size(); ++i) {
        Component* c = target.components()[i].get();
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (!h || !c->enabled()) continue;
        if (down) h->OnPointerDown();
        else h->OnPointerUp();
    }
    return true;
}
}  // namespace

bool PointerEvents::SendPointerDown(SceneObject& target) {
    auto* pe = target.Get<PointerEvents>();
    const bool taken = Send(target, true);
    if (taken && pe) pe->down_ = true;
    return taken;
}

bool PointerEvents::SendPointerUp(SceneObject& target) {
    auto* pe = target.Get<PointerEvents>();
    if (pe) pe->down_ = false;
    return Send(target, false);
}

bool PointerEvents::PointerDown() { return SendPointerDown(sceneObject()); }
bool PointerEvents::PointerUp() { return SendPointerUp(sceneObject()); }

void PointerEvents::OnDisabled() {
    // A control hidden while a finger is on it would otherwise stay held for good (an
    // on-screen throttle stuck open): its own object's handlers hear the release.
    if (!down_) return;
    down_ = false;
    for (auto& c : sceneObject().components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) h->OnPointerUp();
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::PointerEvents)
