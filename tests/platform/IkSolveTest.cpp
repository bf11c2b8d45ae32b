// The figure's inverse kinematics: a two-bone limb reaches a goal within reach and points
// at one beyond it, keeps its bone lengths and its bend plane, lets go at weight 0, takes
// the goal's rotation; the head turns to look, within its clamp; the rest pose comes back
// every frame.
#include <cmath>

#include "platform/animation/Animator.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class IkSolveTest : public vanta_test::EngineFixture {
protected:
    // A figure with one arm (shoulder at 1.5 m, upper arm 0.3 m, forearm 0.28 m, the elbow
    // bent down and back) and a head, as a figure file would give it.
    void SetUp() override {
        EngineFixture::SetUp();
        figure = CreateSceneObject("Figure");
        figure->SetActiveFlag(false);
        shoulder = Bone("Shoulder", figure, {-0.2f, 1.5f, 0.f});
        elbow = Bone("Elbow", shoulder, {0.f, -0.25f, -0.166f});
        hand = Bone("Hand", elbow, {0.f, 0.05f, 0.2755f});
        head = Bone("Head", figure, {0.f, 1.7f, 0.f});
        animator = figure->Add<Animator>();
        animator->bones = {{HumanBone::LeftUpperArm, "Shoulder"},
                           {HumanBone::LeftLowerArm, "Shoulder/Elbow"},
                           {HumanBone::LeftHand, "Shoulder/Elbow/Hand"},
                           {HumanBone::Head, "Head"}};
        figure->SetActiveFlag(true);
        upperLength = Distance(shoulder->position(), elbow->position());
        lowerLength = Distance(elbow->position(), hand->position());
    }
    Transform* Bone(const char* name, SceneObject* parent, const Vector3& local) { return Bone(name, &parent->transform(), local); }
    Transform* Bone(const char* name, Transform* parent, const Vector3& local) {
        SceneObject* b = CreateSceneObject(name, parent);
        b->transform().SetLocalPosition(local);
        return &b->transform();
    }
    void Reach(const Vector3& goal, float weight = 1) {
        animator->SetReach(IkGoal::LeftHand, goal);
        animator->SetReachWeight(IkGoal::LeftHand, weight);
        Frames(1);
    }
    SceneObject* figure = nullptr;
    Transform *shoulder = nullptr, *elbow = nullptr, *hand = nullptr, *head = nullptr;
    Animator* animator = nullptr;
    float upperLength = 0, lowerLength = 0;
};

TEST_F(IkSolveTest, AHandReachesAGoalWithinReachAndPointsAtOneBeyond) {
    const Vector3 s = shoulder->position();
    struct Case {
        Vector3 goal;
        bool reachable;
    };
    const Case cases[] = {
        {s + Vector3(0, -0.1f, 0.45f), true},   // ahead, a little low: a grip
        {s + Vector3(0.3f, 0.2f, 0.2f), true},  // across and up
        {s + Vector3(0, -0.5f, 0.1f), true},    // hanging almost straight
        {s + Vector3(0, 0, 0.1f), true},        // close in: the elbow folds
        {s + Vector3(0, -0.2f, 1.5f), false},   // far ahead
        {s + Vector3(-2, 0, 0), false},         // far out to the side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "goal " << c.goal.x << ", " << c.goal.y << ", " << c.goal.z);
        Reach(c.goal);
        EXPECT_NEAR(Distance(shoulder->position(), elbow->position()), upperLength, 1e-4f) << "bones keep their length";
        EXPECT_NEAR(Distance(elbow->position(), hand->position()), lowerLength, 1e-4f);
        if (c.reachable) {
            EXPECT_LT(Distance(hand->position(), c.goal), 0.01f);
        } else {
            EXPECT_LT(AngleBetween(hand->position() - s, c.goal - s), 1.f) << "the hand points at the goal";
            EXPECT_LT(AngleBetween(elbow->position() - s, c.goal - s), 1.f) << "with the arm straight";
        }
    }
}

TEST_F(IkSolveTest, TheElbowStaysInItsBendPlaneAndTheRestPoseComesBack) {
    const Vector3 restHand = hand->position(), restElbow = elbow->position();
    // A goal straight ahead of the shoulder in the arm's own plane (x = -0.2): the elbow
    // stays in that plane and below the line to the goal, as it was bent.
    const Vector3 goal = shoulder->position() + Vector3(0, 0, 0.45f);
    Reach(goal);
    EXPECT_LT(Distance(hand->position(), goal), 0.01f);
    EXPECT_NEAR(elbow->position().x, -0.2f, 1e-3f);
    EXPECT_LT(elbow->position().y, shoulder->position().y);

    // Half weight aims halfway from the posed hand toward the goal.
    Reach(goal, 0.5f);
    EXPECT_LT(Distance(hand->position(), (restHand + goal) * 0.5f), 0.01f);

    // Weight 0: the goal lets go and the pose is the figure's own again.
    Reach(goal, 0);
    EXPECT_LT(Distance(hand->position(), restHand), 1e-4f);
    EXPECT_LT(Distance(elbow->position(), restElbow), 1e-4f);
}

TEST_F(IkSolveTest, TheHandTakesTheGoalsRotation) {
    const Quaternion grip = Euler(0, 90, 20);
    animator->SetIKRotation(IkGoal::LeftHand, grip);
    animator->SetIKRotationWeight(IkGoal::LeftHand, 1);
    Reach(shoulder->position() + Vector3(0, -0.1f, 0.45f));
    EXPECT_LT(Angle(hand->rotation(), grip), 0.1f);
}

TEST_F(IkSolveTest, TheHeadLooksAtItsTargetWithinTheClamp) {
    struct Case {
        Vector3 offset;  // from the head
        float clamp;
        float expectedAngle;  // between the head's forward and the direction to the target
    };
    const Case cases[] = {
        {{1, 0, 4}, 0.5f, 0},     // 14 degrees to the right: all the way
        {{0, -1, 2}, 0.5f, 0},    // down to the road
        {{0, 0, -4}, 0.5f, 90},   // behind: at most 90 degrees round
        {{4, 0, 0}, 0.75f, 45},   // beside, with a tighter clamp: 45 degrees short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.offset.x << ", " << c.offset.y << ", " << c.offset.z);
        const Vector3 target = head->position() + c.offset;
        animator->SetGaze(target);
        animator->SetGazeWeight(1, 0, 1, 0, c.clamp);
        Frames(1);
        EXPECT_NEAR(AngleBetween(head->forward(), target - head->position()), c.expectedAngle, 0.5f);
    }
    animator->SetGazeWeight(0);
    Frames(1);
    EXPECT_LT(AngleBetween(head->forward(), Vector3(0, 0, 1)), 1e-3f) << "without a look-at the head faces ahead";
}

}  // namespace
