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
    // After the solve: holds a body back at the first solid thing its sweep met.
    void After();

private:
    struct Sweep {
        BodyState* body;
        btVector3 from, dir;
        float allowed;
    };
    World& world_;
    std::vector<Sweep> sweeps_;
};

}  // namespace engine::physics_detail
