// What every shipped player vehicle must show on the test pad, as a tuner reads it off
// `vanta drive-test`: it rests still when parked, runs straight with the wheel straight, puts
// its power down without spinning its driven wheels, reaches 100 km/h and stops from it in a
// believable time and distance, and corners with a believable grip; a car holds any steady
// steer below its grip limit without spinning, up to 150 km/h.
#include <string>

#include <gtest/gtest.h>

#include "app/DriveTestCommand.h"

namespace {

struct Bound {
    const char* figure;
    double low, high;
};

TEST(DriveBounds, EveryPlayerVehicleShowsTheTunersTable) {
    const auto vehicles = app::DriveTestVehicles();
    ASSERT_FALSE(vehicles.empty());
    for (const std::string& name : vehicles) {
        const app::DriveFigures f = app::RunDriveTest(name);
        SCOPED_TRACE(name);
        ASSERT_GT(f.wheels, 0) << "the vehicle did not load";
        const bool bike = f.wheels == 2;
        const struct Row {
            Bound bound;
            double value;
        } rows[] = {
            {{"parked 20 s: distance, m", 0, 0.05}, f.parkedDriftMetres},
            {{"parked 20 s: angular speed rms, rad/s", 0, 0.02}, f.parkedAngularRms},
            {{"zero steer, 20 s at speed: yaw, degrees", -1, 1}, f.yawAfter20sDegrees},
            {{"launch: share of steps with a driven wheel past its peak slip", 0, 0.1}, f.launchSlipPastPeakShare},
            {{"0-100 km/h, s", bike ? 2.5 : 4.0, bike ? 5.0 : 9.0}, f.zeroTo100Seconds},
            {{"100-0 km/h, m", 28, 50}, f.brake100To0Metres},
            {{"100-0 km/h: peak deceleration, g", 0, 1.6}, f.brakePeakG},
        };
        for (const Row& r : rows) {
            EXPECT_GE(r.value, r.bound.low) << r.bound.figure;
            EXPECT_LT(r.value, r.bound.high) << r.bound.figure;
        }
        if (bike) {  // the cars' cornering is the test below
            EXPECT_GE(f.lateralGripG, 0.8) << "steady lateral grip, g";
            EXPECT_LT(f.lateralGripG, 1.5) << "steady lateral grip, g";
        }
    }
}

// A car corners steadily within 0.8-1.5 g. At each speed the skid pad finds the steer where
// the tyres let go; half and four fifths of it, held, are steady circles (the slow sweep can
// pass the limit itself before a slow slide shows). A spin shows as a slide past 12° or a
// heading that turns faster than the path.
// The steer help turns part of every heading change into the path without the tyres, so it
// counts in this grip; and a car whose rear lets go first spins on the throttle that holds
// its speed, so the cars' fronts are tuned to give way before their rears.
TEST(DriveBounds, CorneringGripIsBelievableAndACarHoldsEverySteadySteerUpTo150) {
    for (const std::string& name : app::DriveTestVehicles()) {
        const app::DriveFigures f = app::RunDriveTest(name);
        if (f.wheels != 4) continue;
        EXPECT_GE(f.lateralGripG, 0.8) << name;
        EXPECT_LT(f.lateralGripG, 1.5) << name;
        for (const float kph : {60.f, 100.f, 150.f}) {
            const float speed = kph / 3.6f;
            const app::SkidPadFigures limit = app::SkidPad(name, speed);
            ASSERT_GT(limit.lateralGripG, 0.) << name << " at " << kph;
            for (const float share : {0.5f, 0.8f}) {
                SCOPED_TRACE(name + " at " + std::to_string(static_cast<int>(kph)) + " km/h, steer " +
                             std::to_string(share) + " of " + std::to_string(limit.letGoSteer));
                const app::SteadyTurn turn = app::HoldSteer(name, speed, share * static_cast<float>(limit.letGoSteer), 8.f);
                ASSERT_TRUE(turn.reached);
                EXPECT_FALSE(turn.spun) << "slid " << turn.slideDegrees << "°";
                EXPECT_GT(turn.lateralG, 0.1f) << "it still turns";
            }
        }
    }
}

}  // namespace
