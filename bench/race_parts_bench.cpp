// Where a whole race's time goes: a 3-lap race on the 100-slot track with 6, 20 and 100
// racers, run by the headless runner with the engine's timings on, reported as
// microseconds per racer per physics step for each part: the physics step (bodies,
// contacts, triggers), the wheels, the vehicle controllers, the computer drivers, race
// control, presentation (HUD, cameras, rider poses, marks), the replay, the runner's own
// observer and the rest. One race per figure: a race is
// long enough to average itself.
#include <benchmark/benchmark.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/RaceRunner.h"
#include "bench/BenchRace.h"
#include "platform/core/Timings.h"

using namespace engine;

namespace {

std::string Demangled(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    std::free(d);
    return out;
}

// The part a component type or timed phase belongs to.
std::string PartOf(const std::string& name) {
    static const std::pair<const char*, const char*> kParts[] = {
        {"wheels", "wheels"},
        {"physics step", "physics"},
        {"phase hooks", "runner and backends"},
        {"OpponentControl", "drivers"},
        {"PlayerControl", "drivers"},
        {"InputManager", "drivers"},
        {"Controller", "controllers"},
        {"Vanta::Wheels", "controllers"},
        {"RaceUI", "presentation"},
        {"IKRacer", "presentation"},
        {"RacerName", "presentation"},
        {"RacerPointer", "presentation"},
        {"Skidmark", "presentation"},
        {"Particle", "presentation"},
        {"Camera", "presentation"},
        {"WaypointArrow", "presentation"},
        {"Minimap", "presentation"},
        {"Sound", "presentation"},
        {"Framerate", "presentation"},
        {"Race", "race control"},
        {"Rank", "race control"},
        {"Progress", "race control"},
        {"Statistics", "race control"},
        {"Replay", "replay"},
    };
    for (const auto& [needle, part] : kParts)
        if (name.find(needle) != std::string::npos) return part;
    return "other";
}

void BM_RacePartsPerRacerStep(benchmark::State& state) {
    const int racers = static_cast<int>(state.range(0));
    const auto store = bench::BenchStore("vanta_race_parts", racers);
    std::map<std::string, double> parts, types;
    double steps = 0, wall = 0;
    for (auto _ : state) {
        app::RaceOptions o;
        std::string error;
        if (!bench::BenchRaceOptions(racers, store, o, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Timings::Clear();
        Timings::Enable(true);
        app::RaceResult r;
        const int code = app::RunRace(o, r, error);
        Timings::Enable(false);
        if (code != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        steps += r.simulatedSeconds / 0.02;
        wall += r.wallSeconds;
        for (const auto& [key, seconds] : Timings::parts()) {
            const std::string name = Demangled(key);
            parts[PartOf(name)] += seconds;
            types[name] += seconds;
        }
    }
    std::filesystem::remove(store);
    // The wheel pass runs inside the physics step: physics is the rest of the step.
    parts["physics"] -= parts["wheels"];
    const double perRacerStep = 1e6 / (steps * racers);
    double timed = 0;
    for (const auto& [part, seconds] : parts) {
        state.counters[part] = seconds * perRacerStep;
        timed += seconds;
    }
    state.counters["untimed"] = (wall - timed) * perRacerStep;
    state.counters["whole"] = wall * perRacerStep;
    state.counters["ms/racer/sim-s"] = wall * 1000 / (steps * 0.02 * racers);
    // The heaviest component types, for the one reading the figures.
    if (std::getenv("VANTA_BENCH_TYPES"))
        for (const auto& [name, seconds] : types)
            std::fprintf(stderr, "%8.3f us  %s\n", seconds * perRacerStep, name.c_str());
}

}  // namespace

BENCHMARK(BM_RacePartsPerRacerStep)->Arg(6)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
