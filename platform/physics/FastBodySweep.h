#pragma once
// Keeps fast bodies from skipping through thin walls between two steps.
#include <vector>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

class FastBodySweep {
public:
    explicit FastBodySweep(World& world) : world_(world) {}
    // Before the solve: sweeps each fast body's coming step.
    void Before(float dt);
    // After the solve: holds a body that went past that surface back at it, without the
    // velocity into it.
    void After();

private:
    struct Sweep {
        BodyState* body;
        btVector3 from, dir;
        float allowed;      // m along dir the body may travel this step
        btVector3 normal;   // of the surface the sweep ran into
    };
    // What a body's spheres may run into this step, gathered once for all of them, in the
    // order the world's sweep would meet them, each with the box the broadphase keeps for it.
    struct Candidate {
        btCollisionObject* object;
        btVector3 lo, hi;
    };
    void Gather(BodyState& body, const btVector3& lo, const btVector3& hi);
    World& world_;
    std::vector<Sweep> sweeps_;
    std::vector<Candidate> candidates_;
};

}  // namespace engine::physics_detail
