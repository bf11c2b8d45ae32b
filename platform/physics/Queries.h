#pragma once
// Ray and sphere casts against the world, honouring the layer matrix.
#include <cstdint>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

// Which colliders a query may meet: by layer, by the caster's own body and, for triggers,
// by whether the caller wants them.
struct QueryFilter {
    const World* world;
    int layerMask;
    bool hitTriggers;
    const BodyState* skipBody;
    int casterLayer;
    const ShapeState* only;
    uint32_t collidesWith = 0xFFFFFFFFu;

    bool ObjectMayHit(const btCollisionObject* o) const;
    bool ColliderMayHit(const ShapeState* c) const;
};

// Which collider a hit object (and compound child) stands for.
ShapeState* HitCollider(const btCollisionObject* o, int childIndex);

// The closest hit of a ray among the colliders the filter lets through.
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* owner = static_cast<Owner*>(r.m_collisionObject->getUserPointer());
        int child = -1;
        if (owner && owner->kind == Owner::kBody && r.m_localShapeInfo) child = r.m_localShapeInfo->m_triangleIndex;
        ShapeState* c = HitCollider(r.m_collisionObject, child);
        if (!filter.ColliderMayHit(c)) return m_closestHitFraction;
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    QueryFilter filter;
    ShapeState* collider = nullptr;
};

void FillHit(RayHit& hit, ShapeState* c, const btVector3& point, const btVector3& normal, float distance);

// The segment a ray query tests: the direction made unit, an endless ray cut at a distance
// no track reaches. False for a ray that can hit nothing (no direction, no length).
bool RaySegment(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to,
                float& reach);

// A box shape (nullptr for any other), and whether a compound holds boxes only (a vehicle's
// body): what the ray and trigger tests of our own meet with box tests.
inline const btBoxShape* AsBox(const btCollisionShape* s) {
    return s && s->getShapeType() == BOX_SHAPE_PROXYTYPE ? static_cast<const btBoxShape*>(s) : nullptr;
}
bool AllBoxes(const btCompoundShape& c);

// The exact test of a ray against one object, reported to the callback as the library's
// single-object ray test reports it (a body's child by its index). Boxes, alone or as the
// children of a body, are met by a slab test: where the ray enters the box, on the face it
// enters through. The library's general test walks toward a box and may report a hit where
// the ray only crosses a face's plane, metres beyond the box. A ray that starts inside a box
// does not hit it, as before: a driver's sensors start inside their own vehicle.
void RayTestObject(const btTransform& fromT, const btTransform& toT, const btCollisionObject* o,
                   btCollisionWorld::RayResultCallback& cb);

// The broadphase's own test of a ray against an object's box, which decides what the world
// query looks at: that box may lag behind a body that was pushed during the last step.
struct BroadphaseRay {
    BroadphaseRay(const btVector3& from, const btVector3& to);
    bool Crosses(const btBroadphaseProxy* proxy) const;
    btVector3 from, inverse;
    unsigned int signs[3];
    btScalar lambdaMax;
};

// The box a ray's segment spans, and boxes against boxes.
inline void SegmentBox(const btVector3& from, const btVector3& to, btVector3& lo, btVector3& hi) {
    lo = from;
    hi = from;
    lo.setMin(to);
    hi.setMax(to);
}
inline bool BoxesOverlap(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo, const btVector3& bHi) {
    return aLo.x() <= bHi.x() && aHi.x() >= bLo.x() && aLo.y() <= bHi.y() && aHi.y() >= bLo.y() && aLo.z() <= bHi.z() &&
           aHi.z() >= bLo.z();
}
inline bool BoxWithin(const btVector3& lo, const btVector3& hi, const btVector3& boxLo, const btVector3& boxHi) {
    return lo.x() >= boxLo.x() && lo.y() >= boxLo.y() && lo.z() >= boxLo.z() && hi.x() <= boxHi.x() &&
           hi.y() <= boxHi.y() && hi.z() <= boxHi.z();
}

// A static collider's own object: solid and part of no body (a barrier block, a track mesh).
// Rays cast from what was gathered (the wheel rays' and the sensors' sweeps) test these, but
// not the track's meshes, whose triangles come from caches, one by one, and the bodies.
bool IsStaticCollider(const btCollisionObject* o);

// The box the broadphase keeps for an object (endless for one it does not hold).
void LeafBox(const btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi);

// Hands visit(object, lo, hi) each static collider whose broadphase box meets lo..hi, with
// that box, in the broadphase's order: what the caches of statics around a body gather.
template <class Visit>
void ForEachStaticCollider(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi, Visit&& visit) {
    struct Collect final : btBroadphaseAabbCallback {
        explicit Collect(Visit& visit) : visit(visit) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!IsStaticCollider(o)) return true;
            btVector3 boxLo, boxHi;
            LeafBox(proxy, boxLo, boxHi);
            visit(o, boxLo, boxHi);
            return true;
        }
        Visit& visit;
    } collect(visit);
    broadphase.aabbTest(lo, hi, collect);
}

// One gathered object against the ray, as the world query would meet it: the callback's
// filter, the broadphase's own box test, then the exact test.
struct GatheredRay {
    GatheredRay(const btVector3& from, const btVector3& to)
        : from(from), fromT(btMatrix3x3::getIdentity(), from), toT(btMatrix3x3::getIdentity(), to), broadphase(from, to) {}
    void Test(const btCollisionObject* o, RayCallback& cb) const;
    btVector3 from;
    btTransform fromT, toT;
    BroadphaseRay broadphase;
};

class Queries {
public:
    explicit Queries(World& world) : world_(world) {}

    // skipBody: the caster's own body; layerOfCaster ≥ 0: only what that layer collides
    // with; only: this collider alone.
    bool CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers, const BodyState* skipBody, int layerOfCaster, const ShapeState* only = nullptr);
    bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                    int layerMask);
    // First solid collider (of layers in collidesWith, not of skip) that a sphere on its way
    // runs into: only surfaces it meets at least minApproach head-on (−normal · direction)
    // count, so the ground it slides along does not. normal: the surface's, at the hit.
    bool SweepSphere(const btVector3& from, const btVector3& to, float radius, const BodyState* skip,
                     uint32_t collidesWith, float minApproach, float& fraction, btVector3& normal);

private:
    World& world_;
};

}  // namespace engine::physics_detail
