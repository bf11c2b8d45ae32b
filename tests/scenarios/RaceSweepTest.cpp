// Races a player can trust, judged the way the track and the rules are judged: a few
// vehicles, race types and seeds run through `vanta race --seeds`, whose checks must find
// nothing. Finishers ranked in the order they crossed the line and paid for that rank,
// no lap far over the race's median (the first included), nobody below the road or
// pinned, no race at the time limit, no spoilt best time, and a checkpoints race that
// someone finishes. The full sweep is a command in the README.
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
    const Case cases[] = {{"BikeA", "Circuit", "1-3"},     {"CarB", "Circuit", "2-4"},    {"BikeB", "Checkpoints", "1-2"},
                          {"CarA", "Elimination", "1-2"},  {"BikeA", "LapKnockout", "1-2"}, {"CarB", "SpeedTrap", "2-3"},
                          {"BikeA", "Drift", "1"},         {"CarA", "TimeTrial", "1"}};
    int laps = 0, lapsWithRespawn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle) + " " + c.type + " seeds " + c.seeds);
        vanta_test::ProgramOutput run = vanta_test::RunVanta(std::string("race --headless --json --jobs 2 --opponents 5 --laps 3") +
                                                             " --vehicle " + c.vehicle + " --type " + c.type + " --seeds " + c.seeds);
        const json out = json::parse(run.out, nullptr, false);
        ASSERT_TRUE(out.is_object() && out.contains("summary")) << run.out;
        for (const json& race : out["races"]) {
            SCOPED_TRACE("seed " + std::to_string(race.value("seed", 0LL)));
            for (const json& fault : race["faults"]) ADD_FAILURE() << fault.get<std::string>();
            EXPECT_FALSE(race.value("timeLimitReached", true));
        }
        const json& summary = out["summary"];
        EXPECT_EQ(run.exitCode, summary["faults"].get<int>() == 0 ? 0 : 1) << "the exit code tells whether faults were found";
        if (std::string(c.type) == "Checkpoints")
            EXPECT_EQ(summary["racesFinishedBySomeone"].get<int>(), summary["races"].get<int>()) << "a checkpoints race can be finished";
        laps += summary["laps"].get<int>();
        lapsWithRespawn += summary["lapsWithRespawn"].get<int>();
    }
    // A lap with a respawn may run long, but over the table no more than one lap in twenty has one.
    EXPECT_LE(lapsWithRespawn * 20, laps) << lapsWithRespawn << " of " << laps << " laps had a respawn";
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
