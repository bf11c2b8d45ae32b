// Cost of the computer driver per racer per physics step: its navigation every step and
// its seven-ray sensor sweep ten times a second, for a pack of racers close enough that
// the rays hit one another. The vehicles are stand-ins that only store their inputs, so
// the driver is what is measured; the same pack without drivers is the baseline.
// Every tick is one physics step (frame time = fixed step).
#include <benchmark/benchmark.h>

#include <vector>

#include "control/OpponentControl.h"
#include "platform/core/Core.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"

using namespace engine;

namespace {

class StandInCar : public Vanta::Car_Controller {
public:
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnPhysicsStep() override {}
};

class StandInStatistics : public Vanta::Statistics {
public:
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnEnterTrigger(Shape&) override {}
};

class StandInRace : public Vanta::RaceManager {
public:
    void OnCreate() override {
        instance = this;
        raceStarted = true;
    }
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};

void Boot() {
    Log::SetConsole(false);
    EngineConfig c;
    c.contentPath = VANTA_SOURCE_DIR "/content";
    c.frameTime = 0.02f;
    Engine::Init(c);
    CreateSceneObject("Race")->Add<StandInRace>();
}

// A grid of racers three abreast, 6 m apart, each with its look-ahead point 20 m ahead.
void SpawnPack(int count, bool drivers) {
    for (int i = 0; i < count; ++i) {
        const Vector3 at(static_cast<float>(i % 3) * 4.f, 0.5f, static_cast<float>(i / 3) * 6.f);
        SceneObject* racer = CreateSceneObject("Racer");
        racer->transform().SetPosition(at);
        auto* body = racer->Add<RigidBody>();
        body->useGravity = false;
        racer->Add<BoxShape>()->size = Vector3(2, 1, 4);
        auto* car = racer->Add<StandInCar>();
        car->currentSpeed = 60;
        auto* stats = racer->Add<StandInStatistics>();
        SceneObject* point = CreateSceneObject("Target");
        point->transform().SetPosition(at + Vector3(0, 0, 20));
        stats->target = &point->transform();
        if (drivers) racer->Add<Vanta::OpponentControl>();
    }
}

void BM_OpponentStep(benchmark::State& state, bool drivers) {
    Boot();
    const int count = static_cast<int>(state.range(0));
    SpawnPack(count, drivers);
    Engine::RunFrames(100);  // past the first sensor sweep
    for (auto _ : state) Engine::Tick();
    // Seconds of wall time per racer per step (shown with an SI prefix: "3u" is 3 µs).
    state.counters["per_racer_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpponentStep, Drivers, true)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpponentStep, BodiesOnly, false)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
