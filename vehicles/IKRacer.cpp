#include "vehicles/IKRacer.h"

#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace Vanta {

using engine::IkGoal;

// ---- when created -------------------------------------------------------------------------

void IKRacer::OnCreate() {
    animator = Get<engine::Animator>();
    engine::SceneObject& root = transform().root().sceneObject();
    car_controller = root.Get<Car_Controller>();
    bike_controller = root.Get<Motorbike_Controller>();
    if (driverLookTarget) initialDriverLookX = driverLookTarget->localPosition().x;
}

// ---- every frame --------------------------------------------------------------------------

void IKRacer::OnFrame() {
    // The rider's seat, gaze and fingers are only seen; unposed figures skip them.
    if (!engine::Display::shown()) return;
    transform().SetLocalPosition(seatPosition);
    // The bike's input wins where a vehicle has both; a replay writes the same input.
    if (car_controller) steer = car_controller->steerInput;
    if (bike_controller) steer = bike_controller->steerInput;
    if (driverLookTarget) {
        engine::Transform& look = *driverLookTarget;
        const engine::Vector3 p = look.localPosition();
        const float t = engine::ClampUnit(engine::Clock::frameDelta() * kLookFollow);
        look.SetLocalPosition(engine::Lerp(p, engine::Vector3(initialDriverLookX + steer, p.y, p.z), t));
    }
}

// ---- the inverse-kinematics pass ----------------------------------------------------------

void IKRacer::OnIkPass(int /*layerIndex*/) {
    if (!animator || !engine::Display::shown()) return;
    engine::Animator& a = *animator;
    if (!enableIK) {
        // Every goal lets go, so the figure falls back to its own pose.
        for (IkGoal g : {IkGoal::RightHand, IkGoal::LeftHand, IkGoal::LeftFoot, IkGoal::RightFoot}) {
            a.SetReachWeight(g, 0);
            a.SetIKRotationWeight(g, 0);
        }
        a.SetGazeWeight(0);
        return;
    }
    if (driverLookTarget) {
        a.SetGazeWeight(1);
        a.SetGaze(driverLookTarget->position());
    }
    if (rightHandTarget && leftHandTarget) {
        SetGoal(IkGoal::RightHand, *rightHandTarget);
        SetGoal(IkGoal::LeftHand, *leftHandTarget);
    }
    if (leftFootTarget && rightFootTarget) {
        SetGoal(IkGoal::LeftFoot, *leftFootTarget);
        SetGoal(IkGoal::RightFoot, *rightFootTarget);
    }
}

void IKRacer::SetGoal(IkGoal goal, const engine::Transform& target) {
    engine::Animator& a = *animator;
    a.SetReachWeight(goal, 1);
    a.SetIKRotationWeight(goal, 1);
    a.SetReach(goal, target.position());
    a.SetIKRotation(goal, target.rotation());
}

// ---- after every frame --------------------------------------------------------------------

void IKRacer::OnAfterFrame() {
    if (!animator || !leftHandRef || !rightHandRef || !engine::Display::shown()) return;
    CopyFingers(engine::HumanBone::LeftHand, *leftHandRef, bones_, refs_);
    CopyFingers(engine::HumanBone::RightHand, *rightHandRef, bones_, refs_);
}

// The hand and its descendants, depth first, take the local rotations of the reference
// hand's, entry by entry below the hand itself; a hierarchy shorter than the other ends the
// copy there.
void IKRacer::CopyFingers(engine::HumanBone hand, const engine::Transform& reference,
                          std::vector<engine::Transform*>& bones, std::vector<engine::Transform*>& refs) {
    engine::Transform* h = animator->Bone(hand);
    if (!h) return;
    bones.clear();
    refs.clear();
    bones.push_back(h);
    h->GetDescendants(bones);
    refs.push_back(const_cast<engine::Transform*>(&reference));
    reference.GetDescendants(refs);
    const size_t n = std::min(bones.size(), refs.size());
    for (size_t i = 1; i < n; ++i) bones[i]->SetLocalRotation(refs[i]->localRotation());
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::IKRacer)
ENGINE_REGISTER_COMPONENT(Vanta::IKBoneViewer)
