// The fast-body sweep.
#include "platform/physics/FastBodySweep.h"

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

// Bullet sweeps only single convex shapes, and a body here is a compound: so the world
// sweeps a sphere a little smaller than the body's thinnest half-size along each fast
// body's step itself, and after the step holds the body back at the first solid thing
// the sphere met. The next step's contact then stops it, so a fast car cannot skip
// through a thin wall between two steps.
void FastBodySweep::Before(float dt) {
    sweeps_.clear();
    for (auto& bp : world_.members.bodies) {
        BodyState& b = *bp;
        if (!b.inWorld || b.kinematic || b.ccdRadius <= 0 || !b.body->isActive()) continue;
        const btVector3 move = b.body->getLinearVelocity() * dt;
        const float len = move.length();
        if (len <= b.ccdRadius * 0.5f) continue;
        const btVector3 from = b.body->getCenterOfMassPosition();
        float fraction = 1;
        if (!world_.queries.SweepSphere(from, from + move, b.ccdRadius, &b, b.collidesWith, fraction)) continue;
        sweeps_.push_back({&b, from, move / len, std::max(0.f, fraction * len - 0.01f)});
    }
}

void FastBodySweep::After() {
    for (const Sweep& s : sweeps_) {
        btRigidBody& body = *s.body->body;
        btTransform t = body.getWorldTransform();
        const float progress = (t.getOrigin() - s.from).dot(s.dir);
        if (progress <= s.allowed) continue;
        t.setOrigin(t.getOrigin() - s.dir * (progress - s.allowed));
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        world_.world->updateSingleAabb(&body);
    }
    sweeps_.clear();
}

}  // namespace engine::physics_detail
