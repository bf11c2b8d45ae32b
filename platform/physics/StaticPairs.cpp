// StaticPairs: the track's meshes and the static box triggers met by the world itself.
#include "platform/physics/StaticPairs.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

const Owner* OwnerOf(const btCollisionObject* o) { return static_cast<const Owner*>(o->getUserPointer()); }

// A static box trigger's own object.
bool IsStaticBoxTrigger(const btCollisionObject* o) {
    const Owner* owner = OwnerOf(o);
    return owner && owner->kind == Owner::kCollider && owner->collider->key.trigger && !owner->collider->body &&
           AsBox(o->getCollisionShape());
}

bool IsCompound(const btCollisionObject* o) { return o->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE; }

// Whether the layers of a body and of a static collider let them meet, as the broadphase
// judges a pair.
bool LayersMeet(const World& world, const BodyState& body, const ShapeState& c) {
    return (body.collidesWith & LayerBit(c.layer)) != 0 && (world.collisionMask[c.layer & 31] & body.layerUnion) != 0;
}

const btDbvtProxy* ProxyOf(const btCollisionObject* o) { return static_cast<const btDbvtProxy*>(o->getBroadphaseHandle()); }

}  // namespace

bool StaticPairs::Handles(const btCollisionObject* a, const btCollisionObject* b) {
    const Owner* oa = OwnerOf(a);
    const Owner* ob = OwnerOf(b);
    if (!oa || !ob) return false;
    if (oa->kind == Owner::kCollider) {
        std::swap(a, b);
        std::swap(oa, ob);
    }
    if (oa->kind != Owner::kBody || ob->kind != Owner::kCollider || ob->collider->body || !IsCompound(a)) return false;
    if (ob->collider->key.trigger)
        return AsBox(b->getCollisionShape()) && AllBoxes(*static_cast<const btCompoundShape*>(a->getCollisionShape()));
    return b->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

void StaticPairs::RefreshMeshes() {
    if (meshesStaticEpoch_ == world_.staticEpoch && meshesMemberEpoch_ == world_.members.epoch()) return;
    meshesStaticEpoch_ = world_.staticEpoch;
    meshesMemberEpoch_ = world_.members.epoch();
    meshes_.clear();
    for (const auto& cp : world_.members.colliders) {
        const ShapeState& c = *cp;
        if (c.body || c.key.trigger || !c.object || !IsStaticMesh(c.object.get())) continue;
        meshes_.push_back(&c);
    }
}

void StaticPairs::Meet(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    touching_.resize(0);
    RefreshMeshes();
    for (auto& bp : world_.members.bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        const btRigidBody* body = b.body.get();
        const btDbvtProxy* proxy = ProxyOf(body);
        if (!proxy || !IsCompound(body)) continue;
        MeetTrack(b, *proxy, dispatcher, info);
        if (AllBoxes(*static_cast<const btCompoundShape*>(body->getCollisionShape()))) MeetTriggers(b, *proxy);
    }
    // What the solver and the reports are handed: the tests' manifolds that hold points (a
    // quiet test holds none).
    for (auto& bp : world_.members.bodies) {
        const btCollisionShape* shape = bp->body->getCollisionShape();
        const int parts = shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE
                              ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes()
                              : -1;
        for (StaticTest& t : bp->staticTests) {
            if (t.quiet) continue;
            scratch_.resize(0);
            t.algorithm->getAllContactManifolds(scratch_);
            bool points = false;
            for (int i = 0; i < scratch_.size(); ++i)
                if (scratch_[i]->getNumContacts() > 0) {
                    touching_.push_back(scratch_[i]);
                    points = true;
                }
            t.quiet = !points && scratch_.size() == parts;
        }
    }
}

void StaticPairs::MeetTrack(BodyState& b, const btDbvtProxy& proxy, btCollisionDispatcher& dispatcher,
                            const btDispatcherInfo& info) {
    btRigidBody* body = b.body.get();
    for (const ShapeState* m : meshes_) {
        btCollisionObject* mesh = m->object.get();
        size_t k = 0;
        while (k < b.staticTests.size() && b.staticTests[k].mesh != mesh) ++k;
        const bool kept = k < b.staticTests.size();
        // Where the library would hold a pair: the two boxes the broadphase keeps meet.
        const btDbvtProxy* meshProxy = m->inWorld ? ProxyOf(mesh) : nullptr;
        if (!meshProxy || !LayersMeet(world_, b, *m) || !Intersect(proxy.leaf->volume, meshProxy->leaf->volume)) {
            if (kept) Drop(b, k);
            continue;
        }
        // The pair's two sides in the order the library would give them.
        btCollisionObject* first = mesh;
        btCollisionObject* second = body;
        if (meshProxy->m_uniqueId > proxy.m_uniqueId) std::swap(first, second);
        if (!dispatcher.needsCollision(first, second)) continue;
        // Passed over while quiet and clear of the triangles: the test would find nothing and
        // keep nothing. The first run of a pair is the library's, which sets up its parts.
        if (kept && b.staticTests[k].quiet && world_.passOverClearTrackPairs && b.nearby.ClearOf(world_, body, mesh)) {
            ++world_.wheelRays.passedOver;
            continue;
        }
        btCollisionObjectWrapper w0(nullptr, first->getCollisionShape(), first, first->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, second->getCollisionShape(), second, second->getWorldTransform(), -1, -1);
        if (!kept) {
            btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            if (!algorithm) continue;
            b.staticTests.push_back({mesh, algorithm});
        }
        btManifoldResult result(&w0, &w1);
        b.staticTests[k].quiet = false;  // told again once the step's tests have run
        b.staticTests[k].algorithm->processCollision(&w0, &w1, info, &result);
    }
}

void StaticPairs::MeetTriggers(BodyState& b, const btDbvtProxy& proxy) {
    // The static box triggers around the body and along its way ahead, gathered when it
    // leaves the box they were gathered for or a trigger came, went or moved.
    StaticsAround& around = b.triggersAround;
    const btDbvtVolume& box = proxy.leaf->volume;
    if (around.epoch != world_.triggerEpoch || !BoxWithin(box.Mins(), box.Maxs(), around.lo, around.hi)) {
        constexpr float kMargin = 4.f, kLookAhead = 0.5f;  // m, s (25 m at racing speed)
        const btVector3 ahead = b.body->getLinearVelocity() * kLookAhead;
        around.lo = box.Mins() - btVector3(kMargin, kMargin, kMargin);
        around.hi = box.Maxs() + btVector3(kMargin, kMargin, kMargin);
        around.lo.setMin(around.lo + ahead);
        around.hi.setMax(around.hi + ahead);
        around.epoch = world_.triggerEpoch;
        around.objects.clear();
        struct Collect final : btBroadphaseAabbCallback {
            explicit Collect(StaticsAround& around) : around(around) {}
            bool process(const btBroadphaseProxy* p) override {
                auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
                if (IsStaticBoxTrigger(o)) around.objects.push_back({o, p->m_aabbMin, p->m_aabbMax});
                return true;
            }
            StaticsAround& around;
        } collect(around);
        world_.broadphase->aabbTest(around.lo, around.hi, collect);
    }
    // A trigger whose box the body's misses cannot hold any part of it: the boxes kept with
    // the list tell most of them apart without a look at the trigger itself.
    const btRigidBody* body = b.body.get();
    for (const StaticsAround::Object& s : around.objects) {
        if (!BoxesOverlap(box.Mins(), box.Maxs(), s.lo, s.hi)) continue;
        if (!LayersMeet(world_, b, *OwnerOf(s.object)->collider)) continue;
        world_.triggerOverlaps.Meet(world_, s.object, body);
    }
}

void StaticPairs::Drop(BodyState& b, size_t k) {
    btCollisionAlgorithm* algorithm = b.staticTests[k].algorithm;
    b.staticTests.erase(b.staticTests.begin() + static_cast<std::ptrdiff_t>(k));
    touching_.resize(0);  // may hold its manifolds
    algorithm->~btCollisionAlgorithm();
    static_cast<Dispatcher&>(*world_.dispatcher).staticDispatcher().freeCollisionAlgorithm(algorithm);
}

void StaticPairs::Forget(const btCollisionObject* object) {
    const Owner* owner = OwnerOf(object);
    if (!owner) return;
    if (owner->kind == Owner::kBody) {
        BodyState& b = *owner->body;
        while (!b.staticTests.empty()) Drop(b, b.staticTests.size() - 1);
        return;
    }
    if (owner->collider->body) return;
    if (owner->collider->key.trigger) {
        ++world_.triggerEpoch;  // the triggers kept around the bodies may hold it
        return;
    }
    for (auto& bp : world_.members.bodies)
        for (size_t k = bp->staticTests.size(); k-- > 0;)
            if (bp->staticTests[k].mesh == object) Drop(*bp, k);
}

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                           btDispatcher* dispatcher) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    pairs_.Meet(static_, info);
}

btPersistentManifold** Dispatcher::getInternalManifoldPointer() {
    all_.resize(0);
    for (int i = 0; i < getNumManifolds(); ++i) all_.push_back(getManifoldByIndexInternal(i));
    return all_.size() ? &all_[0] : nullptr;
}

}  // namespace engine::physics_detail
