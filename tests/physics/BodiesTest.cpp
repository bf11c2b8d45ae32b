// Rigid bodies, layers, triggers, collisions, ray casts and kinematic moves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/RayFan.h"
#include "tests/physics/PhysicsFixture.h"

using namespace engine;

namespace vanta_test {
namespace {

class Bodies : public PhysicsFixture {};

// Counts the trigger and collision calls an object receives.
class Recorder : public Component {
public:
    int enters = 0, stays = 0, exits = 0;
    std::vector<std::string> enteredBy;
    std::vector<Contact> collisions;
    void OnEnterTrigger(Shape& other) override {
        ++enters;
        enteredBy.push_back(other.sceneObject().name);
    }
    void OnInsideTrigger(Shape&) override { ++stays; }
    void OnLeaveTrigger(Shape&) override { ++exits; }
    void OnContact(const Contact& c) override { collisions.push_back(c); }
    BOOST_DESCRIBE_CLASS(Recorder, (Component), (), (), ())
};

TEST_F(Bodies, DroppedBoxComesToRestOnTheGround) {
    Ground();
    RigidBody* box = Box("Box", {0, 3, 0});
    Seconds(4);
    EXPECT_NEAR(box->position().y, 0.5f, 0.01f);
    EXPECT_NEAR(box->position().x, 0.f, 0.01f);
    EXPECT_NEAR(box->position().z, 0.f, 0.01f);
    EXPECT_LT(Magnitude(box->velocity()), 0.05f);
}

TEST_F(Bodies, IgnoreCollisionFallsThroughDefaultButLandsOnGround) {
    Ground(Layers::kGround);
    Ground(Layers::kDefault, {10, 0.2f, 10}, {0, 2, 0});  // a shelf in the way
    RigidBody* ghost = Box("Ghost", {0, 4, 0}, {1, 1, 1}, 1, Layers::kIgnoreCollision);
    RigidBody* solid = Box("Solid", {3, 4, 0}, {1, 1, 1}, 1, Layers::kDefault);
    Seconds(3);
    EXPECT_NEAR(ghost->position().y, 0.5f, 0.02f);  // through the shelf, onto the ground
    EXPECT_NEAR(solid->position().y, 2.5f, 0.02f);  // stopped by the shelf
}

TEST_F(Bodies, LayerMatrixDefaultsAndOverrides) {
    const int ic = Layers::kIgnoreCollision;
    EXPECT_FALSE(Physics::LayersCollide(ic, Layers::kDefault));
    EXPECT_FALSE(Physics::LayersCollide(ic, ic));
    EXPECT_TRUE(Physics::LayersCollide(ic, Layers::kGround));
    EXPECT_TRUE(Physics::LayersCollide(ic, Layers::kWater));
    EXPECT_TRUE(Physics::LayersCollide(Layers::kDefault, Layers::kDefault));
    Physics::SetLayersCollide(Layers::kDefault, Layers::kGround, false);
    EXPECT_FALSE(Physics::LayersCollide(Layers::kGround, Layers::kDefault));
    Physics::SetLayersCollide(Layers::kDefault, Layers::kGround, true);
    EXPECT_TRUE(Physics::LayersCollide(Layers::kGround, Layers::kDefault));
}

// The race moves everything below a racer's root to "IgnoreCollision": a child collider's
// own layer must count from the next step, while the root keeps its layer.
TEST_F(Bodies, ChildLayerChangeTakesEffectNextStep) {
    Ground(Layers::kDefault);
    auto* root = CreateSceneObject("Racer");
    root->transform().SetPosition({0, 0.5f, 0});
    auto* rb = root->Add<RigidBody>();
    rb->mass = 10;
    auto* child = CreateSceneObject("Body", &root->transform());
    child->Add<BoxShape>()->size = {1, 1, 1};
    Seconds(1);
    const float rested = rb->position().y;
    EXPECT_NEAR(rested, 0.5f, 0.02f);

    child->SetLayer(Layers::kIgnoreCollision);
    Steps(10);
    EXPECT_LT(rb->position().y, rested - 0.05f);  // falling through the Default ground
    EXPECT_EQ(root->layer(), Layers::kDefault);
}

TEST_F(Bodies, ChildLayerChangeBackRestoresCollision) {
    Ground(Layers::kDefault);
    RigidBody* a = Box("A", {0, 0.5f, 0}, {1, 1, 1}, 1, Layers::kDefault);
    RigidBody* b = Box("B", {0, 3, 0}, {1, 1, 1}, 1, Layers::kIgnoreCollision);
    Steps(20);  // B is now inside A's box space or below it, falling
    b->sceneObject().SetLayer(Layers::kDefault);
    b->transform().SetPosition({0, 3, 0});
    b->SetVelocity({0, 0, 0});
    Seconds(3);
    EXPECT_NEAR(b->position().y, 1.5f, 0.03f);  // stacked on A again
    EXPECT_NEAR(a->position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, RaycastFindsNearestAndHonoursLayerMask) {
    auto* near = Ground(Layers::kDefault, {4, 1, 4}, {0, 2, 0});
    auto* far = Ground(Layers::kGround, {4, 1, 4}, {0, 0, 0});
    Steps(1);
    RayHit hit;
    ASSERT_TRUE(Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.sceneObject.get(), near);
    EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 2.f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-3f);
    EXPECT_EQ(hit.layer, Layers::kDefault);

    ASSERT_TRUE(Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit, Physics::kInfinity, Layers::Mask({"Ground"})));
    EXPECT_EQ(hit.sceneObject.get(), far);
    EXPECT_NEAR(hit.distance, 10.f, 1e-3f);

    EXPECT_FALSE(Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit, 5.f));          // too short
    EXPECT_FALSE(Physics::CastRay({0, 10, 0}, {0, 1, 0}, hit));                // away from both
    EXPECT_FALSE(Physics::CastRay({0, 10, 0}, {0, 0, 0}, hit));                // no direction
    EXPECT_FALSE(Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit, 100, Layers::Mask({"Water"})));
}

// A barrier block that has stood still for many steps is still met where it stands now once
// something above it moves, its layer changes or its shape does: a step later, each time.
TEST_F(Bodies, StandingBoxesFollowTheirParentsLayersAndShapes) {
    auto* stretch = engine::CreateSceneObject("Stretch");
    auto* row = engine::CreateSceneObject("Row");
    row->transform().AttachTo(&stretch->transform());
    auto* block = engine::CreateSceneObject("Block");
    block->transform().AttachTo(&row->transform());
    auto* box = block->Add<BoxShape>();
    Steps(5);
    auto topAt = [](int mask = Layers::kAllLayers) {
        RayHit hit;
        return Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit, Physics::kInfinity, mask) ? hit.point.y : -1.f;
    };
    EXPECT_NEAR(topAt(), 0.5f, 1e-3f);
    stretch->transform().SetPosition({0, 2, 0});
    Steps(1);
    EXPECT_NEAR(topAt(), 2.5f, 1e-3f);
    Steps(5);
    EXPECT_EQ(topAt(Layers::Mask({"Ground"})), -1.f);
    block->SetLayer(Layers::kGround);
    Steps(1);
    EXPECT_NEAR(topAt(Layers::Mask({"Ground"})), 2.5f, 1e-3f);
    box->size = {1, 3, 1};
    Steps(1);
    EXPECT_NEAR(topAt(), 3.5f, 1e-3f);
    row->transform().SetLocalPosition({0, -1, 0});
    Steps(1);
    EXPECT_NEAR(topAt(), 2.5f, 1e-3f);
}

TEST_F(Bodies, RaycastSkipsTriggersUnlessAsked) {
    auto* gate = Ground(Layers::kDefault, {4, 1, 4}, {0, 2, 0});
    gate->Get<BoxShape>()->isTrigger = true;
    Ground(Layers::kDefault);
    RayHit hit;
    ASSERT_TRUE(Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 10.f, 1e-3f);
    ASSERT_TRUE(Physics::CastRay({0, 10, 0}, {0, -1, 0}, hit, 100, Layers::kAllLayers, true));
    EXPECT_EQ(hit.sceneObject.get(), gate);
}

TEST_F(Bodies, CastRayHitsTheRightChildOfABody) {
    auto* root = CreateSceneObject("Car");
    root->Add<RigidBody>()->useGravity = false;
    auto* front = CreateSceneObject("Front", &root->transform());
    front->transform().SetLocalPosition({0, 0, 2});
    front->Add<BoxShape>();
    auto* back = CreateSceneObject("Back", &root->transform());
    back->transform().SetLocalPosition({0, 0, -2});
    back->Add<BoxShape>();
    back->SetLayer(Layers::kWater);
    RayHit hit;
    ASSERT_TRUE(Physics::CastRay({0, 5, -2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.sceneObject.get(), back);
    EXPECT_EQ(hit.body, root->Get<RigidBody>());
    // Masked out by its own layer even though the body's other part is in the mask.
    EXPECT_FALSE(Physics::CastRay({0, 5, -2}, {0, -1, 0}, hit, 100, Layers::Mask({"Default"})));
    ASSERT_TRUE(Physics::CastRay({0, 5, 2}, {0, -1, 0}, hit, 100, Layers::Mask({"Default"})));
    EXPECT_EQ(hit.sceneObject.get(), front);
}

// A car of several colliders crossing the finish line: one enter and one exit on each side.
TEST_F(Bodies, MultiColliderBodyCrossesTriggerOnce) {
    auto* line = CreateSceneObject("FinishLine");
    line->transform().SetPosition({0, 1, 10});
    auto* lineCollider = line->Add<BoxShape>();
    lineCollider->size = {10, 4, 0.5f};
    lineCollider->isTrigger = true;
    auto* lineRec = line->Add<Recorder>();

    auto* car = CreateSceneObject("Car");
    car->transform().SetPosition({0, 1, 0});
    auto* rb = car->Add<RigidBody>();
    rb->useGravity = false;
    auto* carRec = car->Add<Recorder>();
    for (float z : {-1.f, 0.f, 1.f}) {
        auto* part = CreateSceneObject("Part", &car->transform());
        part->transform().SetLocalPosition({0, 0, z});
        part->Add<BoxShape>();
    }
    Steps(1);
    rb->SetVelocity({0, 0, 10});
    Seconds(2.5f);  // 25 m: in and out again
    EXPECT_EQ(lineRec->enters, 1);
    EXPECT_EQ(lineRec->exits, 1);
    EXPECT_EQ(carRec->enters, 1);
    EXPECT_EQ(carRec->exits, 1);
    EXPECT_GT(lineRec->stays, 0);
    ASSERT_EQ(lineRec->enteredBy.size(), 1u);
    EXPECT_EQ(lineRec->enteredBy[0], "Part");        // the car's collider that touched
    ASSERT_EQ(carRec->enteredBy.size(), 1u);
    EXPECT_EQ(carRec->enteredBy[0], "FinishLine");   // the trigger's collider
}

TEST_F(Bodies, TriggerExitWhenBodyIsDisabledInside) {
    auto* zone = CreateSceneObject("Zone");
    auto* c = zone->Add<BoxShape>();
    c->size = {10, 10, 10};
    c->isTrigger = true;
    auto* rec = zone->Add<Recorder>();
    RigidBody* rb = Box("Box", {0, 0, 0});
    rb->useGravity = false;
    Steps(3);
    EXPECT_EQ(rec->enters, 1);
    rb->sceneObject().SetActiveFlag(false);
    Steps(2);
    EXPECT_EQ(rec->exits, 1);
    rb->sceneObject().SetActiveFlag(true);
    Steps(2);
    EXPECT_EQ(rec->enters, 2);
}

// A box lands on a track mesh and rests there, the landing reported to both sides; a static
// trigger placed over the resting box reports it inside, and moved away again, leaving; with
// the mesh switched off the box falls.
TEST_F(Bodies, BoxRestsOnATrackMeshAndATriggerMovedOverItFindsIt) {
    auto floor = std::make_shared<Mesh>();
    floor->vertices = {{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}};
    floor->triangles = {0, 2, 1, 1, 2, 3};
    auto* road = CreateSceneObject("Road");
    road->SetLayer(Layers::kGround);
    road->Add<MeshShape>()->mesh = floor;
    auto* roadRec = road->Add<Recorder>();
    RigidBody* box = Box("Box", {0, 2, 0});
    auto* boxRec = box->sceneObject().Add<Recorder>();
    Seconds(3);
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
    ASSERT_FALSE(boxRec->collisions.empty());
    EXPECT_EQ(boxRec->collisions[0].sceneObject.get(), road);
    ASSERT_FALSE(roadRec->collisions.empty());
    EXPECT_EQ(roadRec->collisions[0].body, box);

    auto* zone = CreateSceneObject("Zone");
    zone->transform().SetPosition({30, 0.5f, 0});
    auto* area = zone->Add<BoxShape>();
    area->size = {2, 2, 2};
    area->isTrigger = true;
    auto* zoneRec = zone->Add<Recorder>();
    Steps(3);
    EXPECT_EQ(zoneRec->enters, 0);
    zone->transform().SetPosition({0, 0.5f, 0});
    Steps(3);
    EXPECT_EQ(zoneRec->enters, 1);
    EXPECT_EQ(boxRec->enters, 1);
    zone->transform().SetPosition({30, 0.5f, 0});
    Steps(3);
    EXPECT_EQ(zoneRec->exits, 1);
    EXPECT_EQ(boxRec->exits, 1);

    road->SetActiveFlag(false);
    box->Wake();
    Seconds(1);
    EXPECT_LT(box->position().y, -1.f);
}

TEST_F(Bodies, HeadOnCollisionReportsSpeedAndContactsOnBothSides) {
    RigidBody* a = Box("A", {-3, 1, 0});
    RigidBody* b = Box("B", {3, 1, 0});
    a->useGravity = b->useGravity = false;
    auto* ra = a->sceneObject().Add<Recorder>();
    auto* rbRec = b->sceneObject().Add<Recorder>();
    Steps(1);
    a->SetVelocity({5, 0, 0});
    b->SetVelocity({-5, 0, 0});
    Seconds(1.5f);
    ASSERT_EQ(ra->collisions.size(), 1u);
    ASSERT_EQ(rbRec->collisions.size(), 1u);
    const Contact& ca = ra->collisions[0];
    const Contact& cb = rbRec->collisions[0];
    EXPECT_EQ(ca.sceneObject.get(), &b->sceneObject());
    EXPECT_EQ(cb.sceneObject.get(), &a->sceneObject());
    EXPECT_EQ(ca.body, b);
    EXPECT_NEAR(Magnitude(ca.relativeVelocity), 10.f, 0.5f);
    EXPECT_NEAR(Magnitude(cb.relativeVelocity), 10.f, 0.5f);
    ASSERT_FALSE(ca.contacts.empty());
    ASSERT_FALSE(cb.contacts.empty());
    EXPECT_NEAR(ca.contacts[0].point.x, 0.f, 0.3f);  // where the faces met
    EXPECT_LT(ca.contacts[0].normal.x, -0.9f);       // pointing back toward A
    EXPECT_GT(cb.contacts[0].normal.x, 0.9f);
}

TEST_F(Bodies, StaticSideGetsCollisionToo) {
    auto* wall = Ground(Layers::kDefault, {1, 4, 4}, {5, 2, 0});
    auto* wallRec = wall->Add<Recorder>();
    RigidBody* box = Box("Box", {0, 2, 0});
    box->useGravity = false;
    Steps(1);
    box->SetVelocity({6, 0, 0});
    Seconds(1.5f);
    ASSERT_EQ(wallRec->collisions.size(), 1u);
    EXPECT_EQ(wallRec->collisions[0].body, box);
    EXPECT_NEAR(Magnitude(wallRec->collisions[0].relativeVelocity), 6.f, 0.3f);
}

TEST_F(Bodies, KinematicMoveReachesTargetInOneStepAndPushes) {
    Ground();
    RigidBody* pusher = Box("Pusher", {0, 0.5f, 0}, {1, 1, 1}, 1);
    pusher->SetKinematic(true);
    Steps(2);
    pusher->DriveTo({0.5f, 0.5f, 0});
    Steps(1);
    EXPECT_NEAR(pusher->position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(pusher->transform().position().x, 0.5f, 1e-4f);
    pusher->TurnTo(Euler(0, 90, 0));
    Steps(1);
    EXPECT_NEAR(AngleDifference(ToEuler(pusher->rotation()).y, 90.f), 0.f, 0.1f);
    EXPECT_NEAR(Magnitude(pusher->velocity()), 0.f, 1e-3f);  // SetVelocity has no say on it

    // Gravity does not move it; a box in its path is pushed along.
    RigidBody* box = Box("Box", {2, 0.5f, 0});
    Seconds(0.5f);
    for (int i = 0; i < 50; ++i) {
        pusher->DriveTo(pusher->position() + Vector3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher->position().y, 0.5f, 1e-4f);
    EXPECT_GT(box->position().x, 2.5f);
}

TEST_F(Bodies, KinematicSwitchAtRunTime) {
    Ground();
    RigidBody* box = Box("Box", {0, 3, 0});
    box->SetKinematic(true);
    Seconds(1);
    EXPECT_NEAR(box->position().y, 3.f, 1e-4f);  // held
    box->SetKinematic(false);
    Seconds(2);
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f);  // released and landed
}

TEST_F(Bodies, WritingTheTransformPlacesTheBody) {
    Ground();
    RigidBody* box = Box("Box", {0, 0.5f, 0});
    Seconds(0.5f);
    box->transform().SetPosition({10, 5, 0});
    Steps(1);
    EXPECT_NEAR(box->position().x, 10.f, 1e-3f);
    EXPECT_GT(box->position().y, 4.9f);
    Seconds(2);
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, PushesScaleByTheirUnits) {
    struct Case {
        const char* what;
        void (RigidBody::*push)(const Vector3&);
        float expectedSpeed;  // after one step of a 2 kg body pushed with 10
    };
    const float dt = Clock::stepDelta();
    const Case cases[] = {
        {"force", &RigidBody::ApplyForce, 10 / 2.f * dt},
        {"acceleration", &RigidBody::Accelerate, 10 * dt},
        {"impulse", &RigidBody::ApplyImpulse, 10 / 2.f},
        {"velocity change", &RigidBody::ChangeVelocity, 10},
    };
    for (const Case& c : cases) {
        RigidBody* rb = Box("Pushed", {0, 50, 0}, {1, 1, 1}, 2);
        rb->useGravity = false;
        Steps(1);
        (rb->*c.push)({10, 0, 0});
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-3f) << c.what;
        DestroyImmediate(&rb->sceneObject());
    }
}

TEST_F(Bodies, TorqueAtPositionAndPointVelocity) {
    RigidBody* rb = Box("Spinner", {0, 50, 0}, {2, 2, 2}, 1);
    rb->useGravity = false;
    rb->angularDamping = 0;
    Steps(1);
    rb->ApplyImpulseAt({0, 0, 1}, {1, 50, 0});  // off centre: spins about -Y... and moves
    Steps(1);
    EXPECT_NEAR(rb->velocity().z, 1.f, 1e-3f);
    EXPECT_GT(std::fabs(rb->angularVelocity().y), 0.1f);
    const Vector3 pv = rb->VelocityAt(rb->worldCenterOfMass() + Vector3(1, 0, 0));
    EXPECT_NEAR(pv.z, rb->velocity().z + (-rb->angularVelocity().y) * 1.f, 1e-3f);

    rb->maxAngularVelocity = 2;
    rb->ChangeSpin({0, 1000, 0});
    Steps(1);
    EXPECT_LE(Magnitude(rb->angularVelocity()), 2.f + 1e-3f);
}

TEST_F(Bodies, FrozenRotationStaysFrozen) {
    RigidBody* rb = Box("Locked", {0, 50, 0}, {1, 1, 1}, 1);
    rb->useGravity = false;
    rb->constraints = BodyLocks::LockRotationZ;
    Steps(1);
    rb->ApplyTorqueImpulse({0, 0, 50});
    rb->ApplyTorqueImpulse({5, 0, 0});
    Steps(5);
    EXPECT_NEAR(rb->angularVelocity().z, 0.f, 1e-5f);
    EXPECT_GT(std::fabs(rb->angularVelocity().x), 0.1f);
}

// The bike's roll lock holds its own forward axis: heading along X it pitches as it does
// heading along Z, and whichever way it heads a roll impulse or a roll rate written by hand
// leaves it upright.
TEST_F(Bodies, RollLockHoldsTheBodysOwnAxisWhicheverWayItHeads) {
    struct Case {
        const char* what;
        Vector3 impulse;      // about the bike's own axes (x right, z forward)
        Vector3 writtenSpin;  // body axes, written by hand with the impulse
    };
    const Case cases[] = {
        {"pitch impulse", {60, 0, 0}, {0, 0, 0}},
        {"roll impulse", {0, 0, 60}, {0, 0, 0}},
        {"pitch and roll impulses", {60, 0, 60}, {0, 0, 0}},
        {"roll rate written by hand", {0, 0, 0}, {0, 0, 1.5f}},
    };
    const float headings[] = {0.f, 90.f, 45.f};
    struct Placed {
        Rig bike;
        Quaternion turned;
    };
    std::vector<Placed> bikes;  // case by case, heading by heading, far apart in the air
    for (size_t i = 0; i < std::size(cases); ++i)
        for (size_t h = 0; h < std::size(headings); ++h) {
            const Quaternion turned = RotationAbout(headings[h], Vector3(0, 1, 0));
            bikes.push_back({Bike({10.f * h, 50.f + 10.f * i, 0}, turned), turned});
            bikes.back().bike.body->useGravity = false;
        }
    Steps(1);
    for (size_t i = 0; i < bikes.size(); ++i) {
        const Case& c = cases[i / std::size(headings)];
        RigidBody* rb = bikes[i].bike.body;
        rb->ApplyLocalTorqueImpulse(c.impulse);
        if (c.writtenSpin != Vector3(0, 0, 0)) rb->SetAngularVelocity(bikes[i].turned * c.writtenSpin);
    }
    Steps(30);
    for (size_t i = 0; i < bikes.size(); ++i) {
        const Case& c = cases[i / std::size(headings)];
        SCOPED_TRACE(std::string(c.what) + ", heading " + std::to_string(headings[i % std::size(headings)]));
        RigidBody* rb = bikes[i].bike.body;
        const Quaternion q = rb->rotation();
        const Vector3 spin = Inverse(q) * rb->angularVelocity();
        const Vector3 forward = q * Vector3(0, 0, 1), right = q * Vector3(1, 0, 0);
        const float pitch = std::asin(std::clamp(-forward.y, -1.f, 1.f));
        // Upright: the right axis stays level and nothing spins about the forward axis.
        EXPECT_NEAR(right.y, 0.f, 1e-4f);
        EXPECT_NEAR(spin.z, 0.f, 1e-4f);
        if (c.impulse.x != 0) {
            EXPECT_GT(spin.x, 0.1f);
            EXPECT_GT(pitch, 0.05f);
        } else {
            EXPECT_NEAR(Magnitude(spin), 0.f, 1e-4f);
            EXPECT_NEAR(pitch, 0.f, 1e-4f);
        }
        // The same response whichever way it heads.
        const size_t first = i - i % std::size(headings);
        const Quaternion q0 = bikes[first].bike.body->rotation();
        EXPECT_NEAR(Magnitude(spin - Inverse(q0) * bikes[first].bike.body->angularVelocity()), 0.f, 1e-3f);
        EXPECT_NEAR(pitch, std::asin(std::clamp(-(q0 * Vector3(0, 0, 1)).y, -1.f, 1.f)), 1e-3f);
    }
}

TEST_F(Bodies, CenterOfMassSetAtRunTimeKeepsThePose) {
    Ground();
    RigidBody* rb = Box("Box", {0, 0.5f, 0}, {2, 1, 1}, 1);
    Seconds(1);
    const Vector3 before = rb->position();
    rb->SetCenterOfMass({0.5f, 0, 0});
    EXPECT_FALSE(rb->automaticCenterOfMass);
    Steps(2);
    EXPECT_NEAR(Distance(rb->position(), before), 0.f, 0.01f);
    EXPECT_NEAR(rb->worldCenterOfMass().x, 0.5f, 0.01f);
}

// At 60 m/s a body moves 1.2 m per step; it must not step past a 0.5 m wall.
TEST_F(Bodies, FastBodyDoesNotTunnelThroughThinWall) {
    auto* wall = Ground(Layers::kDefault, {0.5f, 6, 6}, {20, 3, 0});
    (void)wall;
    RigidBody* rb = Box("Bullet", {0, 1, 0}, {0.6f, 0.6f, 0.6f}, 5);
    rb->useGravity = false;
    Steps(1);
    rb->SetVelocity({60, 0, 0});
    Seconds(1.5f);
    EXPECT_LT(rb->position().x, 20.f);
}

// The sweep against tunnelling holds back only a body that would pass through something:
// a car-sized box sliding on its underside (the sweep's sphere touching the ground) keeps
// going, and in no step does a fast body's velocity claim more than it moved, also when a
// wall stopped it.
TEST_F(Bodies, FastBodyMovesAsFastAsItsVelocitySays) {
    struct Case {
        const char* name;
        bool wall;
        float minDistance, maxDistance;  // m covered in the second after the push
    };
    const Case cases[] = {
        {"sliding on its underside", false, 10.f, 20.f},
        {"into a thin wall 6 m ahead", true, 4.f, 6.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground();
        if (c.wall) Ground(Layers::kDefault, {6, 4, 0.4f}, {0, 4, 8});
        RigidBody* rb = Box("Sled", {0, 0.25f, 0}, {1.8f, 0.5f, 4}, 1200);
        rb->SetCenterOfMass({0, -0.15f, 0});  // low, as a car's: the swept sphere reaches below the box
        Seconds(0.5f);
        rb->SetVelocity({0, 0, 20});
        const Vector3 start = rb->position();
        Vector3 last = start;
        float before = Magnitude(rb->velocity());
        for (int i = 0; i < 50; ++i) {
            Steps(1);
            const float stepSpeed = Distance(rb->position(), last) / Clock::stepDelta();
            const float now = Magnitude(rb->velocity());
            // Never faster on paper than on the ground, nor moved faster than it went.
            EXPECT_LE(now, stepSpeed + 2.f) << "step " << i;
            EXPECT_LE(stepSpeed, before + 3.f) << "step " << i;  // contacts push out of a wall a little
            last = rb->position();
            before = now;
        }
        const float covered = rb->position().z - start.z;
        EXPECT_GE(covered, c.minDistance);
        EXPECT_LE(covered, c.maxDistance);
        TearDown();
        SetUp();
    }
}

// A barrier as the track generator builds it: a 1 m thick hollow of single-sided walls
// (inner face at x = 10, top at 3 m, back at x = 11, both faces down to the ground), 40 m
// long. A car-sized box sent at it fast, nose first, side-on or at a slant, must stop on
// the road side: once part of it is deeper in than half the box, the contacts push it on
// through the thin face into the hollow, and a racer falls through the track.
TEST_F(Bodies, FastCarSizedBoxStopsAtAHollowBarrier) {
    struct Case {
        const char* name;
        float yaw;    // degrees: 90 is nose first, 0 side-on
        float speed;  // m/s toward the barrier
    };
    const Case cases[] = {{"nose first", 90, 45}, {"side-on", 0, 45}, {"at a slant", 60, 35}, {"nose first, slower", 90, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground();
        auto wall = std::make_shared<Mesh>();
        const float x0 = 10, x1 = 11, top = 3, bottom = -1, z0 = -20, z1 = 20;
        wall->vertices = {{x0, bottom, z0}, {x0, top, z0}, {x0, bottom, z1}, {x0, top, z1},   // inner face
                          {x1, bottom, z0}, {x1, top, z0}, {x1, bottom, z1}, {x1, top, z1}};  // back
        wall->triangles = {0, 2, 1, 1, 2, 3, 1, 3, 5, 5, 3, 7, 4, 5, 6, 6, 5, 7};
        auto* barrier = CreateSceneObject("Barrier");
        barrier->SetLayer(Layers::kGround);
        barrier->Add<MeshShape>()->mesh = wall;
        RigidBody* rb = Box("Car", {2, 0.35f, 0}, {1.8f, 0.5f, 4.2f}, 1200);
        rb->SetCenterOfMass({0, -0.15f, 0});
        rb->transform().SetRotation(RotationAbout(c.yaw, Vector3(0, 1, 0)));
        Steps(2);
        rb->SetVelocity({c.speed, 0, 0});
        float deepest = -1e9f;
        for (int i = 0; i < 60; ++i) {
            Steps(1);
            const Transform& t = rb->transform();
            for (float sx : {-0.9f, 0.9f})
                for (float sz : {-2.1f, 2.1f}) deepest = std::max(deepest, t.ToWorld({sx, 0.15f, sz}).x);
        }
        EXPECT_LT(deepest, x0 + 0.35f) << "the box went into the barrier";
        EXPECT_LT(rb->position().x, x0) << "the box is behind the barrier's face";
        TearDown();
        SetUp();
    }
}

// The same barrier ending just beside the box's centre line: only the box's leading corners
// on that side meet it, never the sphere swept from its centre, and the corners alone must
// hold the box on the road side.
TEST_F(Bodies, FastCarSizedBoxStopsAtABarrierOnlyItsCornerMeets) {
    Ground();
    auto wall = std::make_shared<Mesh>();
    const float x0 = 10, x1 = 11, top = 3, bottom = -1, z0 = 0.5f, z1 = 20;
    wall->vertices = {{x0, bottom, z0}, {x0, top, z0}, {x0, bottom, z1}, {x0, top, z1},
                      {x1, bottom, z0}, {x1, top, z0}, {x1, bottom, z1}, {x1, top, z1}};
    wall->triangles = {0, 2, 1, 1, 2, 3, 1, 3, 5, 5, 3, 7, 4, 5, 6, 6, 5, 7, 0, 1, 4, 4, 1, 5};
    auto* barrier = CreateSceneObject("Barrier");
    barrier->SetLayer(Layers::kGround);
    barrier->Add<MeshShape>()->mesh = wall;
    RigidBody* rb = Box("Car", {2, 0.35f, 0}, {1.8f, 0.5f, 4.2f}, 1200);
    rb->SetCenterOfMass({0, -0.15f, 0});
    rb->transform().SetRotation(RotationAbout(90, Vector3(0, 1, 0)));
    Steps(2);
    rb->SetVelocity({45, 0, 0});
    float deepest = -1e9f;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        const Transform& t = rb->transform();
        for (float sx : {-0.9f, 0.9f})
            for (float sz : {-2.1f, 2.1f}) {
                const Vector3 corner = t.ToWorld({sx, 0.15f, sz});
                if (corner.z > z0 + 0.1f) deepest = std::max(deepest, corner.x);
            }
    }
    EXPECT_LT(deepest, x0 + 0.35f) << "the box's corner went into the barrier";
}

// A car-sized box skimming a road of triangles, its centre of mass set low as a car's so
// that the swept sphere brushes the road while the box itself clears it (a car pressed down
// at the foot of a climb or landing off a crest). Near a triangle's edge the sweep's own
// normal leans far off the face; held against that slant the box lost its speed along the
// flat road, and when free to rise it leapt.
TEST_F(Bodies, FastBoxSkimmingATriangleRoadKeepsItsSpeed) {
    auto road = std::make_shared<Mesh>();
    for (int i = 0; i <= 100; ++i) {
        const float z = -100.f + 2.f * static_cast<float>(i);
        road->vertices.push_back({-6, 0, z});
        road->vertices.push_back({6, 0, z});
    }
    for (uint32_t i = 0; i < 100; ++i) {
        const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        road->triangles.insert(road->triangles.end(), {a, c, b, b, c, d});
    }
    auto* ground = CreateSceneObject("Road");
    ground->SetLayer(Layers::kGround);
    ground->Add<MeshShape>()->mesh = road;
    RigidBody* rb = Box("Car", {0.3f, 0.36f, -80.f}, {1.9f, 0.5f, 4.1f}, 1400);
    rb->SetCenterOfMass({0, -0.25f, 0});  // the sphere reaches a few centimetres into the road
    rb->useGravity = false;
    rb->constraints = BodyLocks::LockPositionY | BodyLocks::LockRotation;
    Steps(1);
    rb->SetVelocity({-0.3f, 0, 40});
    const float start = rb->position().z;
    Seconds(2);
    EXPECT_GT(rb->position().z - start, 75.f) << "the sweep held the box back on a flat road";
}

TEST_F(Bodies, SameInputsGiveSameBits) {
    auto run = [&]() {
        Ground();
        std::vector<RigidBody*> boxes;
        for (int i = 0; i < 6; ++i) boxes.push_back(Box("B" + std::to_string(i), {0.3f * i, 1.f + 1.1f * i, 0.2f * i}));
        Seconds(2);
        std::vector<float> out;
        for (auto* b : boxes) {
            out.push_back(b->position().x);
            out.push_back(b->position().y);
            out.push_back(b->rotation().w);
        }
        return out;
    };
    const std::vector<float> first = run();
    TearDown();
    SetUp();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

TEST_F(Bodies, MaterialsByNameAndCopiesGetInstances) {
    auto road = PhysicMaterial::Load("NoSuchSurface");
    ASSERT_TRUE(road);
    EXPECT_EQ(road->name, "NoSuchSurface");
    EXPECT_FLOAT_EQ(road->dynamicFriction, 0.6f);
    EXPECT_EQ(PhysicMaterial::Load("NoSuchSurface"), road);  // shared

    auto* g = CreateSceneObject("Crate");
    auto* c = g->Add<BoxShape>();
    c->material = road;
    SceneObject* copy = Copy(*g, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    auto* cc = copy->Get<BoxShape>();
    ASSERT_TRUE(cc->material);
    EXPECT_EQ(cc->material->name, "NoSuchSurface (Instance)");
    EXPECT_NE(cc->material, road);
    EXPECT_EQ(c->material, road);
    SceneObject* copy2 = Copy(*copy, {0, 0, 0}, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(copy2->Get<BoxShape>()->material->name, "NoSuchSurface (Instance)");
}

// Boxes are met where the ray enters them, on the face it enters through, whichever way the
// box is turned; a ray that passes a box by, even along one of its faces' planes, or that
// starts inside it, meets nothing there. The same holds for a box that is a body's part.
TEST_F(Bodies, RaysMeetBoxesWhereTheyEnterThem) {
    auto* block = Ground(Layers::kDefault, {2, 2, 4}, {0, 2, 0});  // centred at y = 1
    block->transform().SetRotation(RotationAbout(30.f, Vector3(0, 1, 0)));
    RigidBody* car = Box("Car", {10, 1, 0}, {2, 1, 4}, 1200);
    car->useGravity = false;
    Steps(1);
    const Vector3 blockForward = block->transform().forward(), blockRight = block->transform().right();
    struct Case {
        const char* what;
        Vector3 origin, direction;
        bool hits;
        float distance;
        Vector3 normal;
    };
    const Case cases[] = {
        {"onto the top", {0, 5, 0}, {0, -1, 0}, true, 3.f, {0, 1, 0}},
        {"into the end face", blockForward * 6.f + Vector3(0, 1, 0), -blockForward, true, 4.f, blockForward},
        {"into the side face", blockRight * 3.f + Vector3(0, 0.5f, 0), -blockRight, true, 2.f, blockRight},
        {"past the end, along the top's plane", blockForward * 2.5f + blockRight * 8.f + Vector3(0, 2, 0), -blockRight,
         false, 0.f, {}},
        {"over the top, 5 cm clear", {-8, 2.05f, 0}, {1, 0, 0}, false, 0.f, {}},
        {"past the side, 5 cm clear", blockRight * 1.05f + blockForward * 9.f + Vector3(0, 1, 0), -blockForward, false,
         0.f, {}},
        {"out from inside", {0, 1, 0}, {0, 0, 1}, false, 0.f, {}},
        {"onto the body's roof", {10, 6, 0.5f}, {0, -1, 0}, true, 4.5f, {0, 1, 0}},
        {"out from inside the body", {10, 1, 0}, {0, 0, -1}, false, 0.f, {}},
    };
    for (const Case& c : cases) {
        RayHit hit;
        RayFan fan;
        fan.Gather(c.origin, 20);
        RayHit fanHit;
        const bool found = Physics::CastRay(c.origin, c.direction, hit, 15);
        EXPECT_EQ(found, c.hits) << c.what;
        EXPECT_EQ(fan.CastRay(c.origin, c.direction, fanHit, 15), found) << c.what;
        if (!found || !c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
        EXPECT_NEAR(Magnitude(hit.normal - c.normal), 0.f, 1e-5f) << c.what;
        EXPECT_EQ(fanHit.distance, hit.distance) << c.what;
        EXPECT_EQ(fanHit.collider, hit.collider) << c.what;
    }
    // Rays from all around the block, many of them starting close beside a face: every hit
    // lies on the block's surface. Read as a walk toward the box, some of these rays used to
    // hit a face's plane metres beyond the box.
    Random::InitState(7);
    int hits = 0, offTheBlock = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vector3 origin(Random::Range(-6.f, 6.f), Random::Range(-0.2f, 2.2f), Random::Range(-6.f, 6.f));
        const Vector3 direction(Random::Range(-1.f, 1.f), Random::Range(-0.1f, 0.1f), Random::Range(-1.f, 1.f));
        RayHit hit;
        if (!Physics::CastRay(origin, direction, hit, 15, Layers::Mask({"Default"})) || hit.body) continue;
        ++hits;
        const Vector3 local = block->transform().ToLocal(hit.point);
        if (std::fabs(local.x) > 1.01f || std::fabs(local.y) > 1.01f || std::fabs(local.z) > 2.01f) ++offTheBlock;
    }
    EXPECT_GT(hits, 1000);
    EXPECT_EQ(offTheBlock, 0);
}

// A sweep of rays in every direction from among boxes, bodies and walls on a bumpy mesh: the
// fan finds what the world query finds, ray for ray, also after the world changed.
TEST_F(Bodies, RayFanFindsWhatTheWorldQueryFinds) {
    BumpyCourse();
    auto wall = std::make_shared<Mesh>();
    wall->vertices = {{-6, 0, 0}, {6, 0, 0}, {-6, 2, 0}, {6, 2, 0}};
    wall->triangles = {0, 2, 1, 1, 2, 3};
    auto* barrier = CreateSceneObject("Barrier");
    barrier->transform().SetPosition({0, 0.3f, 9});
    barrier->transform().SetRotation(RotationAbout(30.f, Vector3(0, 1, 0)));
    barrier->Add<MeshShape>()->mesh = wall;
    Ground(Layers::kDefault, {1, 1, 1}, {-4, 1.5f, 3});
    RigidBody* near = Box("Near", {3, 1.2f, 5}, {1.6f, 0.8f, 3.8f}, 1200);
    Box("Far", {-9, 1.2f, -7}, {1.6f, 0.8f, 3.8f}, 1200);
    auto* trigger = CreateSceneObject("Trigger");
    trigger->transform().SetPosition({0, 1, 4});
    auto* box = trigger->Add<BoxShape>();
    box->size = {4, 4, 1};
    box->isTrigger = true;
    Steps(5);

    RayFan fan;
    auto sweep = [&](const Vector3& centre) {
        int hits = 0, differing = 0;
        fan.Gather(centre, 19);
        for (int i = 0; i < 72; ++i) {
            const Vector3 dir = RotationAbout(i * 5.f, Vector3(0, 1, 0)) * Vector3(0, -0.05f * (i % 4), 1);
            const Vector3 origin = centre + Vector3(0, 0.1f * (i % 3), 0);
            RayHit a, b;
            const bool fanHit = fan.CastRay(origin, dir, a, 18);
            const bool worldHit = Physics::CastRay(origin, dir, b, 18);
            hits += fanHit;
            if (fanHit != worldHit || (fanHit && (a.distance != b.distance || a.point != b.point || a.normal != b.normal ||
                                                  a.collider != b.collider)))
                ++differing;
        }
        EXPECT_EQ(differing, 0) << "from " << centre.x << ", " << centre.z;
        return hits;
    };
    int hits = 0;
    // From open ground, among the boxes, inside a body (as a driver's sensors start), off the course.
    for (const Vector3& c : {Vector3(0, 1, 0), Vector3(2, 0.9f, 6), near->position(), Vector3(-5, 1.4f, -4), Vector3(40, 1, 40)})
        hits += sweep(c);
    EXPECT_GT(hits, 100);  // the rays met the course, the walls and the boxes
    // The world moves on: the near box is thrown, the barrier turned; gathered again, the fan agrees.
    near->SetVelocity({0, 3, -8});
    barrier->transform().SetRotation(RotationAbout(-20.f, Vector3(0, 1, 0)));
    Steps(10);
    hits = sweep({0, 1, 0}) + sweep({2, 0.9f, 6});
    EXPECT_GT(hits, 30);
    // A ray cast after a step without gathering again still gets the world's answer.
    RayHit a, b;
    Steps(1);
    EXPECT_EQ(fan.CastRay({0, 1, 0}, {0, 0, 1}, a, 18), Physics::CastRay({0, 1, 0}, {0, 0, 1}, b, 18));
    EXPECT_EQ(a.collider, b.collider);
}

}  // namespace
}  // namespace vanta_test
