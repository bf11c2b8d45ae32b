// The fast-body sweep.
#include "platform/physics/FastBodySweep.h"

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

// Bullet sweeps only single convex shapes, and a body here is a compound: so the world
// sweeps a sphere a little smaller than the body's thinnest half-size along each fast
// body's step itself. Only a surface the body runs into faster than the contacts of one
// step can catch counts (its move into the surface exceeds half the sphere): the ground a
// car rolls or slides along, or a wall it brushes, never does. After the step a body that
// went past such a surface is put back onto it, and the part of its velocity that goes into
// the surface is taken away, so that it moves as fast as it says; along the surface it
// moves on. The next step's contact
// then stops or deflects it, and a fast car cannot skip through a thin wall.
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
        btVector3 normal(0, 0, 0);
        const float minApproach = 0.5f * b.ccdRadius / len;
        if (!world_.queries.SweepSphere(from, from + move, b.ccdRadius, &b, b.collidesWith, minApproach, fraction,
                                        normal))
            continue;
        sweeps_.push_back({&b, from, move / len, std::max(0.f, fraction * len - 0.01f), normal});
    }
}

void FastBodySweep::After() {
    for (const Sweep& s : sweeps_) {
        btRigidBody& body = *s.body->body;
        btTransform t = body.getWorldTransform();
        // How far the body went past the surface, measured along its normal: only that is
        // taken back, so a body glancing off a barrier keeps sliding along it.
        const btVector3 stop = s.from + s.dir * s.allowed;
        const float depth = -(t.getOrigin() - stop).dot(s.normal);
        if (depth <= 0) continue;
        t.setOrigin(t.getOrigin() + s.normal * depth);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        const btVector3 v = body.getLinearVelocity();
        const float into = v.dot(s.normal);
        if (into < 0) body.setLinearVelocity(v - s.normal * into);
        world_.world->updateSingleAabb(&body);
    }
    sweeps_.clear();
}

}  // namespace engine::physics_detail
