// The motorbike on a flat ground box: gears, speed, reverse, brakes, coasting, nitro,
// slipstream and steering.
#include <cmath>

#include "presentation/SoundManager.h"
#include "race/Statistics.h"
#include "replay/ReplayManager.h"
#include "tests/vehicles/VehicleRig.h"

namespace vanta_test {
namespace {

using Vanta::Motorbike_Controller;

class MotorbikeTest : public EngineFixture {
protected:
    void SetUp() override {
        config.frameTime = 0.02f;  // one physics step per frame
        EngineFixture::SetUp();
        MakeLongRoad(6);
    }
    // A bike in its own lane, set up and settled on its wheels.
    ProbeBike* Bike(float x = 0.f) {
        ProbeBike* b = MakeBike(Vector3(x, 0.f, 0));
        b->controllable = true;
        return b;
    }
    void Launch(ProbeBike* b, float metresPerSecond) {
        BodyOf(*b).SetVelocity(b->transform().forward() * metresPerSecond);
    }
};

TEST_F(MotorbikeTest, GearSlotsFollowTopSpeedAndTheLastIsOutOfReach) {
    struct Case {
        int gears;
        float top;
        std::vector<float> slots;
    };
    for (const Case& c : {Case{6, 150, {0, 25, 50, 75, 100, 210}}, Case{4, 100, {0, 25, 50, 160}},
                          Case{2, 80, {0, 140}}}) {
        ProbeBike* b = Bike();
        b->numberOfGears = c.gears;
        b->topSpeed = c.top;
        Frames(1);
        EXPECT_EQ(b->GearSpeeds(), c.slots) << c.gears << " gears";
        Destroy(b->sceneObject());
        Frames(1);
    }

    // Shifting: one step up and one down per frame at most, up only with the rear wheel
    // turning forward, never into the last slot even far beyond every gear speed.
    ProbeBike* b = Bike();
    Frames(1);
    auto shift = [&](float speed, float rpm) {
        b->currentSpeed = speed;
        b->ShiftGears(rpm);
        return b->currentGear;
    };
    EXPECT_EQ(shift(30, 100), 2);
    EXPECT_EQ(shift(120, 100), 3);  // one gear per frame
    EXPECT_EQ(shift(120, 100), 4);
    EXPECT_EQ(shift(120, 100), 5);
    EXPECT_EQ(shift(500, 100), 5);   // the top gear stays inside the slots
    EXPECT_EQ(shift(500, 100), 5);
    EXPECT_EQ(shift(90, -50), 4);    // locked or backward wheel: no upshift, downshift still works
    EXPECT_EQ(shift(110, 0), 4);
    EXPECT_EQ(shift(10, 0), 3);
    EXPECT_EQ(shift(0, 0), 2);
    EXPECT_EQ(shift(0, 0), 1);
    EXPECT_EQ(shift(0, 0), 1);

    // With nitro the top speed is 170, and the gear still never reaches 6.
    b->enableNitro = true;
    b->usingNitro = true;
    b->nitroCapacity = 1.f;
    b->motorInput = 1.f;
    Frames(1);
    EXPECT_FLOAT_EQ(b->topSpeed, 170.f);
    for (int i = 0; i < 6; ++i) EXPECT_LE(shift(175, 100), 5);
}

TEST_F(MotorbikeTest, SpeedIsWholeDisplayUnitsWithHalvesToEven) {
    ProbeBike* b = Bike();
    Frames(1);
    // The body speed whose display value is exactly `shown` in this unit.
    auto exactly = [](float shown, float factor) {
        float v = shown / factor;
        while (v * factor < shown) v = std::nextafter(v, 1e9f);
        while (v * factor > shown) v = std::nextafter(v, 0.f);
        return v;
    };
    struct Case {
        Motorbike_Controller::SpeedUnit unit;
        float shown;
        float expected;
    };
    for (const Case& c : {Case{Motorbike_Controller::SpeedUnit::MPH, 12.5f, 12}, Case{Motorbike_Controller::SpeedUnit::MPH, 13.5f, 14},
                          Case{Motorbike_Controller::SpeedUnit::KPH, 12.5f, 12}, Case{Motorbike_Controller::SpeedUnit::KPH, 13.5f, 14},
                          Case{Motorbike_Controller::SpeedUnit::KPH, 13.4f, 13}}) {
        b->_speedUnit = c.unit;
        const float v = exactly(c.shown, b->speedUnitFactor());
        ASSERT_EQ(v * b->speedUnitFactor(), c.shown);
        for (float dir : {1.f, -1.f}) {  // backwards shows the same, never negative
            BodyOf(*b).SetVelocity(Vector3(0, 0, dir * v));
            b->RefreshSpeed();
            EXPECT_EQ(b->currentSpeed, c.expected) << c.shown << " dir " << dir;
        }
    }
}

TEST_F(MotorbikeTest, BrakeAtStandstillReversesUpToTenAndReleaseLeavesReverse) {
    ProbeBike* b = Bike();
    Frames(25);  // settle on the wheels
    b->brakeInput = 1.f;
    Frames(1);
    EXPECT_TRUE(b->reversing);
    EXPECT_FLOAT_EQ(b->SpeedLimit(), 10.f);
    EXPECT_LT(ForwardSpeed(*b), 0.f);  // the first step still pushed with the whole brake force

    float fastest = 0.f;
    int driving = 0;
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        EXPECT_TRUE(b->reversing);
        EXPECT_LE(b->rearWheelCollider->driveTorque, 0.f);  // backwards, or cut by the limiter
        driving += b->rearWheelCollider->driveTorque < 0.f;
        fastest = std::max(fastest, b->currentSpeed);
    }
    EXPECT_GT(driving, 100);
    EXPECT_LT(ForwardSpeed(*b), -2.f);  // really backing up
    EXPECT_GE(fastest, 8.f);
    EXPECT_LE(fastest, 12.f);  // the limiter works on the last frame's speed

    b->brakeInput = 0.f;
    Frames(1);
    EXPECT_FALSE(b->reversing);
    EXPECT_FLOAT_EQ(b->SpeedLimit(), b->topSpeed);
}

TEST_F(MotorbikeTest, LightBrakeGetsTheWholeBrakeForceButOnlyItsShareOfTorque) {
    ProbeBike* light = Bike(-10);
    ProbeBike* full = Bike(10);
    ProbeBike* none = Bike(0);
    Frames(25);
    for (ProbeBike* b : {light, full, none}) Launch(b, 20.f);
    Frames(1);
    light->brakeInput = 0.1f;
    full->brakeInput = 1.f;
    float start[3];
    ProbeBike* bikes[3] = {light, full, none};
    for (int i = 0; i < 3; ++i) start[i] = ForwardSpeed(*bikes[i]);
    Frames(5);

    EXPECT_FLOAT_EQ(light->rearWheelCollider->brakeTorque, 100.f);
    EXPECT_FLOAT_EQ(full->rearWheelCollider->brakeTorque, 1000.f);
    EXPECT_FLOAT_EQ(light->frontWheelCollider->brakeTorque, 0.f);
    // 8000 N on 250 kg for 0.1 s takes 3.2 m/s, whatever the pedal; coasting takes 0.1 m/s.
    float lost[3];
    for (int i = 0; i < 3; ++i) lost[i] = start[i] - ForwardSpeed(*bikes[i]);
    EXPECT_GT(lost[0] - lost[2], 2.8f);
    EXPECT_GT(lost[1] - lost[2], 2.8f);
    EXPECT_TRUE(!light->reversing && !full->reversing);
}

// Against a twin that only rolls (no ride at all while uncontrollable).
TEST_F(MotorbikeTest, CoastingDragSlowsByItsForceAndNeverPushesBack) {
    ProbeBike* b = Bike(-5);
    ProbeBike* rolling = Bike(5);
    rolling->controllable = false;
    Frames(25);
    Launch(b, 10.f);
    Launch(rolling, 10.f);
    Frames(1);
    const float start = ForwardSpeed(*b), startRolling = ForwardSpeed(*rolling);
    Frames(50);
    // 250 N more than rolling alone, on the body and the spinning wheels (each wheel of
    // mass m adds m/2 to what the force has to slow: 250 + 2 × 75 kg).
    const float extra = (start - ForwardSpeed(*b)) - (startRolling - ForwardSpeed(*rolling));
    EXPECT_NEAR(extra, 250.f / 400.f, 0.15f);
    // Down to a crawl, the drag never drives the bike backwards.
    for (int i = 0; i < 750; ++i) {
        Frames(1);
        ASSERT_GE(ForwardSpeed(*b), -0.1f) << i;
    }
    EXPECT_LT(ForwardSpeed(*b), 1.05f);
}

TEST_F(MotorbikeTest, NitroBurnsRefillsAndWaitsForThrottleAndFuel) {
    ProbeBike* b = Bike();
    b->enableNitro = true;
    Frames(25);

    // Burning: top speed raised, a quarter of the tank per second.
    b->motorInput = 1.f;
    b->usingNitro = true;
    Frames(50);
    EXPECT_FLOAT_EQ(b->topSpeed, 170.f);
    EXPECT_NEAR(b->nitroCapacity, 0.75f, 1e-3f);
    Frames(175);  // 4.5 s in all: empty after 4 s
    EXPECT_EQ(b->nitroCapacity, 0.f);
    // Empty tank, still requested: normal top speed, no refill.
    EXPECT_FLOAT_EQ(b->topSpeed, 150.f);
    Frames(50);
    EXPECT_EQ(b->nitroCapacity, 0.f);

    // Released: a tenth per second, full after 10 s.
    b->usingNitro = false;
    Frames(250);
    EXPECT_NEAR(b->nitroCapacity, 0.5f, 1e-3f);
    Frames(260);
    EXPECT_EQ(b->nitroCapacity, 1.f);

    // Requested without throttle: no burn and no refill.
    b->nitroCapacity = 0.6f;
    b->motorInput = 0.f;
    b->usingNitro = true;
    Frames(50);
    EXPECT_FLOAT_EQ(b->nitroCapacity, 0.6f);
    EXPECT_FLOAT_EQ(b->topSpeed, 150.f);
}

TEST_F(MotorbikeTest, NitroPushesHarderThanThrottleAlone) {
    ProbeBike* nitro = Bike(-5);
    ProbeBike* plain = Bike(5);
    for (ProbeBike* b : {nitro, plain}) b->enableNitro = true;
    Frames(25);
    for (ProbeBike* b : {nitro, plain}) b->motorInput = 1.f;
    nitro->usingNitro = true;
    Frames(50);
    // 5 m/s² for 1 s, less what the tyre gives back as the rear wheel spins less.
    EXPECT_GT(ForwardSpeed(*nitro) - ForwardSpeed(*plain), 3.f);
    EXPECT_LT(ForwardSpeed(*nitro) - ForwardSpeed(*plain), 5.5f);
}

// Slipstream: only behind a racer (a root with race statistics), not on the
// IgnoreCollision layer, and only above 40 display units with throttle.
TEST_F(MotorbikeTest, SlipstreamOnlyBehindARacerAboveFortyUnits) {
    enum Ahead { Racer, IgnoredRacer, Wall, Nothing };
    struct Case {
        Ahead ahead;
        float mph;
        bool pulled;
    };
    const Case cases[] = {{Racer, 45, true}, {Racer, 39, false}, {IgnoredRacer, 45, false}, {Wall, 45, false},
                          {Nothing, 45, false}};
    std::vector<ProbeBike*> bikes;
    ProbeBike* reference45 = nullptr;
    ProbeBike* reference39 = nullptr;
    float x = -40.f;
    for (const Case& c : cases) {
        ProbeBike* b = Bike(x);
        b->enableSlipstream = true;
        bikes.push_back(b);
        if (c.ahead != Nothing) {
            auto* ahead = engine::CreateSceneObject("Ahead");
            ahead->transform().SetPosition(Vector3(x, 1.f, 16.f));
            ahead->Add<engine::BoxShape>()->size = {2, 2, 1};
            if (c.ahead != Wall) {
                // A racer is a body, held in place here.
                ahead->Add<Vanta::Statistics>();
                ahead->Add<engine::RigidBody>()->kinematic = true;
            }
            if (c.ahead == IgnoredRacer) ahead->SetLayer(engine::Layers::kIgnoreCollision);
        }
        x += 10.f;
    }
    reference45 = Bike(x);
    reference39 = Bike(x + 10.f);
    std::vector<ProbeBike*> all = bikes;
    all.push_back(reference45);
    all.push_back(reference39);
    Frames(25);
    for (size_t i = 0; i < all.size(); ++i) {
        const float mph = i < bikes.size() ? cases[i].mph : (all[i] == reference45 ? 45.f : 39.f);
        Launch(all[i], mph / 2.237f);
        all[i]->motorInput = 1.f;
    }
    Frames(1);
    std::vector<float> start;
    for (ProbeBike* b : all) start.push_back(ForwardSpeed(*b));
    Frames(20);  // 0.4 s, still short of the box ahead
    const float gain45 = ForwardSpeed(*reference45) - start[start.size() - 2];
    const float gain39 = ForwardSpeed(*reference39) - start.back();
    for (size_t i = 0; i < bikes.size(); ++i) {
        const float gain = ForwardSpeed(*bikes[i]) - start[i];
        const float reference = cases[i].mph > 40 ? gain45 : gain39;
        // 2.5 m/s² for 0.4 s; lanes differ by a little tyre noise.
        if (cases[i].pulled) EXPECT_NEAR(gain - reference, 1.f, 0.3f) << "case " << i;
        else EXPECT_NEAR(gain - reference, 0.f, 0.3f) << "case " << i;
    }
}

TEST_F(MotorbikeTest, SteerLimitNarrowsWithSpeed) {
    ProbeBike* b = Bike();
    Frames(1);
    struct Case {
        float speed, input, angle;
    };
    // Five sixths of the lock at top speed; inputs beyond ±1 end in the clamp.
    for (const Case& c : {Case{0, 1, 30}, Case{0, -1, -30}, Case{0, 2, 30}, Case{150, 1, 25}, Case{150, -1, -25},
                          Case{75, 1, 27.5f}, Case{450, 1, 15}, Case{600, 1, 15}}) {
        b->currentSpeed = c.speed;
        b->steerInput = c.input;
        b->OnPhysicsStep();
        EXPECT_NEAR(b->frontWheelCollider->steerDegrees, c.angle, 1e-4f) << c.speed << " " << c.input;
    }
    // Not controllable: the ride does nothing, the wheel keeps its angle.
    b->controllable = false;
    b->currentSpeed = 0;
    b->steerInput = -1;
    b->OnPhysicsStep();
    EXPECT_NEAR(b->frontWheelCollider->steerDegrees, 15.f, 1e-4f);
}

TEST_F(MotorbikeTest, DrivesStraightAndUprightUpToTopSpeedAndNoFaster) {
    ProbeBike* b = Bike();
    Frames(25);
    b->motorInput = 1.f;
    int frames = 0;
    while (b->currentSpeed < b->topSpeed - 1.f && frames < 1500) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 1500) << "never reached its top speed";
    EXPECT_GT(engine::Dot(b->transform().up(), engine::Vec3::up), 0.99f);
    EXPECT_NEAR(engine::AngleDifference(0.f, b->transform().worldEulerDegrees().y), 0.f, 3.f);
    EXPECT_EQ(b->currentGear, 5);
    float fastest = 0.f;
    for (int i = 0; i < 50; ++i) {
        Frames(1);
        fastest = std::max(fastest, b->currentSpeed);
    }
    EXPECT_LE(fastest, b->topSpeed + 2.f);
}

TEST_F(MotorbikeTest, TurningLeansTheChassisButNotTheBody) {
    ProbeBike* b = Bike();
    b->chassis = engine::CreateSceneObject("Chassis", &b->transform());
    Frames(25);
    b->motorInput = 1.f;
    Frames(150);
    // To the right: yaw rate up, chassis roll negative; never past the limit.
    b->steerInput = 1.f;
    b->motorInput = 0.3f;
    float deepest = 0.f;
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        deepest = std::min(deepest, b->lean);
        ASSERT_LE(std::fabs(b->lean), b->maxLeanAngle + 1e-3f);
    }
    EXPECT_LT(deepest, -5.f);
    EXPECT_NEAR(engine::AngleDifference(0.f, b->chassis->transform().localEulerDegrees().z), b->lean, 1e-2f);
    // The body is set upright every step; only what one step adds shows.
    EXPECT_NEAR(engine::AngleDifference(0.f, b->transform().worldEulerDegrees().z), 0.f, 1.5f);
}

TEST_F(MotorbikeTest, MissingWheelsSwitchTheBikeOffWithAClearError) {
    ProbeBike* b = Bike();
    b->rearWheelCollider = nullptr;
    b->motorInput = 1.f;
    Frames(10);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "Bike: Motorbike_Controller needs a RigidBody, frontWheelTransform, rearWheelTransform, "
                              "frontWheelCollider and rearWheelCollider, each wheel collider with a Wheels; the "
                              "motorbike stays switched off"));
    EXPECT_EQ(b->currentSpeed, 0.f);
}

}  // namespace
}  // namespace vanta_test

namespace vanta_test {
namespace {

// Crash sounds: one random clip per contact point, through the sound manager, louder with speed.
TEST_F(MotorbikeTest, CrashSoundsPlayPerContactAboveFiveMetresPerSecond) {
    engine::CreateSceneObject("SoundManager")->Add<Vanta::SoundManager>();
    ASSERT_TRUE(Vanta::SoundManager::instance);
    ProbeBike* b = Bike();
    b->crashSounds = {engine::AudioClip::Load("crash"), engine::AudioClip::Load("crash2")};
    Frames(1);
    auto oneShots = [] {
        std::vector<engine::AudioSource*> out;
        for (engine::AudioSource* s : engine::Scene::FindAll<engine::AudioSource>())
            if (s->sceneObject().name == "One shot audio") out.push_back(s);
        return out;
    };
    struct Case {
        float relativeSpeed, shownSpeed;
        size_t clips;
        float volume;
    };
    for (const Case& c : {Case{4.9f, 120, 0, 0}, Case{6, 0, 3, 0}, Case{20, 52.5f, 3, 0.5f}, Case{20, 150, 3, 1}}) {
        engine::Contact hit;
        hit.relativeVelocity = Vector3(0, 0, c.relativeSpeed);
        hit.contacts.resize(3);
        for (int i = 0; i < 3; ++i) hit.contacts[static_cast<size_t>(i)].point = Vector3(static_cast<float>(i), 1, 2);
        b->currentSpeed = c.shownSpeed;
        b->OnContact(hit);
        const auto played = oneShots();
        ASSERT_EQ(played.size(), c.clips) << c.relativeSpeed << " m/s";
        for (engine::AudioSource* s : played) {
            EXPECT_NEAR(s->volume, c.volume, 1e-4f);
            EXPECT_EQ(s->minDistance, 1.f);
            EXPECT_TRUE(s->clip == b->crashSounds[0] || s->clip == b->crashSounds[1]);
            engine::DestroyImmediate(&s->sceneObject());
        }
    }
}

}  // namespace
}  // namespace vanta_test

namespace vanta_test {
namespace {

// During a replay the chassis shows the recorded lean: the controller leaves it alone.
TEST_F(MotorbikeTest, ReplayPlaybackKeepsTheRecordedChassisLean) {
    ProbeBike* b = Bike();
    b->chassis = engine::CreateSceneObject("Chassis", &b->transform());
    Frames(25);
    b->motorInput = 1.f;
    Frames(100);
    // A lean short of its limit, so that the controller's hand shows once playback ends.
    b->steerInput = 0.1f;
    b->motorInput = 0.3f;
    Frames(20);
    ASSERT_LT(b->lean, -1.f);
    ASSERT_GT(b->lean, -b->maxLeanAngle + 1.f);

    auto* replay = engine::CreateSceneObject("ReplayManager")->Add<Vanta::ReplayManager>();
    replay->replayState = Vanta::ReplayManager::ReplayState::Playing;
    const engine::Quaternion recorded = engine::Euler(0, 0, 7);
    b->chassis->transform().SetLocalRotation(recorded);
    const float leanBefore = b->lean;
    Frames(30);
    EXPECT_EQ(b->lean, leanBefore);
    EXPECT_LT(engine::Angle(b->chassis->transform().localRotation(), recorded), 1e-3f);

    replay->replayState = Vanta::ReplayManager::ReplayState::NONE;
    Frames(5);
    EXPECT_NE(b->lean, leanBefore);
    EXPECT_GT(engine::Angle(b->chassis->transform().localRotation(), recorded), 1.f);
}

}  // namespace
}  // namespace vanta_test
