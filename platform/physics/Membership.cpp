// Membership: bodies, colliders and wheels join and leave the world, and every collider and
// wheel is tied to the nearest body at or above it.
#include "platform/physics/Membership.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {
// The starting shape of every body made in AddBody. Bullet keeps a bare pointer to a collision
// shape and does not own it, so this one has static storage and outlives them.
btEmptyShape g_emptyShape;
}  // namespace

btCollisionShape* EmptyShape() { return &g_emptyShape; }

// --- joining and leaving ------------------------------------------------------------------

void Membership::AddBody(RigidBody& rb) {
    // A set state_ means the component has already joined, so a second call changes nothing.
    if (rb.state_) return;
    auto b = std::make_unique<BodyState>();
    b->rb = &rb;
    b->raw = &rb;
    // Bodies, colliders and wheels draw from one rising counter, so appending to the lists below
    // keeps them sorted by order.
    b->order = nextOrder_++;
    b->owner.kind = Owner::kBody;
    b->owner.body = b.get();
    b->compound = std::make_unique<btCompoundShape>(false);
    b->compound->setUserPointer(&b->owner);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &g_emptyShape, btVector3(0.1f, 0.1f, 0.1f));
    b->body = std::make_unique<btRigidBody>(info);
    // Leads from the Bullet object back to its record. The record sits on the heap behind a
    // unique_ptr, so this address stays good when the bodies vector grows.
    b->body->setUserPointer(&b->owner);
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->body->setSleepingThresholds(0.05f, 0.05f);
    b->transformChange = rb.transform().changeCount() - 1;  // placed from the transform on the first sync
    rb.state_ = b.get();
    bodies.push_back(std::move(b));
    // Colliders and wheels below this object may now have a nearer body, so the next
    // ResolveIfChanged ties them again.
    MarkChanged();
}

// The colliders and wheels of the body stay members. They are only untied here, and with attached
// false the next Resolve finds each one its next body above, or none.
void Membership::RemoveBody(RigidBody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    rb.state_ = nullptr;
    if (b->inWorld) world_.world->removeRigidBody(b->body.get());
    b->inWorld = false;
    for (ShapeState* c : b->solids) {
        c->body = nullptr;
        c->attached = false;
        c->childIndex = -1;
    }
    for (ShapeState* c : b->triggers) {
        // A trigger has its own Bullet object, so taking the body out of the world does not take
        // the trigger with it.
        if (c->inWorld) world_.world->removeCollisionObject(c->object.get());
        c->inWorld = false;
        c->body = nullptr;
        c->attached = false;
    }
    for (WheelState* w : b->wheels) {
        w->body = nullptr;
        w->attached = false;
    }
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == b; });
    // Frees the record with its Bullet body and compound, so it comes after the world and the
    // riders have let go of them.
    if (it != bodies.end()) bodies.erase(it);
    MarkChanged();
}

void Membership::AddCollider(Shape& c) {
    if (c.state_) return;
    auto s = std::make_unique<ShapeState>();
    s->collider = &c;
    s->raw = &c;
    s->order = nextOrder_++;
    s->owner.kind = Owner::kCollider;
    s->owner.collider = s.get();
    if (dynamic_cast<BoxShape*>(&c)) s->kind = ShapeKind::Box;
    else if (dynamic_cast<SphereShape*>(&c)) s->kind = ShapeKind::Sphere;
    else if (dynamic_cast<CapsuleShape*>(&c)) s->kind = ShapeKind::Capsule;
    else if (dynamic_cast<MeshShape*>(&c)) s->kind = ShapeKind::Mesh;
    else s->kind = ShapeKind::Terrain;
    c.state_ = s.get();
    colliders.push_back(std::move(s));
    ++colliderListVersion_;
    MarkChanged();
}

void Membership::RemoveCollider(Shape& c) {
    ShapeState* s = c.state_;
    if (!s) return;
    c.state_ = nullptr;
    // The body's lists, its compound and the Bullet world may still point at this record, so they
    // must drop it before the erase frees it.
    Detach(*s);
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == s; });
    if (it != colliders.end()) colliders.erase(it);
    ++colliderListVersion_;
}

void Membership::AddWheel(WheelCollider& w) {
    if (w.state_) return;
    auto s = std::make_unique<WheelState>();
    s->wheel = &w;
    s->raw = &w;
    s->order = nextOrder_++;
    s->extension = w.suspensionTravel;
    w.state_ = s.get();
    wheels.push_back(std::move(s));
    MarkChanged();
}

void Membership::RemoveWheel(WheelCollider& w) {
    WheelState* s = w.state_;
    if (!s) return;
    w.state_ = nullptr;
    // A wheel that is not yet resolved, or has no body above it, is in no body's list.
    if (s->body) {
        auto& list = s->body->wheels;
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
    }
    auto it = std::find_if(wheels.begin(), wheels.end(), [&](auto& p) { return p.get() == s; });
    if (it != wheels.end()) wheels.erase(it);
}

void Membership::Clear() {
    for (auto& b : bodies) {
        if (b->inWorld) world_.world->removeRigidBody(b->body.get());
        b->inWorld = false;
        if (b->raw) b->raw->state_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->inWorld && c->object) world_.world->removeCollisionObject(c->object.get());
        c->inWorld = false;
        if (c->raw) c->raw->state_ = nullptr;
    }
    for (auto& w : wheels)
        if (w->raw) w->raw->state_ = nullptr;
    bodies.clear();
    colliders.clear();
    wheels.clear();
    // Nothing is left to resolve, so the epoch is moved on by hand instead of through MarkChanged,
    // which would ask for another pass.
    changed_ = false;
    ++epoch_;
    ++colliderListVersion_;
}

// --- which body -------------------------------------------------------------------------------

// The nearest enabled body at or above an object.
BodyState* Membership::BodyAbove(const SceneObject& g) {
    // Starts at the object itself and climbs. A body without state_ is passed over, so a collider
    // under a body that has left goes to the next one further up.
    for (const Transform* t = &g.transform(); t; t = t->parent())
        for (auto& comp : t->sceneObject().components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->state_) return rb->state_;
    return nullptr;
}

void Membership::Resolve() {
    // Cleared before the loops because Detach sets it again when it takes a solid collider from a
    // body; the next call then makes one more pass.
    changed_ = false;
    for (auto& cp : colliders) {
        ShapeState& c = *cp;
        BodyState* want = BodyAbove(c.raw->sceneObject());
        // A collider without a shape is attached afresh even when its body is unchanged.
        if (c.attached && want == c.body && c.shape) continue;
        Detach(c);
        Attach(c, want);
    }
    for (auto& wp : wheels) {
        WheelState& w = *wp;
        BodyState* want = BodyAbove(w.raw->sceneObject());
        // The flag is needed beside the pointer: a null body is also a settled answer, for a wheel
        // with no body above it.
        if (w.attached && want == w.body) continue;
        if (w.body) {
            auto& list = w.body->wheels;
            list.erase(std::remove(list.begin(), list.end(), &w), list.end());
        }
        w.body = want;
        w.attached = true;
        if (want) {
            auto& list = want->wheels;
            // Keeps creation order whatever the order of tying: a wheel of order 7 joining wheels
            // 4 and 9 lands between them.
            list.insert(std::upper_bound(list.begin(), list.end(), &w,
                                         [](const WheelState* a, const WheelState* b) { return a->order < b->order; }),
                        &w);
        }
    }
}

// --- colliders ------------------------------------------------------------------------------

void Membership::Attach(ShapeState& c, BodyState* body) {
    // Expects a collider that Detach has just released. A null body makes it static.
    c.attached = true;
    c.body = body;
    c.layer = c.raw->sceneObject().layer();
    c.poseSignature = PoseSignature(c.raw->transform(), body ? &body->raw->transform() : nullptr);
    c.scaleSignature = c.poseSignature + 1;  // scale read afresh
    world_.shapes.Build(c);
    auto byOrder = [](const ShapeState* a, const ShapeState* b) { return a->order < b->order; };
    // A solid collider gets no Bullet object of its own. It is listed with the body, and
    // shapeDirty marks the compound as out of date.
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
    // Bullet still finds contacts with a trigger but does not push bodies away from it.
    if (c.key.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    if (body) body->triggers.insert(std::upper_bound(body->triggers.begin(), body->triggers.end(), &c, byOrder), &c);
    // Placed before it is added, because Bullet works out the broadphase box from the pose on
    // adding.
    PlaceAlone(c);
    // Never simulated itself; bodies that touch it keep its contacts alive.
    c.object->forceActivationState(ISLAND_SLEEPING);
    // The mask holds every bit but the static one, so static colliders and triggers are never
    // paired with one another, only with objects of other groups.
    world_.world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    c.inWorld = true;
}

void Membership::Detach(ShapeState& c) {
    // NearbyTriangles keeps pointers to static objects only while this number stands still, so
    // moving it on makes the wheel rays gather again.
    if (!c.body && !c.key.trigger) ++world_.staticEpoch;
    if (c.inWorld && c.object) world_.world->removeCollisionObject(c.object.get());
    c.inWorld = false;
    c.object.reset();
    if (BodyState* b = c.body) {
        auto drop = [&](std::vector<ShapeState*>& list) { list.erase(std::remove(list.begin(), list.end(), &c), list.end()); };
        // Asked before the drops below, after which the list could no longer tell.
        bool wasSolid = std::find(b->solids.begin(), b->solids.end(), &c) != b->solids.end();
        drop(b->solids);
        drop(b->triggers);
        if (wasSolid) {
            // The compound must not keep a shape that is about to go.
            if (c.shape) b->compound->removeChildShape(c.shape);
            b->shapeDirty = true;
            MarkChanged();
        }
    }
    c.body = nullptr;
    c.attached = false;
    c.childIndex = -1;
}

void Membership::PlaceAlone(ShapeState& c) {
    // A trigger riding on a body moves neither epoch.
    if (!c.body && !c.key.trigger) ++world_.staticEpoch;
    if (!c.body && c.key.trigger) ++world_.triggerEpoch;
    const Transform& t = c.raw->transform();
    // The offset applies in the collider's own frame, so it turns with the object.
    c.object->setWorldTransform(ToBt(t.position(), t.rotation()) * c.shapeOffset);
    if (c.inWorld) world_.world->updateSingleAabb(c.object.get());
}

}  // namespace engine::physics_detail
