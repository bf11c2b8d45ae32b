/*
 * Gives components their enabled flag, routines and timed calls, leaving the engine's Core to run
 * them. Whether work may start depends on the owning object being live and active along with its
 * parents. Timed calls are entries in one shared list, matched to their component by handle.
 */
#include "platform/core/Component.h"

#include "platform/core/EngineInternal.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Log.h"

namespace engine {

using namespace internal;

Component::~Component() = default;

const std::string& Component::name() const { return sceneObject_->name; }
const std::string& Component::tag() const { return sceneObject_->tag; }
bool Component::HasTag(std::string_view t) const { return sceneObject_->tag == t; }

bool Component::isRunning() const {
    return enabled_ && sceneObject_ && sceneObject_->activeWithParents() && sceneObject_->isLive();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the checks below, so a change made on an inactive object is kept even though
    // no callback runs now.
    enabled_ = on;
    if (!sceneObject_ || !sceneObject_->isLive() || !sceneObject_->activeWithParents()) return;
    if (on) Core::EnableComponent(this);
    else Core::DisableComponent(this);
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!sceneObject_ || !sceneObject_->isLive() || !sceneObject_->activeWithParents()) {
        Log::Warning("A routine couldn't be started because the scene object '" +
                     (sceneObject_ ? sceneObject_->name : std::string("?")) + "' is inactive!");
        // 0 means that nothing was started; the routine is discarded, not kept for later.
        return 0;
    }
    return Core::StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { Core::StopRoutine(id); }
void Component::StopAllRoutines() { Core::StopRoutinesOf(this); }

void Component::CallAfter(std::function<void()> call, float delay, std::string name) {
    // A rate of 0 is how a single call is entered in the shared list.
    CallEvery(std::move(call), delay, 0.f, std::move(name));
}

void Component::CallEvery(std::function<void()> call, float delay, float rate, std::string name) {
    State& s = S();
    CallEntry e;
    e.id = s.nextCallId++;
    e.owner = handle();
    e.call = std::move(call);
    // At game time 10 a delay of 2 makes the call due at 12. Negative rates become 0, the same as
    // CallAfter.
    e.nextTime = s.now + static_cast<double>(delay);
    e.rate = rate < 0 ? 0 : rate;
    e.name = std::move(name);
    s.calls.push_back(std::move(e));
}

void Component::CancelCalls() { Core::CancelCallsOf(this); }

void Component::CancelCalls(const std::string& name) {
    // Entries are marked, not erased, so the list does not shift under anyone walking it. An empty
    // name matches the calls that were given none.
    for (auto& e : S().calls)
        if (e.owner == handle() && e.name == name) e.cancelled = true;
}

bool Component::HasPendingCalls() const {
    for (auto& e : S().calls)
        if (e.owner == handle() && !e.cancelled) return true;
    return false;
}

}  // namespace engine
