#pragma once
// The world's broadphase: the library's tree of boxes, in which a moving body that leaves its
// box meets the static world through the static boxes around it, kept from the last walk
// of the static tree, instead of walking that tree again at every step. Which pairs it
// finds, and in which order new pairs are made, are the tree walk's.
#include <cstdint>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

// The static boxes around one body: leaves of the static tree that meet a box some metres
// larger than the body's, in the order the tree's walk reaches them.
struct StaticLeaves {
    std::vector<const btDbvtNode*> leaves;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    uint64_t version = ~uint64_t{0};
};

class Broadphase final : public btDbvtBroadphase {
public:
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    // How often a body's meeting with the static world came from its kept boxes, and how
    // often it walked the static tree; switched off, it always walks it, as the library does.
    uint64_t keptMeetings = 0, walkedMeetings = 0;
    bool keepStatics = true;

private:
    // The static boxes around the body of this proxy (nullptr for any other proxy).
    static StaticLeaves* LeavesOf(btBroadphaseProxy* proxy);
    // Meets the moved proxy with the static tree as the library's walk does.
    void MeetStatics(btDbvtProxy& proxy);
    // Whether meeting `proxy` with the kept static leaves makes no new pair; counts the
    // meetings as the walk counts them.
    bool NothingNew(btDbvtProxy& proxy, const StaticLeaves& kept, int& meetings);
    void Gather(const btDbvtVolume& box, StaticLeaves& kept);

    // Moves on whenever the static tree gains or loses a leaf.
    uint64_t version_ = 0;
    std::vector<const btDbvtNode*> stack_;
};

}  // namespace engine::physics_detail
