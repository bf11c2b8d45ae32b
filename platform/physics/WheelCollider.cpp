// The wheel collider: the friction curve, one wheel's step as a pure function, and the
// component (the world's pass over every wheel is in WheelPass.cpp).
#include "platform/physics/WheelCollider.h"

#include <cmath>

#include "platform/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

// --- the friction curve -----------------------------------------------------------------

float WheelFrictionCurve::Evaluate(float slip) const {
    const float s = std::fabs(slip);
    if (!std::isfinite(s)) return asymptoteValue;
    if (extremumSlip <= 0 || s >= extremumSlip) {
        if (s <= extremumSlip) return extremumValue;
        if (asymptoteSlip <= extremumSlip || s >= asymptoteSlip) return s >= asymptoteSlip ? asymptoteValue : extremumValue;
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        const float smooth = t * t * (3 - 2 * t);
        return extremumValue + (asymptoteValue - extremumValue) * smooth;
    }
    const float t = s / extremumSlip;
    return extremumValue * t * (2 - t);
}

// --- one wheel, one step ----------------------------------------------------------------

namespace wheel_model {

float SuspensionForce(const JointSpring& spring, float suspensionDistance, float compression, float compressionSpeed,
                      float maxDamperForce) {
    const float rest = std::clamp(spring.targetPosition, 0.f, 1.f) * std::max(0.f, suspensionDistance);
    const float damping = std::clamp(spring.damper * compressionSpeed, -maxDamperForce, maxDamperForce);
    const float f = spring.spring * (compression - rest) + damping;
    return f > 0 && std::isfinite(f) ? f : 0.f;
}

namespace {
float ClampAbs(float v, float limit) { return std::clamp(v, -limit, limit); }
float Peak(const WheelFrictionCurve& c) { return std::max(c.extremumValue, c.asymptoteValue) * std::max(0.f, c.stiffness); }
}  // namespace

Output Evaluate(const Input& in) {
    Output out;
    const float dt = in.dt, r = std::max(1e-3f, in.radius), I = std::max(1e-4f, in.wheelInertia);

    // Spin before the tyre: motor, bearing drag (implicit, so it can only slow), brake.
    float w = in.spin + in.motorTorque * dt / I;
    w /= 1.f + std::max(0.f, in.dampingRate) * dt / I;
    const float brakeImpulse = std::max(0.f, in.brakeTorque) * dt;  // N·m·s available this step
    bool locked = false;
    float brakeLeft = 0;
    if (brakeImpulse > 0) {
        if (std::fabs(w) * I <= brakeImpulse) {
            brakeLeft = brakeImpulse - std::fabs(w) * I;
            w = 0;
            locked = true;
        } else {
            w -= std::copysign(brakeImpulse / I, w);
        }
    }

    const float denom = std::max(std::fabs(in.vLong), kSlipSpeedFloor);
    out.forwardSlip = (w * r - in.vLong) / denom;
    out.sidewaysSlip = in.vLat / denom;
    const float load = std::max(0.f, in.load);
    if (load <= 0) {
        out.spin = w;
        return out;
    }

    // u: how much faster the ground runs under the contact than the rim (m/s).
    const float u = in.vLong - w * r;
    const float mLong = std::max(1e-4f, in.massLong), mLat = std::max(1e-4f, in.massLat);
    // Impulse J along forwardDir changes u by J/mLong (the body) + J·r²/I (the wheel's
    // reaction); a held wheel only moves with the body.
    const float mFree = 1.f / (1.f / mLong + r * r / I);
    const float mCouple = locked ? mLong : mFree;

    const float limLong = in.forward.Evaluate(out.forwardSlip) * std::max(0.f, in.forward.stiffness) * load * dt;
    const float limLat = in.sideways.Evaluate(out.sidewaysSlip) * std::max(0.f, in.sideways.stiffness) * load * dt;
    float jLong, jLat;

    const bool slow = std::fabs(in.vLong) < kStickSpeed && std::fabs(in.vLat) < kStickSpeed && std::fabs(u) < kStickSpeed;
    if (slow) {
        // Stuck: cancel the slip and pull back the drift, up to the peak grip.
        const float dLong = in.driftLong, dLat = in.driftLat;
        jLong = mCouple * (-u - kStickPullBack * dLong / dt);
        jLat = mLat * (-in.vLat - kStickPullBack * dLat / dt);
        const float peakLong = Peak(in.forward) * load * dt, peakLat = Peak(in.sideways) * load * dt;
        if (std::fabs(jLong) <= peakLong) out.driftLong = dLong;
        else jLong = ClampAbs(-mCouple * u, std::max(limLong, 0.f));
        if (std::fabs(jLat) <= peakLat) out.driftLat = dLat;
        else jLat = ClampAbs(-mLat * in.vLat, std::max(limLat, 0.f));
    } else {
        // Sliding or rolling: the curve's force, never more than cancels the slip.
        jLong = ClampAbs(-mCouple * u, limLong);
        jLat = ClampAbs(-mLat * in.vLat, limLat);
    }

    // Both directions share one contact: keep the pair inside the friction ellipse.
    const float eLong = std::max(Peak(in.forward) * load * dt, 1e-9f), eLat = std::max(Peak(in.sideways) * load * dt, 1e-9f);
    const float e = (jLong / eLong) * (jLong / eLong) + (jLat / eLat) * (jLat / eLat);
    if (e > 1) {
        const float k = 1.f / std::sqrt(e);
        jLong *= k;
        jLat *= k;
    }

    if (locked) {
        // The brake holds the wheel while it can take the tyre's torque; beyond that the
        // wheel turns with what is left over, slowed by the remaining brake, never past 0.
        const float torqueImpulse = std::fabs(jLong) * r;
        if (torqueImpulse > brakeLeft) {
            jLong = ClampAbs(-mFree * u, std::fabs(jLong));
            float spun = -jLong * r / I;
            const float hold = brakeLeft / I;
            spun = std::fabs(spun) <= hold ? 0.f : spun - std::copysign(hold, spun);
            w = spun;
        }
    } else {
        const float before = w;
        w -= jLong * r / I;
        // The tyre can bring a braked wheel to the ground's speed, not spin it backwards
        // against the brake.
        if (brakeImpulse > 0 && before != 0 && (w > 0) != (before > 0)) w = 0;
    }

    out.impulseLong = jLong;
    out.impulseLat = jLat;
    out.spin = w;
    return out;
}

}  // namespace wheel_model

// --- the component ----------------------------------------------------------------------

WheelCollider::~WheelCollider() {
    if (state_)
        if (auto* w = physics_detail::TheWorld()) w->members.RemoveWheel(*this);
}

void WheelCollider::OnEnabled() {
    if (auto* w = physics_detail::TheWorld()) w->members.AddWheel(*this);
}

void WheelCollider::OnDisabled() {
    if (auto* w = physics_detail::TheWorld()) w->members.RemoveWheel(*this);
}

void WheelCollider::OnDestroyed() {
    if (auto* w = physics_detail::TheWorld()) w->members.RemoveWheel(*this);
}

float WheelCollider::rpm() const { return state_ ? state_->spin * 60.f / (2.f * 3.14159265f) : 0.f; }

bool WheelCollider::isGrounded() const { return state_ && state_->grounded; }

bool WheelCollider::GetContact(WheelContact& hit) const {
    if (!state_ || !state_->grounded) return false;
    hit = state_->hit;
    hit.collider = state_->hitCollider.get();
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    const float ext = state_ ? state_->extension : std::max(0.f, suspensionDistance);
    position = t.TransformPoint(center) - t.up() * ext;
    const float spin = state_ ? state_->spinAngle : 0.f;
    rotation = t.rotation() * AngleAxis(steerAngle, Vector3(0, 1, 0)) * AngleAxis(spin, Vector3(1, 0, 0));
}

float WheelCollider::sprungMass() const { return state_ ? state_->sprungMass : 0.f; }

RigidBody* WheelCollider::attachedRigidBody() const {
    if (state_ && state_->attached) return state_->body ? state_->body->raw : nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->sceneObject().Get<RigidBody>(); rb && rb->enabled()) return rb;
    return nullptr;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::WheelCollider)
