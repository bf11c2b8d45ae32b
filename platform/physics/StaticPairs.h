#pragma once
// A moving body against the track's meshes and against the static box triggers, met by the
// world itself after the library has met its own pairs, instead of as pairs in the library's
// list. Every racer overlaps every track mesh's box for the whole race and crosses dozens of
// brake zones a lap, and the library kept, looked up, walked and cleaned a pair for each: a
// racer rides clear of the track's triangles nearly always (its wheels carry it) and a
// trigger only asks whether a body is inside it. Here each body looks at the meshes and at
// the triggers kept around it once per step, where their broadphase boxes meet its own:
// - a trigger is met by the box overlap test of TriggerOverlaps, as before;
// - a mesh by the library's own contact test, kept for the pair while their boxes meet and
//   passed over while the body rides clear of the triangles its wheel rays gathered
//   (NearbyTriangles::ClearOf). Those tests keep their manifolds with a dispatcher of their
//   own, and the world's dispatcher hands the solver and the reports only the ones that
//   hold points: the rest, one for each part of each racer on each mesh, would only be
//   sorted into islands every step.
#include <cstdint>
#include <vector>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

class StaticPairs {
public:
    explicit StaticPairs(World& world) : world_(world) {}

    // Whether the pair of these two objects is met here: the broadphase then leaves it out.
    static bool Handles(const btCollisionObject* a, const btCollisionObject* b);

    // After the library's own pairs: every body in creation order against the meshes, in
    // theirs, and against the triggers around it.
    void Meet(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

    // An object is about to leave the world: the tests kept for its pairs go with it.
    void Forget(const btCollisionObject* object);

    // The manifolds of this step's tests that hold points, body by body, mesh by mesh.
    const btAlignedObjectArray<btPersistentManifold*>& touching() const { return touching_; }

private:
    void RefreshMeshes();
    void MeetTrack(BodyState& body, const btDbvtProxy& proxy, btCollisionDispatcher& dispatcher,
                   const btDispatcherInfo& info);
    void MeetTriggers(BodyState& body, const btDbvtProxy& proxy);
    void Drop(BodyState& body, size_t test);

    World& world_;
    std::vector<const ShapeState*> meshes_;
    uint64_t meshesStaticEpoch_ = ~uint64_t{0}, meshesMemberEpoch_ = ~uint64_t{0};
    btAlignedObjectArray<btPersistentManifold*> touching_;
    btManifoldArray scratch_;
};

// The world's dispatcher: the library's pairs, then the static pairs met by the world; the
// manifolds it hands out are those of the static pairs that hold points, then its own.
class Dispatcher final : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, StaticPairs& pairs) : btCollisionDispatcher(config), pairs_(pairs) {}

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;

    // The track's first, as the racers' pairs with the track came before the others.
    int getNumManifolds() const override { return pairs_.touching().size() + m_manifoldsPtr.size(); }
    btPersistentManifold* getManifoldByIndexInternal(int index) override {
        const int track = pairs_.touching().size();
        return index < track ? pairs_.touching()[index] : m_manifoldsPtr[index - track];
    }
    const btPersistentManifold* getManifoldByIndexInternal(int index) const {
        const int track = pairs_.touching().size();
        return index < track ? pairs_.touching()[index] : m_manifoldsPtr[index - track];
    }
    btPersistentManifold** getInternalManifoldPointer() override;

    // The dispatcher the static pairs' tests keep their manifolds with.
    btCollisionDispatcher& staticDispatcher() { return static_; }

private:
    StaticPairs& pairs_;
    btCollisionDispatcher static_{m_collisionConfiguration};
    btAlignedObjectArray<btPersistentManifold*> all_;
};

}  // namespace engine::physics_detail
