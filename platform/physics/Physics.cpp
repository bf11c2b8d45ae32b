// World-level settings and queries: gravity, the layer matrix, ray and sphere casts.
#include "platform/physics/Physics.h"

#include <cmath>

#include "platform/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// Settings made while no world exists (before Engine::Init) wait for none: they are lost
// with the next Init, which reads build.json again.
physics_detail::World* W() { return physics_detail::TheWorld(); }

uint32_t Bit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

}  // namespace

Vector3 Physics::gravity() { return W() ? W()->gravity : Vector3(0, -9.81f, 0); }

void Physics::SetGravity(const Vector3& g) {
    auto* w = W();
    if (!w) return;
    w->gravity = g;
    for (auto& b : w->bodies) {
        if (!b->inWorld) continue;
        b->body->setGravity(b->useGravity ? ToBt(g) : btVector3(0, 0, 0));
        b->body->activate(true);
    }
}

void Physics::SetLayersCollide(int a, int b, bool collide) {
    auto* w = W();
    if (!w || a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        w->collisionMask[a] |= Bit(b);
        w->collisionMask[b] |= Bit(a);
    } else {
        w->collisionMask[a] &= ~Bit(b);
        w->collisionMask[b] &= ~Bit(a);
    }
}

bool Physics::LayersCollide(int a, int b) {
    auto* w = W();
    if (!w || a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (w->collisionMask[a] & Bit(b)) != 0;
}

uint32_t Physics::CollisionMaskOf(int layer) {
    auto* w = W();
    if (!w || layer < 0 || layer >= 32) return 0xFFFFFFFFu;
    return w->collisionMask[layer];
}

void Physics::ResetSettings() {
    if (auto* w = W()) {
        w->ResetSettings();
        SetGravity(w->gravity);
    }
}

bool Physics::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                      bool hitTriggers) {
    auto* w = W();
    if (!w) return false;
    w->Sync();
    return w->CastRay(origin, direction, hit, maxDistance, layerMask, hitTriggers, nullptr, -1);
}

bool Physics::CastRay(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
    RayHit hit;
    return CastRay(origin, direction, hit, maxDistance, layerMask, false);
}

bool Physics::CastLine(const Vector3& start, const Vector3& end, RayHit& hit, int layerMask) {
    const Vector3 d = end - start;
    const float len = Magnitude(d);
    if (len <= 0) return false;
    return CastRay(start, d / len, hit, len, layerMask, false);
}

bool Physics::CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                         int layerMask) {
    auto* w = W();
    if (!w) return false;
    w->Sync();
    return w->CastSphere(origin, radius, direction, hit, maxDistance, layerMask);
}

// --- the world's queries ------------------------------------------------------------------

namespace physics_detail {

namespace {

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

struct Filter {
    const World* world;
    int layerMask;
    bool hitTriggers;
    const BodyState* skipBody;
    int casterLayer;
    const ShapeState* only;
    uint32_t collidesWith = 0xFFFFFFFFu;

    bool ObjectMayHit(const btCollisionObject* o) const {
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
    bool ColliderMayHit(const ShapeState* c) const {
        if (!c) return false;
        if (only && c != only) return false;
        if (c->key.trigger && !hitTriggers) return false;
        if ((static_cast<uint32_t>(layerMask) & (1u << (c->layer & 31))) == 0) return false;
        if (casterLayer >= 0 && (world->collisionMask[casterLayer & 31] & (1u << (c->layer & 31))) == 0) return false;
        if ((collidesWith & (1u << (c->layer & 31))) == 0) return false;
        return true;
    }
};

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const Filter& f)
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
    Filter filter;
    ShapeState* collider = nullptr;
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const Filter& f)
        : ClosestConvexResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        auto* owner = static_cast<Owner*>(r.m_hitCollisionObject->getUserPointer());
        int child = -1;
        if (owner && owner->kind == Owner::kBody && r.m_localShapeInfo) child = r.m_localShapeInfo->m_triangleIndex;
        ShapeState* c = HitCollider(r.m_hitCollisionObject, child);
        if (!filter.ColliderMayHit(c)) return m_closestHitFraction;
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    Filter filter;
    ShapeState* collider = nullptr;
};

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

}  // namespace

bool World::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                    bool hitTriggers, const BodyState* skipBody, int layerOfCaster, const ShapeState* only) {
    const float len = Magnitude(direction);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const Vector3 dir = direction / len;
    // An endless ray is cut at a distance no track reaches.
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    RayCallback cb(from, to, Filter{this, layerMask, hitTriggers, skipBody, layerOfCaster, only});
    world->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    return true;
}

bool World::CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                       int layerMask) {
    const float len = Magnitude(direction);
    if (!(len > 0) || !(maxDistance > 0) || !(radius > 0)) return false;
    const Vector3 dir = direction / len;
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * reach));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), Filter{this, layerMask, false, nullptr, -1, nullptr});
    world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    FillHit(hit, cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * reach);
    return true;
}

bool World::SweepSphere(const btVector3& from, const btVector3& to, float radius, const BodyState* skip,
                        uint32_t collidesWith, float& fraction) {
    btSphereShape sphere(radius);
    Filter f{this, Layers::kAllLayers, false, skip, -1, nullptr, collidesWith};
    SweepCallback cb(from, to, f);
    world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                           btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.hasHit() || !cb.collider) return false;
    fraction = cb.m_closestHitFraction;
    return true;
}

}  // namespace physics_detail

}  // namespace engine
