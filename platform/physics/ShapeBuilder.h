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
    // A box whose settings are those it was built from (a track's hundreds of barrier
    // blocks, told from the fields themselves, without a key): only its material is read.
    static bool StillBox(ShapeState& c) {
        const Shape& col = *c.raw;
        if (c.kind != ShapeKind::Box || !c.data || c.scaleSignature != c.poseSignature || c.key.trigger != col.isTrigger ||
            c.key.center != col.center || c.key.size != static_cast<const BoxShape&>(col).size)
            return false;
        ReadMaterial(c);
        return true;
    }
    // Friction and bounciness are read every time: the game swaps materials at run time.
    // A collider's own object always carries the values kept here.
    static void ReadMaterial(ShapeState& c) {
        const PhysicMaterial* m = c.raw->material.get();
        const float friction = m ? m->dynamicFriction : 0.6f, restitution = m ? m->bounciness : 0.f;
        if (friction == c.friction && restitution == c.restitution) return;
        c.friction = friction;
        c.restitution = restitution;
        if (c.object) {
            c.object->setFriction(friction);
            c.object->setRestitution(restitution);
        }
    }
    // Drops the shapes replaced since the last call (once the world no longer uses them).
    void ReleaseReplaced() { replaced_.clear(); }

private:
    std::vector<std::unique_ptr<ShapeData>> replaced_;
};

}  // namespace engine::physics_detail
