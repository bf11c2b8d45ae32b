#pragma once
// The world's wheel pass: before Bullet steps, every wheel of every body casts its ray,
// pushes its body up through the suspension and along the ground through its tyre.
#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

class WheelPass {
public:
    explicit WheelPass(World& world) : world_(world) {}
    void Run(float dt);

private:
    World& world_;
};

}  // namespace engine::physics_detail
