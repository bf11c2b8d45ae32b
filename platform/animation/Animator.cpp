/*
 * Poses humanoid figures procedurally: bone paths are resolved to transforms once, then two engine
 * phases work on them each frame. The Animation phase puts the mapped bones back to the local
 * rotations captured at creation, and the IkSolve phase bends limbs and turns the head towards
 * goals stored by the setters. Since each solve starts from the bones as they stand, the reset has
 * to come first, or the turns would pile up from frame to frame. Only enabled Animators are in the
 * shared live list that both phases walk. State playback is just a name and a start time, from
 * which progress is computed on demand.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"

namespace engine {

namespace {
// The live Animators in the order they were enabled, for the two phases of the frame.
std::vector<Animator*>& Live() {
    return World::Current().Part<std::vector<Animator*>, struct LivePart>();
}

const bool kModule = Engine::RegisterModule(
    "animation", 60,
    [] {
        Live().clear();
        Engine::AddPhaseHook(EnginePhase::Animation, [] {
            // Figures nobody sees are not posed.
            if (!Display::shown()) return;
            // ApplyRestPose and SolveIK touch transforms only; enabling or disabling an Animator
            // inside this loop would change the vector while it is being walked.
            for (Animator* a : Live()) a->ApplyRestPose();
        });
        Engine::AddPhaseHook(EnginePhase::IkSolve, [] {
            if (!Display::shown()) return;
            for (Animator* a : Live()) a->SolveIK();
        });
    },
    [] { Live().clear(); });
}  // namespace

void Animator::OnCreate() {
    // Cleared first, so a bone whose binding is missing or fails below reads null from Bone() and
    // is skipped by the pose and the solvers.
    for (auto& r : boneRefs_) r.reset();
    for (const BoneBinding& b : bones) {
        const int i = static_cast<int>(b.bone);
        // LastBone is the array size, not a bone, so it is rejected along with values outside the
        // enum.
        if (i < 0 || i >= static_cast<int>(HumanBone::LastBone)) continue;
        Transform* t = b.path.empty() ? nullptr : transform().Find(b.path);
        if (!t) {
            std::string line = "Animator on \"";
            line.append(sceneObject().name).append("\": no bone object at \"").append(b.path).append("\" for ").append(EnumName(b.bone));
            Log::Warning(line);
            continue;
        }
        boneRefs_[i] = t;
        // Whatever rotation the bone has at this moment becomes its rest pose. If two bindings
        // name the same bone, the later one that resolves wins.
        rest_[i] = t->localRotation();
    }
    if (!defaultState.empty()) Play(defaultState);
}

void Animator::OnEnabled() {
    auto& live = Live();
    // A second entry would solve this figure twice per frame, and a half-weighted goal would then
    // pull further than asked.
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
}

void Animator::OnDisabled() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void Animator::OnDestroyed() { OnDisabled(); }

Transform* Animator::Bone(HumanBone bone) const {
    const int i = static_cast<int>(bone);
    if (i < 0 || i >= static_cast<int>(HumanBone::LastBone)) return nullptr;
    return boneRefs_[i].get();
}

// --- states ----------------------------------------------------------------------------------

const Animator::State* Animator::FindState(const std::string& name) const {
    for (const State& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Playing the current state again restarts it and still counts. The name is not checked against
// `states`; normalizedTime() copes with unknown ones.
void Animator::Play(const std::string& stateName, int /*layer*/, float normalizedTime) {
    current_ = stateName;
    stateStartTime_ = Clock::nowPrecise();
    startOffset_ = normalizedTime;
    ++playCount_;
}

float Animator::normalizedTime() const {
    if (current_.empty()) return 0.f;
    const State* s = FindState(current_);
    const float length = s && s->length > 0 ? s->length : 1.f;
    // With length 2, speed 1 and offset 0.25, three seconds after Play this gives 0.25 + 3 / 2 =
    // 1.75; a state that does not loop stops at 1. Speed multiplies the whole time since Play, so
    // changing it mid-state makes the result jump.
    const float t = startOffset_ + static_cast<float>(Clock::nowPrecise() - stateStartTime_) * speed / length;
    return s && !s->loop ? std::min(t, 1.f) : t;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

// --- inverse kinematics ----------------------------------------------------------------------

namespace {
// An out-of-range goal falls back to slot 0, the left foot, so the result can always index goals_.
int GoalIndex(IkGoal g) {
    const int i = static_cast<int>(g);
    return i >= 0 && i < 4 ? i : 0;
}
// NaN becomes 0 because it would slip past the `<= 0` early exits in the solvers and end up in a
// bone's rotation.
float Weight(float w) { return std::isnan(w) ? 0.f : ClampUnit(w); }
}  // namespace

void Animator::SetReach(IkGoal goal, const Vector3& p) { goals_[GoalIndex(goal)].position = p; }
void Animator::SetIKRotation(IkGoal goal, const Quaternion& r) { goals_[GoalIndex(goal)].rotation = r; }
void Animator::SetReachWeight(IkGoal goal, float w) { goals_[GoalIndex(goal)].positionWeight = Weight(w); }
void Animator::SetIKRotationWeight(IkGoal goal, float w) { goals_[GoalIndex(goal)].rotationWeight = Weight(w); }
Vector3 Animator::GetIKPosition(IkGoal goal) const { return goals_[GoalIndex(goal)].position; }
Quaternion Animator::GetIKRotation(IkGoal goal) const { return goals_[GoalIndex(goal)].rotation; }
float Animator::GetIKPositionWeight(IkGoal goal) const { return goals_[GoalIndex(goal)].positionWeight; }
float Animator::GetIKRotationWeight(IkGoal goal) const { return goals_[GoalIndex(goal)].rotationWeight; }

void Animator::SetGaze(const Vector3& p) { lookAt_ = p; }

void Animator::SetGazeWeight(float weight, float body, float head, float eyes, float clamp) {
    lookAtWeight_[0] = Weight(weight);
    lookAtWeight_[1] = Weight(body);
    lookAtWeight_[2] = Weight(head);
    lookAtWeight_[3] = Weight(eyes);
    lookAtWeight_[4] = Weight(clamp);
}

// --- the pose and the solve ---------------------------------------------------------------

void Animator::ApplyRestPose() {
    // Local rotations do not depend on the parent, so the bones can be restored in any order.
    for (int i = 0; i < static_cast<int>(HumanBone::LastBone); ++i)
        if (Transform* t = boneRefs_[i].get()) t->SetLocalRotation(rest_[i]);
}

void Animator::SolveIK() {
    for (IkGoal g : {IkGoal::LeftFoot, IkGoal::RightFoot, IkGoal::LeftHand, IkGoal::RightHand}) SolveLimb(g);
    SolveLookAt();
}

namespace {
struct Limb {
    HumanBone upper, lower, end;
};
Limb LimbOf(IkGoal g) {
    switch (g) {
        case IkGoal::LeftFoot: return {HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot};
        case IkGoal::RightFoot: return {HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot};
        case IkGoal::LeftHand: return {HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand};
        case IkGoal::RightHand: break;
    }
    return {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand};
}

// Turns `bone` (world) so that the direction from it to `from` points along `to`.
void Aim(Transform& bone, const Vector3& from, const Vector3& to) {
    const Vector3 a = from - bone.position(), b = to - bone.position();
    if (SqrMagnitude(a) < 1e-12f || SqrMagnitude(b) < 1e-12f) return;
    // Multiplying on the left applies the turn in world space, on top of the bone's present
    // rotation.
    bone.SetRotation(RotationBetween(a, b) * bone.rotation());
}
}  // namespace

void Animator::SolveLimb(IkGoal goal) {
    const Goal& g = goals_[GoalIndex(goal)];
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) return;
    const Limb limb = LimbOf(goal);
    Transform* upper = Bone(limb.upper);
    Transform* lower = Bone(limb.lower);
    Transform* end = Bone(limb.end);
    if (!upper || !lower || !end) return;

    if (g.positionWeight > 0) {
        const Vector3 root = upper->position(), knee = lower->position(), tip = end->position();
        // At weight 0.5 the limb aims for the point midway between the posed tip and the goal.
        const Vector3 target = Lerp(tip, g.position, g.positionWeight);
        const float a = Distance(root, knee), b = Distance(knee, tip);
        const Vector3 toTarget = target - root;
        const float reach = Magnitude(toTarget);
        if (a > 1e-5f && b > 1e-5f && reach > 1e-5f) {
            const Vector3 dir = toTarget / reach;
            // The bend plane: the one the limb bends in now, or (straight) any plane.
            Vector3 bend = AlongPlane(knee - root, dir);
            // A straight limb has its knee on the line to the target, leaving no sideways part to
            // bend along. The upper bone's forward axis stands in, then world up if that axis also
            // lies along the line.
            if (SqrMagnitude(bend) < 1e-10f) bend = AlongPlane(upper->rotation() * Vector3(0, 0, 1), dir);
            if (SqrMagnitude(bend) < 1e-10f) bend = AlongPlane(Vector3(0, 1, 0), dir);
            bend = Normalized(bend);
            // Law of cosines for the angle at the root; out of reach the limb lies straight.
            const float d = std::clamp(reach, std::fabs(a - b) + 1e-4f, a + b);
            // With both bones 0.4 long and the target 0.4 away, this is 0.16 / 0.32 = 0.5, so the
            // knee goes 0.2 along the line and about 0.35 to the side. For a target too far off, d
            // is 0.8 and the cosine 1, a straight limb. The lower bound on d keeps the divisor
            // above zero when the bones are equally long.
            const float cosRoot = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.f, 1.f);
            const float sinRoot = std::sqrt(std::max(0.f, 1 - cosRoot * cosRoot));
            const Vector3 wantKnee = root + (dir * cosRoot + bend * sinRoot) * a;
            Aim(*upper, knee, wantKnee);
            // Turning the upper bone has carried the lower bone and the end with it, so the end's
            // position is read again; `tip` is out of date by now.
            Aim(*lower, end->position(), target);
        }
    }
    // Comes after the aiming, which also turns the end through its parents; at full weight the end
    // therefore finishes exactly at the goal's rotation.
    if (g.rotationWeight > 0) end->SetRotation(Slerp(end->rotation(), g.rotation, g.rotationWeight));
}

void Animator::SolveLookAt() {
    const float w = lookAtWeight_[0] * lookAtWeight_[2];
    Transform* head = Bone(HumanBone::Head);
    if (w <= 0 || !head) return;
    const Vector3 forward = head->rotation() * Vector3(0, 0, 1);
    const Vector3 toTarget = lookAt_ - head->position();
    if (SqrMagnitude(toTarget) < 1e-10f) return;
    Quaternion turn = RotationBetween(forward, toTarget);
    const float limit = 180.f * (1.f - lookAtWeight_[4]);
    const float angle = AngleBetween(forward, toTarget);
    // A clamp weight of 0.5 gives a limit of 90 degrees, so a target 120 degrees away keeps 90 /
    // 120 = 0.75 of the turn. The weight `w` scales what is left: at 0.5 the head turns 45
    // degrees.
    if (angle > limit) turn = Slerp(QuaternionIdentity, turn, angle > 0 ? limit / angle : 0.f);
    head->SetRotation(Slerp(QuaternionIdentity, turn, w) * head->rotation());
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Animator)
