// The race runner's own contract: what it lists, and the clear refusal of bad options.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

vanta_test::ProgramOutput RunRace(const std::string& args) {
    return vanta_test::RunVanta("race --store " VANTA_TEST_OUTPUT_DIR "/runner-options.db " + args, "2>&1");
}

}  // namespace

TEST(RaceRunner, ListsTracksAndVehiclesAsJson) {
    vanta_test::ProgramOutput out = RunRace("--list --json");
    ASSERT_EQ(out.exitCode, 0) << out.out;
    auto j = nlohmann::json::parse(out.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << out.out;
    auto has = [](const nlohmann::json& list, const std::string& name) {
        for (auto& v : list)
            if (v == name) return true;
        return false;
    };
    EXPECT_TRUE(has(j["tracks"], "Track1"));
    EXPECT_TRUE(has(j["vehicles"], "BikeA"));
    EXPECT_TRUE(has(j["vehicles"], "CarA"));
    EXPECT_FALSE(has(j["tracks"], "Consent")) << "only scenes with a race manager are tracks";
}

TEST(RaceRunner, RefusesBadOptionsWithAClearMessage) {
    struct Case {
        const char* args;
        const char* message;  // part of what it says
    };
    const Case cases[] = {
        {"--headless --track Nowhere", "unknown track 'Nowhere'"},
        {"--headless --type Sprint", "unknown race type 'Sprint'"},
        {"--headless --vehicle Tractor", "unknown vehicle 'Tractor'"},
        {"--headless --laps three", "--laps takes a number"},
        {"--headless --opponents -2", "--opponents takes a number"},
        {"--headless --difficulty Custom", "--difficulty takes Easy, Meduim or Hard"},
        {"--headless --set Nothing.field=1", "no component type 'Nothing'"},
        {"--headless --set RaceManager.lapz=3", "RaceManager has no field 'lapz'"},
        {"--headless --set RaceManager.totalLaps=many", "expected a whole number"},
        {"--headless --set RaceManager._raceType=Sprint", "expected one of Circuit"},
        {"--headless --laps", "--laps needs a value"},
        {"--headless --bogus", "unknown option '--bogus'"},
        {"--headless --seeds two", "--seeds takes a seed or a range A-B"},
        {"--headless --seeds 5-2", "--seeds takes a seed or a range A-B"},
        {"--headless --jobs 2", "--jobs goes with --seeds"},
        {"--headless --seeds 1-2 --jobs 0", "--jobs takes a number"},
        {"--headless --seeds 1-2", "--store takes one race; --seeds runs many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        vanta_test::ProgramOutput out = RunRace(c.args);
        EXPECT_NE(out.exitCode, 0);
        EXPECT_NE(out.out.find(c.message), std::string::npos) << out.out;
    }
}

TEST(RaceRunner, HelpPrintsTheUsage) {
    vanta_test::ProgramOutput out = vanta_test::RunVanta("race --help");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_NE(out.out.find("--seeds A-B"), std::string::npos) << out.out;
}

TEST(RaceRunner, FieldOverrideReachesTheLoadedTrack) {
    // The override lands after the stored preferences were read and before the first frame.
    vanta_test::ProgramOutput out = RunRace("--headless --json --type TimeTrial --laps 1 --seed 2 --max-seconds 30 "
                     "--set RaceManager.countdownDelay=0 --set RaceManager.playerName=\"Tester\"");
    ASSERT_EQ(out.exitCode, 0) << out.out;
    auto start = out.out.find('{'), end = out.out.rfind('}');
    ASSERT_NE(start, std::string::npos) << out.out;
    auto j = nlohmann::json::parse(out.out.substr(start, end - start + 1), nullptr, false);
    ASSERT_TRUE(j.is_object()) << out.out;
    EXPECT_EQ(j["racers"][0]["name"], "Tester");
}
