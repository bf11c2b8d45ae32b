// Races a player can trust, judged the way the track and the rules are judged: a table of
// vehicles, race types and seeds run through `vanta race --seeds` and its checks. In every
// race, finishers are ranked in the order they crossed the line and paid for that rank, no
// race reaches the time limit, no best time is spoilt, and a checkpoints race is finished
// by someone; over the table, few laps have a respawn and at most one race shows a driving
// fault (a lap far over the median, a racer below the road or pinned). The full sweep is a
// command in the README.
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

using json = nlohmann::json;

TEST(RaceSweep, AFewVehiclesRaceTypesAndSeedsShowNoFault) {
    struct Case {
        const char* vehicle;
        const char* type;
        const char* seeds;
    };
    const Case cases[] = {{"BikeA", "Circuit", "1-4"},     {"CarB", "Circuit", "5-8"},      {"BikeB", "Checkpoints", "1-3"},
                          {"CarA", "Elimination", "3-5"},  {"BikeA", "LapKnockout", "5-7"}, {"CarB", "SpeedTrap", "9-11"},
                          {"BikeA", "Drift", "1-2"},       {"CarA", "TimeTrial", "1-2"}};
    // The rules must hold in every race: ranks in the order of crossing the line, rewards for
    // those ranks, no spoilt best time, no race at the time limit. The driving (no racer thrown
    // below the road, pinned, or losing a lap in a pile-up) is judged over the table: one race
    // of it may show such a fault, since a race is chaotic enough that another processor's
    // last bit of a sine can turn a close pass into a pile-up.
    const std::set<std::string> drivingKinds = {"belowRoad", "pinned", "slowLap"};
    int laps = 0, lapsWithRespawn = 0, races = 0, racesWithDrivingFaults = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle) + " " + c.type + " seeds " + c.seeds);
        vanta_test::ProgramOutput run = vanta_test::RunVanta(std::string("race --headless --json --jobs 4 --opponents 5 --laps 3") +
                                                             " --vehicle " + c.vehicle + " --type " + c.type + " --seeds " + c.seeds);
        const json out = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(out.is_object() && out.contains("summary")) << run.out;
        for (const json& race : out["races"]) {
            SCOPED_TRACE("seed " + std::to_string(race.value("seed", 0LL)));
            ++races;
            bool driving = false;
            for (size_t k = 0; k < race["faults"].size(); ++k) {
                const std::string kind = race["faultKinds"][k].get<std::string>();
                const std::string text = race["faults"][k].get<std::string>();
                if (drivingKinds.count(kind)) {
                    driving = true;
                    std::cout << "  driving: " << c.vehicle << " " << c.type << " seed " << race["seed"] << ": " << text << "\n";
                } else {
                    ADD_FAILURE() << text;
                }
            }
            racesWithDrivingFaults += driving ? 1 : 0;
            EXPECT_FALSE(race.value("timeLimitReached", true));
        }
        const json& summary = out["summary"];
        EXPECT_EQ(run.exitCode, summary["faults"].get<int>() == 0 ? 0 : 1) << "the exit code tells whether faults were found";
        if (std::string(c.type) == "Checkpoints") {
            EXPECT_EQ(summary["racesFinishedBySomeone"].get<int>(), summary["races"].get<int>()) << "a checkpoints race can be finished";
        }
        laps += summary["laps"].get<int>();
        lapsWithRespawn += summary["lapsWithRespawn"].get<int>();
    }
    // A lap with a respawn may run long, but over the table no more than one lap in twenty has one.
    EXPECT_LE(lapsWithRespawn * 20, laps) << lapsWithRespawn << " of " << laps << " laps had a respawn";
    EXPECT_LE(racesWithDrivingFaults, 1) << racesWithDrivingFaults << " of " << races << " races";
}

TEST(RaceSweepChecks, ARaceCutOffByTheTimeLimitIsAFault) {
    vanta_test::ProgramOutput run = vanta_test::RunVanta("race --headless --json --jobs 2 --seeds 1-2 --max-seconds 20");
    const json out = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(out.is_object() && out.contains("summary")) << run.out;
    EXPECT_EQ(out["summary"]["faultCounts"]["timeLimit"].get<int>(), 2);
    EXPECT_EQ(out["summary"]["races"].get<int>(), 2);
    ASSERT_EQ(out["races"].size(), 2u);
    EXPECT_EQ(out["races"][0]["seed"].get<int>(), 1) << "races listed in seed order";
    EXPECT_TRUE(out["races"][1]["timeLimitReached"].get<bool>());
    EXPECT_EQ(run.exitCode, 1);
}

}  // namespace

// A sweep runs its races on threads in one process, each in a world of its own: every race
// comes out as the same race run alone in a program of its own, to the last field.
TEST(RaceSweep, RacesOnThreadsComeOutAsTheSameRacesRunOneByOne) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(VANTA_TEST_OUTPUT_DIR) / "sweep-threads";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string options = " --laps 1 --opponents 3 --vehicle CarB --type LapKnockout";
    vanta_test::ProgramOutput sweep = vanta_test::RunVanta("race --headless --json --jobs 3 --seeds 21-24" + options);
    const json out = json::parse(sweep.out, nullptr, false);
    ASSERT_TRUE(out.is_object() && out.contains("races")) << sweep.out;
    ASSERT_EQ(out["races"].size(), 4u);
    for (json race : out["races"]) {
        const long long seed = race.value("seed", 0LL);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string store = " --store '" + (dir / (std::to_string(seed) + ".db")).string() + "'";
        vanta_test::ProgramOutput alone =
            vanta_test::RunVanta("race --headless --json --seed " + std::to_string(seed) + store + options);
        json one = json::parse(alone.out, nullptr, false);
        ASSERT_TRUE(one.is_object()) << alone.out;
        race.erase("wallSeconds");
        one.erase("wallSeconds");
        EXPECT_EQ(race, one);
    }
}
