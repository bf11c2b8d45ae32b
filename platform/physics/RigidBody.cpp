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
    // Does nothing for a null state or without a world, so callers test inWorld again afterwards.
    if (s && !s->inWorld)
        if (auto* w = physics_detail::TheWorld()) w->Sync();
}

// A body that is in the world and dynamic, or nullptr.
btRigidBody* Dynamic(physics_detail::BodyState* s) {
    // Every force and torque call goes through here, which makes them do nothing on a kinematic
    // body or one outside the world. The state keeps ownership of the returned pointer.
    Ensure(s);
    if (!s || !s->inWorld || s->kinematic) return nullptr;
    return s->body.get();
}

// Force-mode scaling: the velocity change (or its rate) that a value in `mode` means.
btVector3 LinearImpulse(const Vector3& f, ForceMode mode, float mass, float dt) {
    // Bullet divides an impulse by the mass, so the modes that ignore mass multiply by it first.
    // With mass 1000 and dt 0.02, a Force of 5000, an Acceleration of 5 and a VelocityChange of
    // 0.1 all give an impulse of 100, a change of 0.1 in speed.
    switch (mode) {
        case ForceMode::Force: return ToBt(f) * dt;
        case ForceMode::Acceleration: return ToBt(f) * (dt * mass);
        case ForceMode::Impulse: return ToBt(f);
        case ForceMode::VelocityChange: return ToBt(f) * mass;
    }
    return btVector3(0, 0, 0);
}

}  // namespace

// Covers a body destroyed while it still holds its state; the world itself may already be gone.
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
    // Reads zero without a state, the pending value while the body waits to join, and Bullet's own
    // value after that.
    if (!state_) return Vector3(0, 0, 0);
    Ensure(state_);
    if (!state_->inWorld) return state_->pendingVelocity;
    return FromBt(state_->body->getLinearVelocity());
}

void RigidBody::SetVelocity(const Vector3& v) {
    if (!state_) return;
    Ensure(state_);
    // Outside the world the value is parked where velocity() reads it back, so a set followed by a
    // get agrees even before the body exists.
    if (!state_->inWorld) {
        state_->pendingVelocity = v;
        return;
    }
    if (state_->kinematic) return;
    state_->body->setLinearVelocity(ToBt(v));
    // A zero velocity does not wake the body, so code that keeps stopping a resting body lets it
    // sleep.
    if (v != Vector3(0, 0, 0)) state_->body->activate(true);
}

Vector3 RigidBody::angularVelocity() const {
    if (!state_) return Vector3(0, 0, 0);
    Ensure(state_);
    if (!state_->inWorld) return state_->pendingAngular;
    return FromBt(state_->body->getAngularVelocity());
}

// Takes the same path as SetVelocity: parked before joining, ignored when kinematic, and waking
// only for a nonzero spin. The vector is a world axis scaled by radians per second.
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

void RigidBody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* b = Dynamic(state_);
    if (!b) return;
    // Everything becomes an impulse now: the step that follows is exactly one fixed step.
    b->applyCentralImpulse(LinearImpulse(force, mode, mass, Clock::stepDelta()));
    // Bullet does not move a sleeping body in its step, so the new velocity would have no effect
    // until something else woke it.
    b->activate(true);
}

// Turns the vector from the body's axes to the world's, since AddForce takes world directions.
void RigidBody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    AddForce(rotation() * force, mode);
}

void RigidBody::AddForceAtPosition(const Vector3& force, const Vector3& worldPosition, ForceMode mode) {
    btRigidBody* b = Dynamic(state_);
    if (!b) return;
    // Bullet wants the offset from the centre of mass in world axes, not the point itself; the
    // offset crossed with the impulse gives the spin. An impulse of (0, 0, 10) at offset (2, 0, 0)
    // adds a torque impulse of (0, -20, 0).
    b->applyImpulse(LinearImpulse(force, mode, mass, Clock::stepDelta()),
                    ToBt(worldPosition) - b->getCenterOfMassPosition());
    b->activate(true);
}

void RigidBody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* b = Dynamic(state_);
    if (!b) return;
    const float dt = Clock::stepDelta();
    btVector3 t = ToBt(torque);
    // Force and Impulse pass through the inertia, so a heavier body turns less. The other two add
    // to the spin directly: an Acceleration of 2 with dt 0.02 adds 0.04 radians per second to any
    // body. That write bypasses Bullet's angular factor, so the added spin goes through
    // WithoutLockedSpin first.
    switch (mode) {
        case ForceMode::Force: b->applyTorqueImpulse(t * dt); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        // Angular accelerations and velocity changes ignore the inertia, as their names say.
        case ForceMode::Acceleration: b->setAngularVelocity(b->getAngularVelocity() + WithoutLockedSpin(*state_, t * dt)); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + WithoutLockedSpin(*state_, t)); break;
    }
    b->activate(true);
}

void RigidBody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(rotation() * torque, mode);
}

Vector3 RigidBody::GetPointVelocity(const Vector3& worldPoint) const {
    // Outside the world the answer is velocity() alone, with no share from spin.
    if (!state_ || !state_->inWorld) return velocity();
    const btRigidBody* b = state_->body.get();
    // Adds the spin crossed with the offset to the linear velocity: spin (0, 3, 0) at offset (2,
    // 0, 0) contributes (0, 0, -6).
    return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

Vector3 RigidBody::GetRelativePointVelocity(const Vector3& localPoint) const {
    return GetPointVelocity(transform().TransformPoint(localPoint));
}

// --- moves and pose -----------------------------------------------------------------------

void RigidBody::MovePosition(const Vector3& p) {
    if (!state_) {
        transform().SetPosition(p);
        return;
    }
    // Only records the target, so position() still reads the old place after this call, and a
    // second call before the request is used replaces the first. Without a state the transform
    // moves at once.
    state_->moveP = true;
    state_->movePosition = p;
}

void RigidBody::MoveRotation(const Quaternion& q) {
    if (!state_) {
        transform().SetRotation(q);
        return;
    }
    // Has its own flag, so a body can be turned without being moved, or the reverse.
    state_->moveR = true;
    state_->moveRotation = q;
}

Vector3 RigidBody::position() const { return transform().position(); }
Quaternion RigidBody::rotation() const { return transform().rotation(); }

Vector3 RigidBody::worldCenterOfMass() const {
    if (state_) {
        // Syncs first so that a body just created can answer from its state's com rather than from
        // the component's field.
        if (auto* w = physics_detail::TheWorld()) w->Sync();
        if (state_->inWorld) return transform().position() + transform().rotation() * state_->com;
    }
    return transform().TransformPoint(centerOfMass);
}

void RigidBody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;  // the world rebuilds the body before the next step
}

void RigidBody::SetCenterOfMass(const Vector3& localPoint) {
    centerOfMass = localPoint;
    // Setting a point by hand turns the automatic centre off; ResetCenterOfMass turns it back on
    // but leaves the stored point as it was.
    automaticCenterOfMass = false;
}

void RigidBody::ResetCenterOfMass() { automaticCenterOfMass = true; }

void RigidBody::WakeUp() {
    // Does not sync, so a body still waiting to join is left alone.
    if (state_ && state_->inWorld) state_->body->activate(true);
}

void RigidBody::Sleep() {
    if (state_ && state_->inWorld && !state_->kinematic) {
        // Velocities are cleared before the state changes, so a body woken later starts from rest
        // instead of resuming its old motion.
        state_->body->setLinearVelocity(btVector3(0, 0, 0));
        state_->body->setAngularVelocity(btVector3(0, 0, 0));
        state_->body->setActivationState(ISLAND_SLEEPING);
    }
}

bool RigidBody::IsSleeping() const {
    // A body that Bullet merely wants to deactivate still counts as awake.
    return state_ && state_->inWorld && state_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::RigidBody)
