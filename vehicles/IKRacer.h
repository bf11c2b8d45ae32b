#pragma once
// The rider (or driver) figure sitting in a vehicle: held on its seat, hands pulled to the
// grips and feet to the pegs or pedals through the figure's inverse kinematics, the head
// turned toward a look target that slides sideways with the steering, and the fingers
// posed like a pair of reference hands. It sits on the figure's object, below the vehicle's
// root, which carries the vehicle controller.
//
// IKBoneViewer marks bones for display while a figure is designed; the game never runs it.
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Core.h"

namespace Vanta {

class Car_Controller;
class Motorbike_Controller;

class IKRacer : public engine::Component {
public:
    bool enableIK = true;
    engine::Ref<engine::Transform> rightHandTarget, leftHandTarget;  // grips
    engine::Ref<engine::Transform> leftFootTarget, rightFootTarget;  // pegs or pedals
    engine::Ref<engine::Transform> driverLookTarget;  // slides sideways with the steering
    engine::Vector3 seatPosition{0, 0, 0};            // local position the figure is held at
    engine::Ref<engine::Transform> leftHandRef, rightHandRef;  // hands whose finger pose is copied
    float steer = 0;  // the vehicle's steer input, copied every frame

    static constexpr float kLookFollow = 3;  // per second: the look target reaches the steer in about 1/3 s

    void OnCreate() override;
    void OnFrame() override;
    void OnIkPass(int layerIndex) override;
    void OnAfterFrame() override;

    BOOST_DESCRIBE_CLASS(IKRacer, (engine::Component),
                         (enableIK, rightHandTarget, leftHandTarget, leftFootTarget, rightFootTarget, driverLookTarget,
                          seatPosition, leftHandRef, rightHandRef, steer),
                         (), ())

private:
    void SetGoal(engine::IkGoal goal, const engine::Transform& target);
    void CopyFingers(engine::HumanBone hand, const engine::Transform& reference, std::vector<engine::Transform*>& bones,
                     std::vector<engine::Transform*>& refs);

    engine::Ref<engine::Animator> animator;
    engine::Ref<Car_Controller> car_controller;
    engine::Ref<Motorbike_Controller> bike_controller;
    float initialDriverLookX = 0;
    std::vector<engine::Transform*> bones_, refs_;  // reused by the finger copy
};

class IKBoneViewer : public engine::Component {
public:
    engine::Ref<engine::Transform> rootNode;
    engine::Color gizmoColor = engine::Color::red;
    std::vector<engine::Ref<engine::Transform>> childBones;
    BOOST_DESCRIBE_CLASS(IKBoneViewer, (engine::Component), (rootNode, gizmoColor, childBones), (), ())
};

}  // namespace Vanta
