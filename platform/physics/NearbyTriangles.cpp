// NearbyTriangles: the wheel rays' own triangles, refreshed as the body moves on.
#include "platform/physics/NearbyTriangles.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

bool NearbyTriangles::Holds(const World& world, const btVector3& lo, const btVector3& hi) const {
    return epoch_ == world.staticEpoch && BoxWithin(lo, hi, boxLo_, boxHi_);
}

bool NearbyTriangles::CastRay(World& world, const BodyState& self, const Vector3& origin, const Vector3& direction,
                              float maxDistance, int casterLayer, RayHit& hit) {
    // The same ray as the world query's, to the bit.
    btVector3 from, to;
    float reach = 0;
    if (!RaySegment(origin, direction, maxDistance, from, to, reach)) return false;
    btVector3 rayLo, rayHi;
    SegmentBox(from, to, rayLo, rayHi);

    // Boxes to gather for: the ray and the body, so that its other wheels' rays fall inside.
    auto around = [&](float margin, btVector3& lo, btVector3& hi) {
        lo = rayLo;
        hi = rayHi;
        if (const btBroadphaseProxy* p = self.body->getBroadphaseHandle()) {
            lo.setMin(p->m_aabbMin);
            hi.setMax(p->m_aabbMax);
        }
        lo -= btVector3(margin, margin, margin);
        hi += btVector3(margin, margin, margin);
    };
    if (!Holds(world, rayLo, rayHi)) {
        // Reaching ahead along the body's motion: the rays stay inside for several steps
        // at racing speed, where a box as deep behind as ahead would be left after two.
        btVector3 lo, hi;
        around(kMargin, lo, hi);
        const btVector3 ahead = self.body->getLinearVelocity() * kLookAhead;
        lo.setMin(lo + ahead);
        hi.setMax(hi + ahead);
        Refresh(world, lo, hi);
    }
    if (bodiesStep_ != world.steps || !BoxWithin(rayLo, rayHi, bodiesLo_, bodiesHi_)) {
        btVector3 lo, hi;
        around(1.f, lo, hi);
        GatherBodies(world, self, lo, hi);
    }

    RayCallback cb(from, to, QueryFilter{&world, Layers::kAllLayers, false, &self, casterLayer, nullptr});
    if (!statics_.empty() || !bodies_.empty()) {
        const GatheredRay ray(from, to);
        for (const btCollisionObject* o : statics_) {
            if (cb.m_closestHitFraction == 0) break;
            ray.Test(o, cb);
        }
        for (const btCollisionObject* o : bodies_) {
            if (cb.m_closestHitFraction == 0) break;
            ray.Test(o, cb);
        }
    }
    for (const MeshRange& m : meshes_) {
        if (m.count == 0 || cb.m_closestHitFraction == 0) continue;
        if (!cb.filter.ObjectMayHit(m.object)) continue;
        const btVector3 localFrom = m.toLocal * from, localTo = m.toLocal * to;
        btVector3 lo, hi;
        SegmentBox(localFrom, localTo, lo, hi);
        TriangleRay tr(localFrom, localTo, cb, m.object);
        tr.m_hitFraction = cb.m_closestHitFraction;
        for (size_t i = m.first, end = m.first + m.count; i < end; ++i) {
            CachedTriangle& t = triangles_[i];
            if (BoxesOverlap(lo, hi, t.lo, t.hi)) tr.Test(t);
        }
    }
    const bool found = cb.hasHit() && cb.collider;
    if (found) FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    ++world.wheelRays.rays;
    if (world.crossCheckWheelRays) {
        RayHit other;
        const bool otherFound = world.queries.CastRay(origin, direction, other, maxDistance, Layers::kAllLayers, false, &self, casterLayer);
        ++world.wheelRays.checked;
        if (found != otherFound || (found && (hit.distance != other.distance || hit.point != other.point ||
                                              hit.normal != other.normal || hit.collider != other.collider)))
            ++world.wheelRays.differing;
    }
    return found;
}

void NearbyTriangles::Refresh(World& world, const btVector3& lo, const btVector3& hi) {
    boxLo_ = lo;
    boxHi_ = hi;
    epoch_ = world.staticEpoch;
    ++world.wheelRays.refreshes;
    triangles_.clear();
    meshes_.clear();
    statics_.clear();

    // The track's meshes, and the static colliders a ray is tested against one by one.
    ForEachStaticCollider(*world.broadphase, lo, hi, [&](const btCollisionObject* o, const btVector3&, const btVector3&) {
        if (IsStaticMesh(o)) meshes_.push_back(MeshRange{o, o->getWorldTransform().inverse(), 0, 0});
        else statics_.push_back(o);
    });

    struct Collect final : btTriangleCallback {
        explicit Collect(std::vector<CachedTriangle>& out) : out(out) {}
        void processTriangle(btVector3* v, int part, int index) override { out.emplace_back().Set(v, part, index); }
        std::vector<CachedTriangle>& out;
    } collect(triangles_);
    for (MeshRange& m : meshes_) {
        btVector3 localLo, localHi;
        btTransformAabb(lo, hi, 0, m.toLocal, localLo, localHi);
        m.first = triangles_.size();
        static_cast<const btBvhTriangleMeshShape*>(m.object->getCollisionShape())->processAllTriangles(&collect, localLo, localHi);
        m.count = triangles_.size() - m.first;
        for (size_t i = m.first; i < triangles_.size(); ++i) m.top = std::max(m.top, triangles_[i].hi.y());
    }
}

bool NearbyTriangles::BodyBoxClearOf(const World& world, const btCollisionObject* body, const btCollisionObject& mesh,
                                     const btVector3& meshLo, const btVector3& meshHi, btScalar pad) const {
    // The body's box as the broadphase keeps it (this step's, taken before the pairs are
    // met) holds every part's box; a centimetre more covers the rounding of working each
    // part's box out on its own. When that box lies within the mesh's and clear of the
    // gathered triangles, so does every part's: one test for all of them.
    const btBroadphaseProxy* proxy = body->getBroadphaseHandle();
    if (!proxy) return false;
    const btVector3 slack(btScalar(0.01), btScalar(0.01), btScalar(0.01));
    const btVector3 lo = proxy->m_aabbMin - slack, hi = proxy->m_aabbMax + slack;
    if (!BoxWithin(lo, hi, meshLo, meshHi)) return false;
    const btTransform& meshPose = mesh.getWorldTransform();
    btVector3 localLo, localHi, worldLo, worldHi;
    btTransformAabb(lo, hi, pad, meshPose.inverse(), localLo, localHi);
    btTransformAabb(localLo, localHi, 0, meshPose, worldLo, worldHi);
    bool near = false;
    if (!ForEachTriangle(world, &mesh, worldLo, worldHi, localLo, localHi, [&](const CachedTriangle&) { near = true; }))
        return false;
    return !near;
}

bool NearbyTriangles::ClearOf(const World& world, const btCollisionObject* body, const btCollisionObject* mesh) const {
    const auto* compound = static_cast<const btCompoundShape*>(body->getCollisionShape());
    const btTransform& meshPose = mesh->getWorldTransform();
    const btTransform toMesh = meshPose.inverse() * body->getWorldTransform();
    // The library pads a part's box in the mesh's frame by the mesh's margin; a centimetre
    // more covers the rounding of working the same box out here.
    const btScalar pad = mesh->getCollisionShape()->getMargin() + btScalar(0.01);
    const btVector3 padding(pad, pad, pad);
    // Each part keeps the test it has only while its box meets the mesh's (the library
    // makes and drops them as they start and stop meeting, and with them their manifolds'
    // places in its list): a part near that edge is left to the library.
    btVector3 meshLo, meshHi;
    mesh->getCollisionShape()->getAabb(meshPose, meshLo, meshHi);
    const btVector3 inset(btScalar(0.01), btScalar(0.01), btScalar(0.01));
    meshLo += inset;
    meshHi -= inset;
    if (!BodyBoxClearOf(world, body, *mesh, meshLo, meshHi, pad))
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            btVector3 partLo, partHi;
            compound->getChildShape(i)->getAabb(body->getWorldTransform() * compound->getChildTransform(i), partLo, partHi);
            if (!TestAabbAgainstAabb2(partLo, partHi, meshLo, meshHi)) return false;
            btVector3 lo, hi;
            compound->getChildShape(i)->getAabb(toMesh * compound->getChildTransform(i), lo, hi);
            lo -= padding;
            hi += padding;
            btVector3 worldLo, worldHi;
            btTransformAabb(lo, hi, 0, meshPose, worldLo, worldHi);
            bool near = false;
            if (!ForEachTriangle(world, mesh, worldLo, worldHi, lo, hi, [&](const CachedTriangle&) { near = true; }) || near)
                return false;
        }
    return true;
}

void NearbyTriangles::GatherBodies(World& world, const BodyState& self, const btVector3& lo, const btVector3& hi) {
    bodiesLo_ = lo;
    bodiesHi_ = hi;
    bodiesStep_ = world.steps;
    world.bodyBoxes.Near(world, lo, hi, self.body.get(), bodies_);
}

}  // namespace engine::physics_detail
