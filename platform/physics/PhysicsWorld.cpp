// The physics world: Bullet's discrete dynamics world stepped once per engine physics step,
// with the game's layer matrix, trigger and collision reports, and the wheels.
//
// Order inside one step (everything in creation order of bodies and colliders):
//   membership and shapes brought up to date → bodies placed where their transforms were
//   written by hand, pending moves taken, settings re-read → wheels push their bodies →
//   Bullet steps once by exactly dt → poses written back to the transforms → trigger and
//   collision reports gathered, sorted and delivered.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "platform/core/Reflection.h"

namespace engine::physics_detail {

namespace {

World* g_world = nullptr;
btEmptyShape g_emptyShape;

uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

// Which collider a Bullet shape stands for (nullptr for compounds and generated parts).
ShapeState* ColliderOfShape(const btCollisionShape* shape) {
    if (!shape) return nullptr;
    auto* o = static_cast<Owner*>(shape->getUserPointer());
    return (o && o->kind == Owner::kCollider) ? o->collider : nullptr;
}

// Child shapes of a body only collide when their own layers do: the race moves parts of a
// racer to "IgnoreCollision" while its root stays where it was.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    const ShapeState* ca = ColliderOfShape(a);
    const ShapeState* cb = ColliderOfShape(b);
    if (!ca || !cb || !g_world) return true;
    return (g_world->collisionMask[ca->layer & 31] & LayerBit(cb->layer)) != 0;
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

World* TheWorld() { return g_world; }

uint32_t PoseSignature(const Transform& t, const Transform* stopAt) {
    // Every write moves an object's change count on, so the sum over the chain of parents
    // moves whenever the object's world pose (or scale) may have changed.
    uint32_t sum = 0;
    for (const Transform* p = &t; p && p != stopAt; p = p->parent()) sum += p->changeCount() * 2654435761u + 1u;
    return sum;
}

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
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<OverlapFilter>(*this);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Static colliders are placed by hand (updateSingleAabb); only moving bodies refresh theirs.
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = 10;
    gCompoundChildShapePairCallback = ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
    gContactAddedCallback = CombineMaterials;
    ResetSettings();
}

World::~World() {
    Clear();
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
    gContactAddedCallback = nullptr;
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
    for (auto& b : bodies) {
        if (b->inWorld) world->removeRigidBody(b->body.get());
        b->inWorld = false;
        if (b->raw) b->raw->state_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->inWorld && c->object) world->removeCollisionObject(c->object.get());
        c->inWorld = false;
        if (c->raw) c->raw->state_ = nullptr;
    }
    for (auto& w : wheels)
        if (w->raw) w->raw->state_ = nullptr;
    bodies.clear();
    colliders.clear();
    wheels.clear();
    triggerPairs.clear();
    contactPairs.clear();
    pendingTriggers.clear();
    pendingCollisions.clear();
    membershipDirty = false;
}

// --- membership -------------------------------------------------------------------------

void World::AddBody(RigidBody& rb) {
    if (rb.state_) return;
    auto b = std::make_unique<BodyState>();
    b->rb = &rb;
    b->raw = &rb;
    b->order = nextOrder++;
    b->owner.kind = Owner::kBody;
    b->owner.body = b.get();
    b->compound = std::make_unique<btCompoundShape>(false);
    b->compound->setUserPointer(&b->owner);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &g_emptyShape, btVector3(0.1f, 0.1f, 0.1f));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(&b->owner);
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->body->setSleepingThresholds(0.05f, 0.05f);
    b->transformChange = rb.transform().changeCount() - 1;  // placed from the transform on the first sync
    rb.state_ = b.get();
    bodies.push_back(std::move(b));
    membershipDirty = true;
}

void World::RemoveBody(RigidBody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    rb.state_ = nullptr;
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
    for (ShapeState* c : b->solids) {
        c->body = nullptr;
        c->attached = false;
        c->childIndex = -1;
    }
    for (ShapeState* c : b->triggers) {
        if (c->inWorld) world->removeCollisionObject(c->object.get());
        c->inWorld = false;
        c->body = nullptr;
        c->attached = false;
    }
    for (WheelState* w : b->wheels) {
        w->body = nullptr;
        w->attached = false;
    }
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == b; });
    if (it != bodies.end()) bodies.erase(it);
    membershipDirty = true;
}

void World::AddCollider(Shape& c) {
    if (c.state_) return;
    auto s = std::make_unique<ShapeState>();
    s->collider = &c;
    s->raw = &c;
    s->order = nextOrder++;
    s->owner.kind = Owner::kCollider;
    s->owner.collider = s.get();
    if (dynamic_cast<BoxShape*>(&c)) s->kind = ShapeKind::Box;
    else if (dynamic_cast<SphereShape*>(&c)) s->kind = ShapeKind::Sphere;
    else if (dynamic_cast<CapsuleShape*>(&c)) s->kind = ShapeKind::Capsule;
    else if (dynamic_cast<MeshShape*>(&c)) s->kind = ShapeKind::Mesh;
    else s->kind = ShapeKind::Terrain;
    c.state_ = s.get();
    colliders.push_back(std::move(s));
    membershipDirty = true;
}

void World::RemoveCollider(Shape& c) {
    ShapeState* s = c.state_;
    if (!s) return;
    c.state_ = nullptr;
    DetachCollider(*s);
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == s; });
    if (it != colliders.end()) colliders.erase(it);
}

void World::AddWheel(WheelCollider& w) {
    if (w.state_) return;
    auto s = std::make_unique<WheelState>();
    s->wheel = &w;
    s->raw = &w;
    s->order = nextOrder++;
    s->extension = w.suspensionDistance;
    w.state_ = s.get();
    wheels.push_back(std::move(s));
    membershipDirty = true;
}

void World::RemoveWheel(WheelCollider& w) {
    WheelState* s = w.state_;
    if (!s) return;
    w.state_ = nullptr;
    if (s->body) {
        auto& list = s->body->wheels;
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
    }
    auto it = std::find_if(wheels.begin(), wheels.end(), [&](auto& p) { return p.get() == s; });
    if (it != wheels.end()) wheels.erase(it);
}

// The nearest enabled body at or above an object.
BodyState* World::BodyAbove(const SceneObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        for (auto& comp : t->sceneObject().components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->state_) return rb->state_;
    return nullptr;
}

void World::ResolveMembership() {
    membershipDirty = false;
    for (auto& cp : colliders) {
        ShapeState& c = *cp;
        BodyState* want = BodyAbove(c.raw->sceneObject());
        if (c.attached && want == c.body && c.shape) continue;
        DetachCollider(c);
        AttachCollider(c, want);
    }
    for (auto& wp : wheels) {
        WheelState& w = *wp;
        BodyState* want = BodyAbove(w.raw->sceneObject());
        if (w.attached && want == w.body) continue;
        if (w.body) {
            auto& list = w.body->wheels;
            list.erase(std::remove(list.begin(), list.end(), &w), list.end());
        }
        w.body = want;
        w.attached = true;
        if (want) {
            auto& list = want->wheels;
            list.insert(std::upper_bound(list.begin(), list.end(), &w,
                                         [](const WheelState* a, const WheelState* b) { return a->order < b->order; }),
                        &w);
        }
    }
}

void World::AttachCollider(ShapeState& c, BodyState* body) {
    c.attached = true;
    c.body = body;
    c.layer = c.raw->sceneObject().layer();
    c.poseSignature = PoseSignature(c.raw->transform(), body ? &body->raw->transform() : nullptr);
    c.scaleSignature = c.poseSignature + 1;  // scale read afresh
    BuildShape(c);
    auto byOrder = [](const ShapeState* a, const ShapeState* b) { return a->order < b->order; };
    if (body && !c.key.trigger) {
        body->solids.insert(std::upper_bound(body->solids.begin(), body->solids.end(), &c, byOrder), &c);
        body->shapeDirty = true;
        return;
    }
    // Static colliders and triggers are objects of their own.
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape);
    c.object->setUserPointer(&c.owner);
    c.object->setFriction(c.friction);
    c.object->setRestitution(c.restitution);
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.key.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    if (body) {
        body->triggers.insert(std::upper_bound(body->triggers.begin(), body->triggers.end(), &c, byOrder), &c);
        PlaceTriggerOnBody(c);
    } else {
        PlaceStatic(c);
    }
    // Never simulated itself; bodies that touch it keep its contacts alive.
    c.object->forceActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    c.inWorld = true;
}

void World::DetachCollider(ShapeState& c) {
    if (c.inWorld && c.object) world->removeCollisionObject(c.object.get());
    c.inWorld = false;
    c.object.reset();
    if (BodyState* b = c.body) {
        auto drop = [&](std::vector<ShapeState*>& list) { list.erase(std::remove(list.begin(), list.end(), &c), list.end()); };
        bool wasSolid = std::find(b->solids.begin(), b->solids.end(), &c) != b->solids.end();
        drop(b->solids);
        drop(b->triggers);
        if (wasSolid) {
            // The compound must not keep a shape that is about to go.
            if (c.shape) b->compound->removeChildShape(c.shape);
            b->shapeDirty = true;
            membershipDirty = true;
        }
    }
    c.body = nullptr;
    c.attached = false;
    c.childIndex = -1;
}

btTransform World::ColliderPoseRelative(const ShapeState& c, const BodyState& b) const {
    const Transform& bt = b.raw->transform();
    const Transform& ct = c.raw->transform();
    btTransform body = ToBt(bt.position(), bt.rotation());
    btTransform col = ToBt(ct.position(), ct.rotation());
    return body.inverse() * col * c.shapeOffset;
}

void World::PlaceStatic(ShapeState& c) {
    const Transform& t = c.raw->transform();
    c.object->setWorldTransform(ToBt(t.position(), t.rotation()) * c.shapeOffset);
    if (c.inWorld) world->updateSingleAabb(c.object.get());
}

void World::PlaceTriggerOnBody(ShapeState& c) {
    const Transform& t = c.raw->transform();
    c.object->setWorldTransform(ToBt(t.position(), t.rotation()) * c.shapeOffset);
    if (c.inWorld) world->updateSingleAabb(c.object.get());
}

// --- bodies -----------------------------------------------------------------------------

static btTransform ComOffset(const BodyState& b) { return btTransform(btQuaternion::getIdentity(), ToBt(b.com)); }

btTransform World::ObjectPose(const BodyState& b) const { return b.body->getWorldTransform() * ComOffset(b).inverse(); }

void World::Wake(BodyState& b) {
    if (b.inWorld) b.body->activate(true);
}

void World::RebuildBody(BodyState& b) {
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

    const bool kinematic = rb.isKinematic;
    const float mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
    if (!b.solids.empty()) b.compound->calculateLocalInertia(mass, inertia);
    b.body->setCollisionShape(b.solids.empty() ? static_cast<btCollisionShape*>(&g_emptyShape) : b.compound.get());
    b.body->setMassProps(kinematic ? 0.f : mass, kinematic ? btVector3(0, 0, 0) : inertia);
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
    b.angularDrag = rb.angularDrag;
    b.useGravity = rb.useGravity;
    b.constraints = rb.constraints;
    b.body->setDamping(0, 0);  // drag is applied by the world (see RigidBody.h)
    b.body->setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    const int k = rb.constraints;
    using RC = BodyLocks;
    b.body->setLinearFactor(btVector3((k & RC::LockPositionX) ? 0.f : 1.f, (k & RC::LockPositionY) ? 0.f : 1.f,
                                      (k & RC::LockPositionZ) ? 0.f : 1.f));
    b.body->setAngularFactor(btVector3((k & RC::LockRotationX) ? 0.f : 1.f, (k & RC::LockRotationY) ? 0.f : 1.f,
                                       (k & RC::LockRotationZ) ? 0.f : 1.f));
}

void World::PlaceBodyFromTransform(BodyState& b, bool) {
    const Transform& t = b.raw->transform();
    const btTransform pose = ToBt(t.position(), t.rotation()) * ComOffset(b);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.transformChange = t.changeCount();
    if (b.inWorld) world->updateSingleAabb(b.body.get());
    Wake(b);
}

// --- stepping ---------------------------------------------------------------------------

void World::Sync() {
    if (membershipDirty) ResolveMembership();
    for (auto& bp : bodies)
        if (bp->shapeDirty) RebuildBody(*bp);
    retiredShapes.clear();
}

void World::PreStep(float dt) {
    if (membershipDirty) ResolveMembership();

    // Colliders: layers, shape settings and hand-placed poses.
    for (auto& cp : colliders) {
        ShapeState& c = *cp;
        const int layer = c.raw->sceneObject().layer();
        const uint32_t sig = PoseSignature(c.raw->transform(), c.body ? &c.body->raw->transform() : nullptr);
        const bool moved = sig != c.poseSignature;
        c.poseSignature = sig;
        ShapeKey before = c.key;
        BuildShape(c);  // rebuilds only when the settings differ
        const bool reshaped = !(before == c.key);
        if (reshaped && c.key.trigger != before.trigger) {
            // Solid ↔ trigger: a different kind of membership.
            BodyState* body = c.body;
            DetachCollider(c);
            AttachCollider(c, body);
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
        if (c.body) PlaceTriggerOnBody(c);
        else if (moved || reshaped || !c.inWorld) PlaceStatic(c);
        if (!c.inWorld) {
            c.object->forceActivationState(ISLAND_SLEEPING);
            world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            c.inWorld = true;
        }
    }

    // Bodies: settings, placement, moves, drag.
    for (auto& bp : bodies) {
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

        if (rb.isKinematic != b.kinematic || rb.mass != b.mass || rb.automaticCenterOfMass != b.automaticCom ||
            (!rb.automaticCenterOfMass && rb.centerOfMass != b.com))
            b.shapeDirty = true;
        if (b.shapeDirty) {
            RebuildBody(b);
        } else if (layersChanged && b.inWorld) {
            world->removeRigidBody(b.body.get());
            world->addRigidBody(b.body.get());
        }
        if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.useGravity ||
            rb.constraints != b.constraints)
            ApplySettings(b);

        const Transform& t = rb.transform();
        if (t.changeCount() != b.transformChange) PlaceBodyFromTransform(b, true);
        if (b.moveP || b.moveR) {
            btTransform objPose = ObjectPose(b);
            if (b.moveP) objPose.setOrigin(ToBt(b.movePosition));
            if (b.moveR) objPose.setRotation(ToBt(b.moveRotation));
            const btTransform pose = objPose * ComOffset(b);
            b.body->setWorldTransform(pose);
            // A kinematic body travels there during the step (and pushes what it meets);
            // a dynamic one is put there.
            if (!b.kinematic) b.body->setInterpolationWorldTransform(pose);
            b.moveP = b.moveR = false;
            world->updateSingleAabb(b.body.get());
            Wake(b);
        }
        if (!b.kinematic && b.body->isActive()) {
            btVector3 v = b.body->getLinearVelocity() * (1.f / (1.f + b.drag * dt));
            btVector3 w = b.body->getAngularVelocity() * (1.f / (1.f + b.angularDrag * dt));
            b.body->setLinearVelocity(v);
            b.body->setAngularVelocity(w);
        }
        b.preVelocity = FromBt(b.body->getLinearVelocity());
    }
    retiredShapes.clear();  // nothing refers to replaced shapes any more
}

void World::PostStep(float) {
    for (auto& bp : bodies) {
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

// Bullet sweeps only single convex shapes, and a body here is a compound: so the world
// sweeps a sphere a little smaller than the body's thinnest half-size along each fast
// body's step itself, and after the step holds the body back at the first solid thing
// the sphere met. The next step's contact then stops it, so a fast car cannot skip
// through a thin wall between two steps.
void World::SweepFastBodies(float dt) {
    sweeps.clear();
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld || b.kinematic || b.ccdRadius <= 0 || !b.body->isActive()) continue;
        const btVector3 move = b.body->getLinearVelocity() * dt;
        const float len = move.length();
        if (len <= b.ccdRadius * 0.5f) continue;
        const btVector3 from = b.body->getCenterOfMassPosition();
        float fraction = 1;
        if (!SweepSphere(from, from + move, b.ccdRadius, &b, b.collidesWith, fraction)) continue;
        sweeps.push_back({&b, from, move / len, std::max(0.f, fraction * len - 0.01f)});
    }
}

void World::ClampFastBodies() {
    for (const Sweep& s : sweeps) {
        btRigidBody& body = *s.body->body;
        btTransform t = body.getWorldTransform();
        const float progress = (t.getOrigin() - s.from).dot(s.dir);
        if (progress <= s.allowed) continue;
        t.setOrigin(t.getOrigin() - s.dir * (progress - s.allowed));
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        world->updateSingleAabb(&body);
    }
    sweeps.clear();
}

void World::Step(float dt) {
    if (dt <= 0) return;
    PreStep(dt);
    StepWheels(dt);
    SweepFastBodies(dt);
    world->stepSimulation(dt, 0, dt);
    ClampFastBodies();
    PostStep(dt);
    CollectEvents();
    DeliverEvents();
}

// --- reports ----------------------------------------------------------------------------

namespace {

struct SideInfo {
    Owner* owner = nullptr;
    BodyState* body = nullptr;
    ShapeState* touched = nullptr;  // the collider of this side in the contact
    bool trigger = false;
    uint64_t key = 0;
    SceneObject* object = nullptr;  // the receiver of reports for this side
};

SideInfo Describe(const btCollisionObject* o, int childIndex) {
    SideInfo s;
    s.owner = static_cast<Owner*>(o->getUserPointer());
    if (!s.owner) return s;
    if (s.owner->kind == Owner::kBody) {
        s.body = s.owner->body;
        const btCompoundShape* comp = s.body->compound.get();
        if (childIndex >= 0 && childIndex < comp->getNumChildShapes())
            s.touched = ColliderOfShape(comp->getChildShape(childIndex));
        if (!s.touched && !s.body->solids.empty()) s.touched = s.body->solids.front();
        s.key = s.body->order;
        s.object = &s.body->raw->sceneObject();
    } else {
        s.touched = s.owner->collider;
        s.trigger = s.touched->key.trigger;
        s.body = s.touched->body;
        s.key = s.trigger ? s.touched->order : (s.body ? s.body->order : s.touched->order);
        s.object = s.trigger ? &s.touched->raw->sceneObject()
                             : (s.body ? &s.body->raw->sceneObject() : &s.touched->raw->sceneObject());
    }
    return s;
}

}  // namespace

void World::CollectEvents() {
    triggerScratch.clear();
    contactScratch.clear();
    pendingTriggers.clear();
    pendingCollisions.clear();

    struct NewContact {
        ContactPair pair;
        const btPersistentManifold* manifold;
        SideInfo a, b;  // a belongs to manifold body0
    };
    static thread_local std::vector<NewContact> fresh;
    fresh.clear();

    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        float minDistance = BT_LARGE_FLOAT;
        int deepest = 0;
        for (int j = 0; j < points; ++j) {
            if (m->getContactPoint(j).getDistance() < minDistance) {
                minDistance = m->getContactPoint(j).getDistance();
                deepest = j;
            }
        }
        const btManifoldPoint& p = m->getContactPoint(deepest);
        SideInfo a = Describe(m->getBody0(), p.m_index0);
        SideInfo b = Describe(m->getBody1(), p.m_index1);
        if (!a.owner || !b.owner || !a.touched || !b.touched) continue;
        if (a.trigger || b.trigger) {
            if (a.trigger && b.trigger) continue;
            if (minDistance > 0.005f) continue;  // near but not inside
            const SideInfo& t = a.trigger ? a : b;
            const SideInfo& o = a.trigger ? b : a;
            if (!o.body || o.body == t.body) continue;
            TriggerPair tp;
            tp.triggerOrder = t.touched->order;
            tp.otherOrder = o.key;
            tp.trigger = t.touched->collider;
            tp.other = o.touched->collider;
            tp.triggerObject = t.object;
            tp.otherObject = o.object;
            triggerScratch.push_back(tp);
            continue;
        }
        ContactPair cp{std::min(a.key, b.key), std::max(a.key, b.key)};
        contactScratch.push_back(cp);
        if (!std::binary_search(contactPairs.begin(), contactPairs.end(), cp)) fresh.push_back({cp, m, a, b});
    }

    // Triggers: enter / stay / exit by (trigger, body) pair.
    std::sort(triggerScratch.begin(), triggerScratch.end());
    triggerScratch.erase(std::unique(triggerScratch.begin(), triggerScratch.end(),
                                     [](const TriggerPair& x, const TriggerPair& y) {
                                         return x.triggerOrder == y.triggerOrder && x.otherOrder == y.otherOrder;
                                     }),
                         triggerScratch.end());
    size_t i = 0, j = 0;
    while (i < triggerPairs.size() || j < triggerScratch.size()) {
        if (j == triggerScratch.size() || (i < triggerPairs.size() && triggerPairs[i] < triggerScratch[j])) {
            pendingTriggers.push_back({2, triggerPairs[i]});
            ++i;
        } else if (i == triggerPairs.size() || triggerScratch[j] < triggerPairs[i]) {
            pendingTriggers.push_back({0, triggerScratch[j]});
            ++j;
        } else {
            // Still inside: keep the collider that entered first while it lives.
            if (triggerPairs[i].other) triggerScratch[j].other = triggerPairs[i].other;
            pendingTriggers.push_back({1, triggerScratch[j]});
            ++i;
            ++j;
        }
    }
    triggerPairs.swap(triggerScratch);

    // Collisions: reported once when a pair starts touching.
    std::sort(contactScratch.begin(), contactScratch.end());
    contactScratch.erase(std::unique(contactScratch.begin(), contactScratch.end()), contactScratch.end());
    contactPairs.swap(contactScratch);
    std::sort(fresh.begin(), fresh.end(), [](const NewContact& x, const NewContact& y) { return x.pair < y.pair; });
    for (size_t k = 0; k < fresh.size(); ++k) {
        if (k > 0 && fresh[k].pair == fresh[k - 1].pair) continue;
        const NewContact& nc = fresh[k];
        auto velocityOf = [](const SideInfo& s) { return s.body ? s.body->preVelocity : Vector3(0, 0, 0); };
        for (int side = 0; side < 2; ++side) {
            const SideInfo& self = side == 0 ? nc.a : nc.b;
            const SideInfo& other = side == 0 ? nc.b : nc.a;
            PendingCollision pc;
            pc.receiver = self.object;
            pc.collision.sceneObject = other.object;
            pc.collision.collider = other.touched->raw;
            pc.collision.body = other.body ? other.body->raw : nullptr;
            pc.collision.relativeVelocity = velocityOf(other) - velocityOf(self);
            for (int q = 0; q < nc.manifold->getNumContacts(); ++q) {
                const btManifoldPoint& p = nc.manifold->getContactPoint(q);
                ContactPoint c;
                // Bullet's normal points from body1 toward body0.
                const btVector3 normal = side == 0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
                c.point = FromBt((p.m_positionWorldOnA + p.m_positionWorldOnB) * 0.5f);
                c.normal = FromBt(normal);
                c.separation = p.getDistance();
                pc.collision.contacts.push_back(c);
            }
            pendingCollisions.push_back(std::move(pc));
        }
    }
}

namespace {

template <class Call>
void ForEachEnabled(const Ref<SceneObject>& target, Call&& call) {
    // The object may be destroyed by the calls themselves: look it up again each time.
    for (size_t i = 0;; ++i) {
        SceneObject* g = target.get();
        if (!g || !g->activeInHierarchy() || i >= g->components().size()) return;
        Component* c = g->components()[i].get();
        if (c->enabled()) call(*c);
    }
}

}  // namespace

void World::DeliverEvents() {
    // Triggers first (they come from the same contact pass), then collisions.
    std::vector<PendingTrigger> triggers;
    triggers.swap(pendingTriggers);
    for (const PendingTrigger& e : triggers) {
        const TriggerPair& p = e.pair;
        // Each side is told about the other's collider; a side whose collider is gone
        // (destroyed) cannot be named and is not reported. Looked up again per call, since
        // the calls themselves may destroy things.
        auto fire = [&](const Ref<SceneObject>& receiver, const Ref<Shape>& arg) {
            ForEachEnabled(receiver, [&](Component& c) {
                Shape* a = arg.get();
                if (!a) return;
                if (e.kind == 0) c.OnEnterTrigger(*a);
                else if (e.kind == 1) c.OnInsideTrigger(*a);
                else c.OnLeaveTrigger(*a);
            });
        };
        fire(p.triggerObject, p.other);
        fire(p.otherObject, p.trigger);
    }
    pendingTriggers.swap(triggers);
    pendingTriggers.clear();

    std::vector<PendingCollision> collisions;
    collisions.swap(pendingCollisions);
    for (const PendingCollision& e : collisions) {
        ForEachEnabled(e.receiver, [&](Component& c) { c.OnContact(e.collision); });
    }
    collisions.clear();
    pendingCollisions.swap(collisions);
}

// --- module -----------------------------------------------------------------------------

void RegisterAssetLoaders();  // Shape.cpp
void ClearMaterialCache();    // Shape.cpp

namespace {
std::unique_ptr<World> g_owned;

[[maybe_unused]] const bool g_registered = Engine::RegisterModule(
    "physics", 10,
    [] {
        RegisterAssetLoaders();
        ClearMaterialCache();
        g_owned = std::make_unique<World>();
        g_world = g_owned.get();
        Engine::SetPhysics(g_world);
    },
    [] {
        if (Engine::physics() == g_world) Engine::SetPhysics(nullptr);
        g_world = nullptr;
        g_owned.reset();
        ClearMaterialCache();
    });
}  // namespace

}  // namespace engine::physics_detail
