// The humanoid figure: bones by path, states, inverse-kinematics goals.
#include "platform/animation/Animator.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class AnimatorTest : public vanta_test::EngineFixture {
protected:
    // Rider/Arm_L/Hand_L under the figure's root.
    GameObject* Figure() {
        GameObject* root = CreateGameObject("Driver");
        GameObject* rider = CreateGameObject("Rider", &root->transform());
        GameObject* arm = CreateGameObject("Arm_L", &rider->transform());
        CreateGameObject("Hand_L", &arm->transform());
        return root;
    }
};

TEST_F(AnimatorTest, BonesResolveFromPathsAndCopiesFindTheirOwn) {
    GameObject* root = Figure();
    root->SetActive(false);  // wake once the bone list is filled in, as a scene file does
    auto* a = root->AddComponent<Animator>();
    a->bones = {{HumanBodyBones::LeftHand, "Rider/Arm_L/Hand_L"}, {HumanBodyBones::Head, "Rider/Head"}};
    root->SetActive(true);

    Transform* hand = a->GetBoneTransform(HumanBodyBones::LeftHand);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->gameObject().name, "Hand_L");
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Head), nullptr);
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::RightFoot), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Animator on \"Driver\": no bone object at \"Rider/Head\" for Head"));

    GameObject* copy = Instantiate(*root);
    Transform* copyHand = copy->GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::LeftHand);
    ASSERT_NE(copyHand, nullptr);
    EXPECT_EQ(&copyHand->root(), &copy->transform());
}

TEST_F(AnimatorTest, PlayRestartsTheStateFromItsStart) {
    auto* a = CreateGameObject("Showroom")->AddComponent<Animator>();
    a->states = {{"Idle", 2.f, true}, {"Wave", 1.f, false}};
    a->Play("Idle");
    Seconds(1.f);
    EXPECT_EQ(a->GetCurrentStateName(), "Idle");
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-3f);
    a->Play("Idle");
    EXPECT_NEAR(a->normalizedTime(), 0.f, 1e-6f);
    EXPECT_EQ(a->playCount(), 2);

    a->Play("Wave", -1, 0.5f);
    EXPECT_TRUE(a->IsInState("Wave"));
    Seconds(2.f);
    EXPECT_EQ(a->normalizedTime(), 1.f);  // a state that does not loop holds its end
}

TEST_F(AnimatorTest, IKGoalsAndLookAtAreRecorded) {
    auto* a = CreateGameObject("Rider")->AddComponent<Animator>();
    a->SetIKPosition(AvatarIKGoal::RightHand, {1, 2, 3});
    a->SetIKRotation(AvatarIKGoal::RightHand, Euler(0, 90, 0));
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.f);
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 2.f);  // clamped
    a->SetLookAtPosition({0, 1, 10});
    a->SetLookAtWeight(1.f);

    EXPECT_EQ(a->GetIKPosition(AvatarIKGoal::RightHand), Vector3(1, 2, 3));
    EXPECT_LT(Angle(a->GetIKRotation(AvatarIKGoal::RightHand), Euler(0, 90, 0)), 1e-3f);
    EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightHand), 1.f);
    EXPECT_EQ(a->GetIKRotationWeight(AvatarIKGoal::RightHand), 1.f);
    EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0.f);
    EXPECT_EQ(a->lookAtPosition(), Vector3(0, 1, 10));
    EXPECT_EQ(a->lookAtWeight(), 1.f);
    EXPECT_EQ(a->lookAtHeadWeight(), 1.f);
}

}  // namespace
