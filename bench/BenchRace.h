#pragma once
// The race the whole-race benchmarks run: 3 laps on the 100-slot track with a given field,
// headless and quiet, on a store of its own that starts empty.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/RaceRunner.h"

namespace bench {

// The store a benchmark's races write, in the temporary folder; each race starts it empty.
inline std::filesystem::path BenchStore(const std::string& name, int racers) {
    setenv("VANTA_CONTENT", VANTA_SOURCE_DIR "/content", 0);
    return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(racers) + ".db");
}

// The options for that race with `racers` on the grid; false, with the reason in `error`,
// when the field cannot be set.
inline bool BenchRaceOptions(int racers, const std::filesystem::path& store, app::RaceOptions& o, std::string& error) {
    std::filesystem::remove(store);
    o = app::RaceOptions{};
    o.session.storePath = store.string();
    o.session.quietLog = true;
    o.trackName = "Track1Bench";
    o.laps = 3;
    for (const std::string& text : {"RaceManager.totalRacers=" + std::to_string(racers), std::string("RaceManager.totalLaps=3")}) {
        app::FieldOverride f;
        if (!app::ParseOverride(text, f, error)) return false;
        o.overrides.push_back(f);
    }
    return true;
}

}  // namespace bench
