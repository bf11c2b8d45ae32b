#pragma once
// Inside the physics layer only: the world and the per-body, per-collider and per-wheel
// records that tie components to the simulation. Gameplay code includes the public
// headers (RigidBody.h, Shape.h, Terrain.h, WheelCollider.h, Physics.h) instead.
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Core.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/WheelCollider.h"

namespace engine::physics_detail {

struct BodyState;

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

enum class ShapeKind { Box, Sphere, Capsule, Mesh, Terrain };

// The settings a collider's shape is built from; compared every step to catch changes.
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    float p[4] = {0, 0, 0, 0};  // size / radius / radius, height, direction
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
    struct ShapeState* collider = nullptr;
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
    float sprungMass = 0;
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
    float mass = -1, drag = 0, angularDrag = 0;
    bool kinematic = false, useGravity = true, automaticCom = true;
    int constraints = 0;
    Vector3 com{0, 0, 0};  // centre of mass in the object's frame (scaled)
    // Pending moves.
    bool moveP = false, moveR = false;
    Vector3 movePosition{0, 0, 0};
    Quaternion moveRotation{1, 0, 0, 0};
    float ccdRadius = 0;  // m: sphere swept ahead of a fast body (0: none)
    // Velocities before this step's solve (for collision reports).
    Vector3 preVelocity{0, 0, 0};
    // Values set before the body joined the world.
    Vector3 pendingVelocity{0, 0, 0}, pendingAngular{0, 0, 0};
};

struct TriggerPair {
    uint64_t triggerOrder = 0, otherOrder = 0;  // collider order, body order (or collider order)
    Ref<Shape> trigger;
    Ref<Shape> other;          // the other side's collider that touched first
    Ref<SceneObject> triggerObject;
    Ref<SceneObject> otherObject;  // the body's object (or the collider's)
    bool operator<(const TriggerPair& o) const {
        return triggerOrder != o.triggerOrder ? triggerOrder < o.triggerOrder : otherOrder < o.otherOrder;
    }
};

struct ContactPair {
    uint64_t a = 0, b = 0;  // keys with a < b (bodies and static colliders share one numbering)
    bool operator<(const ContactPair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const ContactPair& o) const { return a == o.a && b == o.b; }
};

class OverlapFilter;

struct World final : PhysicsHook {
    World();
    ~World() override;

    void Step(float dt) override;
    void Clear() override;

    // Membership (called from the components' OnEnabled / OnDisabled).
    void AddBody(RigidBody& rb);
    void RemoveBody(RigidBody& rb);
    void AddCollider(Shape& c);
    void RemoveCollider(Shape& c);
    void AddWheel(WheelCollider& w);
    void RemoveWheel(WheelCollider& w);

    // Brings membership, shapes and poses up to date (also before queries).
    void Sync();

    // Queries.
    bool CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers, const BodyState* skipBody, int layerOfCaster, const ShapeState* only = nullptr);
    bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                    int layerMask);
    // First solid collider (of layers in collidesWith, not of skip) a sphere meets on its way.
    bool SweepSphere(const btVector3& from, const btVector3& to, float radius, const BodyState* skip,
                     uint32_t collidesWith, float& fraction);

    // Layer matrix.
    uint32_t collisionMask[32];
    Vector3 gravity{0, -9.81f, 0};
    void ResetSettings();

    // Body helpers used by RigidBody.
    void RebuildBody(BodyState& b);
    void ApplySettings(BodyState& b);
    void PlaceBodyFromTransform(BodyState& b, bool keepVelocityAtCom);
    btTransform ObjectPose(const BodyState& b) const;  // the object's pose from the body
    void Wake(BodyState& b);

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<OverlapFilter> filter;

    std::vector<std::unique_ptr<BodyState>> bodies;          // creation order
    std::vector<std::unique_ptr<ShapeState>> colliders;   // creation order
    std::vector<std::unique_ptr<WheelState>> wheels;         // creation order
    uint64_t nextOrder = 1;
    bool membershipDirty = false;

    std::vector<TriggerPair> triggerPairs, triggerScratch;
    // Shapes replaced this step, kept until nothing in Bullet can point at them.
    std::vector<std::unique_ptr<ShapeData>> retiredShapes;
    std::vector<ContactPair> contactPairs, contactScratch;

private:
    void ResolveMembership();
    static BodyState* BodyAbove(const SceneObject& g);
    void AttachCollider(ShapeState& c, BodyState* body);
    void DetachCollider(ShapeState& c);
public:
    // Builds the shape when the collider's settings differ from those it was built from.
    void BuildShape(ShapeState& c);

private:
    void PlaceStatic(ShapeState& c);
    void PlaceTriggerOnBody(ShapeState& c);
    btTransform ColliderPoseRelative(const ShapeState& c, const BodyState& b) const;
    void PreStep(float dt);
    void StepWheels(float dt);
    void PostStep(float dt);
    void SweepFastBodies(float dt);
    void ClampFastBodies();
    struct Sweep {
        BodyState* body;
        btVector3 from, dir;
        float allowed;
    };
    std::vector<Sweep> sweeps;
    void CollectEvents();
    void DeliverEvents();

    struct PendingTrigger {
        int kind;  // 0 enter, 1 stay, 2 exit
        TriggerPair pair;
    };
    struct PendingCollision {
        Ref<SceneObject> receiver;
        Contact collision;
    };
    std::vector<PendingTrigger> pendingTriggers;
    std::vector<PendingCollision> pendingCollisions;
};

World* TheWorld();  // nullptr outside Engine::Init .. Shutdown
uint32_t PoseSignature(const Transform& t, const Transform* stopAt);

}  // namespace engine::physics_detail
