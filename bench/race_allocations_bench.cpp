// Heap allocations per frame in steady racing: a 3-lap race on the 100-slot track with 6,
// 20 and 100 racers, run by the headless runner, counting every call into the C heap
// (operator new comes through it, and so do the physics library's own allocations) over
// the frames from ten seconds after the start until the first racer finishes. Reported
// per frame and per racer per frame: a figure per racer that is not zero is work the race
// does again for every racer, every frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/RaceRunner.h"
#include "bench/BenchRace.h"
#include "platform/core/Core.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// This program's heap calls go through here on their way to the C library's allocator
// (not under the address sanitizer, whose own allocator must see them all).
#if !defined(__SANITIZE_ADDRESS__)
constexpr bool kCounted = true;
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

extern "C" {
void* malloc(size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
#else
constexpr bool kCounted = false;
#endif

namespace {

void BM_RaceAllocationsPerFrame(benchmark::State& state) {
    if (!kCounted) {
        state.SkipWithError("heap calls are not counted under the address sanitizer");
        return;
    }
    const int racers = static_cast<int>(state.range(0));
    const auto store = bench::BenchStore("vanta_race_allocations", racers);
    long long counted = 0, frames = 0;
    for (auto _ : state) {
        app::RaceOptions o;
        std::string error;
        if (!bench::BenchRaceOptions(racers, store, o, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Steady racing: from ten seconds after the start to the first finish. What this
        // look at the race allocates itself is taken off.
        double startedAt = -1;
        long long windowStart = 0, ownInWindow = 0;
        bool counting = false, done = false;
        o.afterFrame = [&] {
            const long long entry = gAllocations.load(std::memory_order_relaxed);
            const Vanta::RaceManager* rm = Vanta::RaceManager::instance;
            if (done || !rm || !rm->raceStarted) return;
            const double now = engine::Clock::nowPrecise();
            if (startedAt < 0) startedAt = now;
            bool finished = false;
            for (const Vanta::Statistics* s : engine::Scene::FindAll<Vanta::Statistics>(true))
                finished = finished || s->finishedRace || s->knockedOut;
            if (counting && finished) {
                counted += entry - windowStart - ownInWindow;
                done = true;
            } else if (counting) {
                ++frames;
            } else if (now - startedAt >= 10) {
                counting = true;
                windowStart = entry;
            }
            if (counting) ownInWindow += gAllocations.load(std::memory_order_relaxed) - entry;
        };
        app::RaceResult r;
        if (app::RunRace(o, r, error) != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::filesystem::remove(store);
    if (frames == 0) {
        state.SkipWithError("the race had no steady frames");
        return;
    }
    const double perFrame = static_cast<double>(counted) / static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocs/frame"] = perFrame;
    state.counters["allocs/racer/frame"] = perFrame / racers;
}

}  // namespace

BENCHMARK(BM_RaceAllocationsPerFrame)->Arg(6)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
