#pragma once
// Who is in the physics world: bodies, colliders and wheels join when their components are
// enabled and leave when disabled or destroyed; each collider and wheel belongs to the
// nearest body at or above its object, or stands alone (static).
#include <memory>
#include <vector>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

class Membership {
public:
    explicit Membership(World& world) : world_(world) {}

    void AddBody(RigidBody& rb);
    void RemoveBody(RigidBody& rb);
    void AddCollider(Shape& c);
    void RemoveCollider(Shape& c);
    void AddWheel(WheelCollider& w);
    void RemoveWheel(WheelCollider& w);

    // Re-decides which body every collider and wheel belongs to, when something changed.
    void ResolveIfChanged() {
        if (changed_) Resolve();
    }
    void MarkChanged() {
        changed_ = true;
        ++epoch_;
    }
    // Moves on with every change of who is in the world.
    uint64_t epoch() const { return epoch_; }
    // Moves on whenever a collider joins or leaves the list below.
    uint64_t colliderListVersion() const { return colliderListVersion_; }

    // Collider membership: a solid child of a body's compound, a trigger riding on a body,
    // or an object of its own (static).
    void Attach(ShapeState& c, BodyState* body);
    void Detach(ShapeState& c);
    void PlaceAlone(ShapeState& c);  // a static collider or a trigger: its own Bullet object follows its transform

    // Everything leaves (scene change, shutdown).
    void Clear();

    static BodyState* StateOf(const RigidBody& rb) { return rb.state_; }

    // Creation order: decides every iteration order of the world.
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<std::unique_ptr<ShapeState>> colliders;
    std::vector<std::unique_ptr<WheelState>> wheels;

private:
    void Resolve();
    static BodyState* BodyAbove(const SceneObject& g);

    World& world_;
    uint64_t nextOrder_ = 1;
    bool changed_ = false;
    uint64_t epoch_ = 0;
    uint64_t colliderListVersion_ = 0;
};

}  // namespace engine::physics_detail
