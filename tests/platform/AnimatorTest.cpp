// The humanoid figure: bones by path, states, inverse-kinematics goals.
#include "platform/animation/Animator.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Checks the animator from three sides: finding bones by path, timing states, and storing reach
// and gaze goals. The bone test builds a small tree and needs the list filled before the object
// wakes; the other two use a single bare object. State times are read after game time has been
// advanced, while goals are read straight back without running a frame, so only their storage is
// covered here.
class AnimatorTest : public vanta_test::EngineFixture {
protected:
    // Rider/Arm_L/Hand_L under the figure's root.
    SceneObject* Figure() {
        SceneObject* root = CreateSceneObject("Driver");
        SceneObject* rider = CreateSceneObject("Rider", &root->transform());
        SceneObject* arm = CreateSceneObject("Arm_L", &rider->transform());
        CreateSceneObject("Hand_L", &arm->transform());
        return root;
    }
};

TEST_F(AnimatorTest, BonesResolveFromPathsAndCopiesFindTheirOwn) {
    SceneObject* root = Figure();
    root->SetActiveFlag(false);  // wake once the bone list is filled in, as a scene file does
    auto* a = root->Add<Animator>();
    // Figure() makes no "Head" under "Rider", so this entry cannot resolve: it must give null and
    // a warning, and leave the hand entry working.
    a->bones = {{HumanBone::LeftHand, "Rider/Arm_L/Hand_L"}, {HumanBone::Head, "Rider/Head"}};
    root->SetActiveFlag(true);

    Transform* hand = a->Bone(HumanBone::LeftHand);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->sceneObject().name, "Hand_L");
    EXPECT_EQ(a->Bone(HumanBone::Head), nullptr);
    // RightFoot is not in the list at all, and asking for it gives null just as a failed path
    // does.
    EXPECT_EQ(a->Bone(HumanBone::RightFoot), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Animator on \"Driver\": no bone object at \"Rider/Head\" for Head"));

    SceneObject* copy = Copy(*root);
    Transform* copyHand = copy->Get<Animator>()->Bone(HumanBone::LeftHand);
    ASSERT_NE(copyHand, nullptr);
    // The copy's bone must hang under the copy's own root; a pointer carried over from the
    // original would move the wrong figure.
    EXPECT_EQ(&copyHand->root(), &copy->transform());
}

TEST_F(AnimatorTest, PlayRestartsTheStateFromItsStart) {
    auto* a = CreateSceneObject("Showroom")->Add<Animator>();
    a->states = {{"Idle", 2.f, true}, {"Wave", 1.f, false}};
    a->Play("Idle");
    Seconds(1.f);
    EXPECT_EQ(a->GetCurrentStateName(), "Idle");
    // 1 s into a 2 s state is 1 / 2 = 0.5.
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-3f);
    a->Play("Idle");
    EXPECT_NEAR(a->normalizedTime(), 0.f, 1e-6f);
    EXPECT_EQ(a->playCount(), 2);

    // Starts halfway: 0.5 plus 2 s of a 1 s state would come to 2.5, but the time stops at 1.
    a->Play("Wave", -1, 0.5f);
    EXPECT_TRUE(a->IsInState("Wave"));
    Seconds(2.f);
    EXPECT_EQ(a->normalizedTime(), 1.f);  // a state that does not loop holds its end
}

TEST_F(AnimatorTest, IKGoalsAndLookAtAreRecorded) {
    auto* a = CreateSceneObject("Rider")->Add<Animator>();
    a->SetReach(IkGoal::RightHand, {1, 2, 3});
    a->SetIKRotation(IkGoal::RightHand, Euler(0, 90, 0));
    a->SetReachWeight(IkGoal::RightHand, 1.f);
    a->SetIKRotationWeight(IkGoal::RightHand, 2.f);  // clamped
    a->SetGaze({0, 1, 10});
    a->SetGazeWeight(1.f);

    EXPECT_EQ(a->GetIKPosition(IkGoal::RightHand), Vector3(1, 2, 3));
    EXPECT_LT(Angle(a->GetIKRotation(IkGoal::RightHand), Euler(0, 90, 0)), 1e-3f);
    EXPECT_EQ(a->GetIKPositionWeight(IkGoal::RightHand), 1.f);
    EXPECT_EQ(a->GetIKRotationWeight(IkGoal::RightHand), 1.f);
    // A goal that was never set has weight 0, so it does not pull on its limb.
    EXPECT_EQ(a->GetIKPositionWeight(IkGoal::LeftFoot), 0.f);
    EXPECT_EQ(a->lookAtPosition(), Vector3(0, 1, 10));
    EXPECT_EQ(a->lookAtWeight(), 1.f);
    // Only the overall weight was passed above, so this pins the default head weight.
    EXPECT_EQ(a->lookAtHeadWeight(), 1.f);
}

}  // namespace
