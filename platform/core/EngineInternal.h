#pragma once
// Shared state of the engine core's source files; not for gameplay code.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Routine.h"

namespace engine::internal {

enum ListId { kListFrame, kListAfterFrame, kListPhysicsStep, kListIkPass, kListBeforeDraw, kListCount };

struct CallEntry {
    uint64_t id = 0;
    Handle owner;
    std::function<void()> call;
    double nextTime = 0;
    float rate = 0;  // 0: once
    std::string name;
    bool cancelled = false;
};

struct DelayedDestroy {
    Handle target;
    double time;
};

struct PhaseHook {
    int id;
    EnginePhase phase;
    std::function<void()> fn;
};

struct State {
    EngineConfig config;
    bool initialized = false;

    // Clocks.
    double now = 0, realNow = 0, stepTime = 0;  // the scaled, real and physics clocks
    float frameDelta = 0, realFrameDelta = 0, stepDelta = 0.02f, scale = 1;
    double physicsAccumulator = 0;  // scaled time not yet taken in physics steps
    uint64_t frame = 0;
    bool inPhysicsStep = false;
    int maxStepsPerFrame = 8;
    int lastTickSteps = 0;

    // Objects and the per-moment lists (nullptr marks a removed entry until compaction).
    std::vector<SceneObject*> liveObjects;
    bool liveDirty = false;
    std::vector<Component*> lists[kListCount];
    bool listsDirty = false;
    std::vector<Ref<Component>> startQueue;

    // Routines and delayed calls.
    std::vector<std::unique_ptr<RoutineState>> routines;
    std::vector<std::unique_ptr<RoutineState>> spareRoutines;  // ended ones, kept for the next
    uint64_t nextRoutineId = 1;
    bool routinesDirty = false;
    std::vector<CallEntry> calls;  // delayed and repeated calls
    uint64_t nextCallId = 1;

    // Destroys.
    std::vector<Handle> pendingDestroy;
    std::vector<DelayedDestroy> delayedDestroy;

    PhysicsHook* physics = nullptr;
    std::vector<PhaseHook> hooks;
    int nextHookId = 1;
};

State& S();

// Everything below may touch the private parts of objects and components.
struct Core {
    // Object lifetime.
    static void AddLive(SceneObject* g);
    static void RegisterInLists(Component* c);
    static void UnregisterFromLists(Component* c);
    static void QueueStart(Component* c);
    // OnCreate (once) and OnEnabled for a component whose object is live and active.
    static void EnableComponent(Component* c);
    static void DisableComponent(Component* c);
    static void RunPendingStarts();
    static void DestroyNow(SceneObject* g);
    static void DestroyComponentNow(Component* c);
    static void StopRoutinesOf(const Component* c);
    static void StopRoutinesOfObject(const SceneObject* g);
    static void CancelCallsOf(const Component* c);
    static void DestroyAllObjects(bool keepPersistent);

    // Routine scheduling.
    static RoutineId StartRoutine(Component* owner, Routine routine);
    static void StopRoutine(RoutineId id);
    static void ResumeRoutines(WaitKind phase);
    static void RunCalls();
    static void CompactRoutines();

    // The phases of a tick, in the order Engine::Tick runs them.
    static void StartFrame(float unscaledFrameTime);
    static void RunDuePhysicsSteps();
    // Calls one moment on every live component of a list (started, enabled, active).
    template <class Moment> static void CallOnLive(ListId id, Moment moment);
    static void ResumeRoutinesAndCalls();
    static void Animate();
    static void Draw();
    static void FinishFrame();

    static void RunPhaseHooks(EnginePhase phase);
    static void CompactLists();
    static void CompactLive();
    static void RemoveLive(SceneObject* g);
    static void ProcessDestroys();
};

}  // namespace engine::internal

namespace engine {
// A copy of a hierarchy that is not yet live and keeps its name (a template placed in a
// scene file).
SceneObject* CopyForScene(const SceneObject& original);
}  // namespace engine
