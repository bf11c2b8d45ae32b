// Costs of the engine core: the tick per component, resuming routines, copying templates.
#include <benchmark/benchmark.h>

#include "platform/core/Core.h"

using namespace engine;

namespace {

// The increment is the only work in its frame call, so the time measured is nearly all the
// engine's own cost of reaching and calling the component.
class IdleUpdater : public Component {
public:
    int frames = 0;
    void OnFrame() override { ++frames; }
    BOOST_DESCRIBE_CLASS(IdleUpdater, (Component), (), (), ())
};
ENGINE_REGISTER_COMPONENT(IdleUpdater)

class Passive : public Component {
public:
    float setting = 1;
    BOOST_DESCRIBE_CLASS(Passive, (Component), (setting), (), ())
};
ENGINE_REGISTER_COMPONENT(Passive)

class Linked : public Component {
public:
    // In the template, target points at another object's transform and other at the root, so a
    // copy meets both kinds of reference as well as a vector.
    Ref<Transform> target;
    Ref<SceneObject> other;
    std::vector<float> values{1, 2, 3};
    BOOST_DESCRIBE_CLASS(Linked, (Component), (target, other, values), (), ())
};
ENGINE_REGISTER_COMPONENT(Linked)

class Sleeper : public Component {
public:
    Routine Loop() {
        // The loop never ends: a routine that returned would leave later ticks with nothing to
        // resume.
        for (;;) co_await NextFrame();
    }
    BOOST_DESCRIBE_CLASS(Sleeper, (Component), (), (), ())
};
ENGINE_REGISTER_COMPONENT(Sleeper)

void Boot() {
    Log::SetConsole(false);
    EngineConfig c;
    Engine::Init(c);
}

// 10,000 components with an every-frame call that does almost nothing.
void BM_TickPerUpdatingComponent(benchmark::State& state) {
    Boot();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) CreateSceneObject("U")->Add<IdleUpdater>();
    // One untimed tick first, so that whatever the components' first tick does once stays out of
    // the figure.
    Engine::Tick();
    for (auto _ : state) Engine::Tick();
    // The rate is components per second, and kInvert turns it into seconds per component: 1,000
    // ticks of 10,000 components in 0.05 s give 5e-9, shown as 5n.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}
BENCHMARK(BM_TickPerUpdatingComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 components that override nothing: they cost the tick nothing at all.
void BM_TickPerPassiveComponent(benchmark::State& state) {
    Boot();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) CreateSceneObject("P")->Add<Passive>();
    Engine::Tick();
    for (auto _ : state) Engine::Tick();
    // This is the whole tick's time shared out over n, so it includes the engine's fixed cost per
    // tick.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}
BENCHMARK(BM_TickPerPassiveComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 routines each waiting one frame, resumed every tick.
void BM_ResumeWaitingRoutines(benchmark::State& state) {
    Boot();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* s = CreateSceneObject("S")->Add<Sleeper>();
        s->StartRoutine(s->Loop());
    }
    Engine::Tick();
    for (auto _ : state) Engine::Tick();
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A 50-object template (a vehicle-sized hierarchy with references inside it), copied.
void BM_Copy50ObjectTemplate(benchmark::State& state) {
    Boot();
    SceneObject* root = CreateSceneObject("Vehicle");
    root->SetActiveFlag(false);
    std::vector<SceneObject*> all{root};
    for (int i = 1; i < 50; ++i) {
        // Both divisions give an index below i, so the object is already in the list: parts 1 to 3
        // hang on the root, 4 to 7 on part 1, and part 49 on part 12 with its target at part 24.
        SceneObject* parent = all[static_cast<size_t>(i / 4)];
        SceneObject* g = CreateSceneObject("Part" + std::to_string(i), &parent->transform());
        g->Add<Passive>();
        auto* l = g->Add<Linked>();
        l->target = &all[static_cast<size_t>(i / 2)]->transform();
        l->other = root;
        all.push_back(g);
    }
    for (auto _ : state) {
        SceneObject* copy = Copy(*root);
        benchmark::DoNotOptimize(copy);
        // Each copy is destroyed with the clock stopped, before the next is made, so the scene
        // does not grow with the number of iterations.
        state.PauseTiming();
        DestroyImmediate(copy);
        state.ResumeTiming();
    }
    Engine::Shutdown();
}
BENCHMARK(BM_Copy50ObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
