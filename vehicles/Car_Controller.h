#pragma once
// A four-wheeled racer: front- or rear-wheel drive, service brakes on the driven axle, a
// rear handbrake, anti-roll bars with a yaw assist and a visual steering wheel.
#include "vehicles/VehicleController.h"

namespace Vanta {

class Car_Controller : public VehicleController {
public:
    enum class Propulsion { RWD = 0, FWD = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(Propulsion, RWD, FWD)

    Car_Controller();

    // ---- settings beyond the shared ones ----
    Propulsion _propulsion = Propulsion::RWD;
    engine::Ref<engine::Transform> FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel;  // visible wheels
    engine::Ref<engine::WheelCollider> FL_WheelCollider, FR_WheelCollider, RL_WheelCollider,
        RR_WheelCollider;                  // each carries a Wheels
    float handbrakeTourque = 6000.f;       // rear brake torque at full handbrake, N·m
    float maxReverseSpeed = 75.f;          // display units
    float antiRollAmount = 8000.f;         // anti-roll bar stiffness, N per unit of travel difference
    engine::Ref<engine::Transform> steeringWheel;

    bool HasHandbrake() const override { return true; }

    // The penalty flag of the last wheel (RR).
    bool CheckForPenalty() const;

    void OnFrame() override;
    void OnPhysicsStep() override;

    BOOST_DESCRIBE_CLASS(Car_Controller, (VehicleController),
                         (_propulsion, FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel, FL_WheelCollider, FR_WheelCollider,
                          RL_WheelCollider, RR_WheelCollider, handbrakeTourque, maxReverseSpeed, antiRollAmount,
                          steeringWheel),
                         (), ())

private:
    bool SetupWheels() override;
    void AlignWheels();
    void Drive();
    void Brakes();
    void SteeringWheel();
    void AntiRoll();
    void AntiRollPair(engine::WheelCollider& left, engine::WheelCollider& right);
};

}  // namespace Vanta
