// Queries: rays and swept spheres against the world's colliders, filtered by layer, by the
// caster's own body and, for triggers, by whether the caller wants them.
#include "platform/physics/Queries.h"

#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/TriangleGrid.h"

namespace engine::physics_detail {

bool QueryFilter::ObjectMayHit(const btCollisionObject* o) const {
    auto* owner = static_cast<Owner*>(o->getUserPointer());
    if (!owner) return false;
    if (owner->kind == Owner::kBody) {
        if (owner->body == skipBody) return false;
        if (only && only->body != owner->body) return false;
        return (owner->body->layerUnion & static_cast<uint32_t>(layerMask)) != 0 || owner->body->layerUnion == 0;
    }
    const ShapeState* c = owner->collider;
    if (only && c != only) return false;
    if (skipBody && c->body == skipBody) return false;
    return ColliderMayHit(c);
}

bool QueryFilter::ColliderMayHit(const ShapeState* c) const {
    if (!c) return false;
    if (only && c != only) return false;
    if (c->key.trigger && !hitTriggers) return false;
    if ((static_cast<uint32_t>(layerMask) & (1u << (c->layer & 31))) == 0) return false;
    if (casterLayer >= 0 && (world->collisionMask[casterLayer & 31] & (1u << (c->layer & 31))) == 0) return false;
    if ((collidesWith & (1u << (c->layer & 31))) == 0) return false;
    return true;
}

// Resolves which collider a hit object (and compound child) stands for.
ShapeState* HitCollider(const btCollisionObject* o, int childIndex) {
    auto* owner = static_cast<Owner*>(o->getUserPointer());
    if (!owner) return nullptr;
    if (owner->kind == Owner::kCollider) return owner->collider;
    const btCompoundShape* comp = owner->body->compound.get();
    if (childIndex < 0 || childIndex >= comp->getNumChildShapes()) return nullptr;
    auto* so = static_cast<Owner*>(comp->getChildShape(childIndex)->getUserPointer());
    return (so && so->kind == Owner::kCollider) ? so->collider : nullptr;
}

void FillHit(RayHit& hit, ShapeState* c, const btVector3& point, const btVector3& normal, float distance) {
    hit.point = FromBt(point);
    hit.normal = Normalized(FromBt(normal));
    hit.distance = distance;
    hit.collider = c->raw;
    hit.sceneObject = &c->raw->sceneObject();
    hit.transform = &c->raw->transform();
    hit.layer = c->layer;
    hit.body = c->body ? c->body->raw : nullptr;
}

namespace {

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const QueryFilter& f, float minApproach = -2.f)
        : ClosestConvexResultCallback(from, to), filter(f), direction((to - from).normalized()), minApproach(minApproach) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        auto* owner = static_cast<Owner*>(r.m_hitCollisionObject->getUserPointer());
        int child = -1;
        if (owner && owner->kind == Owner::kBody && r.m_localShapeInfo) child = r.m_localShapeInfo->m_triangleIndex;
        ShapeState* c = HitCollider(r.m_hitCollisionObject, child);
        if (!filter.ColliderMayHit(c)) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (-n.dot(direction) < minApproach) return m_closestHitFraction;
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    QueryFilter filter;
    btVector3 direction;
    float minApproach;  // hits met less head-on than this do not count
    ShapeState* collider = nullptr;
};

}  // namespace

bool RaySegment(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to,
                float& reach) {
    const float len = Magnitude(direction);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const Vector3 dir = direction / len;
    reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    from = ToBt(origin);
    to = ToBt(origin + dir * reach);
    return true;
}

BroadphaseRay::BroadphaseRay(const btVector3& from, const btVector3& to) : from(from) {
    // As the world's ray query sets up its walk of the broadphase.
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inverse[i] < 0;
    }
    lambdaMax = dir.dot(to - from);
}

bool BroadphaseRay::Crosses(const btBroadphaseProxy* proxy) const {
    const btDbvtNode* leaf = proxy ? static_cast<const btDbvtProxy*>(proxy)->leaf : nullptr;
    if (!leaf) return true;
    const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
    btScalar tmin = 1;
    return btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax);
}

void SegmentBox(const btVector3& from, const btVector3& to, btVector3& lo, btVector3& hi) {
    lo = from;
    hi = from;
    lo.setMin(to);
    hi.setMax(to);
}

bool TestedOneByOne(const btCollisionObject* o) {
    auto* owner = static_cast<const Owner*>(o->getUserPointer());
    return owner && !(owner->kind == Owner::kCollider && owner->collider->key.trigger) && !IsStaticMesh(o);
}

void GatheredRay::Test(const btCollisionObject* o, RayCallback& cb) const {
    if (!cb.filter.ObjectMayHit(o)) return;
    if (!broadphase.Crosses(o->getBroadphaseHandle()) || !RayMayHit(o, from)) return;
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                    o->getWorldTransform(), cb);
}

bool RayMayHit(const btCollisionObject* o, const btVector3& from) {
    auto* owner = static_cast<const Owner*>(o->getUserPointer());
    if (!owner || owner->kind != Owner::kBody) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return true;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    if (compound->getNumChildShapes() != 1 || compound->getChildShape(0)->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
    const btVector3 half = static_cast<const btBoxShape*>(compound->getChildShape(0))->getHalfExtentsWithMargin();
    const btVector3 a = (o->getWorldTransform() * compound->getChildTransform(0)).invXform(from);
    // Well inside: far beyond rounding.
    constexpr float kInside = 0.01f;
    return !(std::fabs(a.x()) < half.x() - kInside && std::fabs(a.y()) < half.y() - kInside &&
             std::fabs(a.z()) < half.z() - kInside);
}

bool Queries::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                    bool hitTriggers, const BodyState* skipBody, int layerOfCaster, const ShapeState* only) {
    btVector3 from, to;
    float reach = 0;
    if (!RaySegment(origin, direction, maxDistance, from, to, reach)) return false;
    RayCallback cb(from, to, QueryFilter{&world_, layerMask, hitTriggers, skipBody, layerOfCaster, only});
    world_.world->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    return true;
}

bool Queries::CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                       int layerMask) {
    const float len = Magnitude(direction);
    if (!(len > 0) || !(maxDistance > 0) || !(radius > 0)) return false;
    const Vector3 dir = direction / len;
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * reach));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), QueryFilter{&world_, layerMask, false, nullptr, -1, nullptr});
    world_.world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    return true;
}

bool Queries::SweepSphere(const btVector3& from, const btVector3& to, float radius, const BodyState* skip,
                          uint32_t collidesWith, float minApproach, float& fraction, btVector3& normal) {
    btSphereShape sphere(radius);
    QueryFilter f{&world_, Layers::kAllLayers, false, skip, -1, nullptr, collidesWith};
    SweepCallback cb(from, to, f, minApproach);
    world_.world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit() || !cb.collider) return false;
    fraction = cb.m_closestHitFraction;
    normal = cb.m_hitNormalWorld;
    return true;
}

}  // namespace engine::physics_detail
