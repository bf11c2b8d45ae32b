#pragma once
// Box triggers against bodies of boxes, met by an overlap test of the boxes instead of the
// library's contact generation: a trigger only asks whether a body is inside it, and the
// contact points, their manifolds and their upkeep were most of the cost of the brake zones
// and checkpoints of a full grid. Static triggers are met so by the world itself
// (StaticPairs); a trigger riding on a body by the near callback; other pairs go the
// library's way.
#include <cstdint>
#include <vector>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

class TriggerOverlaps {
public:
    struct Touch {
        ShapeState* trigger;
        BodyState* body;
        ShapeState* touched;  // the body's collider inside the trigger (the first, in its order)
    };

    // The dispatcher's near callback for the world: a box trigger against a body made of
    // boxes is tested here, every other pair as the library does it.
    static void Near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

    // A static box trigger against a body of boxes, met by the world (StaticPairs).
    void Meet(World& world, const btCollisionObject* trigger, const btCollisionObject* body) { Test(world, trigger, body); }

    // This step's touches, gathered while the library finds its contacts.
    void Clear() { touches_.clear(); }
    const std::vector<Touch>& touches() const { return touches_; }

private:
    bool Test(World& world, const btCollisionObject* a, const btCollisionObject* b);
    std::vector<Touch> touches_;
};

// Whether two boxes (half-sizes, world poses) overlap or touch.
bool BoxesIntersect(const btVector3& halfA, const btTransform& a, const btVector3& halfB, const btTransform& b);

}  // namespace engine::physics_detail
