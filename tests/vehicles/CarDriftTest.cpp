// The drift flag a car writes for its drift scorer: the rear-left wheel's sideways slip past
// the car's slip limit decides it, frame by frame.
#include <cmath>

#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "tests/vehicles/VehicleRig.h"

namespace vanta_test {
namespace {

using CarDriftTest = CarFixture;

TEST_F(CarDriftTest, DriftingFollowsTheRearLeftWheelsSidewaysSlip) {
    MakeGround();
    // A drift race (loose, rear-driven) without running one.
    RaceOfType(Vanta::RaceManager::RaceType::Drift);

    ProbeCar* car = MakeCar(Vector3(0, 0, -150));
    auto* points = car->sceneObject().Add<Vanta::DriftPointController>();
    Frames(25);
    car->controllable = true;
    car->motorInput = 1;
    int sliding = 0, gripping = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // Flat out, then a hard turn with the handbrake pulled to swing the rear out.
        if (frame == 150) {
            car->steerInput = 1;
            car->handbrakeInput = 1;
        }
        if (frame == 175) car->handbrakeInput = 0;
        Frames(1);
        engine::WheelContact hit;
        const bool grounded = car->RL_WheelCollider->GetContact(hit);
        const bool expected = grounded && std::fabs(hit.sidewaysSlip) > car->sidewaySlipLimit;
        ASSERT_EQ(points->drifting, expected) << "frame " << frame << ", rear-left slip " << hit.sidewaysSlip;
        (expected ? sliding : gripping)++;
    }
    EXPECT_GT(gripping, 100) << "straight running grips";
    EXPECT_GT(sliding, 5) << "the handbrake turn slides";
}

}  // namespace
}  // namespace vanta_test
