#pragma once
// The bodies' broadphase boxes, taken whenever they may have moved and sorted along x, for the queries that
// want the bodies near a box: a wheel ray may land on another racer, and asking the whole
// broadphase (the track's hundreds of barrier blocks with them) for every body every step
// cost more than the rays themselves.
#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

struct World;

class BodyBoxes {
public:
    // The bodies but `skip` whose broadphase box meets lo..hi, in the order they joined the
    // world, as the broadphase's own box query would judge them.
    void Near(World& world, const btVector3& lo, const btVector3& hi, const btCollisionObject* skip,
              std::vector<const btCollisionObject*>& out);
    // Whether any body but `skip` is there.
    bool Any(World& world, const btVector3& lo, const btVector3& hi, const btCollisionObject* skip);

private:
    void Take(World& world);
    template <class Found>
    void Visit(World& world, const btVector3& lo, const btVector3& hi, const btCollisionObject* skip, Found&& found);
    struct Entry {
        float lo[3], hi[3];
        uint32_t order;
        const btCollisionObject* object;
    };
    std::vector<Entry> entries_;  // by lo[0]
    std::vector<const Entry*> found_;
    float widest_ = 0;  // the widest box along x, so that a search knows where to start
    uint64_t boxes_ = ~uint64_t{0};
    uint64_t memberEpoch_ = ~uint64_t{0};
};

}  // namespace engine::physics_detail
