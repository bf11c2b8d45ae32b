// Cost of race control per racer per frame: every racer's progress tracking along the
// racing line, its node registration, timers and wrong-way and roof checks, and the
// standings sorted every frame and written twice a second. Racers are carried along the
// line by a small mover that writes their transforms each physics step (no bodies, no
// drivers), so the race code is what is measured; the same pack with only the movers is
// the baseline. Frames are 1/60 s with the default 0.02 s physics step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

using namespace engine;

namespace {

// Carries its racer along the racing line at a fixed speed.
class LineMover : public Component {
public:
    float speed = 40;
    float distance = 0;
    float lane = 0;
    void OnPhysicsStep() override {
        Vanta::WaypointCircuit* c = Vanta::RaceManager::instance ? circuit_.get() : nullptr;
        if (!c) return;
        distance += speed * Clock::frameDelta();
        const Vanta::RoutePoint p = c->GetRoutePoint(distance);
        const Vector3 right = Normalized(Cross(Vec3::up, p.direction));
        transform().SetPositionAndRotation(p.position + right * lane, RotationFacing(p.direction));
    }
    Ref<Vanta::WaypointCircuit> circuit_;
    BOOST_DESCRIBE_CLASS(LineMover, (Component), (speed), (), ())
};

void Boot() {
    Log::SetConsole(false);
    EngineConfig c;
    c.contentPath = VANTA_SOURCE_DIR "/content";
    Engine::Init(c);
}

// A ring of 32 nodes, radius 150 m; a race manager that starts at once without spawning.
Vanta::WaypointCircuit* BuildRing() {
    SceneObject* path = CreateSceneObject("Path");
    path->SetActiveFlag(false);
    auto* circuit = path->Add<Vanta::WaypointCircuit>();
    for (int k = 0; k < 32; ++k) {
        const float a = 2.f * PI * static_cast<float>(k) / 32.f;
        std::string name = "Node ";
        name += std::to_string(k);
        SceneObject* n = CreateSceneObject(name, &path->transform());
        n->transform().SetPosition(Vector3(150.f * std::sin(a), 0, 150.f * std::cos(a)));
        circuit->waypointList.items.emplace_back(&n->transform());
    }
    path->SetActiveFlag(true);

    CreateSceneObject("RankManager")->Add<Vanta::RankManager>();
    SceneObject* host = CreateSceneObject("RaceManager");
    host->SetActiveFlag(false);
    auto* race = host->Add<Vanta::RaceManager>();
    race->pathContainer = &path->transform();
    race->totalLaps = 1000;
    host->SetActiveFlag(true);
    race->raceStarted = true;  // no player vehicle: it spawns nothing and never counts down
    return circuit;
}

void SpawnPack(Vanta::WaypointCircuit* circuit, int count, bool raceControl) {
    for (int i = 0; i < count; ++i) {
        SceneObject* g = CreateSceneObject("Racer");
        g->SetActiveFlag(false);
        if (raceControl) {
            g->Add<Vanta::Statistics>();
            g->Add<Vanta::ProgressTracker>();
        }
        auto* m = g->Add<LineMover>();
        m->circuit_ = circuit;
        m->speed = 30.f + static_cast<float>(i % 7);
        m->distance = -6.f * static_cast<float>(i / 3);
        m->lane = static_cast<float>(i % 3 - 1) * 3.f;
        g->SetActiveFlag(true);
    }
    if (raceControl && Vanta::RankManager::instance) Vanta::RankManager::instance->RefreshRacerCount();
}

void Run(benchmark::State& state, bool raceControl) {
    const int racers = static_cast<int>(state.range(0));
    Boot();
    Vanta::WaypointCircuit* circuit = BuildRing();
    SpawnPack(circuit, racers, raceControl);
    Engine::RunFrames(120);  // settled: starts done, progress caught up
    for (auto _ : state) Engine::Tick();
    state.counters["per_racer_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * racers,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    Engine::Shutdown();
}

void BM_RaceControlPerFrame(benchmark::State& state) { Run(state, true); }
void BM_RaceControlBaselineMoversOnly(benchmark::State& state) { Run(state, false); }

}  // namespace

ENGINE_REGISTER_COMPONENT(LineMover)

BENCHMARK(BM_RaceControlPerFrame)->Arg(8)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceControlBaselineMoversOnly)->Arg(8)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);
