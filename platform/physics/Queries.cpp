// Queries: rays and swept spheres against the world's colliders, filtered by layer, by the
// caster's own body and, for triggers, by whether the caller wants them.
#include "platform/physics/Queries.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/TriangleGrid.h"

namespace engine::physics_detail {

// First, coarse pass, judged per Bullet object. A body passes if at least one of its layers is in
// the mask, so a passing body may still own colliders the query must not hit; ColliderMayHit
// settles that for the child actually met. Objects without an owner record are never hit.
bool QueryFilter::ObjectMayHit(const btCollisionObject* o) const {
    auto* owner = static_cast<Owner*>(o->getUserPointer());
    if (!owner) return false;
    if (owner->kind == Owner::kBody) {
        if (owner->body == skipBody) return false;
        // A single collider inside a body can't be picked out here, so its whole body passes. If
        // the wanted collider has no body, every body is refused.
        if (only && only->body != owner->body) return false;
        // A union of zero means no layers are recorded for the body, so it is let through and the
        // collider test decides.
        return (owner->body->layerUnion & static_cast<uint32_t>(layerMask)) != 0 || owner->body->layerUnion == 0;
    }
    const ShapeState* c = owner->collider;
    if (only && c != only) return false;
    // The null check matters: static colliders have a null body, and comparing them with a null
    // skipBody would drop them all.
    if (skipBody && c->body == skipBody) return false;
    return ColliderMayHit(c);
}

// The exact test for one collider; all conditions must hold. Null is refused, so callers can pass
// on HitCollider's result unchecked.
bool QueryFilter::ColliderMayHit(const ShapeState* c) const {
    if (!c) return false;
    if (only && c != only) return false;
    if (c->key.trigger && !hitTriggers) return false;
    if ((static_cast<uint32_t>(layerMask) & (1u << (c->layer & 31))) == 0) return false;
    // A negative caster layer switches the layer matrix off. Otherwise the row of the caster's
    // layer must hold the collider's bit: for a collider on layer 3 that is 1 << 3 = 8.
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
    // An index of -1 means Bullet named no child. Null then makes the hit count as none.
    if (childIndex < 0 || childIndex >= comp->getNumChildShapes()) return nullptr;
    auto* so = static_cast<Owner*>(comp->getChildShape(childIndex)->getUserPointer());
    return (so && so->kind == Owner::kCollider) ? so->collider : nullptr;
}

// The collider must not be null. The distance is stored as given, so callers first turn Bullet's
// fraction of the path into world units.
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

// Keeps the nearest accepted hit of a swept shape together with its collider. Objects are filtered
// before the costly sweep, then each contact is filtered again by its own collider.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    // The two ends must differ, because the direction between them is normalized. The default of
    // -2 turns the approach test off, as the dot product of two unit vectors stays within -1 to 1.
    SweepCallback(const btVector3& from, const btVector3& to, const QueryFilter& f, float minApproach = -2.f)
        : ClosestConvexResultCallback(from, to), filter(f), direction((to - from).normalized()), minApproach(minApproach) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        auto* owner = static_cast<Owner*>(r.m_hitCollisionObject->getUserPointer());
        int child = -1;
        // For a compound, Bullet puts the child's index in the triangle field. For a lone mesh the
        // same field is a real triangle number, so it is read for bodies only.
        if (owner && owner->kind == Owner::kBody && r.m_localShapeInfo) child = r.m_localShapeInfo->m_triangleIndex;
        ShapeState* c = HitCollider(r.m_hitCollisionObject, child);
        // Returning the unchanged fraction leaves the sweep at its present length, so a refused
        // hit can't hide an accepted one further along.
        if (!filter.ColliderMayHit(c)) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Moving along (0, -1, 0) onto a normal of (0, 1, 0) gives 1, fully head-on; sliding along
        // a wall gives 0, and leaving a surface gives a negative value.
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
    // Written as negated comparisons so that NaN is refused as well as zero and negative values.
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const Vector3 dir = direction / len;
    // An endless ray is cut to a finite length, since Bullet needs a real end point. Hit fractions
    // must be multiplied by this reach, not by the caller's maxDistance.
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
        // A zero component gets a huge inverse instead of a division by zero. From (0, 0, 0) to
        // (3, 0, 4) the direction is (0.6, 0, 0.8), and lambdaMax below becomes the length, 5.
        inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inverse[i] < 0;
    }
    lambdaMax = dir.dot(to - from);
}

bool BroadphaseRay::Crosses(const btBroadphaseProxy* proxy) const {
    const btDbvtNode* leaf = proxy ? static_cast<const btDbvtProxy*>(proxy)->leaf : nullptr;
    // Without a tree leaf there is no box to rule the object out, so it goes on to the exact test.
    if (!leaf) return true;
    const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
    btScalar tmin = 1;
    return btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax);
}

// True only for solid colliders without a body. Triggers and objects with no owner record are left
// out.
bool IsStaticCollider(const btCollisionObject* o) {
    auto* owner = static_cast<const Owner*>(o->getUserPointer());
    return owner && owner->kind == Owner::kCollider && !owner->collider->body && !owner->collider->key.trigger;
}

void LeafBox(const btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi) {
    const btDbvtNode* leaf = proxy ? static_cast<const btDbvtProxy*>(proxy)->leaf : nullptr;
    const btVector3 far(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    // A missing leaf yields a box covering all space, so that overlap tests keep the object, in
    // line with Crosses.
    lo = leaf ? leaf->volume.Mins() : -far;
    hi = leaf ? leaf->volume.Maxs() : far;
}

// The cheap tests come first: filter, broadphase box, then exact shape. The callback carries its
// closest fraction from one call to the next, so testing a list of objects leaves the nearest hit.
void GatheredRay::Test(const btCollisionObject* o, RayCallback& cb) const {
    if (!cb.filter.ObjectMayHit(o)) return;
    if (!broadphase.Crosses(o->getBroadphaseHandle())) return;
    RayTestObject(fromT, toT, o, cb);
}

namespace {

// Where the segment from→to (fractions 0..1) enters the box of half-size `half` centred on
// the frame `box`; false when it misses it, or starts inside it.
bool RayEntersBox(const btVector3& from, const btVector3& to, const btTransform& box, const btVector3& half,
                  btScalar& fraction, btVector3& normal) {
    // Working in the box's own frame turns its faces into axis-aligned slabs. The fractions stay
    // those of the original segment.
    const btVector3 a = box.invXform(from), d = box.invXform(to) - a;
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (d[k] == btScalar(0)) {
            if (a[k] < -half[k] || a[k] > half[k]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[k];
        btScalar t0 = (-half[k] - a[k]) * inv, t1 = (half[k] - a[k]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        // The last slab entered gives the face that is hit. With half-size 1, going from x = -3 to
        // x = 1 enters at (-1 + 3) / 4 = 0.5, which is x = -1.
        if (t0 > enter) {
            enter = t0;
            axis = k;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // A negative entry means the start is inside the box or already past it; an entry above 1 lies
    // beyond the end. Starting exactly on a face gives 0 and counts.
    if (axis < 0 || enter < 0 || enter > 1) return false;
    btVector3 local(0, 0, 0);
    // The normal points back against the travel along the entered axis.
    local[axis] = d[axis] > 0 ? btScalar(-1) : btScalar(1);
    fraction = enter;
    normal = box.getBasis() * local;
    return true;
}

void ReportBoxHit(const btCollisionObject* o, int child, const btVector3& from, const btVector3& to,
                  const btTransform& box, const btBoxShape& shape, btCollisionWorld::RayResultCallback& cb) {
    btScalar fraction = 0;
    btVector3 normal;
    if (!RayEntersBox(from, to, box, shape.getHalfExtentsWithMargin(), fraction, normal)) return;
    // Only strictly nearer hits are passed on, so on a tie the earlier one stays.
    if (!(fraction < cb.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    // The child index goes where Bullet puts it for compounds, so one callback can read hits from
    // both paths.
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, fraction);
    cb.addSingleResult(r, true);
}

}  // namespace

// An empty compound also counts as all boxes; the loop in RayTestObject then reports nothing for
// it.
bool AllBoxes(const btCompoundShape& c) {
    for (int i = 0; i < c.getNumChildShapes(); ++i)
        if (!AsBox(c.getChildShape(i))) return false;
    return true;
}

void RayTestObject(const btTransform& fromT, const btTransform& toT, const btCollisionObject* o,
                   btCollisionWorld::RayResultCallback& cb) {
    const btCollisionShape* shape = o->getCollisionShape();
    const btVector3& from = fromT.getOrigin();
    const btVector3& to = toT.getOrigin();
    if (const btBoxShape* box = AsBox(shape)) {
        ReportBoxHit(o, -1, from, to, o->getWorldTransform(), *box, cb);
        return;
    }
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto& compound = *static_cast<const btCompoundShape*>(shape);
        if (AllBoxes(compound)) {
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                ReportBoxHit(o, i, from, to, o->getWorldTransform() * compound.getChildTransform(i),
                             *static_cast<const btBoxShape*>(compound.getChildShape(i)), cb);
            return;
        }
    }
    // Every other shape, including a compound with even one child that is no box, is left whole to
    // Bullet's own test.
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), shape, o->getWorldTransform(), cb);
}

namespace {

// The world's ray query as the library walks it (the broadphase's ray walk, the callback's
// filter, then each object's exact test), with boxes met by the slab test.
struct WorldRay final : btBroadphaseRayCallback {
    WorldRay(const btVector3& from, const btVector3& to, RayCallback& cb)
        : fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to), cb(cb) {
        // The broadphase reads these inherited fields during its walk, so they must be filled
        // before rayTest is called.
        const BroadphaseRay walk(from, to);
        m_rayDirectionInverse = walk.inverse;
        for (int i = 0; i < 3; ++i) m_signs[i] = walk.signs[i];
        m_lambda_max = walk.lambdaMax;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start, so the remaining objects need no
        // exact test.
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (cb.needsCollision(const_cast<btCollisionObject*>(o)->getBroadphaseHandle())) RayTestObject(fromT, toT, o, cb);
        return true;
    }
    btTransform fromT, toT;
    RayCallback& cb;
};

}  // namespace

// The direction need not have unit length. On a miss the caller's hit is left untouched.
bool Queries::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                    bool hitTriggers, const BodyState* skipBody, int layerOfCaster, const ShapeState* only) {
    btVector3 from, to;
    float reach = 0;
    if (!RaySegment(origin, direction, maxDistance, from, to, reach)) return false;
    RayCallback cb(from, to, QueryFilter{&world_, layerMask, hitTriggers, skipBody, layerOfCaster, only});
    WorldRay walk(from, to, cb);
    world_.broadphase->rayTest(from, to, walk);
    if (!cb.hasHit() || !cb.collider) return false;
    FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    return true;
}

// Triggers are never hit, and no body or caster layer is excluded. The distance is how far the
// centre travels: a sphere of radius 0.5 dropped from height 3 onto flat ground reports about 2.5.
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

// Takes every layer in the layer mask and narrows by collidesWith instead. It returns a fraction
// of the path, not a distance, and writes the outputs only on a hit.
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
