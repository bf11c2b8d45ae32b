// TriggerOverlaps: box triggers met by an overlap test.
#include "platform/physics/TriggerOverlaps.h"

#include <cmath>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

// A trigger collider of a box, and nothing else.
ShapeState* BoxTrigger(const btCollisionObject* o) {
    const auto* owner = static_cast<const Owner*>(o->getUserPointer());
    if (!owner || owner->kind != Owner::kCollider || !owner->collider->key.trigger) return nullptr;
    return AsBox(o->getCollisionShape()) ? owner->collider : nullptr;
}

// A body whose every collider is a box.
BodyState* BodyOfBoxes(const btCollisionObject* o) {
    const auto* owner = static_cast<const Owner*>(o->getUserPointer());
    if (!owner || owner->kind != Owner::kBody) return nullptr;
    const btCollisionShape* s = o->getCollisionShape();
    if (s->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
    return AllBoxes(*static_cast<const btCompoundShape*>(s)) ? owner->body : nullptr;
}

}  // namespace

bool BoxesIntersect(const btVector3& halfA, const btTransform& a, const btVector3& halfB, const btTransform& b) {
    // Separating axes: the faces of each box and the cross products of their edges.
    const btMatrix3x3& ra = a.getBasis();
    const btMatrix3x3& rb = b.getBasis();
    const btVector3 d = b.getOrigin() - a.getOrigin();
    btVector3 axesA[3], axesB[3];
    for (int i = 0; i < 3; ++i) axesA[i] = ra.getColumn(i), axesB[i] = rb.getColumn(i);
    auto separated = [&](const btVector3& axis) {
        const btScalar len2 = axis.length2();
        if (len2 < btScalar(1e-10)) return false;  // parallel edges: the face axes decide
        btScalar reachA = 0, reachB = 0;
        for (int i = 0; i < 3; ++i) {
            reachA += halfA[i] * std::fabs(axesA[i].dot(axis));
            reachB += halfB[i] * std::fabs(axesB[i].dot(axis));
        }
        return std::fabs(d.dot(axis)) > reachA + reachB;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(axesA[i]) || separated(axesB[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(axesA[i].cross(axesB[j]))) return false;
    return true;
}

void TriggerOverlaps::Near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    World* world = TheWorld();
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!world || !world->triggerOverlaps.Test(*world, a, b)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    // Ours from now on: contacts the library may have kept for the pair would be read as
    // a touch.
    if (pair.m_algorithm) {
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
    }
}

bool TriggerOverlaps::Test(World& world, const btCollisionObject* a, const btCollisionObject* b) {
    ShapeState* trigger = BoxTrigger(a);
    const btCollisionObject* other = b;
    if (!trigger) {
        trigger = BoxTrigger(b);
        other = a;
    }
    if (!trigger) return false;
    BodyState* body = BodyOfBoxes(other);
    if (!body) return false;
    const btCollisionObject* triggerObject = other == b ? a : b;
    const btVector3 triggerHalf = AsBox(triggerObject->getCollisionShape())->getHalfExtentsWithMargin();
    const btTransform& triggerPose = triggerObject->getWorldTransform();
    const auto* compound = static_cast<const btCompoundShape*>(other->getCollisionShape());
    const uint32_t triggerBit = LayerBit(trigger->layer);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        ShapeState* child = ColliderOfShape(compound->getChildShape(i));
        // A part of the racer on a layer the trigger's does not meet is not inside it.
        if (child && (world.collisionMask[child->layer & 31] & triggerBit) == 0) continue;
        const btVector3 half = AsBox(compound->getChildShape(i))->getHalfExtentsWithMargin();
        const btTransform pose = other->getWorldTransform() * compound->getChildTransform(i);
        // A part whose centre lies inside the trigger's box meets it, and the separating
        // axes would find no gap: the part's own reach along any of them is far more than
        // their rounding. A racer crosses a trigger's box over many steps.
        // Likewise a part whose centre lies farther out of the trigger's box, square to one of
        // its faces, than the part's corners reach is clear of it: that face's axis parts them.
        const btVector3 centre = triggerPose.invXform(pose.getOrigin());
        const btScalar pad = btScalar(1e-3), reach = half.length() + btScalar(1e-2);
        const btVector3 off(std::fabs(centre.x()), std::fabs(centre.y()), std::fabs(centre.z()));
        if (off.x() > triggerHalf.x() + reach || off.y() > triggerHalf.y() + reach || off.z() > triggerHalf.z() + reach)
            continue;
        const bool inside = off.x() < triggerHalf.x() - pad && off.y() < triggerHalf.y() - pad && off.z() < triggerHalf.z() - pad;
        if (!inside && !BoxesIntersect(half, pose, triggerHalf, triggerPose)) continue;
        touches_.push_back({trigger, body, child});
        break;
    }
    return true;
}

}  // namespace engine::physics_detail
