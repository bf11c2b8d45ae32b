#include "platform/animation/Animator.h"

namespace engine {

void Animator::OnCreate() {
    for (auto& r : boneRefs_) r.reset();
    for (const BoneBinding& b : bones) {
        const int i = static_cast<int>(b.bone);
        if (i < 0 || i >= static_cast<int>(HumanBone::LastBone)) continue;
        Transform* t = b.path.empty() ? nullptr : transform().Find(b.path);
        if (!t) {
            std::string line = "Animator on \"";
            line.append(sceneObject().name).append("\": no bone object at \"").append(b.path).append("\" for ").append(EnumName(b.bone));
            Log::Warning(line);
            continue;
        }
        boneRefs_[i] = t;
    }
    if (!defaultState.empty()) Play(defaultState);
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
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
    const float t = startOffset_ + static_cast<float>(Clock::nowPrecise() - stateStartTime_) * speed / length;
    return s && !s->loop ? std::min(t, 1.f) : t;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

// --- inverse kinematics ----------------------------------------------------------------------

namespace {
int GoalIndex(IkGoal g) {
    const int i = static_cast<int>(g);
    return i >= 0 && i < 4 ? i : 0;
}
float Weight(float w) { return std::isnan(w) ? 0.f : Clamp01(w); }
}  // namespace

void Animator::SetIKPosition(IkGoal goal, const Vector3& p) { goals_[GoalIndex(goal)].position = p; }
void Animator::SetIKRotation(IkGoal goal, const Quaternion& r) { goals_[GoalIndex(goal)].rotation = r; }
void Animator::SetIKPositionWeight(IkGoal goal, float w) { goals_[GoalIndex(goal)].positionWeight = Weight(w); }
void Animator::SetIKRotationWeight(IkGoal goal, float w) { goals_[GoalIndex(goal)].rotationWeight = Weight(w); }
Vector3 Animator::GetIKPosition(IkGoal goal) const { return goals_[GoalIndex(goal)].position; }
Quaternion Animator::GetIKRotation(IkGoal goal) const { return goals_[GoalIndex(goal)].rotation; }
float Animator::GetIKPositionWeight(IkGoal goal) const { return goals_[GoalIndex(goal)].positionWeight; }
float Animator::GetIKRotationWeight(IkGoal goal) const { return goals_[GoalIndex(goal)].rotationWeight; }

void Animator::SetLookAtPosition(const Vector3& p) { lookAt_ = p; }

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    lookAtWeight_[0] = Weight(weight);
    lookAtWeight_[1] = Weight(body);
    lookAtWeight_[2] = Weight(head);
    lookAtWeight_[3] = Weight(eyes);
    lookAtWeight_[4] = Weight(clamp);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Animator)
