#pragma once
// A rigid body: mass, drag, centre of mass, locks, velocities and forces. Colliders on the
// same object or on its children make up its shape. The body steps with the world in fixed
// steps; after each step its pose is written back to the object's transform. Writing the
// transform by hand (SetPosition, SetRotation...) places the body there before the next step.
#include <boost/describe.hpp>

#include "platform/core/Component.h"
#include "platform/math/Maths.h"
#include "platform/physics/Physics.h"

namespace engine {

namespace physics_detail {
struct BodyState;
class Membership;
}

class RigidBody : public Component {
public:
    float mass = 1;              // kg
    float drag = 0;              // linear damping, 1/s: velocity *= 1 / (1 + drag * dt) per step
    float angularDamping = 0.05f;   // angular damping, 1/s, likewise
    bool useGravity = true;
    bool kinematic = false;    // moved only by DriveTo/TurnTo and the transform
    Vector3 centerOfMass{0, 0, 0};  // body space; used once automaticCenterOfMass is false
    bool automaticCenterOfMass = true;  // true: the centre of the colliders' bounds
    int constraints = BodyLocks::None;  // BodyLocks bit flags
    float maxAngularVelocity = 7;  // rad/s
    bool interpolate = false;      // draw poses between steps (the simulation is unaffected)

    ~RigidBody() override;

    // Velocities in world axes (m/s, rad/s).
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    // Pushes, each in its own unit, all acting over the coming step. A force (N) or torque
    // (N·m) lasts the step; an impulse (N·s, N·m·s) and a velocity change act at once. Spin
    // accelerations and spin changes ignore the inertia, as their names say.
    void ApplyForce(const Vector3& newtons);
    void ApplyImpulse(const Vector3& newtonSeconds);
    void Accelerate(const Vector3& metresPerSecondSquared);
    void ChangeVelocity(const Vector3& metresPerSecond);
    void ApplyForceAt(const Vector3& newtons, const Vector3& worldPoint);
    void ApplyImpulseAt(const Vector3& newtonSeconds, const Vector3& worldPoint);
    void ApplyTorque(const Vector3& newtonMetres);
    void ApplyTorqueImpulse(const Vector3& newtonMetreSeconds);
    void AccelerateSpin(const Vector3& radiansPerSecondSquared);
    void ChangeSpin(const Vector3& radiansPerSecond);
    // The same in the body's own axes.
    void ApplyLocalTorque(const Vector3& newtonMetres);
    void ApplyLocalTorqueImpulse(const Vector3& newtonMetreSeconds);

    // Velocity of a point fixed to the body (world point, or a point in body space).
    Vector3 VelocityAt(const Vector3& worldPoint) const;
    Vector3 VelocityAtLocal(const Vector3& localPoint) const;

    // Carried there by the next step: a kinematic body arrives in that step (pushing what
    // it meets), a dynamic one is placed there before the step.
    void DriveTo(const Vector3& position);
    void TurnTo(const Quaternion& rotation);

    // The body's pose (the object's world pose after the last step or placement).
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;

    void SetKinematic(bool on);
    // Sets centerOfMass and turns off automaticCenterOfMass; takes effect at once.
    void SetCenterOfMass(const Vector3& localPoint);
    void ResetCenterOfMass();

    void Wake();
    void Sleep();
    bool IsSleeping() const;

    // Lifecycle: a body joins the world when enabled and leaves when disabled or destroyed.
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    BOOST_DESCRIBE_CLASS(RigidBody, (Component),
                         (mass, drag, angularDamping, useGravity, kinematic, centerOfMass, automaticCenterOfMass,
                          constraints, maxAngularVelocity, interpolate),
                         (), ())

private:
    friend class physics_detail::Membership;
    friend class Physics;
    physics_detail::BodyState* state_ = nullptr;  // owned by the world while enabled
};

}  // namespace engine
