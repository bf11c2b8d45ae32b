// RayFan: one box query for a sweep of rays.
#include "platform/physics/RayFan.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine {

using namespace physics_detail;

// Answers a sweep of rays from one gathered list of objects instead of a world query per ray.
// Gather syncs the world, stores the box and layer mask, and fills objects_ from a wider cache of
// statics plus the bodies near the box. CastRay tests that list, then the static triangle grid,
// and keeps the closest hit. The list holds plain pointers, so it counts only until the next step
// or change of statics or membership; after that, or for a ray leaving the box, CastRay asks
// Physics::CastRay.
void RayFan::Gather(const Vector3& centre, float reach, int layerMask) {
    // Written as a negated comparison so that NaN is refused along with negative reaches.
    if (!(reach >= 0) || !std::isfinite(reach)) {
        objects_.clear();
        gathered_ = false;
        return;
    }
    Gather(centre - Vector3(reach, reach, reach), centre + Vector3(reach, reach, reach), layerMask);
}

void RayFan::SegmentsBox(const Vector3& from, std::initializer_list<Vector3> ends, Vector3& lo, Vector3& hi) {
    lo = hi = from;
    for (const Vector3& e : ends) {
        lo = glm::min(lo, e);
        hi = glm::max(hi, e);
    }
    // CastRay takes the gathered path only for segments wholly inside the box, so rounding at an
    // end must not push a ray out.
    constexpr float kPad = 0.1f;
    lo -= Vector3(kPad, kPad, kPad);
    hi += Vector3(kPad, kPad, kPad);
}

void RayFan::Gather(const Vector3& lo, const Vector3& hi, int layerMask) {
    objects_.clear();
    gathered_ = false;
    physics_detail::World* w = TheWorld();
    if (!w || !(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) || !std::isfinite(lo.x + lo.y + lo.z + hi.x + hi.y + hi.z))
        return;
    // Must come before the epochs and boxes are read, since syncing can change both.
    w->Sync();
    lo_ = lo;
    hi_ = hi;
    layerMask_ = layerMask;
    const btVector3 boxLo = ToBt(lo_), boxHi = ToBt(hi_);
    // The margin lets a moving caster reuse its statics: a sweep over x 0..10 gathers -6..16, so
    // 3..13 reuses them while 8..18 gathers again.
    if (staticsEpoch_ != w->staticEpoch || !BoxWithin(boxLo, boxHi, ToBt(staticsLo_), ToBt(staticsHi_))) {
        constexpr float kMargin = 6.f;
        staticsLo_ = lo_ - Vector3(kMargin, kMargin, kMargin);
        staticsHi_ = hi_ + Vector3(kMargin, kMargin, kMargin);
        staticsEpoch_ = w->staticEpoch;
        statics_.clear();
        // The track's meshes are tested from the triangle grid; bodies are found anew.
        ForEachStaticCollider(*w->broadphase, ToBt(staticsLo_), ToBt(staticsHi_),
                              [&](const btCollisionObject* o, const btVector3& boxLo, const btVector3& boxHi) {
                                  if (!IsStaticMesh(o)) statics_.push_back(Gathered::Of(o, boxLo, boxHi));
                              });
    }
    // Those whose broadphase box meets this sweep's, as the broadphase's box query judges.
    for (const Gathered& g : statics_)
        if (g.lo[0] <= hi_.x && g.hi[0] >= lo_.x && g.lo[1] <= hi_.y && g.hi[1] >= lo_.y && g.lo[2] <= hi_.z &&
            g.hi[2] >= lo_.z)
            objects_.push_back(g);
    thread_local std::vector<const btCollisionObject*> near;
    w->bodyBoxes.Near(*w, boxLo, boxHi, nullptr, near);
    for (const btCollisionObject* o : near) {
        btVector3 bodyLo, bodyHi;
        LeafBox(o->getBroadphaseHandle(), bodyLo, bodyHi);
        objects_.push_back(Gathered::Of(o, bodyLo, bodyHi));
    }
    // These stamps are what CastRay compares to tell whether the list still holds.
    step_ = w->steps;
    staticEpoch_ = w->staticEpoch;
    memberEpoch_ = w->members.epoch();
    gathered_ = true;
}

bool RayFan::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance) {
    physics_detail::World* w = TheWorld();
    if (!w) return false;
    btVector3 from, to;
    float reach = 0;
    if (!RaySegment(origin, direction, maxDistance, from, to, reach)) return false;
    btVector3 rayLo, rayHi;
    SegmentBox(from, to, rayLo, rayHi);
    const bool fresh = gathered_ && step_ == w->steps && staticEpoch_ == w->staticEpoch && memberEpoch_ == w->members.epoch();
    if (!fresh || !BoxWithin(rayLo, rayHi, ToBt(lo_), ToBt(hi_)))
        return Physics::CastRay(origin, direction, hit, maxDistance, layerMask_, false);

    RayCallback cb(from, to, QueryFilter{w, layerMask_, false, nullptr, -1, nullptr});
    const GatheredRay ray(from, to);
    // A ray whose box misses an object's broadphase box by more than rounding cannot cross it;
    // closer ones get the broadphase's own test.
    constexpr float kPad = 0.001f;
    for (const Gathered& g : objects_) {
        // A hit at fraction 0 lies at the ray's start, so nothing can be closer.
        if (cb.m_closestHitFraction == 0) break;
        if (rayLo.x() > g.hi[0] + kPad || rayHi.x() < g.lo[0] - kPad || rayLo.y() > g.hi[1] + kPad ||
            rayHi.y() < g.lo[1] - kPad || rayLo.z() > g.hi[2] + kPad || rayHi.z() < g.lo[2] - kPad)
            continue;
        ray.Test(static_cast<const btCollisionObject*>(g.object), cb);
    }
    // The same callback goes on to the triangles, carrying the closest object hit so far.
    if (cb.m_closestHitFraction > 0) w->staticTriangles.CastRay(*w, from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    // The fraction is of the segment's length: 0.25 along a reach of 40 gives a distance of 10.
    FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    return true;
}

}  // namespace engine
