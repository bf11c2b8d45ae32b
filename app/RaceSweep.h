#pragma once
// `vanta race --headless --seeds A-B [--jobs N]`: one race per seed, each in a world of its
// own on one of --jobs threads (one per core by default), judged together: a line per
// race and the counts of the faults found, or one JSON object with --json.
#include <string>
#include <vector>

namespace app {

struct SweepOptions {
    long long firstSeed = 1, lastSeed = 1;
    int jobs = 0;                        // 0: one per core
    std::vector<std::string> raceArgs;   // the single race's options, without seed and store
    bool asJson = false;
    std::string traceDir;                // each race's trace as SEED.jsonl in it; empty for none
};

// "3-9" or "5"; false when it is neither.
bool ParseSeedRange(const std::string& text, long long& first, long long& last);

// Returns the exit code: 0 when every race ran and none showed a fault, 1 otherwise.
int RunSweep(const SweepOptions& options);

}  // namespace app
