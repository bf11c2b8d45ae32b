// Reports: which triggers bodies entered, stayed in or left, and which pairs started
// touching, delivered in a fixed order (triggers first) after every step.
#include "platform/physics/ContactEvents.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

// One side of a touching pair. The key is the number the pair is sorted and remembered by: the
// body's order when the side counts as a body, otherwise the collider's own order.
struct SideInfo {
    Owner* owner = nullptr;
    BodyState* body = nullptr;
    ShapeState* touched = nullptr;  // the collider of this side in the contact
    bool trigger = false;
    uint64_t key = 0;
    SceneObject* object = nullptr;  // the receiver of reports for this side
};

// Resolves a Bullet object to its records through the Owner in its user pointer. The child index
// only matters for a body, where it picks the compound's child that was hit. An object without an
// owner comes back with everything null, and Collect skips it.
SideInfo Describe(const btCollisionObject* o, int childIndex) {
    SideInfo s;
    s.owner = static_cast<Owner*>(o->getUserPointer());
    if (!s.owner) return s;
    if (s.owner->kind == Owner::kBody) {
        s.body = s.owner->body;
        const btCompoundShape* comp = s.body->compound.get();
        if (childIndex >= 0 && childIndex < comp->getNumChildShapes())
            s.touched = ColliderOfShape(comp->getChildShape(childIndex));
        // An index that names no child falls back to the body's first solid collider; a body with
        // no solids leaves this null, and the contact is then dropped.
        if (!s.touched && !s.body->solids.empty()) s.touched = s.body->solids.front();
        s.key = s.body->order;
        s.object = &s.body->raw->sceneObject();
    } else {
        s.touched = s.owner->collider;
        s.trigger = s.touched->key.trigger;
        s.body = s.touched->body;
        // A trigger keeps its own order even when it hangs on a body, so two triggers of one body
        // stay apart. A solid collider with a body takes the body's key, so that all colliders of
        // that body count as one side.
        s.key = s.trigger ? s.touched->order : (s.body ? s.body->order : s.touched->order);
        s.object = s.trigger ? &s.touched->raw->sceneObject()
                             : (s.body ? &s.body->raw->sceneObject() : &s.touched->raw->sceneObject());
    }
    return s;
}

}  // namespace

// Builds this step's sorted pair lists and compares them with the lists kept from the previous
// call, which is where enter, stay, leave and first touch come from. It queues reports only;
// Deliver makes the calls.
void ContactEvents::Collect(btCollisionDispatcher& dispatcher, const std::vector<TriggerOverlaps::Touch>& touches) {
    triggerScratch_.clear();
    contactScratch_.clear();
    pendingTriggers_.clear();
    collisionCount_ = 0;

    struct NewContact {
        ContactPair pair;
        const btPersistentManifold* manifold;
        SideInfo a, b;  // a belongs to manifold body0
    };
    // Kept between calls for its capacity. Its manifold and record pointers are used only within
    // this call, so it must be emptied before each use.
    static thread_local std::vector<NewContact> fresh;
    fresh.clear();

    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps a manifold while two objects' boxes overlap, so one without points is no
        // touch.
        if (points == 0) continue;
        // Distance is negative when the shapes overlap, so the smallest one marks the deepest
        // point, and that point names the colliders for the whole manifold.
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
            // A trigger reports bodies only, and never the body it is attached to.
            if (!o.body || o.body == t.body) continue;
            TriggerPair tp;
            tp.triggerOrder = t.touched->order;
            // The other side is a solid with a body here, so its key is the body's order, the same
            // number the touches below use. A pair found both ways therefore merges into one.
            tp.otherOrder = o.key;
            tp.trigger = t.touched->collider;
            tp.other = o.touched->collider;
            tp.triggerObject = t.object;
            tp.otherObject = o.object;
            triggerScratch_.push_back(tp);
            continue;
        }
        // The smaller key goes first, so keys 7 and 3 give {3, 7} whichever side Bullet calls
        // body0. Unlike triggers, solids have no distance limit here: any point in the manifold
        // counts as touching.
        ContactPair cp{std::min(a.key, b.key), std::max(a.key, b.key)};
        contactScratch_.push_back(cp);
        // contactPairs_ still holds the previous step's pairs, sorted, as the binary search needs;
        // it must not be swapped before this loop ends.
        if (!std::binary_search(contactPairs_.begin(), contactPairs_.end(), cp)) fresh.push_back({cp, m, a, b});
    }

    for (const TriggerOverlaps::Touch& touch : touches) {
        if (touch.body == touch.trigger->body) continue;
        ShapeState* touched = touch.touched ? touch.touched : (touch.body->solids.empty() ? nullptr : touch.body->solids.front());
        if (!touched) continue;
        TriggerPair tp;
        tp.triggerOrder = touch.trigger->order;
        tp.otherOrder = touch.body->order;
        tp.trigger = touch.trigger->collider;
        tp.other = touched->collider;
        tp.triggerObject = &touch.trigger->raw->sceneObject();
        tp.otherObject = &touch.body->raw->sceneObject();
        triggerScratch_.push_back(tp);
    }

    // Triggers: enter / stay / exit by (trigger, body) pair.
    std::sort(triggerScratch_.begin(), triggerScratch_.end());
    // A body that meets a trigger with several colliders leaves several equal entries, which the
    // sort has put side by side.
    triggerScratch_.erase(std::unique(triggerScratch_.begin(), triggerScratch_.end(),
                                     [](const TriggerPair& x, const TriggerPair& y) {
                                         return x.triggerOrder == y.triggerOrder && x.otherOrder == y.otherOrder;
                                     }),
                         triggerScratch_.end());
    // Walks both sorted lists at once. With old pairs (1,5), (2,5) and new pairs (2,5), (3,5) it
    // queues Leave for (1,5), Inside for (2,5) and Enter for (3,5).
    size_t i = 0, j = 0;
    while (i < triggerPairs_.size() || j < triggerScratch_.size()) {
        if (j == triggerScratch_.size() || (i < triggerPairs_.size() && triggerPairs_[i] < triggerScratch_[j])) {
            pendingTriggers_.push_back({TriggerPhase::Leave, triggerPairs_[i]});
            ++i;
        } else if (i == triggerPairs_.size() || triggerScratch_[j] < triggerPairs_[i]) {
            pendingTriggers_.push_back({TriggerPhase::Enter, triggerScratch_[j]});
            ++j;
        } else {
            // Still inside: keep the collider that entered first while it lives.
            if (triggerPairs_[i].other) triggerScratch_[j].other = triggerPairs_[i].other;
            pendingTriggers_.push_back({TriggerPhase::Inside, triggerScratch_[j]});
            ++i;
            ++j;
        }
    }
    // This step's pairs become the ones the next call compares with.
    triggerPairs_.swap(triggerScratch_);

    // Collisions: reported once when a pair starts touching.
    std::sort(contactScratch_.begin(), contactScratch_.end());
    contactScratch_.erase(std::unique(contactScratch_.begin(), contactScratch_.end()), contactScratch_.end());
    contactPairs_.swap(contactScratch_);
    std::sort(fresh.begin(), fresh.end(), [](const NewContact& x, const NewContact& y) { return x.pair < y.pair; });
    for (size_t k = 0; k < fresh.size(); ++k) {
        // Several manifolds can share one pair; only the first after the sort is reported, with
        // its points alone.
        if (k > 0 && fresh[k].pair == fresh[k - 1].pair) continue;
        const NewContact& nc = fresh[k];
        // A side without a body counts as standing still: a body moving at 10 along x into a
        // static wall is told a relative velocity of -10 along x.
        auto velocityOf = [](const SideInfo& s) { return s.body ? s.body->preVelocity : Vector3(0, 0, 0); };
        for (int side = 0; side < 2; ++side) {
            const SideInfo& self = side == 0 ? nc.a : nc.b;
            const SideInfo& other = side == 0 ? nc.b : nc.a;
            // The reports' lists of points are kept from step to step, so that a new contact
            // reuses the room an earlier one left.
            if (collisionCount_ == pendingCollisions_.size()) pendingCollisions_.emplace_back();
            // Taken after the list may have grown, since growing moves the entries.
            PendingCollision& pc = pendingCollisions_[collisionCount_++];
            pc.collision.contacts.clear();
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
        }
    }
}

namespace {

// Each enabled component of the object whose type takes the calls of `moment` (a racer's
// dozen components, most of which take none, are told about every trigger it is inside).
template <class Call>
void ForEachEnabled(const Ref<SceneObject>& target, uint32_t moment, Call&& call) {
    // The object may be destroyed by the calls themselves: look it up again each time.
    for (size_t i = 0;; ++i) {
        SceneObject* g = target.get();
        if (!g || !g->activeWithParents() || i >= g->components().size()) return;
        Component* c = g->components()[i].get();
        if (c->enabled() && (c->callbackMask() & moment)) call(*c);
    }
}

}  // namespace

void ContactEvents::Deliver() {
    // Triggers first (they come from the same contact pass), then collisions.
    std::vector<PendingTrigger> triggers;
    triggers.swap(pendingTriggers_);
    for (const PendingTrigger& e : triggers) {
        const TriggerPair& p = e.pair;
        // Each side is told about the other's collider; a side whose collider is gone
        // (destroyed) cannot be named and is not reported. Looked up again per call, since
        // the calls themselves may destroy things.
        auto fire = [&](const Ref<SceneObject>& receiver, const Ref<Shape>& arg) {
            ForEachEnabled(receiver, kCbTrigger, [&](Component& c) {
                Shape* a = arg.get();
                if (!a) return;
                switch (e.phase) {
                    case TriggerPhase::Enter: c.OnEnterTrigger(*a); break;
                    case TriggerPhase::Inside: c.OnInsideTrigger(*a); break;
                    case TriggerPhase::Leave: c.OnLeaveTrigger(*a); break;
                }
            });
        };
        fire(p.triggerObject, p.other);
        fire(p.otherObject, p.trigger);
    }
    pendingTriggers_.swap(triggers);
    pendingTriggers_.clear();

    delivering_.swap(pendingCollisions_);
    const size_t count = collisionCount_;
    collisionCount_ = 0;
    for (size_t i = 0; i < count; ++i) {
        const PendingCollision& e = delivering_[i];
        ForEachEnabled(e.receiver, kCbContact, [&](Component& c) { c.OnContact(e.collision); });
    }
    delivering_.swap(pendingCollisions_);
}

// Forgets the remembered pairs without queuing any Leave; pairs still touching at the next Collect
// are reported as new.
void ContactEvents::Clear() {
    triggerPairs_.clear();
    contactPairs_.clear();
    pendingTriggers_.clear();
    pendingCollisions_.clear();
    delivering_.clear();
    collisionCount_ = 0;
}

}  // namespace engine::physics_detail
