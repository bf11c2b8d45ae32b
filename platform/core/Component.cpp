#include "platform/core/Component.h"

#include "platform/core/EngineInternal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace engine {

using namespace internal;

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && gameObject_->isLive();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!gameObject_ || !gameObject_->isLive() || !gameObject_->activeInHierarchy()) return;
    if (on) Core::EnableComponent(this);
    else Core::DisableComponent(this);
}

RoutineId Component::StartCoroutine(Routine routine) {
    if (!gameObject_ || !gameObject_->isLive() || !gameObject_->activeInHierarchy()) {
        Debug::LogWarning("Coroutine couldn't be started because the game object '" +
                          (gameObject_ ? gameObject_->name : std::string("?")) + "' is inactive!");
        return 0;
    }
    return Core::StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) { Core::StopRoutine(id); }
void Component::StopAllCoroutines() { Core::StopRoutinesOf(this); }

void Component::Invoke(std::function<void()> call, float delay, std::string name) {
    InvokeRepeating(std::move(call), delay, 0.f, std::move(name));
}

void Component::InvokeRepeating(std::function<void()> call, float delay, float rate, std::string name) {
    State& s = S();
    InvokeEntry e;
    e.id = s.nextInvokeId++;
    e.owner = handle();
    e.call = std::move(call);
    e.nextTime = s.time + static_cast<double>(delay);
    e.rate = rate < 0 ? 0 : rate;
    e.name = std::move(name);
    s.invokes.push_back(std::move(e));
}

void Component::CancelInvoke() { Core::CancelInvokesOf(this); }

void Component::CancelInvoke(const std::string& name) {
    for (auto& e : S().invokes)
        if (e.owner == handle() && e.name == name) e.cancelled = true;
}

bool Component::IsInvoking() const {
    for (auto& e : S().invokes)
        if (e.owner == handle() && !e.cancelled) return true;
    return false;
}

}  // namespace engine
