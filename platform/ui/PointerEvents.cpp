#include "platform/ui/PointerEvents.h"

namespace engine {

namespace {
// `down` true for pointer down. Handlers are the enabled components of the object itself.
bool Send(GameObject& target, bool down) {
    if (!target.activeInHierarchy()) return false;
    if (auto* pe = target.GetComponent<PointerEvents>()) {
        if (!pe->enabled()) return false;
        (down ? pe->onPointerDown : pe->onPointerUp).Invoke();
    }
    Ref<GameObject> alive(&target);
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

bool PointerEvents::SendPointerDown(GameObject& target) {
    auto* pe = target.GetComponent<PointerEvents>();
    const bool taken = Send(target, true);
    if (taken && pe) pe->down_ = true;
    return taken;
}

bool PointerEvents::SendPointerUp(GameObject& target) {
    auto* pe = target.GetComponent<PointerEvents>();
    if (pe) pe->down_ = false;
    return Send(target, false);
}

bool PointerEvents::PointerDown() { return SendPointerDown(gameObject()); }
bool PointerEvents::PointerUp() { return SendPointerUp(gameObject()); }

void PointerEvents::OnDisable() {
    // A control hidden while a finger is on it would otherwise stay held for good (an
    // on-screen throttle stuck open): its own object's handlers hear the release.
    if (!down_) return;
    down_ = false;
    for (auto& c : gameObject().components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) h->OnPointerUp();
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::PointerEvents)
