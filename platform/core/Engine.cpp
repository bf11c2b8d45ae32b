/*
 * Runs the main loop: Tick drives the Core phases in a fixed order over the State of the current
 * world, which S() returns. Objects enter through AddLive, which files their components in
 * per-moment lists, and CallOnLive walks one list for its phase. Removal only nulls list entries;
 * ProcessDestroys and FinishFrame delete and compact once the passes are over. The Clock functions
 * read the times that StartFrame and RunDuePhysicsSteps advance, while Init and Shutdown reset the
 * state and run the registered modules.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/App.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Content.h"
#include "platform/core/Scenes.h"
#include "platform/core/Clock.h"
#include "platform/core/Timings.h"
#include "platform/core/World.h"

namespace engine {

namespace internal {

State& S() {
    return World::Current().Part<State, struct StatePart>();
}

// --- lists ----------------------------------------------------------------------------

static ListId ListFor(uint32_t bit) {
    switch (bit) {
        case kCbFrame: return kListFrame;
        case kCbAfterFrame: return kListAfterFrame;
        case kCbPhysicsStep: return kListPhysicsStep;
        case kCbIkPass: return kListIkPass;
        default: return kListBeforeDraw;
    }
}

// Files the component under each moment whose bit it has set. A slot of 0 or more means already
// listed, so calling this twice adds nothing.
void Core::RegisterInLists(Component* c) {
    State& s = S();
    for (uint32_t bit : {kCbFrame, kCbAfterFrame, kCbPhysicsStep, kCbIkPass, kCbBeforeDraw}) {
        if (!(c->callbacks_ & bit)) continue;
        ListId id = ListFor(bit);
        if (c->listSlot_[id] >= 0) continue;
        c->listSlot_[id] = static_cast<int32_t>(s.lists[id].size());
        s.lists[id].push_back(c);
    }
}

// Nulls the entry instead of erasing it, because CallOnLive may be walking the list by index and
// erasing would make it skip the next component. The slot is used only if it still holds c.
void Core::UnregisterFromLists(Component* c) {
    State& s = S();
    for (int id = 0; id < kListCount; ++id) {
        int32_t slot = c->listSlot_[id];
        if (slot >= 0 && static_cast<size_t>(slot) < s.lists[id].size() && s.lists[id][slot] == c) {
            s.lists[id][slot] = nullptr;
            s.listsDirty = true;
        }
        c->listSlot_[id] = -1;
    }
}

// Closes the gaps in place and keeps the order: A, null, B becomes A, B, and B's slot changes from
// 2 to 1. This shifts entries, so it must not run inside a CallOnLive pass.
void Core::CompactLists() {
    State& s = S();
    if (!s.listsDirty) return;
    for (int id = 0; id < kListCount; ++id) {
        auto& list = s.lists[id];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[w] = list[r];
            list[w]->listSlot_[id] = static_cast<int32_t>(w);
            ++w;
        }
        list.resize(w);
    }
    s.listsDirty = false;
}

void Core::AddLive(SceneObject* root) {
    State& s = S();
    // Whole hierarchy goes live, parents first; then activation runs OnCreate/OnEnabled.
    std::vector<SceneObject*> order{root};
    std::vector<Transform*> below;
    root->transform().GetDescendants(below);
    for (Transform* t : below) order.push_back(&t->sceneObject());
    for (SceneObject* g : order) {
        if (g->live_) continue;
        g->live_ = true;
        g->isTemplate_ = false;
        s.liveObjects.push_back(g);
        for (auto& c : g->components_) RegisterInLists(c.get());
    }
    Transform* p = root->transform().parent();
    root->RefreshActiveWithParents(p ? p->sceneObject().activeWithParents() : true);
}

void Core::QueueStart(Component* c) {
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    S().startQueue.emplace_back(c);
}

// OnCreate runs even for a disabled component once its object is live and active; OnEnabled also
// needs enabled_. The state is tested again after OnCreate, which may have changed it. Both flags
// are set before their calls, so a nested call can't run either callback twice.
void Core::EnableComponent(Component* c) {
    SceneObject* g = c->sceneObject_;
    if (!g->live_ || !g->activeWithParents_) return;
    if (!c->created_) {
        c->created_ = true;
        c->OnCreate();
    }
    if (c->enabled_ && !c->enabledCalled_ && g->activeWithParents_ && !c->destroyPending()) {
        c->enabledCalled_ = true;
        c->OnEnabled();
        if (!c->started_) QueueStart(c);
    }
}

void Core::DisableComponent(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    c->OnDisabled();
}

void Core::RunPendingStarts() {
    State& s = S();
    // Starts may create objects whose Starts join the queue; run until it is empty.
    for (size_t i = 0; i < s.startQueue.size(); ++i) {
        Component* c = s.startQueue[i].get();
        if (!c) continue;
        // Cleared before the isRunning test, so a component that is disabled now can be queued
        // again by EnableComponent when it is next enabled.
        c->startQueued_ = false;
        if (c->started_ || !c->isRunning()) continue;
        c->started_ = true;
        c->OnFirstFrame();
    }
    s.startQueue.clear();
}

// --- destroying -----------------------------------------------------------------------

void Core::RemoveLive(SceneObject* g) {
    auto& live = S().liveObjects;
    auto it = std::find(live.begin(), live.end(), g);
    if (it != live.end()) {
        *it = nullptr;
        S().liveDirty = true;
    }
}

void Core::DestroyComponentNow(Component* c) {
    if (!c || c == &c->sceneObject().transform()) return;  // a transform goes only with its object
    SceneObject* g = c->sceneObject_;
    // The callbacks run while the component is still whole and attached; only after its routines,
    // calls and list entries are gone is it erased from the object.
    DisableComponent(c);
    if (c->created_) c->OnDestroyed();
    StopRoutinesOf(c);
    CancelCallsOf(c);
    UnregisterFromLists(c);
    auto& comps = g->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == c) {
            comps.erase(it);
            break;
        }
    }
}

// Takes down a whole hierarchy in separate passes: mark the objects, disable their components,
// then call OnDestroyed. An OnDestroyed therefore runs when the whole hierarchy is already
// disabled but none of its objects has been deleted.
void Core::DestroyNow(SceneObject* root) {
    if (!root) return;
    std::vector<SceneObject*> order{root};
    std::vector<Transform*> below;
    root->transform().GetDescendants(below);
    for (Transform* t : below) order.push_back(&t->sceneObject());
    for (SceneObject* g : order) g->destroyPending_ = true;
    // Disable everything first (children see their parent going), then OnDestroyed.
    for (SceneObject* g : order) {
        if (!g->live_) continue;
        if (g->activeWithParents_) {
            StopRoutinesOfObject(g);
            for (auto& c : g->components_) DisableComponent(c.get());
            g->activeWithParents_ = false;
        }
    }
    for (SceneObject* g : order) {
        for (auto& c : g->components_) {
            if (c->created_) c->OnDestroyed();
            StopRoutinesOf(c.get());
            CancelCallsOf(c.get());
            UnregisterFromLists(c.get());
        }
        if (g->live_) RemoveLive(g);
        g->live_ = false;
    }
    // Unhooked from the parent first, which would otherwise keep a pointer to the deleted
    // transform.
    if (Transform* p = root->transform().parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root->transform()), sib.end());
        root->transform().parent_ = nullptr;
    }
    delete root;
}

void Core::ProcessDestroys() {
    State& s = S();
    // Delayed destroys whose time has come join this tick's list.
    for (auto& d : s.delayedDestroy) {
        if (d.time <= s.now) {
            if (Object* o = ObjectRegistry::Resolve(d.target)) Destroy(o, 0.f);
            d.target = {};
        }
    }
    s.delayedDestroy.erase(std::remove_if(s.delayedDestroy.begin(), s.delayedDestroy.end(),
                                          [](const DelayedDestroy& d) { return d.target.index == 0; }),
                           s.delayedDestroy.end());
    // OnDestroyed may destroy more; keep going until nothing is pending.
    while (!s.pendingDestroy.empty()) {
        // Works on a batch moved out of the state, since destroys requested by callbacks append to
        // pendingDestroy and would upset a walk over it. They form the next batch.
        auto batch = std::move(s.pendingDestroy);
        s.pendingDestroy.clear();
        for (Handle h : batch) {
            Object* o = ObjectRegistry::Resolve(h);
            if (!o) continue;
            if (auto* g = dynamic_cast<SceneObject*>(o)) DestroyNow(g);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
        }
    }
}

void Core::CompactLive() {
    State& s = S();
    if (!s.liveDirty) return;
    s.liveObjects.erase(std::remove(s.liveObjects.begin(), s.liveObjects.end(), nullptr), s.liveObjects.end());
    s.liveDirty = false;
}

void Core::DestroyAllObjects(bool keepPersistent) {
    State& s = S();
    std::vector<SceneObject*> roots;
    // Roots are gathered first because DestroyNow changes liveObjects. Only a root's
    // keptAcrossLoads_ counts; the flag on a child doesn't save it.
    for (SceneObject* g : s.liveObjects)
        if (g && !g->transform().parent() && !(keepPersistent && g->keptAcrossLoads_)) roots.push_back(g);
    for (SceneObject* g : roots) DestroyNow(g);
    CompactLive();
    CompactLists();
    CompactRoutines();
}

// --- hooks ------------------------------------------------------------------------------

void Core::RunPhaseHooks(EnginePhase phase) {
    State& s = S();
    Timings::Scope timed("phase hooks");
    for (size_t i = 0; i < s.hooks.size(); ++i)
        if (s.hooks[i].phase == phase) s.hooks[i].fn();
}

// --- the phases of a tick ----------------------------------------------------------------

template <class Moment>
void Core::CallOnLive(ListId id, Moment moment) {
    // Components that join the list during the pass wait for the next tick.
    auto& list = S().lists[id];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Read afresh each turn, as a callback may add components and make the vector move its
        // storage.
        Component* c = list[i];
        if (!c || !c->started_ || !c->enabled_ || !c->sceneObject_->activeWithParents_) continue;
        if (Timings::enabled()) {
            Timings::Scope timed(typeid(*c).name());
            moment(*c);
        } else {
            moment(*c);
        }
    }
}

// Advances only the real clock; now follows in RunDuePhysicsSteps. At scale 0.5 a frame of 0.02 s
// gives frameDelta 0.01 while realNow moves by 0.02.
void Core::StartFrame(float unscaledFrameTime) {
    State& s = S();
    ++s.frame;
    s.realFrameDelta = unscaledFrameTime;
    s.frameDelta = unscaledFrameTime * s.scale;
    s.realNow += unscaledFrameTime;
}

// Turns scaled frame time into fixed steps and carries the remainder over. With steps of 0.02 s
// and frames of 1/60 s, the first frame makes no step (0.0167 saved), the second makes one
// (0.0333, leaving 0.0133), and six frames make five. A frame of 0.5 s stops at the default bound
// of 8 steps, which take 0.16 s, and the other 0.34 s is thrown away.
void Core::RunDuePhysicsSteps() {
    State& s = S();
    s.lastTickSteps = 0;
    if (s.scale > 0) {
        s.physicsAccumulator += static_cast<double>(s.frameDelta);
        const double step = s.stepDelta;
        // A small tolerance keeps 1/60 frames from drifting a step late.
        while (s.physicsAccumulator + 1e-9 >= step && s.lastTickSteps < s.maxStepsPerFrame) {
            s.physicsAccumulator -= step;
            // Moved on before the callbacks, so Clock::now inside a step gives the time at the
            // step's end.
            s.stepTime += step;
            s.inPhysicsStep = true;
            CallOnLive(kListPhysicsStep, [](Component& c) { c.OnPhysicsStep(); });
            if (s.physics) {
                Timings::Scope timed("physics step");
                s.physics->Step(s.stepDelta);
            }
            s.inPhysicsStep = false;
            ++s.lastTickSteps;
        }
        // Steps skipped at the bound are dropped, not owed.
        if (s.lastTickSteps == s.maxStepsPerFrame && s.physicsAccumulator > step) s.physicsAccumulator = 0;
    }
    // The frame clock moves only now, so the steps ran on their own clock.
    s.now += static_cast<double>(s.frameDelta);
}

void Core::ResumeRoutinesAndCalls() {
    RunCalls();
    ResumeRoutines(WaitKind::NextFrame);
}

void Core::Animate() {
    RunPhaseHooks(EnginePhase::Animation);
    CallOnLive(kListIkPass, [](Component& c) { c.OnIkPass(0); });
    RunPhaseHooks(EnginePhase::IkSolve);
}

void Core::Draw() {
    CallOnLive(kListBeforeDraw, [](Component& c) { c.OnBeforeDraw(); });
    RunPhaseHooks(EnginePhase::Render);
    RunPhaseHooks(EnginePhase::AudioUpdate);
}

void Core::FinishFrame() {
    CompactLists();
    CompactLive();
    CompactRoutines();
    Scenes::ProcessPending();
    RunPhaseHooks(EnginePhase::AfterTick);
}

}  // namespace internal

using namespace internal;

// --- Clock ------------------------------------------------------------------------------

float Clock::frameDelta() { return S().inPhysicsStep ? S().stepDelta : S().frameDelta; }
float Clock::realFrameDelta() { return S().realFrameDelta; }
float Clock::stepDelta() { return S().stepDelta; }
// Zero, negative and NaN values become 0.0001, since stepFraction divides by this.
void Clock::SetStepDelta(float seconds) { S().stepDelta = seconds > 1e-4f ? seconds : 1e-4f; }
float Clock::now() { return static_cast<float>(S().inPhysicsStep ? S().stepTime : S().now); }
double Clock::nowPrecise() { return S().inPhysicsStep ? S().stepTime : S().now; }
float Clock::realNow() { return static_cast<float>(S().realNow); }
double Clock::realNowPrecise() { return S().realNow; }
float Clock::stepTime() { return static_cast<float>(S().stepTime); }
// How far the saved time reaches into the next step: 0.01 of 0.02 s gives 0.5. The clamp catches
// the slightly negative remainder that the step tolerance can leave, and one that exceeds the step
// after SetStepDelta has shortened it.
float Clock::stepFraction() {
    const double f = S().physicsAccumulator / S().stepDelta;
    return static_cast<float>(f < 0 ? 0 : f > 1 ? 1 : f);
}
float Clock::sinceLaunch() { return static_cast<float>(S().realNow); }
float Clock::scale() { return S().scale; }
// Negative and NaN scales become 0, which halts the steps and now while realNow runs on.
void Clock::SetScale(float scale) { S().scale = scale > 0 ? scale : 0; }
uint64_t Clock::frame() { return S().frame; }
bool Clock::inPhysicsStep() { return S().inPhysicsStep; }
int Clock::maxStepsPerFrame() { return S().maxStepsPerFrame; }
void Clock::SetMaxStepsPerFrame(int steps) { S().maxStepsPerFrame = steps < 1 ? 1 : steps; }

// --- Engine -----------------------------------------------------------------------------

namespace {
struct Module {
    std::string name;
    int order;
    std::function<void()> init, shutdown;
};
// A function static is built at first use, so modules may register from other files' static
// initialisers in whatever order those run.
std::vector<Module>& Modules() {
    static std::vector<Module> modules;  // registered once at program start, for every world
    return modules;
}
}  // namespace

// Sorting by order, then name, makes the sequence independent of which file registered first. The
// constant result lets a registration initialise a static variable.
bool Engine::RegisterModule(std::string name, int order, std::function<void()> init, std::function<void()> shutdown) {
    auto& m = Modules();
    m.push_back({std::move(name), order, std::move(init), std::move(shutdown)});
    std::stable_sort(m.begin(), m.end(), [](const Module& a, const Module& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return true;
}

void Engine::Init(const EngineConfig& config) {
    if (S().initialized) Shutdown();
    State& s = S();
    s.config = config;
    s.initialized = true;
    s.stepDelta = config.stepDelta;
    s.maxStepsPerFrame = config.maxStepsPerFrame;
    s.scale = 1;
    s.now = s.realNow = s.stepTime = 0;
    s.frameDelta = s.realFrameDelta = 0;
    s.physicsAccumulator = 0;
    s.frame = 0;
    Display::SetShown(true);
    if (!config.contentPath.empty()) App::SetContentPath(config.contentPath);
    if (!config.dataPath.empty()) App::SetDataPath(config.dataPath);
    App::SetHeadless(config.headless);
    App::ClearQuit();
    Random::InitState(config.seed);
    Scenes::LoadBuildSettings();
    // Modules come last, when config, paths, seed and build settings are in place for them.
    for (auto& m : Modules())
        if (m.init) m.init();
}

void Engine::Shutdown() {
    State& s = S();
    // Objects go first, while the physics and modules their OnDestroyed may use are still up. The
    // queues are cleared afterwards, so whatever those callbacks added is dropped too.
    Core::DestroyAllObjects(false);
    for (auto& r : s.routines)
        if (r && r->root) r->root.destroy();
    s.routines.clear();
    s.calls.clear();
    s.startQueue.clear();
    s.pendingDestroy.clear();
    s.delayedDestroy.clear();
    Content::ClearCache();
    Scenes::Reset();
    if (s.physics) s.physics->Clear();
    auto& modules = Modules();
    // Reverse of the Init order, so a module goes down before the lower ones it may rest on. Hooks
    // are cleared after that, so a module can still remove its own by id.
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        if (it->shutdown) it->shutdown();
    s.hooks.clear();
    Clock::SetScale(1);
    s.initialized = false;
}

bool Engine::initialized() { return S().initialized; }
const EngineConfig& Engine::config() { return S().config; }

void Engine::Tick() { Tick(S().config.frameTime); }

// Pending starts run twice: the second time catches components created during physics steps or
// input refresh, so they get OnFirstFrame before this tick's OnFrame. One created in OnFrame isn't
// started yet, is passed over by CallOnLive and starts in the next tick at the earliest.
void Engine::Tick(float unscaledFrameTime) {
    Core::StartFrame(unscaledFrameTime);
    Core::RunPendingStarts();
    Core::RunDuePhysicsSteps();
    Core::RunPhaseHooks(EnginePhase::InputRefresh);
    Core::RunPendingStarts();
    Core::CallOnLive(kListFrame, [](Component& c) { c.OnFrame(); });
    Core::ResumeRoutinesAndCalls();
    Core::Animate();
    Core::CallOnLive(kListAfterFrame, [](Component& c) { c.OnAfterFrame(); });
    Core::Draw();
    Core::ResumeRoutines(WaitKind::EndOfFrame);
    Core::ProcessDestroys();
    Core::FinishFrame();
}

// Rounds to the nearest whole frame: at 1/60 s, 0.1 s gives 6 frames and 0.02 s (1.2 frames) gives
// 1. Below half a frame nothing runs.
void Engine::RunFor(float seconds) {
    const float dt = S().config.frameTime;
    int frames = static_cast<int>(seconds / dt + 0.5f);
    RunFrames(frames);
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Tick();
}

void Engine::SetPhysics(PhysicsHook* physics) { S().physics = physics; }
PhysicsHook* Engine::physics() { return S().physics; }

int Engine::AddPhaseHook(EnginePhase phase, std::function<void()> hook) {
    State& s = S();
    // Neither Init nor Shutdown resets the counter, so an id kept from an earlier run can't remove
    // a newer hook.
    int id = s.nextHookId++;
    s.hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void Engine::RemovePhaseHook(int id) {
    auto& hooks = S().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const PhaseHook& h) { return h.id == id; }), hooks.end());
}

int Engine::lastTickPhysicsSteps() { return S().lastTickSteps; }

}  // namespace engine
