// The broadphase: the static world met from the boxes kept around each body.
#include "platform/physics/Broadphase.h"

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

// The library's pair maker for a tree walk: every leaf the walk meets is offered to the
// pair cache (which keeps a pair once) and counted.
struct PairMaker final : btDbvt::ICollide {
    explicit PairMaker(btDbvtBroadphase& broadphase) : broadphase(broadphase) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        auto* pa = static_cast<btDbvtProxy*>(a->data);
        auto* pb = static_cast<btDbvtProxy*>(b->data);
        if (pa->m_uniqueId > pb->m_uniqueId) btSwap(pa, pb);
        broadphase.m_paircache->addOverlappingPair(pa, pb);
        ++broadphase.m_newpairs;
    }
    btDbvtBroadphase& broadphase;
};

constexpr btScalar kAround = 4;  // m around the body's box

}  // namespace

StaticLeaves* Broadphase::LeavesOf(btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* owner = object ? static_cast<const Owner*>(object->getUserPointer()) : nullptr;
    if (!owner || owner->kind != Owner::kBody || !owner->body) return nullptr;
    return &owner->body->broadphaseStatics;
}

void Broadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absProxy);
    // The library moves the leaf, and meets it with both trees where it moved out of its
    // box; the meeting is done here instead.
    if (m_deferedcollide) {
        btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    const bool wasFixed = proxy->stage == STAGECOUNT;
    const unsigned updates = m_updates_done;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    if (wasFixed && proxy->stage != STAGECOUNT) ++version_;  // it left the static tree
    const bool moved = (wasFixed && proxy->stage != STAGECOUNT) || m_updates_done != updates;
    if (!moved) return;
    MeetStatics(*proxy);
    PairMaker pairs(*this);
    m_sets[DYNAMIC_SET].collideTTpersistentStack(m_sets[DYNAMIC_SET].m_root, proxy->leaf, pairs);
}

void Broadphase::MeetStatics(btDbvtProxy& proxy) {
    StaticLeaves* kept = keepStatics ? LeavesOf(&proxy) : nullptr;
    if (kept) {
        const btDbvtVolume& box = proxy.leaf->volume;
        const bool within = box.Mins().x() >= kept->lo.x() && box.Mins().y() >= kept->lo.y() &&
                            box.Mins().z() >= kept->lo.z() && box.Maxs().x() <= kept->hi.x() &&
                            box.Maxs().y() <= kept->hi.y() && box.Maxs().z() <= kept->hi.z();
        if (kept->version != version_ || !within) Gather(box, *kept);
        int meetings = 0;
        if (NothingNew(proxy, *kept, meetings)) {
            // Every pair the walk would offer is there already (or refused): it would only
            // have counted them.
            m_newpairs += meetings;
            ++keptMeetings;
            return;
        }
    }
    ++walkedMeetings;
    PairMaker pairs(*this);
    m_sets[FIXED_SET].collideTTpersistentStack(m_sets[FIXED_SET].m_root, proxy.leaf, pairs);
}

bool Broadphase::NothingNew(btDbvtProxy& proxy, const StaticLeaves& kept, int& meetings) {
    const btDbvtVolume& box = proxy.leaf->volume;
    for (const btDbvtNode* leaf : kept.leaves) {
        if (!Intersect(leaf->volume, box)) continue;
        ++meetings;
        auto* other = static_cast<btDbvtProxy*>(leaf->data);
        btBroadphaseProxy* a = &proxy;
        btBroadphaseProxy* b = other;
        if (a->m_uniqueId > b->m_uniqueId) btSwap(a, b);
        if (!m_paircache->needsBroadphaseCollision(a, b)) continue;
        if (!m_paircache->findPair(a, b)) return false;
    }
    return true;
}

void Broadphase::Gather(const btDbvtVolume& box, StaticLeaves& kept) {
    const btVector3 around(kAround, kAround, kAround);
    kept.lo = box.Mins() - around;
    kept.hi = box.Maxs() + around;
    kept.version = version_;
    kept.leaves.clear();
    const btDbvtVolume wide = btDbvtVolume::FromMM(kept.lo, kept.hi);
    // The walk's order: a node's second child before its first.
    stack_.clear();
    if (m_sets[FIXED_SET].m_root) stack_.push_back(m_sets[FIXED_SET].m_root);
    while (!stack_.empty()) {
        const btDbvtNode* n = stack_.back();
        stack_.pop_back();
        if (!Intersect(n->volume, wide)) continue;
        if (n->isinternal()) {
            stack_.push_back(n->childs[0]);
            stack_.push_back(n->childs[1]);
        } else {
            kept.leaves.push_back(n);
        }
    }
}

void Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (static_cast<btDbvtProxy*>(proxy)->stage == STAGECOUNT) ++version_;
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Proxies that have stood still long enough join the static tree during this call.
    if (m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]) ++version_;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

}  // namespace engine::physics_detail
