// The test pad as a tuner uses it: every shipped player vehicle gets one object of figures
// with the documented keys, the figures are those of a vehicle that drove (it reached
// 100 km/h, stopped again, went round the skid pad), and bad options are refused.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Program.h"

namespace {

using json = nlohmann::json;

TEST(DriveTest, EveryPlayerVehicleGetsItsFiguresUnderTheDocumentedKeys) {
    const auto run = vanta_test::RunVanta("drive-test --all --json");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const json list = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array()) << run.out;
    const auto vehicles = json::parse(vanta_test::RunVanta("race --list --json").out, nullptr, false);
    ASSERT_TRUE(vehicles.is_object());
    ASSERT_EQ(list.size(), vehicles["vehicles"].size());
    const char* keys[] = {"zeroTo100Seconds", "topSpeedKph",        "shownTopSpeed",     "brake100To0Metres",
                          "brakeMeanG",       "brakePeakG",         "lateralGripG",      "letGoSteer",
                          "yawAfter20sDegrees", "parkedDriftMetres", "parkedAngularRms", "launchSlipPastPeakShare"};
    for (size_t i = 0; i < list.size(); ++i) {
        const json& f = list[i];
        SCOPED_TRACE(f.dump());
        EXPECT_EQ(f.value("vehicle", ""), vehicles["vehicles"][i].get<std::string>());
        EXPECT_EQ(f.size(), std::size(keys) + 1);
        for (const char* k : keys) ASSERT_TRUE(f.contains(k) && f[k].is_number()) << k;
        EXPECT_GT(f["zeroTo100Seconds"].get<double>(), 0.);
        EXPECT_GT(f["topSpeedKph"].get<double>(), 100.);
        EXPECT_GT(f["brake100To0Metres"].get<double>(), 0.);
        EXPECT_GT(f["lateralGripG"].get<double>(), 0.);
        EXPECT_GE(f["launchSlipPastPeakShare"].get<double>(), 0.);
        EXPECT_LE(f["launchSlipPastPeakShare"].get<double>(), 1.);
    }
}

TEST(DriveTest, RefusesWhatItCannotRun) {
    for (const char* args : {"drive-test", "drive-test --vehicle NoSuchBike", "drive-test --all --vehicle CarA",
                             "drive-test --all --fast"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(vanta_test::RunVanta(args).exitCode, 2);
    }
    const auto one = vanta_test::RunVanta("drive-test --vehicle CarA");
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_NE(one.out.find("CarA"), std::string::npos);
}

}  // namespace
