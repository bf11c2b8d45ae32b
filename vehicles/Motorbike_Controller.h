#pragma once
// A two-wheeled racer: rear-wheel drive and brake, a steered front wheel, and a body that
// never rolls while the visible chassis (with the rider in it) leans into the turn.
#include "vehicles/VehicleController.h"

namespace Vanta {

class Motorbike_Controller : public VehicleController {
public:
    // ---- settings beyond the shared ones ----
    engine::Ref<engine::Transform> frontWheelTransform;  // visible wheels
    engine::Ref<engine::Transform> rearWheelTransform;
    engine::Ref<engine::WheelCollider> frontWheelCollider;  // each carries a Wheels
    engine::Ref<engine::WheelCollider> rearWheelCollider;
    float leanAmount = 60.f;    // lean degrees per rad/s of yaw rate
    float maxLeanAngle = 40.f;  // degrees
    float leanDamping = 2.5f;   // per second
    engine::Ref<engine::SceneObject> chassis;     // visual body that leans (replay records it)
    engine::Ref<engine::SceneObject> handlebars;  // turned with the front wheel

    // ---- state ----
    float lean = 0.f;  // current chassis lean, degrees

    void OnFrame() override;
    void OnPhysicsStep() override;

    BOOST_DESCRIBE_CLASS(Motorbike_Controller, (VehicleController),
                         (frontWheelTransform, rearWheelTransform, frontWheelCollider, rearWheelCollider,
                          leanAmount, maxLeanAngle, leanDamping, chassis, handlebars),
                         (), ())

private:
    void SetupBody() override;
    bool SetupWheels() override;
    void AlignWheels(float dt);
    void Ride();
    void Brakes();
    void Lean();
};

}  // namespace Vanta
