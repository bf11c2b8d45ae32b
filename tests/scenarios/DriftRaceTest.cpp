// A whole drift race on the drift course, driven by the computer: raced in a car even when no
// vehicle is named, ended by its timer, with points, the medal they earn and that medal's reward.
// The computer keeps to the speeds its brake zones allow and so never slides; told that every
// bend takes 70 MPH, it enters them too fast and drifts.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

TEST(DriftRace, EndsByItsTimerWithPointsAMedalAndItsReward) {
    for (const char* seed : {"2", "4"}) {
        SCOPED_TRACE(seed);
        vanta_test::ProgramOutput out = vanta_test::RunVanta(
            std::string("race --headless --type Drift --track DriftTrack --json --store " VANTA_TEST_OUTPUT_DIR
                        "/drift-race.db --set Brakezone.targetSpeed=70 --seed ") + seed);
        ASSERT_EQ(out.exitCode, 0) << out.out;
        auto j = nlohmann::json::parse(out.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << out.out;
        EXPECT_EQ(j["state"], "Complete");
        // The scene's 90 s on the timer after the countdown.
        EXPECT_NEAR(j["simulatedSeconds"].get<double>(), 100, 1);
        ASSERT_EQ(j["racers"].size(), 1u) << "a drift racer races alone";
        const auto& r = j["racers"][0];
        EXPECT_EQ(r["vehicle"], "Vanta GT") << "no vehicle named: the first car";
        EXPECT_TRUE(r["finished"].get<bool>());
        ASSERT_TRUE(r.contains("drift"));
        const double points = r["drift"]["points"].get<double>();
        EXPECT_GT(points, 0);
        // The scene's medal thresholds and rewards.
        const int medal = points >= 10000 ? 1 : points >= 5000 ? 2 : points >= 1000 ? 3 : 4;
        const char* names[] = {"gold", "silver", "bronze", "none"};
        const int rewards[] = {1500, 750, 300, 0};
        EXPECT_EQ(r["rank"], medal);
        EXPECT_EQ(r["drift"]["medal"], names[medal - 1]);
        EXPECT_EQ(j["rewardCurrency"], rewards[medal - 1]);
    }
}

}  // namespace
