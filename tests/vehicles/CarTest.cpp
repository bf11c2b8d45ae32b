// The car on a flat ground box: steering, brakes and handbrake, the drift-race set-up,
// reverse, anti-roll bars and the yaw assist.
#include <cmath>

#include "race/RaceManager.h"
#include "tests/vehicles/VehicleRig.h"

namespace vanta_test {
namespace {

using Vanta::Car_Controller;
using Propulsion = Car_Controller::Propulsion;

class CarTest : public CarFixture {
protected:
    ProbeCar* Car(float x = 0.f, Propulsion p = Propulsion::RWD) {
        ProbeCar* c = MakeCar(Vector3(x, 0.f, 0));
        c->_propulsion = p;
        c->controllable = true;
        return c;
    }
    static std::array<float, 4> BrakeTorques(const ProbeCar& c) {
        return {c.FL_WheelCollider->brakeTorque, c.FR_WheelCollider->brakeTorque, c.RL_WheelCollider->brakeTorque,
                c.RR_WheelCollider->brakeTorque};
    }
};

TEST_F(CarTest, SteerLimitAtRestAndAtTopSpeed) {
    MakeGround();
    ProbeCar* c = Car();
    Frames(1);
    struct Case {
        float speed, input, angle;
    };
    // Three quarters of the lock at top speed (the motorbike keeps five sixths).
    for (const Case& k : {Case{0, 1, 30}, Case{0, -2, -30}, Case{150, 1, 22.5f}, Case{150, -1, -22.5f},
                          Case{300, 1, 15}, Case{400, 1, 15}}) {
        c->currentSpeed = k.speed;
        c->steerInput = k.input;
        c->OnPhysicsStep();
        EXPECT_NEAR(c->FL_WheelCollider->steerDegrees, k.angle, 1e-4f) << k.speed;
        EXPECT_NEAR(c->FR_WheelCollider->steerDegrees, k.angle, 1e-4f) << k.speed;
        EXPECT_EQ(c->RL_WheelCollider->steerDegrees, 0.f);
    }
}

TEST_F(CarTest, ServiceBrakeOnTheDrivenAxleAndHandbrakeOnTheRear) {
    MakeGround();
    struct Case {
        Propulsion propulsion;
        float brake, handbrake;
        std::array<float, 4> torques;  // FL, FR, RL, RR
    };
    const Case cases[] = {
        {Propulsion::RWD, 1.f, 0.f, {0, 0, 2000, 2000}},
        {Propulsion::FWD, 0.5f, 0.f, {1000, 1000, 0, 0}},
        {Propulsion::RWD, 1.f, 0.05f, {0, 0, 300, 300}},    // light handbrake: rear gets only the handbrake
        {Propulsion::FWD, 1.f, 0.05f, {2000, 2000, 300, 300}},
        {Propulsion::RWD, 1.f, 0.1f, {0, 0, 600, 600}},     // from 0.1 the service brake is off
        {Propulsion::FWD, 1.f, 0.1f, {0, 0, 600, 600}},
        {Propulsion::FWD, 0.f, 1.f, {0, 0, 6000, 6000}},    // handbrake alone on a front-driven car
    };
    for (const Case& k : cases) {
        ProbeCar* c = Car(0, k.propulsion);
        Frames(25);
        c->brakeInput = k.brake;
        c->handbrakeInput = k.handbrake;
        BodyOf(*c).SetVelocity(c->transform().forward() * 15.f);
        c->OnPhysicsStep();
        EXPECT_EQ(BrakeTorques(*c), k.torques) << "brake " << k.brake << " handbrake " << k.handbrake;
        Destroy(c->sceneObject());
        Frames(1);
    }

    // A front-driven car that let go of the handbrake while braking leaves no torque on the rear.
    ProbeCar* c = Car(0, Propulsion::FWD);
    Frames(25);
    BodyOf(*c).SetVelocity(c->transform().forward() * 15.f);
    c->OnPhysicsStep();  // sees itself moving forward (a car at rest would select reverse)
    c->brakeInput = 1.f;
    c->handbrakeInput = 1.f;
    c->OnPhysicsStep();
    c->handbrakeInput = 0.f;
    c->OnPhysicsStep();
    EXPECT_EQ(BrakeTorques(*c), (std::array<float, 4>{2000, 2000, 0, 0}));
}

TEST_F(CarTest, DriftRaceMakesTheCarRearDrivenAndLoose) {
    MakeGround();
    RaceOfType(Vanta::RaceManager::RaceType::Drift);
    ProbeCar* front = Car(-5, Propulsion::FWD);
    ProbeCar* rear = Car(5, Propulsion::RWD);
    Frames(1);
    const std::string line = "Setting propulsion to RWD for the drift race";
    EXPECT_EQ(log->Count(line), 1);
    for (ProbeCar* c : {front, rear}) {
        EXPECT_EQ(c->_propulsion, Propulsion::RWD);
        EXPECT_EQ(c->steerHelper, 0.f);
        EXPECT_EQ(c->traction, 0.f);
        // In a race the race manager hands over control at the start.
        EXPECT_FALSE(c->controllable);
        c->controllable = true;
        c->motorInput = 1.f;
    }
    Frames(1);
    for (ProbeCar* c : {front, rear}) {
        EXPECT_FLOAT_EQ(c->RL_WheelCollider->driveTorque, 800.f);
        EXPECT_FLOAT_EQ(c->FL_WheelCollider->driveTorque, 0.f);
        EXPECT_FLOAT_EQ(c->RR_WheelCollider->sidewaysFriction.stiffness, 1.f);
    }
}

TEST_F(CarTest, OtherRacesKeepTheConfiguredDrive) {
    MakeGround();
    RaceOfType(Vanta::RaceManager::RaceType::Circuit);
    ProbeCar* c = Car(0, Propulsion::FWD);
    Frames(1);
    EXPECT_EQ(c->_propulsion, Propulsion::FWD);
    EXPECT_FLOAT_EQ(c->steerHelper, 0.8f);
    EXPECT_EQ(log->Count("Setting propulsion to RWD for the drift race"), 0);
    c->controllable = true;
    c->motorInput = 1.f;
    Frames(1);
    EXPECT_FLOAT_EQ(c->FL_WheelCollider->driveTorque, 800.f);
    EXPECT_FLOAT_EQ(c->RL_WheelCollider->driveTorque, 0.f);
    EXPECT_FLOAT_EQ(c->FL_WheelCollider->sidewaysFriction.stiffness, 1.5f);
}

TEST_F(CarTest, ReversesUpToItsReverseLimitAndTheLimiterCutsFasterReversing) {
    MakeGround();
    ProbeCar* c = Car();
    c->maxReverseSpeed = 20.f;
    Frames(25);
    c->brakeInput = 1.f;
    float fastest = 0.f;
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        fastest = std::max(fastest, c->currentSpeed);
    }
    EXPECT_TRUE(c->reversing);
    EXPECT_LT(ForwardSpeed(*c), -5.f);
    EXPECT_LE(fastest, 21.f);

    // Thrown backwards at 90 display units: cut back to the reverse limit.
    BodyOf(*c).SetVelocity(-c->transform().forward() * (90.f / 2.237f));
    Frames(3);
    EXPECT_LE(c->currentSpeed, 21.f);
}

// Anti-roll bars push only the wheels on the ground: a car with its left side over a drop
// gets a lift on the right and nothing on the left; on flat ground the bars do nothing.
TEST_F(CarTest, AntiRollPushesOnlyGroundedWheels) {
    // Ground under the right-hand wheels only, for two cars side by side along Z.
    MakeGround(Vector3(5.f, -0.5f, 0), Vector3(10.f, 1, 400));
    // Low enough that the right wheels start well into their travel.
    ProbeCar* bars = MakeCar(Vector3(0.45f, -0.2f, -20));
    ProbeCar* noBars = MakeCar(Vector3(0.45f, -0.2f, 20));
    noBars->antiRollAmount = 0.f;
    Frames(1);
    engine::WheelContact hit;
    ASSERT_FALSE(bars->FL_WheelCollider->GetContact(hit));
    ASSERT_FALSE(bars->RL_WheelCollider->GetContact(hit));
    ASSERT_TRUE(bars->FR_WheelCollider->GetContact(hit));
    ASSERT_TRUE(bars->RR_WheelCollider->GetContact(hit));
    const Vector3 v0 = BodyOf(*bars).velocity(), w0 = BodyOf(*bars).angularVelocity();
    const Vector3 u0 = BodyOf(*noBars).velocity(), z0 = BodyOf(*noBars).angularVelocity();
    Frames(1);
    const float lift = (BodyOf(*bars).velocity().y - v0.y) - (BodyOf(*noBars).velocity().y - u0.y);
    const float roll = (BodyOf(*bars).angularVelocity().z - w0.z) - (BodyOf(*noBars).angularVelocity().z - z0.z);
    // The right wheels' bar force is a net lift (a pair of opposite pushes would lift nothing)
    // that also rolls the car toward its hanging left side.
    EXPECT_GT(lift, 0.02f);
    EXPECT_GT(roll, 0.f);
}

TEST_F(CarTest, AntiRollIsQuietOnFlatGroundAndYawAssistNeedsSteerAndThrottle) {
    MakeGround();
    ProbeCar* bars = MakeCar(Vector3(-10, 0.f, 0));
    ProbeCar* noBars = MakeCar(Vector3(10, 0.f, 0));
    noBars->antiRollAmount = 0.f;
    Frames(50);
    EXPECT_NEAR(bars->transform().position().y, noBars->transform().position().y, 0.01f);
    EXPECT_LT(engine::Magnitude(BodyOf(*bars).angularVelocity()), 0.05f);

    // Yaw assist: the same car straight vs. steering, with and without throttle, above 5 units.
    struct Case {
        float steer, motor;
        bool turns;
    };
    float x = -30.f;
    std::vector<std::pair<ProbeCar*, Case>> cars;
    for (const Case& k : {Case{0, 1, false}, Case{1, 0, false}, Case{1, 1, true}}) {
        ProbeCar* c = MakeCar(Vector3(x, 0.f, 50));
        c->controllable = false;  // no steering and no traction set-up: only the assist can turn it
        for (engine::WheelCollider* wc : c->FindAllInChildren<engine::WheelCollider>())
            wc->sidewaysFriction.stiffness = 0.f;  // and the tyres do not hold it straight
        cars.emplace_back(c, k);
        x -= 10.f;
    }
    Frames(25);
    for (auto& [c, k] : cars) {
        BodyOf(*c).SetVelocity(c->transform().forward() * 5.f);
        c->steerInput = k.steer;
        c->motorInput = k.motor;
    }
    Frames(2);
    for (auto& [c, k] : cars) {
        ASSERT_GT(c->currentSpeed, 5.f);
        const float yawRate = BodyOf(*c).angularVelocity().y;
        if (k.turns) EXPECT_GT(yawRate, 0.01f) << k.steer << " " << k.motor;
        else EXPECT_NEAR(yawRate, 0.f, 5e-3f) << k.steer << " " << k.motor;
    }
}

TEST_F(CarTest, DrivesStraightAndLevelToTopSpeed) {
    MakeLongRoad(6);
    ProbeCar* c = Car();
    Frames(25);
    c->motorInput = 1.f;
    int frames = 0;
    while (c->currentSpeed < c->topSpeed - 1.f && frames < 2500) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 2500) << "never reached its top speed";
    EXPECT_GT(engine::Dot(c->transform().up(), engine::Vec3::up), 0.99f);
    // The tyres pull a few degrees off line over a kilometre of full throttle; a driver
    // corrects that, a spin or a roll it could not.
    EXPECT_NEAR(engine::AngleDifference(0.f, c->transform().worldEulerDegrees().y), 0.f, 8.f);
    EXPECT_LT(std::fabs(BodyOf(*c).angularVelocity().y), 0.05f);
    EXPECT_EQ(c->currentGear, 5);
    float fastest = 0.f;
    for (int i = 0; i < 50; ++i) {
        Frames(1);
        fastest = std::max(fastest, c->currentSpeed);
    }
    EXPECT_LE(fastest, c->topSpeed + 2.f);
}

// A racer thrown up by a hit from behind rises no faster than the steepest hill lifts one,
// whatever it is and however fast it goes along; a climb below that is left alone.
TEST_F(CarTest, AThrownRacerRisesNoFasterThanAHillLiftsIt) {
    MakeGround();
    ProbeCar* car = Car();
    ProbeBike* bike = MakeBike(Vector3(10.f, 0.f, 0));
    Frames(5);
    struct Case {
        float rise, kept;
    };
    for (Vanta::VehicleController* v : {static_cast<Vanta::VehicleController*>(car), static_cast<Vanta::VehicleController*>(bike)}) {
        for (const Case& k : {Case{12.f, 5.f}, Case{5.5f, 5.f}, Case{3.5f, 3.5f}, Case{-4.f, -4.f}}) {
            SCOPED_TRACE(std::to_string(v->HasHandbrake()) + " rise " + std::to_string(k.rise));
            const Vector3 along = v->transform().forward() * 40.f;
            BodyOf(*v).SetVelocity(along + Vector3(0, k.rise, 0));
            v->OnPhysicsStep();
            const Vector3 after = BodyOf(*v).velocity();
            // The step's own forces (downforce, suspension) move the figures a little.
            EXPECT_LE(after.y, 5.f + 1e-4f);
            EXPECT_NEAR(after.y, k.kept, 0.5f);
            EXPECT_NEAR(engine::Magnitude(Vector3(after.x, 0, after.z) - along), 0.f, 0.05f);
        }
    }
}

TEST_F(CarTest, MissingWheelSwitchesTheCarOffWithAClearError) {
    MakeGround();
    ProbeCar* c = Car();
    c->RR_Wheel = nullptr;
    Frames(5);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "Car: Car_Controller needs a RigidBody and all four wheels (FL, FR, RL, RR): a visible "
                              "wheel and a wheel collider with a Wheels for each; the car stays switched off"));
}

}  // namespace
}  // namespace vanta_test
