// The scheduler behind timed routines and delayed calls.
#include <algorithm>
#include <typeinfo>

#include "platform/core/EngineInternal.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Clock.h"
#include "platform/core/Timings.h"

namespace engine {

namespace routine_detail {
// Reached through WaitAwaiter when a routine awaits a wait. The leaf is the coroutine that must be
// resumed, which inside nested routines is the innermost one and not the root.
void Suspend(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double amount,
             std::function<bool()> until) {
    if (!state) return;
    state->leaf = leaf;
    state->kind = kind;
    // The frame is kept so that a wait met in frame 10 cannot be over before frame 11, even
    // WaitSeconds(0).
    state->suspendFrame = Clock::frame();
    if (kind == WaitKind::GameSeconds) state->resumeAt = Clock::nowPrecise() + amount;
    else if (kind == WaitKind::RealSeconds) state->resumeAt = Clock::realNowPrecise() + amount;
    // Assigned for every kind of wait: the empty default clears a condition left by an earlier
    // WaitUntil.
    state->until = std::move(until);
}
}  // namespace routine_detail

// --- frames ---------------------------------------------------------------------------

namespace {
// Size classes of 64 bytes up to 2 KiB; larger frames come from the heap each time. Kept
// per thread, as the engine runs on one, and handed back to the heap when the thread ends: a
// race sweep runs its races on threads that come and go.
constexpr std::size_t kFrameClass = 64, kFrameClasses = 32;
// The link is written into the freed frame's own memory, so a pooled frame costs no extra
// allocation.
struct FreeFrame {
    FreeFrame* next;
};
struct FreeFrames {
    FreeFrame* lists[kFrameClasses] = {};
    ~FreeFrames();
};
thread_local FreeFrames t_freeFrames;
// Set once the thread's pool is gone: a frame freed after it (a world ended later in the
// thread's exit) goes straight back to the heap.
thread_local bool t_freeFramesGone = false;
FreeFrames::~FreeFrames() {
    t_freeFramesGone = true;
    for (FreeFrame*& list : lists)
        while (FreeFrame* f = list) {
            list = f->next;
            ::operator delete(f);
        }
}
// Rounds up to whole classes: 1 to 64 bytes give class 1, 65 gives 2, 2048 gives 32, and 2049
// gives 33, which is past the pools. Lists are indexed by class - 1.
std::size_t FrameClass(std::size_t size) { return (size + kFrameClass - 1) / kFrameClass; }
}  // namespace

void* RoutineFrames::Take(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (c == 0 || c > kFrameClasses) return ::operator new(size);
    if (t_freeFramesGone) return ::operator new(c * kFrameClass);
    FreeFrame*& list = t_freeFrames.lists[c - 1];
    if (FreeFrame* f = list) {
        list = f->next;
        return f;
    }
    // Allocates the full class size and not the size asked for: a 100-byte frame gets 128 bytes,
    // because once freed it may be handed to any request of up to 128.
    return ::operator new(c * kFrameClass);
}

// The size must be the one given to Take, since it alone picks the list. Both ways out fit either
// source, as Take gets all its memory from the global operator new.
void RoutineFrames::Give(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (c == 0 || c > kFrameClasses || t_freeFramesGone) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    FreeFrame*& list = t_freeFrames.lists[c - 1];
    f->next = list;
    list = f;
}

namespace internal {

// Destroying the root also destroys the nested routines, as each child is held by an awaiter
// inside its parent's frame. The coroutine must be suspended at that point, so callers check
// running first. The record stays in the list with a null root until CompactRoutines takes it out.
static void Finish(RoutineState* st) {
    if (st->root) st->root.destroy();
    st->root = {};
    st->leaf = {};
    S().routinesDirty = true;
}

// Runs the routine from its innermost coroutine to its next wait or its end. When a child ends,
// its final awaiter passes control straight to the parent, so one slice may cross several
// coroutines. A stop requested meanwhile only sets the flag, and is carried out here once the
// coroutine is suspended again.
static void RunSlice(RoutineState* st) {
    st->kind = WaitKind::None;
    st->running = true;
    std::coroutine_handle<> leaf = st->leaf;
    leaf.resume();
    st->running = false;
    if (st->stopped || !st->root || st->root.done()) Finish(st);
}

// The first slice runs before this returns, so a routine without waits has already ended when the
// caller gets its id. An empty routine gives 0.
RoutineId Core::StartRoutine(Component* owner, Routine routine) {
    State& s = S();
    Routine::handle_type h = routine.release();
    if (!h) return 0;
    std::unique_ptr<RoutineState> st;
    if (!s.spareRoutines.empty()) {
        st = std::move(s.spareRoutines.back());
        s.spareRoutines.pop_back();
        *st = RoutineState{};
    } else {
        st = std::make_unique<RoutineState>();
    }
    st->id = s.nextRoutineId++;
    st->owner = owner->handle();
    st->root = h;
    st->leaf = h;
    h.promise().state = st.get();
    // The plain pointer stays good while the slice starts other routines: the list may grow and
    // move its unique_ptrs, but not the records they own.
    RoutineState* raw = st.get();
    s.routines.push_back(std::move(st));
    RunSlice(raw);
    return raw->id;
}

void Core::StopRoutine(RoutineId id) {
    for (auto& st : S().routines) {
        if (!st || st->id != id || !st->root) continue;
        st->stopped = true;
        // A routine that stops itself is still on the stack here, so it runs on to its next wait
        // and RunSlice then ends it.
        if (!st->running) Finish(st.get());
    }
}

void Core::StopRoutinesOf(const Component* c) {
    Handle h = c->handle();
    for (auto& st : S().routines) {
        if (!st || !st->root || !(st->owner == h)) continue;
        st->stopped = true;
        if (!st->running) Finish(st.get());
    }
}

void Core::StopRoutinesOfObject(const SceneObject* g) {
    for (auto& c : g->components()) StopRoutinesOf(c.get());
}

void Core::ResumeRoutines(WaitKind phase) {
    State& s = S();
    // Routines started during the pass land beyond n and are not looked at until the next pass;
    // StartRoutine has already run their first slice.
    const size_t n = s.routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* st = s.routines[i].get();
        if (!st->root || st->stopped || st->running) continue;
        bool due = false;
        if (phase == WaitKind::EndOfFrame) {
            due = st->kind == WaitKind::EndOfFrame;
        } else {
            // WaitSeconds(0.5) met at game time 10.0 in frame 100 sets resumeAt to 10.5, and is
            // due in the first pass from frame 101 on whose time has reached 10.5. Until has no
            // frame check, and an empty condition counts as met. EndOfFrame waits fall to the
            // default and stay asleep.
            switch (st->kind) {
                case WaitKind::NextFrame: due = s.frame > st->suspendFrame; break;
                case WaitKind::GameSeconds: due = s.frame > st->suspendFrame && s.now >= st->resumeAt; break;
                case WaitKind::RealSeconds: due = s.frame > st->suspendFrame && s.realNow >= st->resumeAt; break;
                case WaitKind::Until: due = !st->until || st->until(); break;
                default: break;
            }
        }
        if (!due) continue;
        // The owner may have been destroyed during the wait, so it is looked up by handle. A
        // routine that comes due on an inactive object is ended, not paused.
        auto* owner = static_cast<Component*>(ObjectRegistry::Resolve(st->owner));
        if (!owner || !owner->sceneObject().activeWithParents()) {
            Finish(st);
            continue;
        }
        RunSlice(st);
    }
}

// Must not run inside a ResumeRoutines pass, which counts on the list not shrinking. The partition
// is stable so that the remaining routines keep their order of resuming, and a running record
// stays even without a root because RunSlice still uses it.
void Core::CompactRoutines() {
    State& s = S();
    if (!s.routinesDirty) return;
    // Ended routines' records are kept for the next ones.
    auto ended = std::stable_partition(s.routines.begin(), s.routines.end(),
                                       [](const std::unique_ptr<RoutineState>& st) { return st->root || st->running; });
    for (auto it = ended; it != s.routines.end(); ++it) {
        (*it)->until = nullptr;
        s.spareRoutines.push_back(std::move(*it));
    }
    s.routines.erase(ended, s.routines.end());
    s.routinesDirty = false;
}

void Core::CancelCallsOf(const Component* c) {
    Handle h = c->handle();
    // Entries are only marked, since this may be reached from a call that RunCalls is making;
    // RunCalls erases them after its loop.
    for (auto& e : S().calls)
        if (e.owner == h) e.cancelled = true;
}

void Core::RunCalls() {
    State& s = S();
    const size_t n = s.calls.size();
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        // The call may add calls (and so move the vector): index every time.
        if (s.calls[i].cancelled) {
            any = true;
            continue;
        }
        Object* owner = ObjectRegistry::Resolve(s.calls[i].owner);
        if (!owner) {
            s.calls[i].cancelled = true;
            any = true;
            continue;
        }
        Timings::Scope timed(Timings::enabled() ? typeid(*owner).name() : nullptr);
        int fired = 0;
        // Catches up on missed repeats: with nextTime 5.0, rate 0.1 and now 5.25 it fires for 5.0,
        // 5.1 and 5.2 and leaves 5.3. At most 64 fire per run, and the rest stay due for the next
        // one.
        while (!s.calls[i].cancelled && s.calls[i].nextTime <= s.now && fired < 64) {
            ++fired;
            auto call = s.calls[i].call;  // the call may cancel or add calls
            // Settled before the call is made, so that a cancel from inside the call is not
            // overwritten afterwards.
            if (s.calls[i].rate > 0) s.calls[i].nextTime += s.calls[i].rate;
            else s.calls[i].cancelled = true;
            call();
        }
        if (s.calls[i].cancelled) any = true;
    }
    if (any)
        s.calls.erase(std::remove_if(s.calls.begin(), s.calls.end(), [](const CallEntry& e) { return e.cancelled; }),
                        s.calls.end());
}

}  // namespace internal
}  // namespace engine
