// The figure in the vehicle: on every shipped template its hands hold the grips and its feet
// stand on the pegs or pedals; the look target follows the steer input; switching IK off
// lets every goal go; the fingers take the reference hands' pose.
#include <cmath>

#include "tests/vehicles/VehicleRig.h"
#include "vehicles/IKRacer.h"

namespace vanta_test {
namespace {

using engine::HumanBone;
using engine::IkGoal;
using Vanta::IKRacer;

class RiderTest : public EngineFixture {};

TEST_F(RiderTest, EveryTemplateSeatsAFigureWithHandsOnTheGripsAndFeetOnThePegs) {
    MakeGround();
    const auto names = engine::Content::List("PlayerVehicles");
    ASSERT_GE(names.size(), 4u);
    std::vector<engine::SceneObject*> vehicles;
    float x = -30.f;
    for (const std::string& name : names) {
        engine::SceneObject* t = engine::Content::LoadTemplate("PlayerVehicles/" + name);
        ASSERT_TRUE(t);
        vehicles.push_back(engine::Copy(*t, Vector3(x, 0.75f, 0.f), engine::Euler(0, 30, 0)));
        x += 15.f;
    }
    Frames(30);  // settled on its wheels
    for (size_t k = 0; k < vehicles.size(); ++k) {
        SCOPED_TRACE(names[k]);
        auto* rider = vehicles[k]->FindInChildren<IKRacer>();
        ASSERT_TRUE(rider) << "a rider or driver in every vehicle";
        auto* animator = rider->Get<engine::Animator>();
        ASSERT_TRUE(animator);
        for (int b = 0; b < static_cast<int>(HumanBone::LastBone); ++b)
            EXPECT_TRUE(animator->Bone(static_cast<HumanBone>(b))) << engine::EnumName(static_cast<HumanBone>(b));
        ASSERT_TRUE(rider->leftHandTarget && rider->rightHandTarget && rider->leftFootTarget && rider->rightFootTarget);
        EXPECT_EQ(&rider->leftHandTarget->root(), &vehicles[k]->transform()) << "the copy's own grips";
        const struct {
            HumanBone bone;
            engine::Transform* target;
        } ends[] = {{HumanBone::LeftHand, rider->leftHandTarget}, {HumanBone::RightHand, rider->rightHandTarget},
                    {HumanBone::LeftFoot, rider->leftFootTarget}, {HumanBone::RightFoot, rider->rightFootTarget}};
        for (const auto& e : ends)
            EXPECT_LT(engine::Distance(animator->Bone(e.bone)->position(), e.target->position()), 0.01f)
                << engine::EnumName(e.bone);
        EXPECT_EQ(rider->transform().localPosition(), rider->seatPosition);
    }
}

// The whole bike leans with its rider: in a lean, with the bars turned, his hands stay on the
// grips and his feet on the pegs, and the wheels' axles and the bars stay square to the
// leaning chassis (wheels upright under a leaning rider pulled his hands off the bars).
TEST_F(RiderTest, ALeaningSteeringBikeKeepsItsRiderOnTheBarsAndPegsAndLeansItsWheels) {
    MakeGround();
    engine::SceneObject* t = engine::Content::LoadTemplate("PlayerVehicles/BikeA");
    ASSERT_TRUE(t);
    engine::SceneObject* v = engine::Copy(*t, Vector3(0, 0.75f, 0), engine::Euler(0, 0, 0));
    auto* bike = v->Get<Vanta::Motorbike_Controller>();
    ASSERT_TRUE(bike && bike->chassis && bike->handlebars);
    Frames(30);
    auto* rider = v->FindInChildren<IKRacer>();
    ASSERT_TRUE(rider);
    auto* animator = rider->Get<engine::Animator>();
    const struct {
        float lean, steer;
    } cases[] = {{0, 0}, {35, 0}, {-35, 10}, {20, -15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lean " << c.lean << ", steer " << c.steer);
        bike->lean = c.lean;
        bike->frontWheelCollider->steerDegrees = c.steer;
        Frames(1);
        const engine::Transform& chassis = bike->chassis->transform();
        EXPECT_NEAR(std::fabs(engine::Dot(chassis.up(), engine::Vec3::up)), std::cos(std::fabs(c.lean) * 0.01745f), 0.03f)
            << "the chassis leans";
        for (const engine::Transform* wheel : {bike->frontWheelTransform.get(), bike->rearWheelTransform.get()})
            EXPECT_NEAR(engine::Dot(wheel->right(), chassis.up()), 0.f, 1e-3f) << wheel->sceneObject().name;
        EXPECT_NEAR(engine::Dot(bike->handlebars->transform().up(), chassis.up()), 1.f, 1e-4f);
        const struct {
            HumanBone bone;
            engine::Transform* target;
        } ends[] = {{HumanBone::LeftHand, rider->leftHandTarget}, {HumanBone::RightHand, rider->rightHandTarget},
                    {HumanBone::LeftFoot, rider->leftFootTarget}, {HumanBone::RightFoot, rider->rightFootTarget}};
        for (const auto& e : ends)
            EXPECT_LT(engine::Distance(animator->Bone(e.bone)->position(), e.target->position()), 0.01f)
                << engine::EnumName(e.bone);
        // The elbows stay outside the shoulders and the knees outside the hips: the limbs
        // bend the way a rider's do, not through the bike.
        const engine::Vector3 side = chassis.right();
        const auto across = [&](HumanBone b) { return engine::Dot(animator->Bone(b)->position() - chassis.position(), side); };
        EXPECT_LT(across(HumanBone::LeftLowerArm), across(HumanBone::LeftUpperArm));
        EXPECT_GT(across(HumanBone::RightLowerArm), across(HumanBone::RightUpperArm));
        EXPECT_LT(across(HumanBone::LeftLowerLeg), across(HumanBone::LeftUpperLeg));
        EXPECT_GT(across(HumanBone::RightLowerLeg), across(HumanBone::RightUpperLeg));
    }
}

// A vehicle root with a bike controller (not wired up: only its steer input is read) and a
// figure below it: arm, leg, head, look target and a hand with two finger joints.
class RiderRigTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        vehicle = engine::CreateSceneObject("Vehicle");
        bike = vehicle->Add<Vanta::Motorbike_Controller>();
        figure = engine::CreateSceneObject("Figure", &vehicle->transform());
        figure->SetActiveFlag(false);
        auto bone = [](const char* name, engine::SceneObject* parent, const Vector3& local) {
            engine::SceneObject* b = engine::CreateSceneObject(name, &parent->transform());
            b->transform().SetLocalPosition(local);
            return b;
        };
        engine::SceneObject* hand = bone("Hand", bone("Forearm", bone("Arm", figure, {-0.2f, 0.5f, 0}), {0, -0.25f, 0.1f}),
                                         {0, 0, 0.25f});
        bone("Finger2", bone("Finger1", hand, {0, 0, 0.08f}), {0, 0, 0.04f});
        // A right hand alone (no arm): enough for the finger copy.
        bone("Finger2", bone("Finger1", bone("HandR", figure, {0.2f, 0.3f, 0.4f}), {0, 0, 0.08f}), {0, 0, 0.04f});
        engine::SceneObject* look = bone("Look", figure, {0.5f, 0.6f, 4});
        bone("Head", figure, {0, 0.7f, 0});
        grip = bone("Grip", vehicle, {-0.25f, 1.35f, 0.05f});  // within the arm's reach from the seat
        auto* a = figure->Add<engine::Animator>();
        a->bones = {{HumanBone::LeftUpperArm, "Arm"}, {HumanBone::LeftLowerArm, "Arm/Forearm"},
                    {HumanBone::LeftHand, "Arm/Forearm/Hand"}, {HumanBone::RightHand, "HandR"},
                    {HumanBone::Head, "Head"}};
        rider = figure->Add<IKRacer>();
        rider->driverLookTarget = &look->transform();
        rider->leftHandTarget = rider->rightHandTarget = &grip->transform();
        rider->seatPosition = Vector3(0, 1, -0.3f);
        figure->SetActiveFlag(true);
        animator = a;
    }
    engine::SceneObject *vehicle = nullptr, *figure = nullptr, *grip = nullptr;
    Vanta::Motorbike_Controller* bike = nullptr;
    IKRacer* rider = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(RiderRigTest, TheLookTargetFollowsTheSteerInput) {
    Frames(1);
    EXPECT_EQ(figure->transform().localPosition(), rider->seatPosition) << "held on the seat";
    struct Case {
        float steer;
        float seconds;
        float minX, maxX;  // the look target's local X afterwards
    };
    const Case cases[] = {
        {1, 1.f / 3.f, 1.1f, 1.5f},  // most of the way to 0.5 + 1 within a third of a second
        {1, 2, 1.49f, 1.5f},         // and there soon after
        {-1, 3, -0.5f, -0.49f},      // full left: a unit left of its rest
        {0, 3, 0.49f, 0.51f},        // straight again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        bike->steerInput = c.steer;
        Seconds(c.seconds);
        EXPECT_EQ(rider->steer, c.steer);
        const Vector3 p = rider->driverLookTarget->localPosition();
        EXPECT_GE(p.x, c.minX);
        EXPECT_LE(p.x, c.maxX);
        EXPECT_FLOAT_EQ(p.y, 0.6f);
        EXPECT_FLOAT_EQ(p.z, 4.f);
        EXPECT_EQ(animator->lookAtWeight(), 1.f);
        EXPECT_EQ(animator->lookAtPosition(), rider->driverLookTarget->position());
    }
}

TEST_F(RiderRigTest, GoalsNeedBothTargetsAndSwitchingIkOffLetsEveryGoalGo) {
    rider->leftFootTarget = &grip->transform();  // only one foot target: no foot goal
    Frames(1);
    EXPECT_EQ(animator->GetIKPositionWeight(IkGoal::LeftHand), 1.f);
    EXPECT_EQ(animator->GetIKPositionWeight(IkGoal::RightHand), 1.f);
    EXPECT_EQ(animator->GetIKPosition(IkGoal::LeftHand), grip->transform().position());
    EXPECT_EQ(animator->GetIKPositionWeight(IkGoal::LeftFoot), 0.f);
    EXPECT_LT(engine::Distance(animator->Bone(HumanBone::LeftHand)->position(), grip->transform().position()),
              0.01f);

    rider->rightFootTarget = &grip->transform();
    Frames(1);
    EXPECT_EQ(animator->GetIKPositionWeight(IkGoal::LeftFoot), 1.f);

    rider->enableIK = false;
    Frames(1);
    for (IkGoal g : {IkGoal::LeftHand, IkGoal::RightHand, IkGoal::LeftFoot, IkGoal::RightFoot}) {
        EXPECT_EQ(animator->GetIKPositionWeight(g), 0.f) << engine::EnumName(g);
        EXPECT_EQ(animator->GetIKRotationWeight(g), 0.f) << engine::EnumName(g);
    }
    EXPECT_EQ(animator->lookAtWeight(), 0.f);
}

TEST_F(RiderRigTest, TheFingersTakeTheReferenceHandsPose) {
    // Reference hands: a hand and its finger joints, curled. The right one has fewer
    // entries than the figure's hands, which ends its copy early instead of reading past
    // its end.
    auto chain = [&](const char* name, int joints) {
        engine::SceneObject* root = engine::CreateSceneObject(name, &vehicle->transform());
        engine::SceneObject* at = root;
        for (int k = 0; k < joints; ++k) {
            at = engine::CreateSceneObject("Joint", &at->transform());
            at->transform().SetLocalRotation(engine::Euler(30.f * static_cast<float>(k + 1), 0, 0));
        }
        root->transform().SetLocalRotation(engine::Euler(0, 90, 0));  // the hand itself is never copied
        return root;
    };
    rider->leftHandRef = &chain("RefL", 2)->transform();
    rider->rightHandRef = &chain("RefR", 1)->transform();
    rider->enableIK = false;  // the hands keep their own pose, so only the copy moves anything
    Frames(1);
    struct Case {
        HumanBone hand;
        float finger1, finger2;  // degrees of curl afterwards
    };
    for (const Case c : {Case{HumanBone::LeftHand, 30, 60}, Case{HumanBone::RightHand, 30, 0}}) {
        SCOPED_TRACE(engine::EnumName(c.hand));
        engine::Transform* hand = animator->Bone(c.hand);
        EXPECT_LT(engine::Angle(hand->localRotation(), engine::QuaternionIdentity), 0.01f);
        EXPECT_LT(engine::Angle(hand->Find("Finger1")->localRotation(), engine::Euler(c.finger1, 0, 0)), 0.01f);
        EXPECT_LT(engine::Angle(hand->Find("Finger1/Finger2")->localRotation(), engine::Euler(c.finger2, 0, 0)), 0.01f);
    }
}

}  // namespace
}  // namespace vanta_test
