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
    if (!std::isfinite(s)) return slideGrip;
    if (peakSlip <= 0 || s >= peakSlip) {
        if (s <= peakSlip) return peakGrip;
        if (slideSlip <= peakSlip || s >= slideSlip) return s >= slideSlip ? slideGrip : peakGrip;
        const float t = (s - peakSlip) / (slideSlip - peakSlip);
        const float smooth = t * t * (3 - 2 * t);
        return peakGrip + (slideGrip - peakGrip) * smooth;
    }
    const float t = s / peakSlip;
    return peakGrip * t * (2 - t);
}

// --- one wheel, one step ----------------------------------------------------------------

namespace wheel_model {

float SuspensionForce(const JointSpring& spring, float suspensionTravel, float compression, float compressionSpeed,
                      float maxDamperForce) {
    const float rest = std::clamp(spring.targetPosition, 0.f, 1.f) * std::max(0.f, suspensionTravel);
    const float damping = std::clamp(spring.damper * compressionSpeed, -maxDamperForce, maxDamperForce);
    const float f = spring.spring * (compression - rest) + damping;
    return f > 0 && std::isfinite(f) ? f : 0.f;
}

namespace {

float ClampAbs(float v, float limit) { return std::clamp(v, -limit, limit); }
float Peak(const WheelFrictionCurve& c) { return std::max(c.peakGrip, c.slideGrip) * std::max(0.f, c.stiffness); }
float Sign(float v) { return v < 0 ? -1.f : 1.f; }

}  // namespace

float TyreImpulse(float startSlip, float freeSlip, float slipPerImpulse, float gripImpulse, const WheelFrictionCurve& curve) {
    // The slip the step ends with is s = freeSlip − k·J, and the tyre passes J = G·grip(s),
    // grip signed with the slip (G = gripImpulse). So s is a root of
    //   g(s) = G·grip(s) − (freeSlip − s) / k,
    // which runs from −∞ to +∞; with a falling curve past its peak it may have several roots.
    // The slip moves on from where the step started, so the root taken is the nearest one
    // on the side the slip is moving to: up from startSlip while the tyre holds less than
    // the push (g < 0 there), down while it holds more.
    const float k = slipPerImpulse;
    if (!(k > 0) || !(gripImpulse > 0) || !std::isfinite(freeSlip) || !std::isfinite(startSlip)) return 0;
    if (freeSlip == 0 && startSlip == 0) return 0;
    // On the rising part of the curve (|slip| up to the peak) g only grows, so a root there
    // is the one reached from any start on it, and it solves a quadratic: for slip s ≥ 0,
    //   (G·V/e²)·s² − (2·G·V/e + 1/k)·s + freeSlip/k = 0   (e, V: the peak's slip and value),
    // mirrored for a backward push. This is the rolling wheel's case, so no search is needed.
    const float peakSlip = curve.peakSlip, peakValue = curve.peakGrip;
    if (peakSlip > 0 && peakValue > 0 && std::fabs(startSlip) <= peakSlip) {
        const float push = std::fabs(freeSlip);
        const float a = gripImpulse * peakValue / (peakSlip * peakSlip);
        const float b = 2.f * gripImpulse * peakValue / peakSlip + 1.f / k;
        const float disc = b * b - 4.f * a * push / k;
        if (disc >= 0) {
            const float slip = (2.f * push / k) / (b + std::sqrt(disc));
            if (slip <= peakSlip) return std::copysign((push - slip) / k, freeSlip);
        }
    }
    const float most = gripImpulse * std::max({curve.peakGrip, curve.slideGrip, 0.f});
    auto g = [&](float slip) {
        const float grip = slip == 0 ? 0.f : Sign(slip) * curve.Evaluate(slip);
        return gripImpulse * grip - (freeSlip - slip) / k;
    };
    const bool up = g(startSlip) < 0;
    // Bounds where g has surely changed sign: the slip cannot move further than the push
    // plus the most the tyre can do.
    const float from = startSlip;
    const float to = up ? std::max(freeSlip, startSlip) + k * most + 1e-6f : std::min(freeSlip, startSlip) - k * most - 1e-6f;
    constexpr int kScan = 8, kHalvings = 16;
    float inside = from, outside = to;  // g keeps its start sign at inside, has left it at outside
    for (int i = 1; i <= kScan; ++i) {
        const float s = from + (to - from) * static_cast<float>(i) / kScan;
        if ((g(s) < 0) != up) {
            outside = s;
            break;
        }
        inside = s;
    }
    for (int i = 0; i < kHalvings; ++i) {
        const float mid = 0.5f * (inside + outside);
        ((g(mid) < 0) == up ? inside : outside) = mid;
    }
    const float slip = 0.5f * (inside + outside);
    return (freeSlip - slip) / k;
}

Output Evaluate(const Input& in) {
    Output out;
    const float dt = in.dt, r = std::max(1e-3f, in.radius), I = std::max(1e-4f, in.wheelInertia);

    // Spin before the tyre: motor, then bearing drag (implicit, dω/dt = −c·ω / I, so it can
    // only slow).
    float w = in.spin + in.driveTorque * dt / I;
    w /= 1.f + std::max(0.f, in.dampingRate) * dt / I;
    // Brake and rolling resistance both slow the wheel toward 0, never past it.
    const float brakeImpulse =
        (std::max(0.f, in.brakeTorque) + kRollingResistance * std::max(0.f, in.load) * in.radius) * dt;  // N·m·s

    const float denom = std::max(std::fabs(in.vLong), kSlipSpeedFloor);
    const float load = std::max(0.f, in.load);
    if (load <= 0) {
        // In the air the brake alone slows the wheel, to 0 and no further.
        if (std::fabs(w) * I <= brakeImpulse) w = 0;
        else w -= std::copysign(brakeImpulse / I, w);
        out.forwardSlip = (w * r - in.vLong) / denom;
        out.sidewaysSlip = in.vLat / denom;
        out.spin = w;
        return out;
    }

    const float mLong = std::max(1e-4f, in.massLong), mLat = std::max(1e-4f, in.massLat);
    const float peakLong = Peak(in.forward) * load * dt, peakLat = Peak(in.sideways) * load * dt;
    const float gripLong = std::max(0.f, in.forward.stiffness) * load * dt;
    const float gripLat = std::max(0.f, in.sideways.stiffness) * load * dt;
    // An impulse J along forwardDir moves the ground under the rim by J/mLong (the body) and
    // the rim by J·r²/I (the wheel's reaction); a held wheel only moves with the body.
    const float mFree = 1.f / (1.f / mLong + r * r / I);
    float jLong = 0, jLat = 0;
    bool locked = false;

    const float u = in.vLong - w * r;  // how much faster the ground runs under the contact than the rim
    const bool slow = std::fabs(in.vLong) < kStickSpeed && std::fabs(in.vLat) < kStickSpeed && std::fabs(u) < kStickSpeed;
    if (slow) {
        // Stuck: cancel the slip and pull back the drift, up to the peak grip; a braked
        // wheel holds while the brake can take the tyre's torque, a free one turns with the ground.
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
        const float mCouple = locked ? mLong : mFree;
        const float uNow = in.vLong - w * r;
        const float dLong = in.driftLong, dLat = in.driftLat;
        jLong = mCouple * (-uNow - kStickPullBack * dLong / dt);
        jLat = mLat * (-in.vLat - kStickPullBack * dLat / dt);
        const float limLong = in.forward.Evaluate(uNow / denom) * gripLong;
        const float limLat = in.sideways.Evaluate(in.vLat / denom) * gripLat;
        if (std::fabs(jLong) <= peakLong) out.driftLong = dLong;
        else jLong = ClampAbs(-mCouple * uNow, limLong);
        if (std::fabs(jLat) <= peakLat) out.driftLat = dLat;
        else jLat = ClampAbs(-mLat * in.vLat, limLat);
        const float eLong = std::max(peakLong, 1e-9f), eLat = std::max(peakLat, 1e-9f);
        const float e = (jLong / eLong) * (jLong / eLong) + (jLat / eLat) * (jLat / eLat);
        if (e > 1) {
            jLong /= std::sqrt(e);
            jLat /= std::sqrt(e);
        }
        if (locked) {
            if (std::fabs(jLong) * r > brakeLeft) {
                // Beyond the brake's hold the wheel turns with what is left over.
                jLong = ClampAbs(-mFree * uNow, std::fabs(jLong));
                const float spun = -jLong * r / I;
                const float hold = brakeLeft / I;
                w = std::fabs(spun) <= hold ? 0.f : spun - std::copysign(hold, spun);
            }
        } else {
            const float before = w;
            w -= jLong * r / I;
            if (brakeImpulse > 0 && before != 0 && (w > 0) != (before > 0)) w = 0;
        }
    } else {
        // Rolling or sliding: the spin and the tyre's force found together for the step.
        const float kFree = (r * r / I + 1.f / mLong) / denom;
        const float kHeld = 1.f / (mLong * denom);
        const float startSlip = (in.spin * r - in.vLong) / denom;
        auto freeSolve = [&](float spin) {
            return TyreImpulse(startSlip, (spin * r - in.vLong) / denom, kFree, gripLong, in.forward);
        };
        if (brakeImpulse > 0) {
            // Held still, the tyre drags the contact at the ground's speed; the brake holds
            // while it can take the wheel's own turning and the tyre's torque.
            const float jHeld = TyreImpulse(startSlip, -in.vLong / denom, kHeld, gripLong, in.forward);
            const float need = I * w - jHeld * r;
            if (std::fabs(need) <= brakeImpulse) {
                locked = true;
                jLong = jHeld;
                w = 0;
            } else {
                // The brake cannot hold: the wheel turns the way `need` points, the brake
                // taking its whole share against that; it can stop the wheel, never turn it
                // the other way.
                const float start = w - std::copysign(brakeImpulse / I, need);
                jLong = freeSolve(start);
                const float end = start - jLong * r / I;
                w = end * need < 0 ? 0.f : end;
            }
        } else {
            jLong = freeSolve(w);
            w -= jLong * r / I;
        }
        // One contact patch for both directions (a friction ellipse): grip used to drive
        // or brake is not there for cornering.
        const float used = std::min(1.f, std::fabs(jLong) / std::max(peakLong, 1e-9f));
        const float left = std::sqrt(std::max(0.f, 1.f - used * used));
        const float sLat = in.vLat / denom;
        jLat = -TyreImpulse(sLat, sLat, 1.f / (mLat * denom), gripLat * left, in.sideways);
    }

    out.impulseLong = jLong;
    out.impulseLat = jLat;
    out.spin = w;
    // The slips the step ends with (as far as this wheel's share of the body goes).
    out.forwardSlip = (w * r - (in.vLong + jLong / mLong)) / denom;
    out.sidewaysSlip = (in.vLat + jLat / mLat) / denom;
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

bool WheelCollider::onGround() const { return state_ && state_->grounded; }

bool WheelCollider::GetContact(WheelContact& hit) const {
    if (!state_ || !state_->grounded) return false;
    hit = state_->hit;
    hit.collider = state_->hitCollider.get();
    return true;
}

const WheelContact* WheelCollider::groundContact() const {
    return state_ && state_->grounded ? &state_->hit : nullptr;
}

void WheelCollider::Pose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    const float ext = state_ ? state_->extension : std::max(0.f, suspensionTravel);
    position = t.ToWorld(center) - t.up() * ext;
    const float spin = state_ ? state_->spinAngle : 0.f;
    rotation = t.rotation() * RotationAbout(steerDegrees, Vector3(0, 1, 0)) * RotationAbout(spin, Vector3(1, 0, 0));
}

float WheelCollider::carriedMass() const { return state_ ? state_->carriedMass : 0.f; }

RigidBody* WheelCollider::attachedRigidBody() const {
    if (state_ && state_->attached) return state_->body ? state_->body->raw : nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->sceneObject().Get<RigidBody>(); rb && rb->enabled()) return rb;
    return nullptr;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::WheelCollider)
