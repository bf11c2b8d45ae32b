#pragma once
// The wheel collider: a suspended, driven, braked and steered wheel that pushes its body
// through a ray along the suspension. No shape of its own: the body's other colliders keep
// it off the ground when the suspension bottoms out.
//
// Geometry (the wheel's object space; "down" is the object's -Y):
//   mount point M = center; the wheel centre travels from M (fully compressed) down to
//   M - suspensionTravel (fully extended). The ray runs from M along down over
//   suspensionTravel + radius and honours the layer matrix (the wheel's own layer against
//   the ground's); it skips the own body's colliders and every trigger.
//   extension e = hit distance - radius (clamped to [0, suspensionTravel] for the pose),
//   compression c = suspensionTravel - (hit distance - radius).
//
// Suspension (its force pushes the body along the ground normal, at the contact):
//   F = spring × (c - targetPosition × suspensionTravel) + damper × dc/dt, never below 0.
//   So at rest a wheel carrying load W settles at c = targetPosition × suspensionTravel + W / spring.
//
// Slips (m/s ground speeds at the contact, in the ground plane):
//   v_long = contact point velocity · forwardDir,  v_lat = contact point velocity · sidewaysDir,
//   forwardSlip  = (rpm-derived rim speed ω·radius − v_long) / max(|v_long|, kSlipSpeedFloor)
//                  (> 0 while the wheel spins faster than the ground moves under it),
//   sidewaysSlip = v_lat / max(|v_long|, kSlipSpeedFloor)   (> 0 while sliding to the right).
//   The contact reports the slips the step ends with.
//
// Tyre force per direction = curve.Evaluate(|slip|) × curve.stiffness × load, against the
// slip. The wheel's spin and its forward force are solved together within the step (see
// TyreImpulse): the force is the one at the slip it leaves, not at the slip a whole step of
// motor torque would reach, so a driven wheel within its grip holds its slip at or under the
// curve's peak. Both directions share the contact (a friction ellipse): the forward force
// used leaves sqrt(1 − used²) of the sideways curve. Each wheel moves only its share of the
// body (its sprung mass), so the wheels of a body together never more than cancel a slip and
// cannot overshoot and jitter. Below kStickSpeed the contact sticks: it holds up to the
// curve's extremum force and pulls back any drift, so a parked or braked vehicle does not creep.
//
// Wheel spin ω (rad/s): motor torque accelerates it, the tyre's reaction (impulse × radius)
// acts against it, wheelDampingRate slows it, and brake torque slows it toward 0 but never
// past 0.
#include <boost/describe.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Maths.h"

namespace engine {

class Shape;
class RigidBody;

namespace physics_detail {
class Membership;
struct WheelState;
}

// Tyre grip as a function of slip: rises from 0 to the extremum, falls to the asymptote,
// then stays flat. Values are force per unit of load (a friction coefficient).
struct WheelFrictionCurve {
    float peakSlip = 0.4f;    // slip of the peak grip
    float peakGrip = 1;      // peak grip
    float slideSlip = 0.8f;   // slip from which grip stays at slideGrip
    float slideGrip = 0.5f;  // sliding grip
    float stiffness = 1;          // multiplier of the whole curve (the game sets it per surface)

    // Grip at |slip|, without stiffness:
    //   s ≤ peakSlip:               peakGrip × t × (2 − t), t = s / peakSlip
    //                                   (slope 2·value/slip at 0, flat at the peak)
    //   peakSlip < s < slideSlip: smooth step from peakGrip to slideGrip
    //   s ≥ slideSlip:              slideGrip
    // A curve with peakSlip ≤ 0 is at its peak from slip 0.
    float Evaluate(float slip) const;

    BOOST_DESCRIBE_CLASS(WheelFrictionCurve, (), (peakSlip, peakGrip, slideSlip, slideGrip, stiffness),
                         (), ())
};

struct JointSpring {
    float spring = 35000;       // N/m
    float damper = 4500;        // N·s/m
    float targetPosition = 0.5f;  // rest point of the spring: 0 fully extended .. 1 fully compressed
    BOOST_DESCRIBE_CLASS(JointSpring, (), (spring, damper, targetPosition), (), ())
};

struct WheelContact {
    Vector3 point{0, 0, 0};       // contact point on the ground
    Vector3 normal{0, 1, 0};      // ground normal
    Vector3 forwardDir{0, 0, 1};  // rolling direction in the ground plane (steer included)
    Vector3 sidewaysDir{1, 0, 0};  // to the right of forwardDir in the ground plane
    float force = 0;              // suspension force, N (the tyre's load)
    float forwardSlip = 0;        // see the header comment
    float sidewaysSlip = 0;
    Shape* collider = nullptr;  // the ground's collider
};

// One wheel's evaluation for one step, free of the world: what the ray found, the body's
// motion at the contact and the wheel's settings in, forces and the new spin out. The
// world runs it with the body's effective masses and applies the impulses.
namespace wheel_model {

inline constexpr float kSlipSpeedFloor = 1.0f;  // m/s: slip denominators never go below this
inline constexpr float kStickSpeed = 0.3f;      // m/s: below this the contact sticks
inline constexpr float kStickPullBack = 0.2f;   // fraction of the stuck drift removed per step
inline constexpr float kRollingResistance = 0.0f;   // share of the load that resists rolling at the rim (acts like a light brake)

struct Input {
    float dt = 0.02f;            // s
    float radius = 0.5f;         // m
    float wheelInertia = 2.5f;   // kg·m² (½ m r²)
    float dampingRate = 0.25f;   // N·m·s/rad
    float driveTorque = 0;       // N·m, positive drives forward
    float brakeTorque = 0;       // N·m, ≥ 0
    float spin = 0;              // ω at the start of the step, rad/s
    float load = 0;              // N, suspension force this step
    float vLong = 0;             // m/s, contact speed along forwardDir
    float vLat = 0;              // m/s, contact speed along sidewaysDir
    float massLong = 1;          // kg: body's effective mass at the contact along forwardDir
    float massLat = 1;           // kg: likewise along sidewaysDir
    float driftLong = 0;         // m: stuck drift up to now, this step's motion included (see kStick*)
    float driftLat = 0;
    WheelFrictionCurve forward;
    WheelFrictionCurve sideways;
};

struct Output {
    float impulseLong = 0;   // N·s on the body along forwardDir
    float impulseLat = 0;    // N·s on the body along sidewaysDir
    float spin = 0;          // ω at the end of the step
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    float driftLong = 0;     // m: carried to the next step (0 when not stuck)
    float driftLat = 0;
};

// The suspension force (N, ≥ 0) for compression c (m) and its rate (m/s); the damper's
// part is limited to ±maxDamperForce (the world passes what would just stop the corner).
float SuspensionForce(const JointSpring& spring, float suspensionTravel, float compression, float compressionSpeed,
                      float maxDamperForce = 1e30f);

// The impulse J (N·s, positive where it takes positive slip away) a tyre passes in one
// step when that impulse itself takes slip away: the step ends at slip
// freeSlip − slipPerImpulse × J (freeSlip: where the step's push alone would take it), and
// the tyre gives J = gripImpulse × curve(that slip) (gripImpulse = stiffness × load × dt).
// Of the slips that satisfy both, the one reached moving on from startSlip. A wheel pushed
// within its grip settles at or under the curve's peak slip; one pushed past it slides.
float TyreImpulse(float startSlip, float freeSlip, float slipPerImpulse, float gripImpulse,
                  const WheelFrictionCurve& curve);

// Tyre and spin for one step.
Output Evaluate(const Input& in);

}  // namespace wheel_model

class WheelCollider : public Component {
public:
    float mass = 20;                    // kg, the wheel's own (sets its spin inertia ½ m r²)
    float radius = 0.5f;                // m
    float wheelDampingRate = 0.25f;     // N·m·s/rad: spin lost to bearings and drag
    float suspensionTravel = 0.3f;    // m of travel
    float forceHeight = 0;    // m above the contact where the tyre forces act (0: at the contact)
    Vector3 center{0, 0, 0};            // mount point in the object's space
    JointSpring suspensionSpring{35000, 4500, 0.5f};
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};

    // Run-time inputs, read every physics step.
    float driveTorque = 0;  // N·m
    float brakeTorque = 0;  // N·m
    float steerDegrees = 0;   // degrees about the wheel's up axis, positive turns right

    ~WheelCollider() override;

    float rpm() const;  // spin in revolutions per minute (positive rolling forward)
    bool onGround() const;
    // The last step's contact; false (hit untouched) in the air.
    bool GetContact(WheelContact& hit) const;
    // The same contact read in place, nullptr in the air; its collider is left empty (looking
    // it up is what GetContact pays for), for the many readers of slips and points alone.
    const WheelContact* groundContact() const;
    // The wheel's centre and rotation: suspension travel, steering and spin included.
    void Pose(Vector3& position, Quaternion& rotation) const;
    // The share of the body's mass this wheel carries (from the wheels' layout), kg.
    float carriedMass() const;
    RigidBody* attachedRigidBody() const;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    BOOST_DESCRIBE_CLASS(WheelCollider, (Component),
                         (mass, radius, wheelDampingRate, suspensionTravel, forceHeight, center,
                          suspensionSpring, forwardFriction, sidewaysFriction),
                         (), ())

private:
    friend class physics_detail::Membership;
    physics_detail::WheelState* state_ = nullptr;
};

}  // namespace engine
