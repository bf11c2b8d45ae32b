// NearbyTriangles: the wheel rays' own triangles, refreshed as the body moves on.
#include "platform/physics/NearbyTriangles.h"

#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

// A hit just outside a triangle's edge still counts (the test allows for rounding); the
// padding keeps such triangles among the candidates.
constexpr float kTrianglePad = 0.01f;

bool Inside(const btVector3& lo, const btVector3& hi, const btVector3& boxLo, const btVector3& boxHi) {
    return lo.x() >= boxLo.x() && lo.y() >= boxLo.y() && lo.z() >= boxLo.z() && hi.x() <= boxHi.x() &&
           hi.y() <= boxHi.y() && hi.z() <= boxHi.z();
}

bool Overlap(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo, const btVector3& bHi) {
    return aLo.x() <= bHi.x() && aHi.x() >= bLo.x() && aLo.y() <= bHi.y() && aHi.y() >= bLo.y() && aLo.z() <= bHi.z() &&
           aHi.z() >= bLo.z();
}

// The broadphase's own test of a ray against an object's box, which decides what the world
// query looks at: that box may lag behind a body that was pushed during the last step.
struct BroadphaseRay {
    BroadphaseRay(const btVector3& from, const btVector3& to) : from(from) {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            signs[i] = inverse[i] < 0;
        }
        lambdaMax = dir.dot(to - from);
    }
    bool Crosses(const btBroadphaseProxy* proxy) const {
        const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
        if (!leaf) return true;
        const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
        btScalar tmin = 1;
        return btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax);
    }
    btVector3 from, inverse;
    unsigned int signs[3];
    btScalar lambdaMax;
};

// A static triangle mesh: its triangles are cached, never walked per ray.
bool IsCachedMesh(const btCollisionObject* o) {
    auto* owner = static_cast<const Owner*>(o->getUserPointer());
    return owner && owner->kind == Owner::kCollider && !owner->collider->body &&
           o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// One triangle tested against the ray in the mesh's frame, the hit handed on as the world
// query hands on a mesh hit: the normal turned into the world, the fraction along the ray.
struct TriangleRay final : btTriangleRaycastCallback {
    TriangleRay(const btVector3& from, const btVector3& to, RayCallback& cb, const btCollisionObject* object)
        : btTriangleRaycastCallback(from, to, cb.m_flags), result(cb), object(object) {}
    btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int partId, int triangleIndex) override {
        btCollisionWorld::LocalShapeInfo shapeInfo;
        shapeInfo.m_shapePart = partId;
        shapeInfo.m_triangleIndex = triangleIndex;
        const btVector3 hitNormalWorld = object->getWorldTransform().getBasis() * hitNormalLocal;
        btCollisionWorld::LocalRayResult r(object, &shapeInfo, hitNormalWorld, hitFraction);
        return result.addSingleResult(r, true);
    }
    RayCallback& result;
    const btCollisionObject* object;
};

}  // namespace

bool NearbyTriangles::CastRay(World& world, const BodyState& self, const Vector3& origin, const Vector3& direction,
                              float maxDistance, int casterLayer, RayHit& hit) {
    // The same ray as the world query's, to the bit.
    const float len = Magnitude(direction);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const Vector3 dir = direction / len;
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    btVector3 rayLo = from, rayHi = from;
    rayLo.setMin(to);
    rayHi.setMax(to);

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
    if (epoch_ != world.staticEpoch || !Inside(rayLo, rayHi, boxLo_, boxHi_)) {
        btVector3 lo, hi;
        around(kMargin, lo, hi);
        Refresh(world, lo, hi);
    }
    if (othersStep_ != world.steps || !Inside(rayLo, rayHi, othersLo_, othersHi_)) {
        btVector3 lo, hi;
        around(1.f, lo, hi);
        GatherOthers(world, self, lo, hi);
    }

    RayCallback cb(from, to, QueryFilter{&world, Layers::kAllLayers, false, &self, casterLayer, nullptr});
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    const BroadphaseRay broadphaseRay(from, to);
    for (const btCollisionObject* o : others_) {
        if (cb.m_closestHitFraction == 0) break;
        if (!cb.filter.ObjectMayHit(o)) continue;
        if (!broadphaseRay.Crosses(o->getBroadphaseHandle())) continue;
        btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                        o->getWorldTransform(), cb);
    }
    for (const MeshRange& m : meshes_) {
        if (cb.m_closestHitFraction == 0) break;
        if (!cb.filter.ObjectMayHit(m.object)) continue;
        const btVector3 localFrom = m.toLocal * from, localTo = m.toLocal * to;
        btVector3 lo = localFrom, hi = localFrom;
        lo.setMin(localTo);
        hi.setMax(localTo);
        TriangleRay tr(localFrom, localTo, cb, m.object);
        tr.m_hitFraction = cb.m_closestHitFraction;
        for (size_t i = m.first, end = m.first + m.count; i < end; ++i) {
            Triangle& t = triangles_[i];
            if (Overlap(lo, hi, t.lo, t.hi)) tr.processTriangle(t.v, t.part, t.index);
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

    struct Meshes final : btBroadphaseAabbCallback {
        explicit Meshes(std::vector<MeshRange>& out) : out(out) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (IsCachedMesh(o)) out.push_back(MeshRange{o, o->getWorldTransform().inverse(), 0, 0});
            return true;
        }
        std::vector<MeshRange>& out;
    } meshes(meshes_);
    world.broadphase->aabbTest(lo, hi, meshes);

    struct Collect final : btTriangleCallback {
        explicit Collect(std::vector<Triangle>& out) : out(out) {}
        void processTriangle(btVector3* v, int part, int index) override {
            Triangle& t = out.emplace_back();
            t.v[0] = v[0], t.v[1] = v[1], t.v[2] = v[2];
            t.lo = v[0], t.hi = v[0];
            for (int k = 1; k < 3; ++k) t.lo.setMin(v[k]), t.hi.setMax(v[k]);
            t.lo -= btVector3(kTrianglePad, kTrianglePad, kTrianglePad);
            t.hi += btVector3(kTrianglePad, kTrianglePad, kTrianglePad);
            t.part = part;
            t.index = index;
        }
        std::vector<Triangle>& out;
    } collect(triangles_);
    for (MeshRange& m : meshes_) {
        btVector3 localLo, localHi;
        btTransformAabb(lo, hi, 0, m.toLocal, localLo, localHi);
        m.first = triangles_.size();
        static_cast<const btBvhTriangleMeshShape*>(m.object->getCollisionShape())->processAllTriangles(&collect, localLo, localHi);
        m.count = triangles_.size() - m.first;
    }
}

void NearbyTriangles::GatherOthers(World& world, const BodyState& self, const btVector3& lo, const btVector3& hi) {
    othersLo_ = lo;
    othersHi_ = hi;
    othersStep_ = world.steps;
    others_.clear();
    struct Others final : btBroadphaseAabbCallback {
        Others(std::vector<const btCollisionObject*>& out, const btCollisionObject* self) : out(out), self(self) {}
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self || IsCachedMesh(o)) return true;
            auto* owner = static_cast<const Owner*>(o->getUserPointer());
            if (!owner || (owner->kind == Owner::kCollider && owner->collider->key.trigger)) return true;
            out.push_back(o);
            return true;
        }
        std::vector<const btCollisionObject*>& out;
        const btCollisionObject* self;
    } others(others_, self.body.get());
    world.broadphase->aabbTest(lo, hi, others);
}

}  // namespace engine::physics_detail
