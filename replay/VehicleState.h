#pragma once
// The records of one recorded step: a vehicle's motion and its driver's inputs, and the lean
// of a motorbike's chassis. The replay and the ghost both record and play them.
#include "platform/core/Core.h"

namespace Vanta {

// One sample of one vehicle. The ghost (GhostVehicle) uses records of the same shape.
struct VehicleState {
    engine::Vector3 Position{0, 0, 0};         // world position of the vehicle root, m
    engine::Quaternion Rotation{1, 0, 0, 0};   // world rotation of the vehicle root
    engine::Vector3 Velocity{0, 0, 0};         // body velocity, world axes, m/s
    engine::Vector3 AngularVelocity{0, 0, 0};  // body angular velocity, world axes, rad/s
    float Throttle = 0;
    float Brake = 0;
    float Handbrake = 0;  // always 0 for a motorbike
    float Steer = 0;

    VehicleState() = default;
    VehicleState(const engine::Vector3& pos, const engine::Quaternion& rot, const engine::Vector3& vel,
                 const engine::Vector3& aVel, float throttle, float brake, float handbrake, float steer)
        : Position(pos), Rotation(rot), Velocity(vel), AngularVelocity(aVel), Throttle(throttle), Brake(brake),
          Handbrake(handbrake), Steer(steer) {}

    BOOST_DESCRIBE_CLASS(VehicleState, (),
                         (Position, Rotation, Velocity, AngularVelocity, Throttle, Brake, Handbrake, Steer), (), ())
};

// The local rotation of a motorbike's leaning chassis at one step.
struct MotorbikeChassisState {
    engine::Quaternion chassisRot{1, 0, 0, 0};

    MotorbikeChassisState() = default;
    explicit MotorbikeChassisState(const engine::Quaternion& rot) : chassisRot(rot) {}

    BOOST_DESCRIBE_CLASS(MotorbikeChassisState, (), (chassisRot), (), ())
};

}  // namespace Vanta
