#pragma once
// A humanoid figure (the rider, the menu's showroom driver): named bones, the states it
// plays, and inverse-kinematics goals that gameplay sets during OnIkPass.
//
// Bones are child objects named in `bones`, by path below the Animator's object:
//     "bones": [{"bone": "LeftHand", "path": "Rider/Arm_L/Hand_L"}, ...]
// resolved once when the Animator wakes (a path that finds nothing logs a warning and that
// bone reads null).
//
// States: Play(name) starts the state from its start (or `normalizedTime`) and remembers
// it; the time in the state runs on the game clock at `speed`. No clip data is evaluated
// here: gameplay only asks which state plays and for how long.
//
// Pose: there are no clips, so the pose a state shows is the rest pose, the bones' local
// rotations as the figure was made. Every frame, before the OnIkPass calls, each Animator
// puts its mapped bones back into that pose; after them it applies its goals:
//   - a hand or foot goal bends its two-bone limb (upper arm and forearm, thigh and shin)
//     so that the hand or foot reaches the goal's position, in the plane the limb already
//     bends in; a goal out of reach straightens the limb and points it at the goal. The
//     position weight blends from the posed end toward the goal; the rotation weight turns
//     the hand or foot toward the goal's rotation.
//   - the look-at turns the head so that its forward axis points at the look position, by
//     weight × head weight, at most 180 × (1 − clamp weight) degrees away from the pose.
// The goals hold whatever was last set (gameplay sets them every OnIkPass).
#include <map>
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace engine {

enum class HumanBone {
    Hips, Spine, Chest, Neck, Head,
    LeftUpperArm, LeftLowerArm, LeftHand, RightUpperArm, RightLowerArm, RightHand,
    LeftUpperLeg, LeftLowerLeg, LeftFoot, RightUpperLeg, RightLowerLeg, RightFoot,
    LastBone
};
BOOST_DESCRIBE_ENUM(HumanBone, Hips, Spine, Chest, Neck, Head, LeftUpperArm, LeftLowerArm, LeftHand,
                    RightUpperArm, RightLowerArm, RightHand, LeftUpperLeg, LeftLowerLeg, LeftFoot, RightUpperLeg,
                    RightLowerLeg, RightFoot, LastBone)

enum class IkGoal { LeftFoot, RightFoot, LeftHand, RightHand };
BOOST_DESCRIBE_ENUM(IkGoal, LeftFoot, RightFoot, LeftHand, RightHand)

class Animator : public Component {
public:
    struct BoneBinding {
        HumanBone bone = HumanBone::Hips;
        std::string path;
        BOOST_DESCRIBE_CLASS(BoneBinding, (), (bone, path), (), ())
    };
    struct State {
        std::string name;
        float length = 1.f;  // seconds of one pass at speed 1
        bool loop = true;
        BOOST_DESCRIBE_CLASS(State, (), (name, length, loop), (), ())
    };

    float speed = 1.f;
    bool applyRootMotion = false;
    std::vector<BoneBinding> bones;
    std::vector<State> states;  // known states; others play with length 1 and loop
    std::string defaultState;   // played when the Animator wakes, if set

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    Transform* Bone(HumanBone bone) const;
    bool isHuman() const { return !bones.empty(); }

    // States. `layer` -1 means the base layer; every layer shares one current state here.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0.f);
    const std::string& GetCurrentStateName() const { return current_; }
    bool IsInState(std::string_view name) const { return current_ == name; }
    // Passes through the current state (1.5 = halfway through the second pass).
    float normalizedTime() const;
    int playCount() const { return playCount_; }

    // Parameters (kept for gameplay that sets them; nothing reads them here).
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool v) { floats_[name] = v ? 1.f : 0.f; }
    bool GetBool(const std::string& name) const { return GetFloat(name) != 0.f; }
    void SetInteger(const std::string& name, int v) { floats_[name] = static_cast<float>(v); }
    int GetInteger(const std::string& name) const { return static_cast<int>(GetFloat(name)); }
    void SetTrigger(const std::string& name) { floats_[name] = 1.f; }
    void ResetTrigger(const std::string& name) { floats_[name] = 0.f; }

    // Inverse-kinematics goals (weights clamped to 0..1).
    void SetReach(IkGoal goal, const Vector3& position);
    void SetIKRotation(IkGoal goal, const Quaternion& rotation);
    void SetReachWeight(IkGoal goal, float weight);
    void SetIKRotationWeight(IkGoal goal, float weight);
    Vector3 GetIKPosition(IkGoal goal) const;
    Quaternion GetIKRotation(IkGoal goal) const;
    float GetIKPositionWeight(IkGoal goal) const;
    float GetIKRotationWeight(IkGoal goal) const;

    void SetGaze(const Vector3& position);
    void SetGazeWeight(float weight, float bodyWeight = 0.f, float headWeight = 1.f, float eyesWeight = 0.f,
                         float clampWeight = 0.5f);
    Vector3 lookAtPosition() const { return lookAt_; }
    float lookAtWeight() const { return lookAtWeight_[0]; }
    float lookAtHeadWeight() const { return lookAtWeight_[2]; }

    // The two phases of a frame (the engine runs them for every live Animator; tests may call them).
    void ApplyRestPose();
    void SolveIK();

    BOOST_DESCRIBE_CLASS(Animator, (Component), (speed, applyRootMotion, bones, states, defaultState), (), ())

private:
    struct Goal {
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    const State* FindState(const std::string& name) const;
    void SolveLimb(IkGoal goal);
    void SolveLookAt();
    Ref<Transform> boneRefs_[static_cast<int>(HumanBone::LastBone)];
    Quaternion rest_[static_cast<int>(HumanBone::LastBone)];
    Goal goals_[4];
    Vector3 lookAt_{0, 0, 0};
    float lookAtWeight_[5] = {0, 0, 1, 0, 0.5f};
    std::string current_;
    double stateStartTime_ = 0;  // game time the current state began
    float startOffset_ = 0;      // normalized time it began at
    int playCount_ = 0;
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
