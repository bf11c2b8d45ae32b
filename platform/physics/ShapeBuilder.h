#pragma once
// Builds a collider's Bullet shape from its settings, and keeps replaced shapes alive until
// nothing in Bullet can point at them.
#include <memory>
#include <vector>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

class ShapeBuilder {
public:
    // Rebuilds the shape when the collider's settings differ from those it was built from;
    // friction and bounciness are read every time. True when the settings changed.
    bool Build(ShapeState& c);
    // Drops the shapes replaced since the last call (once the world no longer uses them).
    void ReleaseReplaced() { replaced_.clear(); }

private:
    std::vector<std::unique_ptr<ShapeData>> replaced_;
};

}  // namespace engine::physics_detail
