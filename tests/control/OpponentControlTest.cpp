// The computer driver: difficulty presets, caution and speed goal, steering, reversing,
// overtaking, stuck handling, nitro spots and brake zones. The vehicle and its race record
// are inert stand-ins, so every input the driver writes is read back exactly.
#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"
#include "race/TrackMarkers.h"
#include "tests/control/ControlRig.h"

namespace vanta_test {
namespace {

using Vanta::OpponentControl;
using Vanta::OpponentControlProbe;
using AiDifficulty = OpponentControl::AiDifficulty;
using AiState = OpponentControl::AiState;
using engine::Vector3;

// Converts degrees for std::sin and std::cos, which take radians.
constexpr float kDegToRad = 0.017453292519943295f;

// Supplies an opponent whose surroundings a test arranges by hand; the results are read from the
// inert vehicle's inputs or, through the probe, from the driver's private state. MakeOpponent has
// to run before AimAt or State, which use the pointers it sets. The look-ahead point is a scene
// object of its own, so destroying the racer leaves it in the scene.
class OpponentControlTest : public ControlFixture {
protected:
    // An opponent at the origin facing +Z, with its look-ahead point 20 m ahead. Hard
    // difficulty and no wander, so throttle and steering follow the formulas exactly.
    template <class Vehicle = InertCar>
    void MakeOpponent(const Vector3& position = {0, 0, 0}) {
        racer = MakeBody("Opponent", position);
        // Without damping, a spin set by a test keeps its rate over the following frames instead
        // of fading before the driver reads it.
        racer->Get<engine::RigidBody>()->angularDamping = 0;
        vehicle = racer->Add<Vehicle>();
        // With a top speed of 100, required speeds can be read as percentages.
        vehicle->topSpeed = 100;
        vehicle->currentSpeed = 0;
        stats = racer->Add<InertStatistics>();
        target = MakePoint("Target", position + Vector3{0, 0, 20});
        // The driver takes its goal from the race record, so moving this point later, as AimAt
        // does, moves the goal.
        stats->target = target;
        ai = racer->Add<OpponentControl>();
        // The preset is applied on the driver's first frame, so setting the field is enough here.
        // Hard gives both sensitivities the value 1 and the throttle wander the value 0.
        ai->difficulty = AiDifficulty::Hard;
        ai->maxWanderDistance = 0;
    }

    // Places the look-ahead point `degrees` off the nose (positive to the right), 10 m away.
    void AimAt(float degrees, float pathYaw = 0) {
        // Yaw 0 looks along +Z, so the sine goes to x and the cosine to z: 30 degrees gives an
        // offset of (5, 0, 8.66). The offset is in world axes and is measured off the nose only
        // because MakeOpponent leaves the racer unrotated.
        const float a = degrees * kDegToRad;
        target->SetPosition(racer->transform().position() + Vector3{10 * std::sin(a), 0, 10 * std::cos(a)});
        target->SetRotation(engine::Euler(0, pathYaw, 0));
    }

    // Stuck handling does not act before the start of a race, so the tests that expect it call
    // this first.
    void StartRace() { engine::CreateSceneObject("Race")->Add<RacingManager>(); }

    AiState State() const { return OpponentControlProbe::aiState(*ai); }

    engine::SceneObject* racer = nullptr;
    Vanta::VehicleController* vehicle = nullptr;
    InertStatistics* stats = nullptr;
    engine::Transform* target = nullptr;
    OpponentControl* ai = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Difficulty and set-up

TEST_F(OpponentControlTest, DifficultyPresetsWriteTheirRowWithDrawsInsideTheRanges) {
    // Wander and nitro chance are drawn from a range, hence the two bounds each; the other values
    // are fixed. Hard has the wander range 0 to 0, which leaves a single value.
    struct Row {
        AiDifficulty difficulty;
        float sensitivity;
        float wanderMin, wanderMax, nitroMin, nitroMax;
        float cornerSpeed;  // share of a brake zone's speed held: the easier, the slower the bends
    };
    const Row rows[] = {
        {AiDifficulty::Easy, 0.5f, 0.5f, 0.75f, 0.f, 0.25f, 0.88f},
        {AiDifficulty::Meduim, 0.8f, 0.1f, 0.25f, 0.25f, 0.75f, 0.95f},
        {AiDifficulty::Hard, 1.f, 0.f, 0.f, 0.5f, 1.f, 1.f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(engine::EnumName(row.difficulty));
        // Both start outside the possible chances, low above and high below, so the first draw
        // replaces them.
        float nitroLow = 2, nitroHigh = -1;
        // One draw could land in the range by luck. The narrowest nitro range is 0.25 wide, so
        // twenty independent draws that all lie within 0.05 of each other are practically
        // impossible.
        for (int i = 0; i < 20; ++i) {
            auto* driver = engine::CreateSceneObject("Driver")->Add<OpponentControl>();
            // Starting from Custom makes the next check meaningful: the default is Meduim, and
            // that row would pass even if SetDifficulty did not store its argument.
            driver->difficulty = AiDifficulty::Custom;
            driver->SetDifficulty(row.difficulty);
            EXPECT_EQ(driver->difficulty, row.difficulty);
            EXPECT_FLOAT_EQ(driver->accelerationSensitivity, row.sensitivity);
            EXPECT_FLOAT_EQ(driver->brakeSensitivity, row.sensitivity);
            EXPECT_GE(driver->accelerationWander, row.wanderMin);
            EXPECT_LE(driver->accelerationWander, row.wanderMax);
            EXPECT_GE(driver->nitroProbability, row.nitroMin);
            EXPECT_LE(driver->nitroProbability, row.nitroMax);
            EXPECT_FLOAT_EQ(driver->cornerSpeedFactor, row.cornerSpeed);
            nitroLow = std::min(nitroLow, driver->nitroProbability);
            nitroHigh = std::max(nitroHigh, driver->nitroProbability);
        }
        EXPECT_GT(nitroHigh - nitroLow, 0.05f) << "the nitro chance is drawn per driver";
    }
}

TEST_F(OpponentControlTest, CustomDifficultyLeavesTheSceneTuningAndTheDifficultyAlone) {
    auto* driver = engine::CreateSceneObject("Driver")->Add<OpponentControl>();
    // Easy is set first to show that Custom is not stored: asking for it changes neither the
    // tuning nor the difficulty field.
    driver->difficulty = AiDifficulty::Easy;
    // Uneven numbers that a preset would hardly produce, so an overwritten field shows up.
    driver->accelerationSensitivity = 0.123f;
    driver->brakeSensitivity = 0.456f;
    driver->accelerationWander = 0.789f;
    driver->nitroProbability = 0.321f;
    driver->SetDifficulty(AiDifficulty::Custom);
    EXPECT_EQ(driver->difficulty, AiDifficulty::Easy);
    EXPECT_FLOAT_EQ(driver->accelerationSensitivity, 0.123f);
    EXPECT_FLOAT_EQ(driver->brakeSensitivity, 0.456f);
    EXPECT_FLOAT_EQ(driver->accelerationWander, 0.789f);
    EXPECT_FLOAT_EQ(driver->nitroProbability, 0.321f);
}

TEST_F(OpponentControlTest, StartAppliesItsOwnDifficultyAndRandomisesItsRatesOnlyWhenAsked) {
    auto* randomised = engine::CreateSceneObject("A")->Add<OpponentControl>();
    randomised->difficulty = AiDifficulty::Easy;
    auto* fixed = engine::CreateSceneObject("B")->Add<OpponentControl>();
    // This switches off only the random rates. The difficulty preset still applies, which is why
    // 0.8 is expected below.
    fixed->randomBehaviour = false;
    // Presets and rates are applied on the first frame, not on creation, so the fields set above
    // are in place in time.
    Frames(1);

    EXPECT_FLOAT_EQ(randomised->accelerationSensitivity, 0.5f);
    EXPECT_GE(randomised->wanderRate, 0.01f);
    EXPECT_LE(randomised->wanderRate, 0.25f);
    EXPECT_GE(OpponentControlProbe::accelerationFluctationRate(*randomised), 0.1f);
    EXPECT_LE(OpponentControlProbe::accelerationFluctationRate(*randomised), 1.f);

    EXPECT_FLOAT_EQ(fixed->accelerationSensitivity, 0.8f);  // the default difficulty is Meduim
    EXPECT_FLOAT_EQ(fixed->wanderRate, 0.1f);
    EXPECT_FLOAT_EQ(OpponentControlProbe::accelerationFluctationRate(*fixed), 0.5f);
}

TEST_F(OpponentControlTest, WithoutARaceRecordThePhysicsStepWritesNothing) {
    engine::SceneObject* go = MakeBody("Loose", {0, 0, 0});
    auto* car = go->Add<InertCar>();
    // Neither value is 0 or full travel, so a driver that wrote neutral or full inputs would be
    // noticed. The body has no race record, the case under test.
    car->motorInput = 0.25f;
    car->steerInput = 0.5f;
    go->Add<OpponentControl>();
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(car->motorInput, 0.25f);
    EXPECT_FLOAT_EQ(car->steerInput, 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Speed goal and steering

TEST_F(OpponentControlTest, CautionInBendsAndSpinsLowersTheRequiredSpeed) {
    struct Row {
        const char* what;
        // This is the direction of the path at the point, not the bearing to it. AimAt(0, ...)
        // keeps the point straight ahead, so caution is tested apart from steering.
        float pathYaw;    // the path's direction at the look-ahead point, against the vehicle's
        float spin;       // yaw rate, rad/s
        float speed;      // current speed, display units
        float required;   // expected required speed (top speed 100)
        float motor, brake;
    };
    // Caution grows with the angle up to 45 degrees and lowers the goal from 100 to 30: 22.5
    // degrees is half caution, 100 - 0.5 * 70 = 65. A spin of 1.5 rad/s alone also gives full
    // caution. The gap to the goal becomes throttle or brake, limited to 1: at 64.5 against 65 the
    // throttle is 0.5, at 100.4 against 100 the brake is 0.4, and from rest the gap of 100 gives
    // full throttle.
    const Row rows[] = {
        {"straight, from rest", 0, 0, 0, 100, 1, 0},
        {"straight, just below top speed", 0, 0, 99.5f, 100, 0.5f, 0},
        {"straight, just above top speed", 0, 0, 100.4f, 100, 0, 0.4f},
        {"half caution at 22.5 degrees", 22.5f, 0, 64.5f, 65, 0.5f, 0},
        {"full caution at 45 degrees", -45, 0, 29.5f, 30, 0.5f, 0},
        {"full caution past 45 degrees", 90, 0, 30.5f, 30, 0, 0.5f},
        {"full caution at a spin of 1.5 rad/s", 0, 1.5f, 30.5f, 30, 0, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MakeOpponent();
        AimAt(0, row.pathYaw);
        vehicle->currentSpeed = row.speed;
        racer->Get<engine::RigidBody>()->SetAngularVelocity({0, row.spin, 0});
        // The driver needs its first-frame set-up and a physics step before its outputs mean
        // anything; two frames give time for both.
        Frames(2);
        EXPECT_NEAR(OpponentControlProbe::requiredSpeed(*ai), row.required, 0.3f);
        EXPECT_NEAR(vehicle->motorInput, row.motor, 0.05f);
        EXPECT_NEAR(vehicle->brakeInput, row.brake, 0.05f);
        // The next row builds a new opponent in the same place, so this one must not remain as an
        // obstacle.
        engine::DestroyImmediate(racer);
        engine::DestroyImmediate(&target->sceneObject());
    }
}

TEST_F(OpponentControlTest, SteeringFollowsTheHeadingErrorUpToFullLock) {
    const struct {
        // Steering is a hundredth of the bearing in degrees, limited to 1 either way: 30 gives
        // 0.3, while 150 would give 1.5 and is held at 1.
        float goalDegrees, steer;
    } rows[] = {{0, 0}, {30, 0.3f}, {-30, -0.3f}, {60, 0.6f}, {100, 1}, {150, 1}, {-120, -1}};
    // One opponent serves all rows, since the inert vehicle does not turn and keeps facing +Z
    // whatever steering is written.
    MakeOpponent();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.goalDegrees);
        AimAt(row.goalDegrees);
        Frames(2);
        EXPECT_NEAR(vehicle->steerInput, row.steer, 1e-3f);
    }
}

TEST_F(OpponentControlTest, HardDriversNeverFluctuateTheirThrottle) {
    MakeOpponent();
    vehicle->currentSpeed = 99.5f;  // throttle 0.5 before any fluctuation
    // Sampling every half second for 30 s also catches a fluctuation that changes slowly.
    for (int i = 0; i < 60; ++i) {
        Seconds(0.5f);
        ASSERT_NEAR(vehicle->motorInput, 0.5f, 1e-4f) << "after " << (i + 1) * 0.5f << " s";
    }
    // An easy driver's throttle only ever drops below the formula's, by up to its wander.
    ai->SetDifficulty(AiDifficulty::Easy);
    // The Easy preset has just set both to 0.5, which would halve the throttle to 0.25. Back at 1,
    // the formula gives 0.5 again and only the wander can lower it.
    ai->accelerationSensitivity = ai->brakeSensitivity = 1;
    float low = 1;
    for (int i = 0; i < 60; ++i) {
        Seconds(0.5f);
        ASSERT_LE(vehicle->motorInput, 0.5f + 1e-4f);
        // With the largest Easy wander of 0.75 the throttle may fall to 0.5 * 0.25 = 0.125. The
        // small margin is for rounding.
        ASSERT_GE(vehicle->motorInput, 0.5f * (1 - ai->accelerationWander) - 1e-4f);
        low = std::min(low, vehicle->motorInput);
    }
    // Easy wander is at least 0.5, so the throttle can drop to 0.25 or lower. A driver that never
    // fluctuated would pass both bounds above and fail here.
    EXPECT_LT(low, 0.45f);
}

TEST_F(OpponentControlTest, WanderingStaysWithinItsDistanceOfThePath) {
    MakeOpponent();
    ai->maxWanderDistance = 3;
    // Has to be off before the first frame, when the wander rate would otherwise be drawn at
    // random.
    ai->randomBehaviour = false;
    // Ten times the steering per degree seen in the heading test, so that a few degrees of wander
    // give a clearly measurable input.
    ai->steerSensitivity = 0.1f;  // a tenth of the goal's bearing, never at full lock
    float low = 1, high = -1;
    for (int i = 0; i < 200; ++i) {
        Seconds(0.5f);
        // 20 m ahead, 3 m aside is at most atan(3/20) = 8.53 degrees off the nose.
        ASSERT_LE(std::abs(vehicle->steerInput), 0.854f);
        low = std::min(low, vehicle->steerInput);
        high = std::max(high, vehicle->steerInput);
    }
    // A spread of 0.2 is 2 degrees of bearing, or about 0.7 m sideways at 20 m. A goal that stayed
    // on the path would pass the limit above but not this.
    EXPECT_GT(high - low, 0.2f) << "the goal wanders from side to side";
}

TEST_F(OpponentControlTest, ReversingBacksUpWithMirroredSteeringAndDoubledAvoidance) {
    MakeOpponent();
    // The box spans x from 1.3 to 3.3, which leaves 0.3 m to the opponent's right side at x = 1.
    // It is only 2 m long, so it does not stick out ahead of the opponent's nose.
    MakeRacer({2.3f, 0, 0}, {2, 1, 2});  // in reach of the right side ray only
    AimAt(30);             // steer 0.3 to the right
    Seconds(1.2f);         // the first sensor sweep has run
    // Negative steers left, away from the racer on the right. The stored value enters the steering
    // twice over in both directions of travel, so 0.05 here appears as 0.1 in the steering checks.
    ASSERT_FLOAT_EQ(OpponentControlProbe::avoidanceSteer(*ai), -0.05f);
    EXPECT_TRUE(OpponentControlProbe::somethingRight(*ai));
    EXPECT_FALSE(OpponentControlProbe::somethingLeft(*ai));
    EXPECT_NEAR(vehicle->steerInput, 0.3f - 0.1f, 1e-4f);

    // Started by hand, so the test does not depend on stuck detection and needs no race.
    ai->StartRoutine(ai->Reverse());
    Frames(2);
    EXPECT_FLOAT_EQ(vehicle->motorInput, 0.f);
    EXPECT_FLOAT_EQ(vehicle->brakeInput, 1.f);
    // Only the part that aims at the path changes sign; the avoidance part keeps its own. The
    // result is -0.4, where mirroring the whole sum would give -0.2.
    EXPECT_NEAR(vehicle->steerInput, -0.3f - 0.1f, 1e-4f);

    Seconds(2.7f);  // a reverse lasts a little over 3 s
    EXPECT_TRUE(OpponentControlProbe::reverse(*ai));
    // Together with the steps before, this passes 3 s. The driver then returns to full throttle
    // because the vehicle's speed is still 0.
    Seconds(0.4f);
    EXPECT_FALSE(OpponentControlProbe::reverse(*ai));
    EXPECT_FLOAT_EQ(vehicle->motorInput, 1.f);
    EXPECT_FLOAT_EQ(vehicle->brakeInput, 0.f);
}

TEST_F(OpponentControlTest, BrakeZonesAndKnockoutsCapTheTopSpeed) {
    MakeOpponent();
    engine::SceneObject* zone = engine::CreateSceneObject("Zone");
    zone->transform().SetPosition({100, 0, 100});  // out of the way: entered by hand below
    auto* volume = zone->Add<engine::BoxShape>();
    volume->isTrigger = true;
    zone->Add<Vanta::Brakezone>()->targetSpeed = 20;
    Frames(2);
    EXPECT_FLOAT_EQ(OpponentControlProbe::topSpeed(*ai), 100.f);

    // The driver holds its share of the zone's speed; a knocked-out one the whole.
    const float share = ai->cornerSpeedFactor = 0.9f;
    // The handler is called once, and the cap must hold until OnLeaveTrigger, not just for one
    // step. The expected cap is 20 * 0.9 = 18.
    ai->OnInsideTrigger(*volume);
    Frames(2);
    EXPECT_FLOAT_EQ(OpponentControlProbe::topSpeed(*ai), 20.f * share);
    // The path is straight, so no caution applies and the speed goal equals the cap.
    EXPECT_FLOAT_EQ(OpponentControlProbe::requiredSpeed(*ai), 20.f * share);

    ai->OnLeaveTrigger(*volume);
    Frames(2);
    EXPECT_FLOAT_EQ(OpponentControlProbe::topSpeed(*ai), 100.f);

    stats->knockedOut = true;  // the last zone's speed is kept for a knocked-out racer
    Frames(2);
    EXPECT_FLOAT_EQ(OpponentControlProbe::topSpeed(*ai), 20.f);
}

TEST_F(OpponentControlTest, AKnockedOutRacerAimsForTheDefaultBrakeSpeed) {
    MakeOpponent();
    stats->knockedOut = true;
    Frames(2);
    // No brake zone has been entered, so there is no kept speed as in the test above and the
    // default of 50 applies.
    EXPECT_FLOAT_EQ(OpponentControlProbe::requiredSpeed(*ai), 50.f);
}

// ---------------------------------------------------------------------------------------------
// Sensors and overtaking

TEST_F(OpponentControlTest, ARacerAheadIsOvertakenOnTheSideAwayFromIt) {
    // A racer exactly ahead counts like one on the right: the driver passes on the left, which is
    // the negative side.
    const struct {
        float x;       // the other racer's offset to the right, 10 m ahead
        float offset;  // the expected sideways offset of the steering goal
    } rows[] = {{0, -1.5f}, {1, -1.5f}, {-1, 1.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        MakeOpponent();
        // At an offset of 1 the 3 m wide box covers x from -0.5 to 2.5. The default width of 2
        // would reach from 0 to 2 and put its edge right on the centre line.
        engine::SceneObject* other = MakeRacer({row.x, 0, 10}, {3, 1, 4});  // wide enough for the centre ray
        Seconds(1.2f);
        EXPECT_TRUE(OpponentControlProbe::somethingFront(*ai));
        ASSERT_EQ(State(), AiState::Overtaking);
        EXPECT_FLOAT_EQ(OpponentControlProbe::avoidOffset(*ai), row.offset);
        // The goal moves to that side of the path point straight ahead.
        EXPECT_EQ(vehicle->steerInput > 0, row.offset > 0);
        engine::DestroyImmediate(other);
        engine::DestroyImmediate(racer);
        engine::DestroyImmediate(&target->sceneObject());
    }
}

TEST_F(OpponentControlTest, ObstaclesThatAreNotRacersBlockTheWayWithoutAnOvertake) {
    MakeOpponent();
    // The wall stands where the racer stood in the test above but carries no race record, and that
    // record is what makes an obstacle worth overtaking.
    MakeWall({0, 0, 10});
    Seconds(1.2f);
    EXPECT_TRUE(OpponentControlProbe::somethingFront(*ai));
    EXPECT_EQ(State(), AiState::FollowingPath);
}

TEST_F(OpponentControlTest, AnOvertakeEndsWhenTheOtherFallsBehindOrAwayOrByTime) {
    struct Row {
        const char* what;
        Vector3 moveTo;  // where the other racer goes once the overtake runs
        bool destroy;
        // Both times count from the move. A zero in the first one skips the check in between.
        float stillOvertakingAfter, doneAfter;  // seconds after the move
    };
    // In the third case the distance is sqrt(3 * 3 + 3.5 * 3.5) = 4.61 m. That racer and the
    // destroyed one leave the overtake running for at least 3 s and ended by 5.2 s; the first two
    // cases must end it within 0.1 s.
    const Row rows[] = {
        {"falls 6 m behind", {0, 0, -6}, false, 0, 0.1f},
        {"is 25 m ahead", {0, 0, 25}, false, 0, 0.1f},
        {"stays 4.6 m behind", {3, 0, -3.5f}, false, 3, 5.2f},  // within 5 m: ends by time
        {"is gone", {}, true, 3, 5.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MakeOpponent();
        engine::SceneObject* other = MakeRacer({0, 0, 10});
        // Just long enough for the first sensor sweep, so little of the overtake's own time has
        // passed when the racer is moved.
        Seconds(1.1f);
        ASSERT_EQ(State(), AiState::Overtaking);
        // The driver has to cope with the racer it is passing disappearing halfway through; the
        // overtake then runs on until its time is up.
        if (row.destroy)
            engine::DestroyImmediate(other);
        else
            other->transform().SetPosition(row.moveTo);
        if (row.stillOvertakingAfter > 0) {
            Seconds(row.stillOvertakingAfter);
            EXPECT_EQ(State(), AiState::Overtaking);
        }
        // Subtracts the time already waited: for 3 and 5.2 another 2.2 s pass.
        Seconds(row.doneAfter - row.stillOvertakingAfter);
        EXPECT_EQ(State(), AiState::FollowingPath);
        if (!row.destroy) engine::DestroyImmediate(other);
        engine::DestroyImmediate(racer);
        engine::DestroyImmediate(&target->sceneObject());
    }
}

TEST_F(OpponentControlTest, BumpingARacerAheadStartsAnOvertakeButOneBehindDoesNot) {
    const struct {
        Vector3 at;
        bool racer;
        AiState state;
    } rows[] = {{{1, 0, 5}, true, AiState::Overtaking},
                {{0, 0, -5}, true, AiState::FollowingPath},
                {{0, 0, 5}, false, AiState::FollowingPath}};
    for (const auto& row : rows) {
        MakeOpponent();
        // The driver gets its set-up frame, but there is no time for a sensor sweep, so an
        // overtake can only come from the contact reported below.
        Frames(1);
        engine::SceneObject* other = row.racer ? MakeRacer(row.at) : MakeWall(row.at);
        engine::Contact hit;
        hit.sceneObject = other;
        // Called directly and checked without another frame: the handler itself has to change the
        // state.
        ai->OnContact(hit);
        EXPECT_EQ(State(), row.state);
        if (row.state == AiState::Overtaking) {
            EXPECT_FLOAT_EQ(OpponentControlProbe::avoidOffset(*ai), -1.5f);
        }
        engine::DestroyImmediate(other);
        engine::DestroyImmediate(racer);
        engine::DestroyImmediate(&target->sceneObject());
    }
}

// ---------------------------------------------------------------------------------------------
// Stuck handling

TEST_F(OpponentControlTest, StandingBehindAWallBacksOutAfterThreeSeconds) {
    StartRace();
    MakeOpponent();
    // The wall's near face is at z = 5.5 and the nose at z = 2, so 3.5 m of road is left. The
    // speed stays 0 because the inert car does not act on the throttle.
    MakeWall({0, 0, 6});
    // 2.8 s and then 3.1 s enclose the three-second limit from both sides.
    Seconds(2.8f);
    EXPECT_FALSE(OpponentControlProbe::reverse(*ai));
    Seconds(0.3f);
    EXPECT_TRUE(OpponentControlProbe::reverse(*ai));
    EXPECT_FLOAT_EQ(vehicle->brakeInput, 1.f);
    EXPECT_FLOAT_EQ(vehicle->motorInput, 0.f);
}

TEST_F(OpponentControlTest, StandingStillWithNothingAheadIsRespawnedAfterTheRespawnTime) {
    StartRace();
    MakeOpponent({5, 0, 5});
    // The last passed node is where a respawn puts the racer. It lies far from the start, so a
    // respawn cannot be mistaken for a small movement.
    stats->lastPassedNode = MakePoint("Node", {40, 0, 40}, 90);
    Seconds(9.8f);
    EXPECT_FALSE(OpponentControlProbe::reverse(*ai)) << "nothing ahead: no reason to back out";
    EXPECT_FLOAT_EQ(racer->transform().position().x, 5.f);
    Seconds(0.3f);
    // The respawn sets the racer down 0.1 m above the node, hence the expected height.
    EXPECT_NEAR(engine::Distance(racer->transform().position(), {40, 0.1f, 40}), 0, 0.05f);
}

TEST_F(OpponentControlTest, NoStuckHandlingBeforeTheStartOrOnceOutOfTheRace) {
    const struct {
        const char* what;
        bool raceStarted, finished, knockedOut;
    } rows[] = {{"before the start", false, false, false},
                {"after the finish", true, true, false},
                {"knocked out", true, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto* race = engine::CreateSceneObject("Race")->Add<RacingManager>();
        // RacingManager sets this flag to true when it is created, so the row's value has to be
        // written afterwards.
        race->raceStarted = row.raceStarted;
        MakeOpponent({5, 0, 5});
        // Six metres ahead of the racer, as in the back-out test, so the conditions for reversing
        // are met apart from the race state.
        engine::SceneObject* wall = MakeWall({5, 0, 11});
        stats->finishedRace = row.finished;
        stats->knockedOut = row.knockedOut;
        stats->lastPassedNode = MakePoint("Node", {40, 0, 40});
        // Longer than both the three seconds before backing out and the roughly ten before a
        // respawn. A respawn would show as x = 40.
        Seconds(11);
        EXPECT_FALSE(OpponentControlProbe::reverse(*ai));
        EXPECT_FLOAT_EQ(racer->transform().position().x, 5.f);
        engine::DestroyImmediate(wall);
        engine::DestroyImmediate(racer);
        engine::DestroyImmediate(&race->sceneObject());
    }
}

// ---------------------------------------------------------------------------------------------
// Nitro spots

TEST_F(OpponentControlTest, NitroSpotsFireForBikesWhateverIsAheadAndForCarsOnlyOnAClearRoad) {
    struct Row {
        const char* what;
        bool bike, racerAhead, knockedOut;
        // Only 1 and 0 are used, which takes the luck out of the nitro draw.
        float probability;
        bool nitro;
    };
    const Row rows[] = {
        {"bike behind a racer", true, true, false, 1, true},
        {"car behind a racer", false, true, false, 1, false},
        {"car on a clear road", false, false, false, 1, true},
        {"no chance", true, false, false, 0, false},
        {"knocked out", true, false, true, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.bike)
            MakeOpponent<InertBike>();
        else
            MakeOpponent<InertCar>();
        // Has to be set before the first frame: with Hard the set-up would draw a new chance
        // between 0.5 and 1.
        ai->difficulty = AiDifficulty::Custom;  // keep the chance set here
        ai->nitroProbability = row.probability;
        stats->knockedOut = row.knockedOut;
        engine::SceneObject* other = row.racerAhead ? MakeRacer({0, 0, 8}) : nullptr;
        engine::SceneObject* spot = engine::CreateSceneObject("Spot");
        // The driver recognises a nitro spot by this tag; unlike the brake zone above, the object
        // carries no marker component.
        spot->tag = "NitroTrigger";
        spot->transform().SetPosition({100, 0, 100});  // out of the way: entered by hand below
        auto* volume = spot->Add<engine::BoxShape>();
        volume->isTrigger = true;
        // The sensor sweep must have noticed the racer ahead before the spot is entered, or the
        // car would take the road for clear.
        Seconds(1.2f);

        ai->OnEnterTrigger(*volume);
        // Checked straight after the call, with no frame between: the nitro decision is made on
        // entering.
        EXPECT_EQ(vehicle->usingNitro, row.nitro);
        Seconds(5.1f);
        EXPECT_FALSE(vehicle->usingNitro) << "nitro burns for 5 s";

        // Rows without a racer ahead leave this pointer null.
        if (other) engine::DestroyImmediate(other);
        engine::DestroyImmediate(spot);
        engine::DestroyImmediate(racer);
        engine::DestroyImmediate(&target->sceneObject());
    }
}

}  // namespace
}  // namespace vanta_test
