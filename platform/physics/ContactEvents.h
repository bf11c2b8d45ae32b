#pragma once
// Trigger and collision reports: gathered from Bullet's contacts after the solve, sorted
// into a fixed order and delivered to the components of the objects involved.
#include <cstdint>
#include <vector>

#include "platform/physics/TriggerOverlaps.h"
#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

enum class TriggerPhase { Enter, Inside, Leave };

struct TriggerPair {
    uint64_t triggerOrder = 0, otherOrder = 0;  // collider order, body order (or collider order)
    Ref<Shape> trigger;
    Ref<Shape> other;          // the other side's collider that touched first
    Ref<SceneObject> triggerObject;
    Ref<SceneObject> otherObject;  // the body's object (or the collider's)
    bool operator<(const TriggerPair& o) const {
        return triggerOrder != o.triggerOrder ? triggerOrder < o.triggerOrder : otherOrder < o.otherOrder;
    }
};

struct ContactPair {
    uint64_t a = 0, b = 0;  // keys with a < b (bodies and static colliders share one numbering)
    bool operator<(const ContactPair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const ContactPair& o) const { return a == o.a && b == o.b; }
};

class ContactEvents {
public:
    // The library's contacts, and the box triggers' touches found without them.
    void Collect(btCollisionDispatcher& dispatcher, const std::vector<TriggerOverlaps::Touch>& touches);
    void Deliver();
    void Clear();

private:
    struct PendingTrigger {
        TriggerPhase phase;
        TriggerPair pair;
    };
    struct PendingCollision {
        Ref<SceneObject> receiver;
        Contact collision;
    };
    std::vector<TriggerPair> triggerPairs_, triggerScratch_;
    std::vector<ContactPair> contactPairs_, contactScratch_;
    std::vector<PendingTrigger> pendingTriggers_;
    std::vector<PendingCollision> pendingCollisions_, delivering_;
    size_t collisionCount_ = 0;  // of pendingCollisions_, those of this step
};

}  // namespace engine::physics_detail
