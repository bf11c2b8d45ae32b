// The physics world: Bullet's discrete dynamics world stepped once per engine physics step,
// with the game's layer matrix, trigger and collision reports, and the wheels.
//
// Order inside one step (everything in creation order of bodies and colliders):
//   membership and shapes brought up to date → bodies placed where their transforms were
//   written by hand, pending moves taken, settings re-read → wheels push their bodies →
//   Bullet steps once by exactly dt → poses written back to the transforms → trigger and
//   collision reports gathered, sorted and delivered.
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Timings.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/core/Reflection.h"
#include "platform/core/World.h"

namespace engine::physics_detail {

namespace {

// The physics world of the world bound to this thread, while the engine runs.
struct PhysicsPart {
    std::unique_ptr<World> owned;
    World* world = nullptr;
};
PhysicsPart& Current() { return engine::World::Current().Part<PhysicsPart>(); }

// Child shapes of a body only collide when their own layers do: the race moves parts of a
// racer to "IgnoreCollision" while its root stays where it was.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    const ShapeState* ca = ColliderOfShape(a);
    const ShapeState* cb = ColliderOfShape(b);
    const World* w = TheWorld();
    if (!ca || !cb || !w) return true;
    return (w->collisionMask[ca->layer & 31] & LayerBit(cb->layer)) != 0;
}

// Average friction and bounciness of the two touching colliders' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
    auto colliderOf = [](const btCollisionObjectWrapper* w) -> const ShapeState* {
        if (const ShapeState* c = ColliderOfShape(w->getCollisionShape())) return c;
        auto* o = static_cast<Owner*>(w->getCollisionObject()->getUserPointer());
        return (o && o->kind == Owner::kCollider) ? o->collider : nullptr;
    };
    const ShapeState* a = colliderOf(w0);
    const ShapeState* b = colliderOf(w1);
    const float fa = a ? a->friction : 0.6f, fb = b ? b->friction : 0.6f;
    const float ra = a ? a->restitution : 0.f, rb = b ? b->restitution : 0.f;
    cp.m_combinedFriction = 0.5f * (fa + fb);
    cp.m_combinedRestitution = 0.5f * (ra + rb);
    return true;
}

}  // namespace

World* TheWorld() { return Current().world; }

uint32_t PoseSignature(const Transform& t, const Transform* stopAt) {
    // Every write moves an object's change count on, so the sum over the chain of parents
    // moves whenever the object's world pose (or scale) may have changed.
    uint32_t sum = 0;
    for (const Transform* p = &t; p && p != stopAt; p = p->parent()) sum += p->changeCount() * 2654435761u + 1u;
    return sum;
}

// --- the library's world ----------------------------------------------------------------

// The library's world, telling the static pairs what leaves it before it goes.
//
// The static colliders, nearly all of the world's objects (a track's barrier blocks and
// triggers by the hundred), stand still and asleep, and the library's walks over its list of
// objects at every step (the boxes to bring up to date, the islands, the kinematic bodies)
// only pass them by, reading and writing each on the way. The list those walks see holds the
// other objects alone, in the order they have in the whole list, which is kept here as the
// library keeps it (an object joins at the end; one that leaves makes room for the last):
// the walks meet the same objects in the same order, and the whole list is the library's
// again while an object joins or leaves.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(World& world, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), world_(world) {}
    ~DynamicsWorld() override {
        if (depth_ == 0) Whole();
    }

    void addCollisionObject(btCollisionObject* object, int group, int mask) override {
        Changing change(*this);
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    }
    void addRigidBody(btRigidBody* body) override {
        Changing change(*this);
        btDiscreteDynamicsWorld::addRigidBody(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        Changing change(*this);
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    }
    void removeRigidBody(btRigidBody* body) override {
        world_.staticPairs.Forget(body);
        Changing change(*this);
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }
    void removeCollisionObject(btCollisionObject* object) override {
        world_.staticPairs.Forget(object);
        Changing change(*this);
        btDiscreteDynamicsWorld::removeCollisionObject(object);
    }

private:
    static bool StandsStill(const btCollisionObject* o) { return o->isStaticObject() && !btRigidBody::upcast(o); }

    // The whole list while an object joins or leaves (calls may nest), the moving part after.
    struct Changing {
        explicit Changing(DynamicsWorld& w) : w(w) {
            if (w.depth_++ == 0) w.Whole();
        }
        ~Changing() {
            if (--w.depth_ == 0) w.MovingOnly();
        }
        DynamicsWorld& w;
    };
    void Whole() {
        m_collisionObjects = whole_;
        for (int i = 0; i < m_collisionObjects.size(); ++i) m_collisionObjects[i]->setWorldArrayIndex(i);
    }
    void MovingOnly() {
        whole_ = m_collisionObjects;
        int kept = 0;
        for (int i = 0; i < whole_.size(); ++i) {
            btCollisionObject* o = whole_[i];
            if (StandsStill(o)) continue;
            o->setWorldArrayIndex(kept);
            m_collisionObjects[kept++] = o;
        }
        m_collisionObjects.resize(kept);
    }

    World& world_;
    btAlignedObjectArray<btCollisionObject*> whole_;
    int depth_ = 0;
};

// --- broadphase filter ----------------------------------------------------------------

class OverlapFilter final : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(World& w) : world_(w) {}

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* a = static_cast<Owner*>(o0->getUserPointer());
        auto* b = static_cast<Owner*>(o1->getUserPointer());
        if (!a || !b) return true;  // Bullet's own helper objects
        if (StaticPairs::Handles(o0, o1)) return false;  // met by the world after the library's pairs
        Side sa = SideOf(*a), sb = SideOf(*b);
        if (sa.body && sa.body == sb.body) return false;
        if (sa.trigger && sb.trigger) return false;
        if (sa.trigger || sb.trigger) {
            // A trigger reports bodies (moving or kinematic) only.
            const Side& other = sa.trigger ? sb : sa;
            if (!other.body) return false;
        } else if (!sa.dynamic && !sb.dynamic) {
            return false;
        }
        return (sa.collidesWith & sb.layers) != 0 && (sb.collidesWith & sa.layers) != 0;
    }

private:
    struct Side {
        const BodyState* body = nullptr;
        bool trigger = false;
        bool dynamic = false;
        uint32_t layers = 0, collidesWith = 0;
    };
    Side SideOf(const Owner& o) const {
        Side s;
        if (o.kind == Owner::kBody) {
            s.body = o.body;
            s.dynamic = !o.body->kinematic;
            s.layers = o.body->layerUnion;
            s.collidesWith = o.body->collidesWith;
        } else {
            const ShapeState* c = o.collider;
            s.body = c->body;
            s.trigger = c->key.trigger;
            s.dynamic = false;
            s.layers = LayerBit(c->layer);
            s.collidesWith = world_.collisionMask[c->layer & 31];
        }
        return s;
    }
    World& world_;
};

// --- set-up ---------------------------------------------------------------------------

World::World() {
    // The library's pools of contact manifolds and pair algorithms hold 4096 of each by
    // default, 4.4 MB written through before the first race. A full grid of 100 racers keeps
    // about 510 manifolds and 900 algorithms at its busiest (20 racers 130 and 230); what
    // would outgrow the pools comes from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 768;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1536;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<Dispatcher>(config.get(), staticPairs);
    broadphase = std::make_unique<Broadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(*this, dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<OverlapFilter>(*this);
    dispatcher->setNearCallback(TriggerOverlaps::Near);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Static colliders are placed by hand (updateSingleAabb); only moving bodies refresh theirs.
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = 10;
    // The library's hooks are the same for every world (each asks for its thread's own), set
    // once for the program: a world that ends must not take them from one still running.
    static const bool hooked = [] {
        gCompoundChildShapePairCallback = ChildPairAllowed;
        gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
        gContactAddedCallback = CombineMaterials;
        return true;
    }();
    (void)hooked;
    ResetSettings();
}

World::~World() {
    Clear();
}

void World::ResetSettings() {
    gravity = Vector3(0, -9.81f, 0);
    for (auto& m : collisionMask) m = 0xFFFFFFFFu;
    auto ignore = [&](int a, int b) {
        collisionMask[a] &= ~LayerBit(b);
        collisionMask[b] &= ~LayerBit(a);
    };
    // Knocked-out racers pass through the others and through one another, but still stand
    // on the ground and float on water.
    ignore(Layers::kIgnoreCollision, Layers::kDefault);
    ignore(Layers::kIgnoreCollision, Layers::kIgnoreCollision);

    // build.json: "physics": {"gravity": [x, y, z], "ignoreLayerCollisions": [["A", "B"], ...],
    //                         "layerCollisions": [["A", "B"], ...]}
    const Json& settings = Scenes::BuildSettings();
    if (!settings.is_object()) return;
    auto it = settings.find("physics");
    if (it == settings.end() || !it->is_object()) return;
    const Json& p = *it;
    if (auto g = p.find("gravity"); g != p.end()) {
        if (g->is_array() && g->size() == 3 && (*g)[0].is_number() && (*g)[1].is_number() && (*g)[2].is_number())
            gravity = Vector3((*g)[0].get<float>(), (*g)[1].get<float>(), (*g)[2].get<float>());
        else
            Log::Warning("build.json: physics.gravity must be [x, y, z]; keeping (0, -9.81, 0)");
    }
    auto readPairs = [&](const char* key, bool ignoreIt) {
        auto list = p.find(key);
        if (list == p.end()) return;
        if (!list->is_array()) {
            Log::Warning(std::string("build.json: physics.") + key + " must be a list of [layer, layer] pairs");
            return;
        }
        for (const Json& pair : *list) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                Log::Warning(std::string("build.json: physics.") + key + " entries must be [layer, layer]");
                continue;
            }
            int a = Layers::Index(pair[0].get<std::string>());
            int b = Layers::Index(pair[1].get<std::string>());
            if (a < 0 || b < 0) {
                Log::Warning("build.json: physics." + std::string(key) + " names an unknown layer: " + pair.dump());
                continue;
            }
            if (ignoreIt) {
                collisionMask[a] &= ~LayerBit(b);
                collisionMask[b] &= ~LayerBit(a);
            } else {
                collisionMask[a] |= LayerBit(b);
                collisionMask[b] |= LayerBit(a);
            }
        }
    };
    readPairs("ignoreLayerCollisions", true);
    readPairs("layerCollisions", false);
}

void World::Clear() {
    ++staticEpoch;
    members.Clear();
    events.Clear();
}

// --- bodies -----------------------------------------------------------------------------

namespace {

btTransform ComOffset(const BodyState& b) { return btTransform(btQuaternion::getIdentity(), ToBt(b.com)); }

btTransform ColliderPoseRelative(const ShapeState& c, const BodyState& b) {
    const Transform& bt = b.raw->transform();
    const Transform& ct = c.raw->transform();
    btTransform body = ToBt(bt.position(), bt.rotation());
    btTransform col = ToBt(ct.position(), ct.rotation());
    return body.inverse() * col * c.shapeOffset;
}

}  // namespace

btTransform World::ObjectPose(const BodyState& b) const { return b.body->getWorldTransform() * ComOffset(b).inverse(); }

void World::Wake(BodyState& b) {
    if (b.inWorld) b.body->activate(true);
}

void World::RebuildBody(BodyState& b) {
    ++boxesEpoch;
    RigidBody& rb = *b.raw;
    b.shapeDirty = false;
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;

    // Keep the object where it is and the velocity of its points as they are.
    const Transform& t = rb.transform();
    const btTransform objPose = ToBt(t.position(), t.rotation());
    const btVector3 oldCom = b.body->getWorldTransform().getOrigin();
    const btVector3 lin = b.body->getLinearVelocity(), ang = b.body->getAngularVelocity();

    // Relative poses of the solid colliders in the object's frame.
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    std::vector<btTransform> rel;
    rel.reserve(b.solids.size());
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (ShapeState* c : b.solids) {
        rel.push_back(ColliderPoseRelative(*c, b));
        btVector3 a0, a1;
        c->shape->getAabb(rel.back(), a0, a1);
        lo.setMin(a0);
        hi.setMax(a1);
    }
    if (rb.automaticCenterOfMass) b.com = b.solids.empty() ? Vector3(0, 0, 0) : FromBt((lo + hi) * 0.5f);
    else b.com = rb.centerOfMass;
    b.automaticCom = rb.automaticCenterOfMass;
    const btTransform comInv = ComOffset(b).inverse();
    for (size_t i = 0; i < b.solids.size(); ++i) {
        b.compound->addChildShape(comInv * rel[i], b.solids[i]->shape);
        b.solids[i]->childIndex = static_cast<int>(i);
    }

    const bool kinematic = rb.kinematic;
    const float mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
    if (!b.solids.empty()) b.compound->calculateLocalInertia(mass, inertia);
    b.body->setCollisionShape(b.solids.empty() ? EmptyShape() : b.compound.get());
    b.body->setMassProps(kinematic ? 0.f : mass, kinematic ? btVector3(0, 0, 0) : inertia);
    b.freeInvInertia = b.body->getInvInertiaDiagLocal();
    int flags = b.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    b.body->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.body->setDeactivationTime(0);

    const btTransform pose = objPose * ComOffset(b);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    // setMassProps sets only the local inertia: bring the world inertia up to the new shape
    // and mass now, or the next step solves with the old one (a body made before its
    // colliders would spin up wildly on its first contact).
    b.body->updateInertiaTensor();
    if (!kinematic && b.mass >= 0) {
        // The same motion seen from the new centre of mass.
        b.body->setLinearVelocity(lin + ang.cross(pose.getOrigin() - oldCom));
        b.body->setAngularVelocity(ang);
    } else if (kinematic) {
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    b.body->setInterpolationLinearVelocity(b.body->getLinearVelocity());
    b.body->setInterpolationAngularVelocity(b.body->getAngularVelocity());

    // Fast bodies sweep a sphere through their step so that thin walls stop them.
    if (!b.solids.empty()) {
        btVector3 a0, a1;
        b.compound->getAabb(btTransform::getIdentity(), a0, a1);
        const btVector3 ext = (a1 - a0) * 0.5f;
        const float r = std::max(0.05f, std::min({ext.x(), ext.y(), ext.z()}));
        b.ccdRadius = r * 0.8f;
    } else {
        b.ccdRadius = 0;
    }

    b.transformChange = t.changeCount();
    b.kinematic = kinematic;
    b.mass = rb.mass;
    ApplySettings(b);
    world->addRigidBody(b.body.get());
    b.inWorld = true;
    if (b.pendingVelocity != Vector3(0, 0, 0) || b.pendingAngular != Vector3(0, 0, 0)) {
        if (!kinematic) {
            b.body->setLinearVelocity(ToBt(b.pendingVelocity));
            b.body->setAngularVelocity(ToBt(b.pendingAngular));
        }
        b.pendingVelocity = b.pendingAngular = Vector3(0, 0, 0);
    }
}

void World::ApplySettings(BodyState& b) {
    RigidBody& rb = *b.raw;
    b.drag = rb.drag;
    b.angularDamping = rb.angularDamping;
    b.useGravity = rb.useGravity;
    b.constraints = rb.constraints;
    b.body->setDamping(0, 0);  // drag is applied by the world (see RigidBody.h)
    b.body->setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    const int k = rb.constraints;
    using RC = BodyLocks;
    b.body->setLinearFactor(btVector3((k & RC::LockPositionX) ? 0.f : 1.f, (k & RC::LockPositionY) ? 0.f : 1.f,
                                      (k & RC::LockPositionZ) ? 0.f : 1.f));
    // Rotation locks hold the body's own axes, whichever way it heads: a bike keeps its roll
    // about its own forward axis and still pitches over a crest heading any way. An endless
    // inertia about a locked axis does that exactly in the solver (Bullet keeps the inertia
    // diagonal in body axes), where its angular factor would hold world axes.
    const btVector3& inv = b.freeInvInertia;
    b.body->setAngularFactor(btVector3(1, 1, 1));
    b.body->setInvInertiaDiagLocal(btVector3((k & RC::LockRotationX) ? 0.f : inv.x(),
                                             (k & RC::LockRotationY) ? 0.f : inv.y(),
                                             (k & RC::LockRotationZ) ? 0.f : inv.z()));
    // With a spin that has no part about the locked axis, the gyroscopic torque only acts
    // about that axis, where the lock takes it; Bullet's own term would leak into it.
    const int gyro = BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                     BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    int flags = b.body->getFlags() & ~gyro;
    if ((k & RC::LockRotation) == 0) flags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    b.body->setFlags(flags);
    b.body->updateInertiaTensor();
}

void World::PlaceBodyFromTransform(BodyState& b) {
    const Transform& t = b.raw->transform();
    const btTransform pose = ToBt(t.position(), t.rotation()) * ComOffset(b);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.transformChange = t.changeCount();
    // Locked axes turn with the body.
    if (b.constraints & BodyLocks::LockRotation) b.body->updateInertiaTensor();
    if (b.inWorld) world->updateSingleAabb(b.body.get());
    Wake(b);
}

// --- stepping ---------------------------------------------------------------------------

void World::Sync() {
    members.ResolveIfChanged();
    for (auto& bp : members.bodies)
        if (bp->shapeDirty) RebuildBody(*bp);
    shapes.ReleaseReplaced();
}

void World::PreStep(float dt) {
    members.ResolveIfChanged();

    // Colliders of one parent come one after another (a track's barrier blocks by the
    // hundred): the parents' share of their pose signatures is summed once for them.
    const Transform* lastParent = nullptr;
    const Transform* lastStop = nullptr;
    uint32_t lastParentSum = 0;
    auto signature = [&](const Transform& t, const Transform* stopAt) {
        if (&t == stopAt) return 0u;
        const uint32_t own = t.changeCount() * 2654435761u + 1u;
        const Transform* parent = t.parent();
        if (!parent || parent == stopAt) return own;
        if (parent != lastParent || stopAt != lastStop) {
            lastParent = parent;
            lastStop = stopAt;
            lastParentSum = PoseSignature(*parent, stopAt);
        }
        return own + lastParentSum;
    };

    // Most colliders are the static world's boxes, standing where they stood: each is told
    // from a short record of what it was judged by at its last step, kept in one array and
    // read straight from its component, object and transform, which leaves the CPU free to
    // fetch them all at once (following each collider's own record to them one by one was
    // most of the cost of a small field's step). The same test as the long way below.
    const size_t count = members.colliders.size();
    if (stillBoxes_.size() != count || stillEpoch_ != members.epoch() || stillList_ != members.colliderListVersion()) {
        stillBoxes_.assign(count, StillBox{});
        stillEpoch_ = members.epoch();
        stillList_ = members.colliderListVersion();
        moving_.clear();
        moving_.reserve(count);
    }
    // While no watched transform was written and no watched object took a new layer since
    // the last step, every recorded box still hangs where it hung: only its shape's own
    // settings are read.
    const uint64_t watched = Transform::watchedChanges();
    const bool placesKept = watched == stillWatched_;
    stillWatched_ = watched;
    moving_.clear();
    for (size_t i = 0; i < count; ++i) {
        const StillBox& r = stillBoxes_[i];
        if (!r.shape) {
            moving_.push_back(static_cast<uint32_t>(i));
            continue;
        }
        const PhysicMaterial* m = r.shape->material.get();
        const bool still = (placesKept || (r.object->layer() == r.layer && signature(*r.transform, nullptr) == r.signature)) &&
                  r.shape->isTrigger == r.trigger && r.shape->center == r.center &&
                  static_cast<const BoxShape*>(r.shape)->size == r.size &&
                  (m ? m->dynamicFriction : 0.6f) == r.friction && (m ? m->bounciness : 0.f) == r.restitution;
        if (!still) moving_.push_back(static_cast<uint32_t>(i));
    }
    lastParent = nullptr;

    // Colliders: layers, shape settings and hand-placed poses, of those not told still above.
    for (const uint32_t i : moving_) {
        StillBox& record = stillBoxes_[i];
        record.shape = nullptr;
        ShapeState& c = *members.colliders[i];
        const int layer = c.raw->sceneObject().layer();
        const uint32_t sig = signature(c.raw->transform(), c.body ? &c.body->raw->transform() : nullptr);
        if (!c.body && c.inWorld && layer == c.layer && sig == c.poseSignature && ShapeBuilder::StillBox(c)) {
            record = {c.raw, &c.raw->sceneObject(), &c.raw->transform(), c.layer, c.poseSignature,
                      c.key.center, c.key.size, c.key.trigger, c.friction, c.restitution};
            for (const Transform* t = record.transform; t; t = t->parent()) t->Watch();
            continue;
        }
        const bool moved = sig != c.poseSignature;
        c.poseSignature = sig;
        const bool wasTrigger = c.key.trigger;
        const bool reshaped = shapes.Build(c);  // rebuilds only when the settings differ
        if (reshaped && c.key.trigger != wasTrigger) {
            // Solid ↔ trigger: a different kind of membership.
            BodyState* body = c.body;
            members.Detach(c);
            members.Attach(c, body);
            continue;
        }
        if (c.body && !c.key.trigger) {
            if (reshaped || moved) c.body->shapeDirty = true;
            if (layer != c.layer) c.layer = layer;
            continue;
        }
        if (reshaped && c.object) {
            c.object->setCollisionShape(c.shape);
            if (c.inWorld) {
                world->removeCollisionObject(c.object.get());
                c.inWorld = false;
            }
        }
        if (layer != c.layer && c.inWorld) {
            // A fresh proxy lets the broadphase judge its pairs again.
            world->removeCollisionObject(c.object.get());
            c.inWorld = false;
        }
        c.layer = layer;
        if (c.body || moved || reshaped || !c.inWorld) members.PlaceAlone(c);
        if (!c.inWorld) {
            c.object->forceActivationState(ISLAND_SLEEPING);
            world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            c.inWorld = true;
        }
    }

    // Bodies: settings, placement, moves, drag.
    for (auto& bp : members.bodies) {
        BodyState& b = *bp;
        RigidBody& rb = *b.raw;
        uint32_t layers = 0, mask = 0;
        for (ShapeState* c : b.solids) {
            layers |= LayerBit(c->layer);
            mask |= collisionMask[c->layer & 31];
        }
        for (ShapeState* c : b.triggers) {
            layers |= LayerBit(c->layer);
            mask |= collisionMask[c->layer & 31];
        }
        const bool layersChanged = layers != b.layerUnion || mask != b.collidesWith;
        b.layerUnion = layers;
        b.collidesWith = mask;

        if (rb.kinematic != b.kinematic || rb.mass != b.mass || rb.automaticCenterOfMass != b.automaticCom ||
            (!rb.automaticCenterOfMass && rb.centerOfMass != b.com))
            b.shapeDirty = true;
        if (b.shapeDirty) {
            RebuildBody(b);
        } else if (layersChanged && b.inWorld) {
            world->removeRigidBody(b.body.get());
            world->addRigidBody(b.body.get());
        }
        if (rb.drag != b.drag || rb.angularDamping != b.angularDamping || rb.useGravity != b.useGravity ||
            rb.constraints != b.constraints)
            ApplySettings(b);

        const Transform& t = rb.transform();
        if (t.changeCount() != b.transformChange) PlaceBodyFromTransform(b);
        if (b.moveP || b.moveR) {
            btTransform objPose = ObjectPose(b);
            if (b.moveP) objPose.setOrigin(ToBt(b.movePosition));
            if (b.moveR) objPose.setRotation(ToBt(b.moveRotation));
            const btTransform pose = objPose * ComOffset(b);
            b.body->setWorldTransform(pose);
            // A kinematic body travels there during the step (and pushes what it meets);
            // a dynamic one is put there.
            if (!b.kinematic) b.body->setInterpolationWorldTransform(pose);
            if (b.constraints & BodyLocks::LockRotation) b.body->updateInertiaTensor();
            b.moveP = b.moveR = false;
            world->updateSingleAabb(b.body.get());
            Wake(b);
        }
        if (!b.kinematic && b.body->isActive()) {
            btVector3 v = b.body->getLinearVelocity() * (1.f / (1.f + b.drag * dt));
            // A spin written by hand about a locked axis is dropped here.
            btVector3 w = WithoutLockedSpin(b, b.body->getAngularVelocity()) * (1.f / (1.f + b.angularDamping * dt));
            b.body->setLinearVelocity(v);
            b.body->setAngularVelocity(w);
        }
        b.preVelocity = FromBt(b.body->getLinearVelocity());
    }
    shapes.ReleaseReplaced();  // nothing refers to replaced shapes any more
}

void World::PostStep() {
    for (auto& bp : members.bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        RigidBody& rb = *b.raw;
        if (!b.kinematic) {
            btVector3 w = b.body->getAngularVelocity();
            const float maxW = std::max(0.f, rb.maxAngularVelocity);
            if (w.length2() > maxW * maxW) b.body->setAngularVelocity(w * (maxW / w.length()));
        }
        if (!b.body->isActive() && !b.kinematic) continue;
        const btTransform pose = ObjectPose(b);
        rb.transform().SetWorldPoseFromPhysics(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b.transformChange = rb.transform().changeCount();
    }
}

void World::Step(float dt) {
    if (dt <= 0) return;
    ++steps;
    PreStep(dt);
    ++boxesEpoch;
    {
        Timings::Scope timed("wheels");
        wheelPass.Run(dt);
    }
    fastBodies.Before(dt);
    triggerOverlaps.Clear();
    world->stepSimulation(dt, 0, dt);
    fastBodies.After();
    ++boxesEpoch;
    PostStep();
    events.Collect(*dispatcher, triggerOverlaps.touches());
    events.Deliver();
}

// --- module -----------------------------------------------------------------------------

void RegisterAssetLoaders();  // Shape.cpp
void ClearMaterialCache();    // Shape.cpp

namespace {
[[maybe_unused]] const bool g_registered = Engine::RegisterModule(
    "physics", 10,
    [] {
        // The loaders are the program's, shared by every world: registered by the first start
        // only, so that no world writes them while another reads them.
        static const bool loaders = (RegisterAssetLoaders(), true);
        (void)loaders;
        ClearMaterialCache();
        PhysicsPart& p = Current();
        p.owned = std::make_unique<World>();
        p.world = p.owned.get();
        Engine::SetPhysics(p.world);
    },
    [] {
        PhysicsPart& p = Current();
        if (Engine::physics() == p.world) Engine::SetPhysics(nullptr);
        p.world = nullptr;
        p.owned.reset();
        ClearMaterialCache();
    });
}  // namespace

}  // namespace engine::physics_detail
