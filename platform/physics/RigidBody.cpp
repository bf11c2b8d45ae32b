// Rigid bodies: velocities, forces and moves on the world's Bullet body.
#include "platform/physics/RigidBody.h"

#include "platform/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;
using physics_detail::WithoutLockedSpin;

namespace {

// A body created this frame joins the world at once when it is first pushed or asked.
void Ensure(physics_detail::BodyState* s) {
    // Sync runs for the whole world, not for this body alone. The body can still be outside the
    // world afterwards (no world exists, or Sync didn't take it in), so callers test inWorld
    // again.
    if (s && !s->inWorld)
        if (auto* w = physics_detail::TheWorld()) w->Sync();
}

// A body that is in the world and dynamic, or nullptr.
btRigidBody* Dynamic(physics_detail::BodyState* s) {
    // The join has to come first: a body enabled earlier in this frame would otherwise fail the
    // inWorld test and lose its push. Kinematic bodies give nullptr, which turns every push on
    // them into a no-op.
    Ensure(s);
    if (!s || !s->inWorld || s->kinematic) return nullptr;
    return s->body.get();
}

// What a push in each unit changes the velocity by over one step, as an impulse.
enum class Unit { Newton, NewtonSecond, MetrePerSecondSquared, MetrePerSecond };

// With mass 1000 and dt 0.02, a force of 500 gives an impulse of 10 and so 0.01 m/s; an
// acceleration of 10 gives 200 and so 0.2 m/s; a velocity change of 3 gives 3000 and so 3 m/s. The
// last two come out independent of mass only while the mass passed in equals the one Bullet
// divides by.
btVector3 LinearImpulse(const Vector3& f, Unit unit, float mass, float dt) {
    switch (unit) {
        case Unit::Newton: return ToBt(f) * dt;
        case Unit::MetrePerSecondSquared: return ToBt(f) * (dt * mass);
        case Unit::NewtonSecond: return ToBt(f);
        case Unit::MetrePerSecond: return ToBt(f) * mass;
    }
    return btVector3(0, 0, 0);
}

// Everything becomes an impulse now: the step that follows is exactly one fixed step.
void PushCentre(physics_detail::BodyState* state, float mass, const Vector3& f, Unit unit) {
    btRigidBody* b = Dynamic(state);
    if (!b) return;
    b->applyCentralImpulse(LinearImpulse(f, unit, mass, Clock::stepDelta()));
    // Bullet's impulse calls change the velocity but don't wake a sleeping body, so without this
    // the push would have no effect until something else woke it.
    b->activate(true);
}

// Bullet takes the point as an offset from the centre of mass in world axes, not as a position.
// The further the line of the push passes from that centre, the more spin it adds; a push straight
// through it adds none.
void PushAt(physics_detail::BodyState* state, float mass, const Vector3& f, const Vector3& worldPoint, Unit unit) {
    btRigidBody* b = Dynamic(state);
    if (!b) return;
    b->applyImpulse(LinearImpulse(f, unit, mass, Clock::stepDelta()), ToBt(worldPoint) - b->getCenterOfMassPosition());
    b->activate(true);
}

// Torques and torque impulses go through applyTorqueImpulse, where Bullet applies the inverse
// inertia and the body's angular factor. Spin accelerations and spin changes must skip the
// inertia, so they add to the angular velocity directly; that path skips the angular factor too,
// which is why the addition passes through WithoutLockedSpin first.
void Twist(physics_detail::BodyState* state, const Vector3& torque, Unit unit) {
    btRigidBody* b = Dynamic(state);
    if (!b) return;
    const float dt = Clock::stepDelta();
    btVector3 t = ToBt(torque);
    switch (unit) {
        case Unit::Newton: b->applyTorqueImpulse(t * dt); break;
        case Unit::NewtonSecond: b->applyTorqueImpulse(t); break;
        case Unit::MetrePerSecondSquared: b->setAngularVelocity(b->getAngularVelocity() + WithoutLockedSpin(*state, t * dt)); break;
        case Unit::MetrePerSecond: b->setAngularVelocity(b->getAngularVelocity() + WithoutLockedSpin(*state, t)); break;
    }
    b->activate(true);
}


}  // namespace

// A set state_ means the world still holds a record of this component, which must not outlive it.
// The world itself may already be gone at shutdown, hence the second test.
RigidBody::~RigidBody() {
    if (state_)
        if (auto* w = physics_detail::TheWorld()) w->members.RemoveBody(*this);
}

// --- lifecycle --------------------------------------------------------------------------

void RigidBody::OnEnabled() {
    if (auto* w = physics_detail::TheWorld()) w->members.AddBody(*this);
}

void RigidBody::OnDisabled() {
    if (auto* w = physics_detail::TheWorld()) w->members.RemoveBody(*this);
}

void RigidBody::OnDestroyed() {
    if (auto* w = physics_detail::TheWorld()) w->members.RemoveBody(*this);
}

// --- velocities -------------------------------------------------------------------------

Vector3 RigidBody::velocity() const {
    // Reading may bring the body into the world. Until it is there, the answer is the value the
    // last SetVelocity left pending.
    if (!state_) return Vector3(0, 0, 0);
    Ensure(state_);
    if (!state_->inWorld) return state_->pendingVelocity;
    return FromBt(state_->body->getLinearVelocity());
}

void RigidBody::SetVelocity(const Vector3& v) {
    if (!state_) return;
    Ensure(state_);
    if (!state_->inWorld) {
        state_->pendingVelocity = v;
        return;
    }
    // A velocity set on a kinematic body in the world is dropped, not kept for when it turns
    // dynamic.
    if (state_->kinematic) return;
    state_->body->setLinearVelocity(ToBt(v));
    // Setting a velocity doesn't wake a Bullet body by itself. Zero is left out so that code
    // holding a body still every frame doesn't keep it awake.
    if (v != Vector3(0, 0, 0)) state_->body->activate(true);
}

Vector3 RigidBody::angularVelocity() const {
    if (!state_) return Vector3(0, 0, 0);
    Ensure(state_);
    if (!state_->inWorld) return state_->pendingAngular;
    return FromBt(state_->body->getAngularVelocity());
}

// Follows SetVelocity: pending before the body joins, ignored while kinematic, and waking only for
// a spin other than zero.
void RigidBody::SetAngularVelocity(const Vector3& w) {
    if (!state_) return;
    Ensure(state_);
    if (!state_->inWorld) {
        state_->pendingAngular = w;
        return;
    }
    if (state_->kinematic) return;
    state_->body->setAngularVelocity(ToBt(w));
    if (w != Vector3(0, 0, 0)) state_->body->activate(true);
}

// --- forces -----------------------------------------------------------------------------

void RigidBody::ApplyForce(const Vector3& f) { PushCentre(state_, mass, f, Unit::Newton); }
void RigidBody::ApplyImpulse(const Vector3& j) { PushCentre(state_, mass, j, Unit::NewtonSecond); }
void RigidBody::Accelerate(const Vector3& a) { PushCentre(state_, mass, a, Unit::MetrePerSecondSquared); }
void RigidBody::ChangeVelocity(const Vector3& dv) { PushCentre(state_, mass, dv, Unit::MetrePerSecond); }
void RigidBody::ApplyForceAt(const Vector3& f, const Vector3& p) { PushAt(state_, mass, f, p, Unit::Newton); }
void RigidBody::ApplyImpulseAt(const Vector3& j, const Vector3& p) { PushAt(state_, mass, j, p, Unit::NewtonSecond); }
void RigidBody::ApplyTorque(const Vector3& t) { Twist(state_, t, Unit::Newton); }
void RigidBody::ApplyTorqueImpulse(const Vector3& j) { Twist(state_, j, Unit::NewtonSecond); }
void RigidBody::AccelerateSpin(const Vector3& a) { Twist(state_, a, Unit::MetrePerSecondSquared); }
void RigidBody::ChangeSpin(const Vector3& dw) { Twist(state_, dw, Unit::MetrePerSecond); }
// Turns the torque from body axes to world axes by the transform's rotation, then takes the same
// path as the world version.
void RigidBody::ApplyLocalTorque(const Vector3& t) { ApplyTorque(rotation() * t); }
void RigidBody::ApplyLocalTorqueImpulse(const Vector3& j) { ApplyTorqueImpulse(rotation() * j); }

Vector3 RigidBody::VelocityAt(const Vector3& worldPoint) const {
    if (!state_ || !state_->inWorld) return velocity();
    const btRigidBody* b = state_->body.get();
    // Bullet returns v + w x r, with r measured from the centre of mass. Moving at 10 along Z and
    // spinning at 2 rad/s about Y, a point 1 m out along X has w x r = (0, 0, -2) and so moves at
    // 8 along Z.
    return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

Vector3 RigidBody::VelocityAtLocal(const Vector3& localPoint) const {
    return VelocityAt(transform().ToWorld(localPoint));
}

// --- moves and pose -----------------------------------------------------------------------

void RigidBody::DriveTo(const Vector3& p) {
    if (!state_) {
        transform().SetPosition(p);
        return;
    }
    // Only records the target; the transform keeps its old pose until the world acts on it, and a
    // later call before then replaces the earlier one. Position and rotation have separate flags,
    // so either can be driven without the other.
    state_->moveP = true;
    state_->movePosition = p;
}

void RigidBody::TurnTo(const Quaternion& q) {
    if (!state_) {
        transform().SetRotation(q);
        return;
    }
    state_->moveR = true;
    state_->moveRotation = q;
}

Vector3 RigidBody::position() const { return transform().position(); }
Quaternion RigidBody::rotation() const { return transform().rotation(); }

Vector3 RigidBody::worldCenterOfMass() const {
    if (state_) {
        // Sync first, so that com belongs to the colliders as they are now. It is only rotated and
        // shifted here, never scaled, so it has to be held in metres already.
        if (auto* w = physics_detail::TheWorld()) w->Sync();
        if (state_->inWorld) return transform().position() + transform().rotation() * state_->com;
    }
    return transform().ToWorld(centerOfMass);
}

void RigidBody::SetKinematic(bool on) {
    kinematic = on;  // the world rebuilds the body before the next step
}

void RigidBody::SetCenterOfMass(const Vector3& localPoint) {
    centerOfMass = localPoint;
    automaticCenterOfMass = false;
}

// centerOfMass keeps its last value; only the flag decides whether it counts.
void RigidBody::ResetCenterOfMass() { automaticCenterOfMass = true; }

void RigidBody::Wake() {
    // Unlike the pushes, this doesn't bring a new body into the world; before the body has joined
    // it does nothing.
    if (state_ && state_->inWorld) state_->body->activate(true);
}

void RigidBody::Sleep() {
    if (state_ && state_->inWorld && !state_->kinematic) {
        // Bullet keeps the velocities of a sleeping body, so without clearing them it would carry
        // on at its old speed when woken.
        state_->body->setLinearVelocity(btVector3(0, 0, 0));
        state_->body->setAngularVelocity(btVector3(0, 0, 0));
        state_->body->setActivationState(ISLAND_SLEEPING);
    }
}

bool RigidBody::IsSleeping() const {
    // Only a body fully asleep counts; one that Bullet merely marks as wanting to deactivate is
    // still awake here, and one outside the world is never asleep.
    return state_ && state_->inWorld && state_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::RigidBody)
