// The wheel collider: friction curve, suspension at rest, holding still, driving, braking,
// steering, leaving the ground; on a 1200 kg car and a 250 kg bike.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "tests/physics/PhysicsFixture.h"

using namespace engine;

namespace vanta_test {
namespace {

class Wheels : public PhysicsFixture {};

TEST(WheelFrictionCurveTest, ValuesAlongTheCurve) {
    const WheelFrictionCurve forward{0.4f, 1, 0.8f, 0.5f, 1};
    struct Case {
        float slip, value;
    };
    const Case cases[] = {
        {0, 0},
        {0.2f, 0.75f},   // half way up: t(2 - t) at t = 0.5
        {0.4f, 1},       // extremum
        {-0.4f, 1},      // the sign does not matter
        {0.6f, 0.75f},   // between: the smooth step's middle
        {0.8f, 0.5f},    // asymptote
        {5, 0.5f},       // beyond
        {INFINITY, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(forward.Evaluate(c.slip), c.value, 1e-5f) << "slip " << c.slip;
    // Stiffness is the caller's: Evaluate leaves it out.
    WheelFrictionCurve stiff = forward;
    stiff.stiffness = 2;
    EXPECT_FLOAT_EQ(stiff.Evaluate(0.4f), 1.f);
    // Degenerate settings stay finite.
    const WheelFrictionCurve flat{0, 1, 0, 0.5f, 1};
    EXPECT_FLOAT_EQ(flat.Evaluate(0), 1.f);
    EXPECT_FLOAT_EQ(flat.Evaluate(0.1f), 0.5f);
}

// The impulse a tyre passes when that impulse itself takes slip away: where the wheel is
// pushed within its grip it settles at or under the peak slip, and the impulse is the
// curve's at the slip it leaves; pushed past its grip it slides at the asymptote.
TEST(WheelModelTest, TyreImpulseIsTheCurvesAtTheSlipItLeaves) {
    const WheelFrictionCurve curve{0.4f, 1, 0.8f, 0.5f, 1};
    struct Case {
        const char* name;
        float start, free, perImpulse, grip;
        bool sliding;  // expected to end past the peak
    };
    const Case cases[] = {
        {"launch of a car's rear wheel", 0, 1.88f, 0.0433f, 66.f, false},
        {"launch, a few steps on", 0.35f, 2.23f, 0.0455f, 57.f, false},
        {"small slip, stiff wheel", 0.05f, 0.05f, 0.01f, 60.f, false},
        {"backwards slip", -0.1f, -1.5f, 0.04f, 60.f, false},
        {"spinning, torque past the grip", 8.f, 12.f, 0.0433f, 66.f, true},
        {"slip just under the peak", 0.39f, 0.39f, 0.001f, 60.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float j = wheel_model::TyreImpulse(c.start, c.free, c.perImpulse, c.grip, curve);
        const float left = c.free - c.perImpulse * j;
        EXPECT_GE(j * c.free, 0.f);                 // against the slip
        EXPECT_GE(left * c.free, -1e-4f);           // never more than cancels it
        EXPECT_NEAR(std::fabs(j), c.grip * curve.Evaluate(left), c.grip * 1e-3f);
        if (c.sliding) EXPECT_GT(std::fabs(left), curve.slideSlip);
        else EXPECT_LE(std::fabs(left), curve.peakSlip + 1e-4f);
    }
    // Nothing to pass: no slip, no grip or no give.
    EXPECT_EQ(wheel_model::TyreImpulse(0, 0, 0.04f, 60, curve), 0.f);
    EXPECT_EQ(wheel_model::TyreImpulse(1, 1, 0.04f, 0, curve), 0.f);
    EXPECT_EQ(wheel_model::TyreImpulse(1, 1, 0, 60, curve), 0.f);
}

// A driven wheel alone with its share of a car: from standstill at 800 N·m, within grip at
// 3,300 N of load, it holds its slip under the curve's peak all the way; at 6,000 N·m it
// spins up. Braked hard at speed, the wheel stops but never turns backwards.
TEST(WheelModelTest, DrivenWheelHoldsItsSlipUnderThePeakWithinGrip) {
    struct Case {
        float torque;
        bool withinGrip;
    };
    for (const Case& c : {Case{800, true}, Case{6000, false}}) {
        SCOPED_TRACE(c.torque);
        wheel_model::Input in;
        in.radius = 0.34f;
        in.wheelInertia = 0.5f * 50 * 0.34f * 0.34f;
        in.dampingRate = 1;
        in.load = 3300;
        in.massLong = in.massLat = 300;  // a quarter of a 1,200 kg car
        in.driveTorque = c.torque;
        float worst = 0;
        for (int step = 0; step < 250; ++step) {
            const auto out = wheel_model::Evaluate(in);
            in.spin = out.spin;
            in.vLong += out.impulseLong / in.massLong;
            if (step >= 5) worst = std::max(worst, std::fabs(out.forwardSlip));
        }
        if (c.withinGrip) {
            EXPECT_LE(worst, in.forward.peakSlip);
            EXPECT_GT(in.vLong, 15.f);  // 5 s near the grip limit of 1 g
        } else {
            EXPECT_GT(worst, in.forward.slideSlip);
        }
    }
}

TEST(WheelModelTest, BrakeStopsButNeverReversesTheSpin) {
    wheel_model::Input in;
    in.spin = 3;
    in.brakeTorque = 1e6f;
    in.load = 3000;
    in.vLong = 0.2f;
    in.massLong = in.massLat = 300;
    const auto out = wheel_model::Evaluate(in);
    EXPECT_GE(out.spin, 0.f);
    in.spin = -3;
    in.vLong = -0.2f;
    EXPECT_LE(wheel_model::Evaluate(in).spin, 0.f);
    // In the air the brake alone brings it to 0 and no further.
    in.load = 0;
    in.spin = 0.01f;
    EXPECT_EQ(wheel_model::Evaluate(in).spin, 0.f);
}

TEST(WheelModelTest, SuspensionForceFollowsSpringTargetAndDamper) {
    const JointSpring s{35000, 4500, 0.5f};
    EXPECT_FLOAT_EQ(wheel_model::SuspensionForce(s, 0.3f, 0.15f, 0), 0.f);             // at the target
    EXPECT_NEAR(wheel_model::SuspensionForce(s, 0.3f, 0.25f, 0), 3500.f, 0.1f);        // 10 cm past it
    EXPECT_NEAR(wheel_model::SuspensionForce(s, 0.3f, 0.25f, 0.1f), 3950.f, 0.1f);     // closing
    EXPECT_FLOAT_EQ(wheel_model::SuspensionForce(s, 0.3f, 0.05f, -1), 0.f);            // never pulls
}

TEST_F(Wheels, CarAtRestCarriesItsWeightAndSettlesWhereSpringSays) {
    Ground();
    Rig car = Car();
    Seconds(3);
    const float share = 1200 * 9.81f / 4;
    for (WheelCollider* w : car.wheels) {
        WheelContact hit;
        ASSERT_TRUE(w->GetContact(hit));
        EXPECT_NEAR(hit.force, share, share * 0.03f);
        EXPECT_NEAR(w->carriedMass(), 300.f, 1.f);
        // Compression = target × travel + load / spring.
        const float compression = 0.5f * 0.3f + share / 35000.f;
        Vector3 pos;
        Quaternion rot;
        w->Pose(pos, rot);
        const Vector3 mount = w->transform().ToWorld(w->center);
        EXPECT_NEAR(Distance(mount, pos), 0.3f - compression, 0.005f);
        EXPECT_NEAR(pos.y, 0.5f, 0.005f);  // the wheel stands on the ground
    }
}

TEST_F(Wheels, BikeAtRestSharesWeightByLever) {
    Ground();
    auto* g = CreateSceneObject("Bike");
    g->transform().SetPosition({0, 0.6f, 0});
    g->Add<BoxShape>()->size = {0.3f, 0.3f, 1.6f};
    auto* rb = g->Add<RigidBody>();
    rb->mass = 250;
    rb->constraints = BodyLocks::LockRotationZ;
    rb->SetCenterOfMass({0, 0, 0.2f});  // nearer the front wheel
    WheelCollider* wheels[2];
    const float z[2] = {0.7f, -0.7f};
    for (int i = 0; i < 2; ++i) {
        auto* wg = CreateSceneObject("Wheel", &g->transform());
        wg->transform().SetLocalPosition({0, 0, z[i]});
        wheels[i] = wg->Add<WheelCollider>();
        wheels[i]->radius = 0.35f;
    }
    Seconds(3);
    // Lever rule: front carries (0.2 + 0.7) / 1.4 of the weight.
    const float front = 250 * 0.9f / 1.4f;
    EXPECT_NEAR(wheels[0]->carriedMass(), front, 1.f);
    EXPECT_NEAR(wheels[1]->carriedMass(), 250 - front, 1.f);
    WheelContact hf, hr;
    ASSERT_TRUE(wheels[0]->GetContact(hf));
    ASSERT_TRUE(wheels[1]->GetContact(hr));
    EXPECT_NEAR(hf.force + hr.force, 250 * 9.81f, 250 * 9.81f * 0.03f);
    EXPECT_NEAR(hf.force / (hf.force + hr.force), 0.9f / 1.4f, 0.03f);
}

TEST_F(Wheels, ParkedVehiclesDoNotCreep) {
    Ground();
    Rig car = Car();
    Rig bike = Bike({5, 0.75f, 0});
    Seconds(2);  // settle
    const Vector3 carStart = car.body->position(), bikeStart = bike.body->position();
    float carTop = 0, bikeTop = 0;
    for (int i = 0; i < 500; ++i) {  // 10 s
        Steps(1);
        carTop = std::max(carTop, Magnitude(car.body->velocity()));
        bikeTop = std::max(bikeTop, Magnitude(bike.body->velocity()));
    }
    EXPECT_LT(Distance(car.body->position(), carStart), 0.01f);
    EXPECT_LT(Distance(bike.body->position(), bikeStart), 0.01f);
    EXPECT_LT(carTop, 0.05f);
    // The light test bike still nods on its springs (pitch and bounce, no travel).
    EXPECT_LT(bikeTop, 0.1f);
}

TEST_F(Wheels, BrakedOnTenDegreeSlopeHolds) {
    // A slope rising along +Z.
    auto* slope = CreateSceneObject("Slope");
    slope->SetLayer(Layers::kGround);
    slope->transform().SetRotation(Euler(-10, 0, 0));
    slope->transform().SetPosition({0, -0.5f, 0});
    slope->Add<BoxShape>()->size = {40, 1, 200};
    const Quaternion tilt = Euler(-10, 0, 0);
    Rig car = Car(tilt * Vector3(0, 0.75f, 0), tilt);
    Rig bike = Bike({6, 0.75f, 0});
    bike.body->transform().SetPosition(tilt * Vector3(6, 0.75f, 0));
    bike.body->transform().SetRotation(tilt);
    for (auto* w : car.wheels) w->brakeTorque = 3000;
    for (auto* w : bike.wheels) w->brakeTorque = 1500;
    Seconds(2);
    const Vector3 carStart = car.body->position(), bikeStart = bike.body->position();
    Seconds(10);
    EXPECT_LT(Distance(car.body->position(), carStart), 0.05f);
    EXPECT_LT(Distance(bike.body->position(), bikeStart), 0.05f);
    for (auto* w : car.wheels) EXPECT_NEAR(w->rpm(), 0.f, 1.f);
}

TEST_F(Wheels, MotorAcceleratesAndRpmMatchesRollingSpeed) {
    Ground();
    Rig car = Car();
    Seconds(1);
    for (int i = 2; i < 4; ++i) car.wheels[i]->driveTorque = 600;
    float firstSlip = 0;
    for (int i = 0; i < 200; ++i) {  // 4 s
        Steps(1);
        WheelContact h;
        if (i == 2 && car.wheels[2]->GetContact(h)) firstSlip = h.forwardSlip;
    }
    const float speed = Dot(car.body->velocity(), car.body->transform().forward());
    EXPECT_GT(speed, 3.f);
    EXPECT_GT(firstSlip, 0.f);
    // Free wheels turn at the rolling speed; the driven ones a little faster, pushing at a
    // slip under the peak of their curve (they are within grip at this torque).
    for (size_t i = 0; i < car.wheels.size(); ++i) {
        WheelCollider* w = car.wheels[i];
        const float rolling = speed / w->radius * 60.f / (2 * 3.14159265f);
        if (i < 2) {
            EXPECT_NEAR(w->rpm(), rolling, rolling * 0.05f);
        } else {
            EXPECT_GT(w->rpm(), rolling);
            EXPECT_LT(w->rpm(), rolling * (1 + w->forwardFriction.peakSlip));
        }
    }
    EXPECT_NEAR(car.body->position().x, 0.f, 0.2f);  // straight within a hand's width over the run
}

TEST_F(Wheels, WheelSpinningUpFromRestShowsForwardSlip) {
    Ground();
    Rig car = Car();
    Seconds(1);
    car.wheels[2]->driveTorque = car.wheels[3]->driveTorque = 6000;  // far past the grip
    Steps(10);
    WheelContact h;
    ASSERT_TRUE(car.wheels[2]->GetContact(h));
    EXPECT_GT(h.forwardSlip, 0.4f);
}

TEST_F(Wheels, BrakeStopsWithoutReversingTheWheel) {
    Ground();
    Rig car = Car();
    Seconds(1);
    car.body->SetVelocity({0, 0, 15});
    for (auto* w : car.wheels) w->driveTorque = 0;
    Seconds(0.5f);
    for (auto* w : car.wheels) w->brakeTorque = 4000;
    float lowest = 1e9f;
    for (int i = 0; i < 300; ++i) {
        Steps(1);
        for (auto* w : car.wheels) lowest = std::min(lowest, w->rpm());
    }
    EXPECT_LT(Magnitude(car.body->velocity()), 0.05f);
    EXPECT_GE(lowest, 0.f);
}

TEST_F(Wheels, PositiveSteerTurnsRight) {
    Ground();
    Rig car = Car();
    Seconds(1);
    car.body->SetVelocity({0, 0, 10});
    car.wheels[0]->steerDegrees = car.wheels[1]->steerDegrees = 15;
    Seconds(1.5f);
    EXPECT_GT(car.body->position().x, 0.5f);
    const float yaw = AngleDifference(0, ToEuler(car.body->rotation()).y);
    EXPECT_GT(yaw, 5.f);
}

TEST_F(Wheels, HardCorneringShowsSidewaysSlip) {
    Ground();
    Rig car = Car();
    Seconds(1);
    car.body->SetVelocity({0, 0, 20});
    car.wheels[0]->steerDegrees = car.wheels[1]->steerDegrees = 25;
    float most = 0;
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        WheelContact h;
        if (car.wheels[0]->GetContact(h)) most = std::max(most, std::fabs(h.sidewaysSlip));
    }
    EXPECT_GT(most, 0.2f);
}

TEST_F(Wheels, WheelInTheAirHasNoContact) {
    Ground();
    Rig car = Car({0, 10, 0});
    Steps(2);
    for (WheelCollider* w : car.wheels) {
        WheelContact hit;
        EXPECT_FALSE(w->onGround());
        EXPECT_FALSE(w->GetContact(hit));
        Vector3 pos;
        Quaternion rot;
        w->Pose(pos, rot);
        EXPECT_NEAR(Distance(pos, w->transform().ToWorld(w->center)), w->suspensionTravel, 1e-3f);  // fully out
    }
    car.wheels[2]->driveTorque = 100;
    Steps(5);
    EXPECT_GT(car.wheels[2]->rpm(), 0.f);  // spins freely in the air
}

TEST_F(Wheels, RayIgnoresOwnBodyAndHonoursTheLayerMatrix) {
    Ground(Layers::kDefault);
    Rig car = Car();
    for (WheelCollider* w : car.wheels) w->sceneObject().SetLayer(Layers::kIgnoreCollision);
    car.body->sceneObject().SetLayer(Layers::kIgnoreCollision);
    car.body->Get<BoxShape>()->sceneObject().SetLayer(Layers::kIgnoreCollision);
    Steps(3);
    for (WheelCollider* w : car.wheels) EXPECT_FALSE(w->onGround());  // Default ground is not theirs
}

// A rolling, turning course: a bumpy mesh turned and lifted off the origin, a ramp mesh
// beside it, a static kerb box and a loose plank to drive over.
TEST_F(Wheels, WheelRaysFromNearbyTrianglesFindWhatTheWorldQueryFinds) {
    SceneObject* course = BumpyCourse();

    auto ramp = std::make_shared<Mesh>();
    ramp->vertices = {{-4, 0, 0}, {4, 0, 0}, {-4, 0.6f, 8}, {4, 0.6f, 8}};
    ramp->triangles = {0, 2, 1, 1, 2, 3};
    auto* rampObject = CreateSceneObject("Ramp");
    rampObject->transform().SetPosition({0, 0.55f, 6});
    rampObject->Add<MeshShape>()->mesh = ramp;

    auto* kerb = CreateSceneObject("Kerb");
    kerb->transform().SetPosition({8, 0.6f, 4});
    kerb->Add<BoxShape>()->size = {1, 0.2f, 6};
    Box("Plank", {-6, 1, 10}, {3, 0.08f, 1}, 20);

    Physics::CrossCheckWheelRays(true);
    Rig car = Car({0, 1.5f, 0});
    Rig bike = Bike({-3, 1.5f, -6});
    Seconds(1);
    for (int i = 2; i < 4; ++i) car.wheels[i]->driveTorque = 900;
    car.wheels[0]->steerDegrees = car.wheels[1]->steerDegrees = 12;
    bike.wheels[1]->driveTorque = 300;
    for (int i = 0; i < 400; ++i) {
        // The static world changes under the racers: the course rises and a box appears.
        if (i == 200) course->transform().SetPosition({3, 0.8f, -2});
        if (i == 250) Ground(Layers::kGround, {4, 1, 4}, car.body->position() + Vector3(0, -0.2f, 6));
        Steps(1);
    }
    const Physics::WheelRayCounts counts = Physics::wheelRayCounts();
    EXPECT_GT(Magnitude(car.body->velocity()), 5.f);  // it did drive the course
    EXPECT_EQ(counts.checked, counts.rays);
    EXPECT_GT(counts.rays, 400u * 6);
    EXPECT_EQ(counts.differing, 0u);
    // Gathered again as the racers move on, not for every ray.
    EXPECT_GT(counts.refreshes, 10u);
    EXPECT_LT(counts.refreshes, counts.rays / 8);
}

// A body's contact test against a track mesh is passed over while the body rides clear of
// the triangles its wheel rays gathered. Over a course where that comes and goes (a flat
// road, a small ramp whose mesh the racers drive onto and off, a ridge across the road that
// a low car's box scrapes over), the bodies move exactly as they do when every test runs.
TEST_F(Wheels, PassingOverClearTrackPairsLeavesEveryBodyWhereTheTestsWouldHave) {
    struct Outcome {
        std::vector<Vector3> positions, velocities;
        std::vector<Quaternion> rotations;
        uint64_t passedOver = 0;
    };
    auto drive = [&](bool passOver) {
        auto place = [](const char* name, std::vector<Vector3> vertices, std::vector<uint32_t> triangles,
                        Vector3 position) {
            auto mesh = std::make_shared<Mesh>();
            mesh->vertices = std::move(vertices);
            mesh->triangles = std::move(triangles);
            auto* o = CreateSceneObject(name);
            o->SetLayer(Layers::kGround);
            o->transform().SetPosition(position);
            o->Add<MeshShape>()->mesh = mesh;
        };
        // The road reaches up a hill far off, so its box holds the racers, as a track's does.
        place("Road", {{-100, 0, -100}, {100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {90, 0, 90}, {95, 6, 95}},
              {0, 2, 1, 1, 2, 3, 4, 5, 1}, {0, 0, 0});
        place("Ramp", {{-4, 0, 0}, {4, 0, 0}, {-4, 0.6f, 8}, {4, 0.6f, 8}}, {0, 2, 1, 1, 2, 3}, {0, 0.01f, 6});
        place("Ridge", {{-10, 0, 0}, {10, 0, 0}, {-10, 0.4f, 0.6f}, {10, 0.4f, 0.6f}, {-10, 0, 1.2f}, {10, 0, 1.2f}},
              {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}, {6, 0.01f, 4});
        Physics::PassOverClearTrackPairs(passOver);
        Rig car = Car({0, 1.2f, 0});
        Rig bike = Bike({-3, 1.2f, -6});
        Rig scraper = Vehicle(1200, {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}},
                              {1.6f, 1.2f, 3.8f}, {6, 1.2f, -8});
        Seconds(1);
        for (int i = 2; i < 4; ++i) car.wheels[i]->driveTorque = scraper.wheels[i]->driveTorque = 900;
        car.wheels[0]->steerDegrees = car.wheels[1]->steerDegrees = 12;
        scraper.wheels[0]->steerDegrees = scraper.wheels[1]->steerDegrees = -8;
        bike.wheels[1]->driveTorque = 300;
        Steps(400);
        Outcome o;
        for (const Rig* r : {&car, &bike, &scraper}) {
            o.positions.push_back(r->body->position());
            o.rotations.push_back(r->body->rotation());
            o.velocities.push_back(r->body->velocity());
        }
        o.passedOver = Physics::wheelRayCounts().passedOver;
        return o;
    };
    const Outcome passing = drive(true);
    TearDown();  // the same course again, in a world of its own
    SetUp();
    const Outcome testing = drive(false);

    EXPECT_GT(passing.passedOver, 400u);
    EXPECT_EQ(testing.passedOver, 0u);
    for (size_t i = 0; i < passing.positions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(Distance(passing.positions[i], Vector3(0, 0, 0)), 0.f);
        EXPECT_EQ(passing.positions[i], testing.positions[i]);
        EXPECT_EQ(passing.rotations[i], testing.rotations[i]);
        EXPECT_EQ(passing.velocities[i], testing.velocities[i]);
    }
}

// What counts as ground is judged against gravity, not against the tilted body: a bike
// pitched up in a wheelie still stands on the flat road under its rear wheel, and a barrier's
// face never carries a wheel, however the bike is tipped toward it.
struct TiltedBikeCase {
    const char* name;
    float pitch;   // degrees, nose up
    float height;  // of the body's centre
    bool wall;     // a barrier face 0.3 m ahead of the front mount
    float motor;   // N·m on both wheels when left to move
    bool frontOnGround, rearOnGround;
};
const TiltedBikeCase kTiltedBikes[] = {
    {"wheelie at 65 degrees, rear wheel on the road", 65, 0.845f, false, 0, false, true},
    {"nose up at 45 degrees against a barrier, driven into it", 45, 0.9f, true, 300, false, true},
};

class TiltedBike : public Wheels {
protected:
    // Each case 20 m along x from the last, on one ground.
    Rig Place(const TiltedBikeCase& c, float x) {
        const float mount = 0.7f, th = c.pitch * 0.0174533f;
        if (c.wall) {
            auto* b = CreateSceneObject("Barrier");
            b->SetLayer(Layers::kGround);
            b->transform().SetPosition({x, 1.5f, mount * std::cos(th) + 0.3f + 2});
            b->Add<BoxShape>()->size = {6, 3, 4};
        }
        Rig bike = Bike({x, c.height, 0});
        bike.body->transform().SetRotation(RotationAbout(-c.pitch, Vector3(1, 0, 0)));
        return bike;
    }
};

TEST_F(TiltedBike, GroundIsFlatRoadNotAWallWhateverThePitch) {
    Ground();
    std::vector<Rig> bikes;
    for (size_t i = 0; i < std::size(kTiltedBikes); ++i) {
        bikes.push_back(Place(kTiltedBikes[i], 20.f * i));
        bikes.back().body->SetKinematic(true);  // judged in the pose as placed
    }
    Steps(1);
    for (size_t i = 0; i < std::size(kTiltedBikes); ++i) {
        const TiltedBikeCase& c = kTiltedBikes[i];
        SCOPED_TRACE(c.name);
        EXPECT_GT(bikes[i].body->transform().forward().y, 0.3f);  // nose up
        EXPECT_EQ(bikes[i].wheels[0]->onGround(), c.frontOnGround);
        EXPECT_EQ(bikes[i].wheels[1]->onGround(), c.rearOnGround);
    }
}

// Left to move, neither pose may lift the bike: driven into the barrier it does not climb
// the face, and dropping out of the wheelie it is not thrown up by a suspension that was
// ignored while the body sank onto its frame.
TEST_F(TiltedBike, NeitherAWallNorAWheelieLiftsTheBike) {
    Ground();
    std::vector<Rig> bikes;
    std::vector<float> startY, top, rise;
    for (size_t i = 0; i < std::size(kTiltedBikes); ++i) {
        bikes.push_back(Place(kTiltedBikes[i], 20.f * i));
        startY.push_back(bikes.back().body->position().y);
    }
    top = startY;
    rise.assign(bikes.size(), 0.f);
    for (int step = 0; step < 150; ++step) {  // 3 s
        for (size_t i = 0; i < bikes.size(); ++i)
            for (WheelCollider* w : bikes[i].wheels) w->driveTorque = kTiltedBikes[i].motor;
        Steps(1);
        for (size_t i = 0; i < bikes.size(); ++i) {
            top[i] = std::max(top[i], bikes[i].body->position().y);
            rise[i] = std::max(rise[i], bikes[i].body->velocity().y);
        }
    }
    for (size_t i = 0; i < bikes.size(); ++i) {
        SCOPED_TRACE(kTiltedBikes[i].name);
        EXPECT_LT(top[i], startY[i] + 0.1f);
        EXPECT_LT(rise[i], 1.f);
    }
}

}  // namespace
}  // namespace vanta_test
