// Whole races on the first track, run by the real program exactly as a player or a script
// would run it: every race type to its rule's end, and the same race twice bit for bit.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

using json = nlohmann::json;

// `result` is a discarded value when stdout was not JSON, so tests check the exit code and
// `is_discarded` before they look up fields; `output` keeps the raw text for the failure message.
struct RunResult {
    int exitCode = -1;
    json result;
    std::string output;
};

// Runs `vanta race --headless --json ...` with a store of its own, in a folder of its own
// (a time trial keeps its best lap beside the store and races it the next time).
RunResult Race(const std::string& name, const std::string& options) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VANTA_TEST_OUTPUT_DIR) / "scenarios" / name;
    // A best lap left by an earlier run would be raced as a ghost and could change the result, so
    // the folder must be empty before each race.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path store = dir / (name + ".db");
    // Stderr goes to a log in the same folder, which keeps stdout pure JSON and leaves the
    // messages to read after a failure.
    std::string command = std::string(VANTA_EXECUTABLE) + " race --headless --json --store '" + store.string() + "' " +
                          options + " 2>" + (dir / (name + ".log")).string();
    RunResult r;
    vanta_test::ProgramOutput run = vanta_test::RunProgram(command);
    r.exitCode = run.exitCode;
    r.output = run.out;
    r.result = json::parse(r.output, nullptr, false);
    return r;
}

// Allows each racer two respawns, so an odd mishap passes but a racer that keeps getting stuck
// does not.
void ExpectCleanRace(const json& result) {
    for (const json& racer : result["racers"]) {
        SCOPED_TRACE(racer["name"].get<std::string>());
        EXPECT_LE(racer["respawns"].get<int>(), 2);
    }
}

// Expects the racers listed in finishing order: the entry at index 0 has rank 1, index 5 rank 6.
// The ASSERT on the size guards the indexing, but it leaves only this helper; the calling test
// goes on.
void ExpectAllFinishedAndRanked(const json& result, size_t racers) {
    ASSERT_EQ(result["racers"].size(), racers);
    for (size_t i = 0; i < racers; ++i) {
        const json& r = result["racers"][i];
        SCOPED_TRACE(r["name"].get<std::string>());
        EXPECT_TRUE(r["finished"].get<bool>());
        EXPECT_EQ(r["rank"].get<int>(), static_cast<int>(i) + 1);
    }
}

}  // namespace

TEST(RaceScenario, CircuitOfSixEndsWithEveryoneFinishedAndRanked) {
    for (const char* vehicle : {"BikeA", "CarA"}) {
        SCOPED_TRACE(vehicle);
        RunResult r = Race(std::string("circuit-") + vehicle,
                           std::string("--type Circuit --laps 3 --opponents 5 --seed 7 --vehicle ") + vehicle);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_FALSE(r.result.is_discarded()) << r.output;
        EXPECT_EQ(r.result["state"], "Complete");
        // Five opponents and the player make six.
        ExpectAllFinishedAndRanked(r.result, 6);
        ExpectCleanRace(r.result);
    }
}

TEST(RaceScenario, EveryRaceTypeRunsToItsRulesEnd) {
    struct Case {
        const char* name;
        const char* options;
        // Counts the player as well, so three opponents give 4.
        size_t racers;
    };
    const Case cases[] = {
        {"lap-knockout", "--type LapKnockout --opponents 3 --seed 3", 4},
        {"elimination", "--type Elimination --opponents 3 --seed 3 --set RaceManager.eliminationTime=20", 4},
        {"checkpoints", "--type Checkpoints --laps 2 --opponents 3 --seed 3", 4},
        {"speed-trap", "--type SpeedTrap --laps 2 --opponents 3 --seed 3", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = Race(c.name, c.options);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_FALSE(r.result.is_discarded()) << r.output;
        const std::string state = r.result["state"];
        EXPECT_TRUE(state == "Complete" || state == "KnockedOut") << state;
        // Simulated time, not time on the clock, so a slow machine cannot fail this.
        EXPECT_LT(r.result["simulatedSeconds"].get<double>(), 1200) << "ended by its rule, not by the time limit";
        EXPECT_EQ(r.result["racers"].size(), c.racers);
        // Nobody may be left still racing: each racer has either finished or been knocked out.
        for (const json& racer : r.result["racers"])
            EXPECT_TRUE(racer["finished"].get<bool>() || racer["knockedOut"].get<bool>()) << racer["name"];
        ExpectCleanRace(r.result);
    }
}

TEST(RaceScenario, TimeTrialRunsThreeLapsAloneAndTheRunnerEndsIt) {
    RunResult r = Race("time-trial", "--type TimeTrial --laps 3 --seed 3");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_FALSE(r.result.is_discarded()) << r.output;
    ASSERT_EQ(r.result["racers"].size(), 1u);
    const json& player = r.result["racers"][0];
    EXPECT_TRUE(player["player"].get<bool>());
    // The counter names the lap being driven, so it stands at 4 once three laps are done.
    EXPECT_GE(player["lap"].get<int>(), 4) << "three laps completed";
    EXPECT_FALSE(player["finished"].get<bool>()) << "a time trial never ends by laps";
    EXPECT_GT(player["bestLapSeconds"].get<double>(), 0);
    EXPECT_LT(r.result["simulatedSeconds"].get<double>(), 1200);
    ExpectCleanRace(r.result);
}

TEST(RaceScenario, SameSeedGivesTheSameRaceBitForBitAndAnotherSeedDoesNot) {
    // Ends in a space because the seed option is added straight after it.
    const std::string options = "--type Circuit --laps 1 --opponents 3 --vehicle BikeA ";
    // Each run has its own name and so its own folder and store; nothing the first one saves can
    // reach the second.
    RunResult a = Race("determinism-a", options + "--seed 11");
    RunResult b = Race("determinism-b", options + "--seed 11");
    RunResult c = Race("determinism-c", options + "--seed 12");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    ASSERT_EQ(c.exitCode, 0) << c.output;
    EXPECT_EQ(a.result["poseHash"], b.result["poseHash"]);
    // Time on the clock differs from run to run. Once it is taken out, every other field must be
    // equal, not just the pose hash.
    a.result.erase("wallSeconds");
    b.result.erase("wallSeconds");
    EXPECT_EQ(a.result, b.result);
    EXPECT_NE(a.result["poseHash"], c.result["poseHash"]);
}

// The poses of a few fixed races, pinned: any change to how the vehicles move shows here. A
// change meant to alter the driving updates this table in its own commit, from the hashes
// printed below; a change meant to keep every race the same must leave them all as they are.
TEST(RaceScenario, FixedRacesKeepTheirPinnedPoseHashes) {
    struct Case {
        const char* track;
        const char* vehicle;
        const char* type;
        int laps;
        int seed;
        const char* poseHash;
    };
    const Case cases[] = {
        {"Track1", "CarA", "Circuit", 2, 1, "30955780f3c8bc60"},
        {"Harbour", "BikeA", "LapKnockout", 3, 2, "5b6e24f5b674dc05"},
        {"Hillside", "CarB", "Drift", 1, 3, "76f49928d54a9380"},
        {"DriftTrack", "BikeB", "TimeTrial", 2, 4, "2ffdc52b609c9a76"},
        {"Track1", "BikeA", "Elimination", 2, 5, "3eed466e385d0b97"},
        {"Harbour", "CarA", "SpeedTrap", 1, 6, "068773471caef824"},
        {"Hillside", "BikeB", "Checkpoints", 1, 7, "5b72f6c4d6d1ef78"},
    };
    std::string table;
    bool changed = false;
    for (const Case& c : cases) {
        // The type alone tells the folders apart, as each row has a different one. Two rows of one
        // type would share a folder, and the later race would wipe the earlier one's log.
        const std::string name = std::string("pinned-") + c.type;
        RunResult r = Race(name, std::string("--track ") + c.track + " --vehicle " + c.vehicle + " --type " + c.type +
                                     " --laps " + std::to_string(c.laps) + " --seed " + std::to_string(c.seed));
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.output;
        ASSERT_FALSE(r.result.is_discarded()) << name << ": " << r.output;
        const std::string hash = r.result["poseHash"];
        // Differences are gathered rather than failed at once, so that the printed table covers
        // every row, changed or not.
        changed = changed || hash != c.poseHash;
        // Written in the form of the rows of `cases`, so the printed text can be pasted over them.
        table += std::string("        {\"") + c.track + "\", \"" + c.vehicle + "\", \"" + c.type + "\", " +
                 std::to_string(c.laps) + ", " + std::to_string(c.seed) + ", \"" + hash + "\"},\n";
    }
    EXPECT_FALSE(changed) << "the fixed races move differently now; if that is meant, the new table is:\n" << table;
}
