#pragma once
// Inside the physics layer only: the per-body, per-collider and per-wheel records that tie
// components to the simulation. Gameplay code includes the public headers (RigidBody.h,
// Shape.h, Terrain.h, WheelCollider.h, Physics.h) instead.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Core.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/NearbyTriangles.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/WheelCollider.h"

namespace engine::physics_detail {

struct BodyState;
struct ShapeState;

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

inline uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

enum class ShapeKind { Box, Sphere, Capsule, Mesh, Terrain };

// The settings a collider's shape is built from; compared every step to catch changes.
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    Vector3 size{0, 0, 0};   // box edges, or the terrain's extent
    float radius = 0;        // sphere and capsule
    float height = 0;        // capsule, end to end
    int direction = 0;       // capsule axis: 0 X, 1 Y, 2 Z
    size_t heightCount = 0;  // terrain samples
    Vector3 center{0, 0, 0};
    Vector3 scale{1, 1, 1};
    const void* data = nullptr;  // mesh or terrain data
    bool convex = false;
    bool trigger = false;
    bool operator==(const ShapeKey&) const = default;
};

// What a Bullet object or shape stands for (its user pointer).
struct Owner {
    enum Kind { kCollider, kBody } kind = kCollider;
    ShapeState* collider = nullptr;
    BodyState* body = nullptr;
};

// A built shape with the arrays it reads from.
struct ShapeData {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
};

struct ShapeState {
    Ref<Shape> collider;
    Shape* raw = nullptr;  // valid while the state exists (removed in OnDisabled/OnDestroyed)
    uint64_t order = 0;       // creation sequence: decides every iteration order
    ShapeKind kind = ShapeKind::Box;
    BodyState* body = nullptr;  // the body it is part of, or nullptr (static)
    bool attached = false;      // resolved to a body (or to static) since the last change
    int layer = 0;
    uint32_t poseSignature = 0;   // change counts up the chain (see PoseSignature)
    uint32_t scaleSignature = 0;  // poseSignature when key.scale was last read
    ShapeKey key;
    Owner owner;
    std::unique_ptr<ShapeData> data;
    btCollisionShape* shape = nullptr;  // data->shape
    btTransform shapeOffset = btTransform::getIdentity();  // shape centre in the object's frame (unscaled axes)
    // Static colliders and every trigger are objects of their own; solid colliders of a
    // body are children of its compound shape.
    std::unique_ptr<btCollisionObject> object;
    int childIndex = -1;
    bool inWorld = false;
    float friction = 0.6f, restitution = 0;
};

struct WheelState {
    Ref<WheelCollider> wheel;
    WheelCollider* raw = nullptr;
    uint64_t order = 0;
    BodyState* body = nullptr;
    bool attached = false;
    // Last step's contact.
    bool grounded = false;
    WheelContact hit;
    Ref<Shape> hitCollider;
    float extension = 0;  // m, current wheel centre below the mount
    float spin = 0;       // rad/s
    float spinAngle = 0;  // degrees, for the pose
    float driftLong = 0, driftLat = 0;
    float carriedMass = 0;
    // The mount point (body frame) carriedMass was worked out for; none yet.
    Vector3 carriedFor{std::numeric_limits<float>::quiet_NaN(), 0, 0};
};

// The static colliders around a fast body's sweeps, each with the box the broadphase keeps
// for it: gathered for a box a few metres larger than the sweeps, and kept until a sweep
// leaves it or the static world changes.
struct StaticsAround {
    struct Object {
        btCollisionObject* object;
        btVector3 lo, hi;
    };
    std::vector<Object> objects;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    uint64_t epoch = ~uint64_t{0};
};

// A body's contact test against a track mesh, kept while their broadphase boxes meet (see
// StaticPairs.h).
struct StaticTest {
    const btCollisionObject* mesh;
    btCollisionAlgorithm* algorithm;
    // Since its last run the test keeps one manifold for each part of the body and no point
    // in any: a run that finds no triangle changes nothing.
    bool quiet = false;
};

struct BodyState {
    Ref<RigidBody> rb;
    RigidBody* raw = nullptr;
    uint64_t order = 0;
    Owner owner;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ShapeState*> solids;    // children of the compound, creation order
    std::vector<ShapeState*> triggers;  // trigger colliders riding on the body
    std::vector<WheelState*> wheels;
    bool inWorld = false;
    bool shapeDirty = true;  // compound or mass properties need rebuilding
    uint32_t transformChange = 0;
    uint32_t layerUnion = 0;  // layers of its colliders (as bits)
    uint32_t collidesWith = 0;  // union of those layers' collision masks
    // Cached settings, compared every step to catch field writes.
    float mass = -1, drag = 0, angularDamping = 0;
    bool kinematic = false, useGravity = true, automaticCom = true;
    int constraints = 0;
    // Inverse inertia about the body's own axes before its rotation locks are applied.
    btVector3 freeInvInertia{0, 0, 0};
    Vector3 com{0, 0, 0};  // centre of mass in the object's frame (scaled)
    // The mass and centre of mass its wheels' shares were worked out for (-1: not yet).
    float sharesForMass = -1;
    Vector3 sharesForCom{0, 0, 0};
    // Pending moves.
    bool moveP = false, moveR = false;
    Vector3 movePosition{0, 0, 0};
    Quaternion moveRotation{1, 0, 0, 0};
    float ccdRadius = 0;  // m: sphere swept ahead of a fast body (0: none)
    // Velocities before this step's solve (for collision reports).
    Vector3 preVelocity{0, 0, 0};
    // Values set before the body joined the world.
    Vector3 pendingVelocity{0, 0, 0}, pendingAngular{0, 0, 0};
    // The track triangles around its wheel rays.
    NearbyTriangles nearby;
    // What its fast-body sweeps may run into.
    StaticsAround sweepStatics;
    // The static world's boxes around it, for the broadphase.
    StaticLeaves broadphaseStatics;
    // Its tests against the track's meshes, and the static box triggers around it.
    std::vector<StaticTest> staticTests;
    StaticsAround triggersAround;
};

// Rotation locks hold the body's own axes: takes out of `w` its parts about the locked ones.
inline btVector3 WithoutLockedSpin(const BodyState& b, btVector3 w) {
    const int k = b.constraints & BodyLocks::LockRotation;
    if (k == 0) return w;
    const btMatrix3x3& axes = b.body->getWorldTransform().getBasis();
    const int bits[3] = {BodyLocks::LockRotationX, BodyLocks::LockRotationY, BodyLocks::LockRotationZ};
    for (int i = 0; i < 3; ++i)
        if (k & bits[i]) {
            const btVector3 axis = axes.getColumn(i);
            w -= axis * w.dot(axis);
        }
    return w;
}

// Which collider a Bullet shape stands for (nullptr for compounds and generated parts).
inline ShapeState* ColliderOfShape(const btCollisionShape* shape) {
    if (!shape) return nullptr;
    auto* o = static_cast<Owner*>(shape->getUserPointer());
    return (o && o->kind == Owner::kCollider) ? o->collider : nullptr;
}

// The shape of a body without colliders (shared, never simulated on its own).
btCollisionShape* EmptyShape();

// Change counts up the chain of parents: moves whenever the object's world pose (or scale)
// may have changed.
uint32_t PoseSignature(const Transform& t, const Transform* stopAt);

}  // namespace engine::physics_detail
