// What a recording costs: the memory of a 100-racer, 10-minute race held for the replay
// (against the 68 bytes of one plain frame record per racer per step), the time one recording
// step takes, and the size of the same race in a replay file per racer per simulated
// second. The racers drive circles of their own at racing speed, moved by hand each step,
// so the file sees motion like a race's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Core.h"
#include "platform/physics/RigidBody.h"
#include "race/Statistics.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "vehicles/Car_Controller.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

struct Field {
    Vanta::ReplayManager* replay = nullptr;
    std::vector<Transform*> racers;
};

Field Boot(int count) {
    Log::SetConsole(false);
    EngineConfig c;
    c.contentPath = VANTA_SOURCE_DIR "/content";
    c.frameTime = kStep;
    Engine::Init(c);
    Field f;
    f.replay = CreateSceneObject("RaceManager")->Add<Vanta::ReplayManager>();
    std::vector<Vanta::Statistics*> stats;
    for (int i = 0; i < count; ++i) {
        SceneObject* racer = CreateSceneObject("Racer");
        racer->Add<RigidBody>()->useGravity = false;
        auto* car = racer->Add<Vanta::Car_Controller>();
        car->SetEnabled(false);
        car->motorInput = 1.f;
        auto* s = racer->Add<Vanta::Statistics>();
        s->SetEnabled(false);
        stats.push_back(s);
        f.racers.push_back(&racer->transform());
    }
    f.replay->GetRacersAndStartRecording(stats);
    return f;
}

void Move(const Field& f, int step) {
    const float t = static_cast<float>(step) * kStep;
    for (size_t i = 0; i < f.racers.size(); ++i) {
        const float r = 150.f + static_cast<float>(i);
        const float a = 45.f * t / r;
        f.racers[i]->SetPositionAndRotation(Vector3(r * std::sin(a), 0.5f + 0.02f * std::sin(t * 9.f), r * std::cos(a)),
                                            Euler(0.f, a * kDegreesPerRadian + 90.f, 0.f));
    }
}

// One 10-minute recording of `range(0)` racers.
void BM_RecordRace(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(600.f / kStep);
    double bytesPerRacerStep = 0, fileBytesPerRacerSecond = 0;
    for (auto _ : state) {
        Field f = Boot(count);
        for (int s = 0; s < steps; ++s) {
            Move(f, s);
            f.replay->OnPhysicsStep();
        }
        f.replay->StopRecording();
        size_t bytes = 0;
        for (const auto& slot : f.replay->racers)
            bytes += slot.vehicleState.memoryBytes() + slot.motorbikeChassisState.memoryBytes();
        bytesPerRacerStep = static_cast<double>(bytes) / (static_cast<double>(count) * f.replay->TotalFrames);
        state.PauseTiming();
        const size_t file = Vanta::EncodeRecording(f.replay->TakeRecording()).size();
        fileBytesPerRacerSecond = static_cast<double>(file) / (count * 600.0);
        Engine::Shutdown();
        state.ResumeTiming();
    }
    state.counters["memory_bytes_per_racer_step"] = bytesPerRacerStep;
    state.counters["share_of_68_bytes"] = bytesPerRacerStep / 68.0;
    state.counters["file_bytes_per_racer_second"] = fileBytesPerRacerSecond;
    state.counters["per_racer_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * count * steps,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RecordRace)->Arg(6)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
