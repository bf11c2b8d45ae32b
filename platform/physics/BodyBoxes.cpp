// BodyBoxes: the bodies near a box, from one sorted list per step.
#include "platform/physics/BodyBoxes.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

// Walks entries in order of their low x and calls `found` for each box touching the query, faces
// included, until it returns false. A null `skip` excludes nothing.
template <class Found>
void BodyBoxes::Visit(World& world, const btVector3& lo, const btVector3& hi, const btCollisionObject* skip,
                      Found&& found) {
    // The list is rebuilt only when one of the world's two epochs differs from the one it was
    // taken at.
    if (boxes_ != world.boxesEpoch || memberEpoch_ != world.members.epoch()) Take(world);
    // No box is wider in x than widest_, so one starting before this point cannot reach the query:
    // with widest_ 4 and lo.x 10, the search starts at 6.
    const float from = lo.x() - widest_;
    auto it = std::lower_bound(entries_.begin(), entries_.end(), from,
                               [](const Entry& e, float x) { return e.lo[0] < x; });
    for (; it != entries_.end() && it->lo[0] <= hi.x(); ++it) {
        const Entry& e = *it;
        if (e.object == skip) continue;
        if (e.hi[0] >= lo.x() && e.lo[1] <= hi.y() && e.hi[1] >= lo.y() && e.lo[2] <= hi.z() && e.hi[2] >= lo.z())
            if (!found(e)) return;
    }
}

void BodyBoxes::Near(World& world, const btVector3& lo, const btVector3& hi, const btCollisionObject* skip,
                     std::vector<const btCollisionObject*>& out) {
    out.clear();
    found_.clear();
    Visit(world, lo, hi, skip, [&](const Entry& e) {
        found_.push_back(&e);
        return true;
    });
    // Restores member order, so the result does not depend on where bodies lie along x. The
    // pointers stay valid because entries_ is rebuilt only before the walk.
    std::sort(found_.begin(), found_.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (const Entry* e : found_) out.push_back(e->object);
}

bool BodyBoxes::Any(World& world, const btVector3& lo, const btVector3& hi, const btCollisionObject* skip) {
    bool any = false;
    Visit(world, lo, hi, skip, [&](const Entry&) {
        any = true;
        // Returning false ends the walk at the first hit.
        return false;
    });
    return any;
}

void BodyBoxes::Take(World& world) {
    boxes_ = world.boxesEpoch;
    memberEpoch_ = world.members.epoch();
    entries_.clear();
    widest_ = 0;
    uint32_t order = 0;
    for (auto& bp : world.members.bodies) {
        const BodyState& b = *bp;
        // Counted before the skips, so an order number reflects the body's place among all
        // members.
        ++order;
        if (!b.inWorld) continue;
        const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
        // Without a proxy and its tree leaf there is no box to read.
        if (!proxy || !static_cast<const btDbvtProxy*>(proxy)->leaf) continue;
        btVector3 lo, hi;
        LeafBox(proxy, lo, hi);
        Entry& e = entries_.emplace_back();
        for (int k = 0; k < 3; ++k) {
            e.lo[k] = lo[k];
            e.hi[k] = hi[k];
        }
        e.order = order;
        e.object = b.body.get();
        widest_ = std::max(widest_, e.hi[0] - e.lo[0]);
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // The tie-break makes the order of equal low x values definite, which std::sort alone does
        // not promise.
        return a.lo[0] < b.lo[0] || (a.lo[0] == b.lo[0] && a.order < b.order);
    });
}

}  // namespace engine::physics_detail
