#pragma once
// World-level physics: the shared types of bodies and colliders (force modes, rotation
// locks, ray hits, collisions), the layer collision matrix, gravity and ray casts.
// The world itself steps inside the engine's physics steps (see PhysicsWorld.cpp); gameplay
// code sees only these types.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/math/Maths.h"

namespace engine {

class Shape;
class SceneObject;
class RigidBody;
class Transform;

// Rotation and position locks of a body, in world axes, as bit flags.
struct BodyLocks {
    static constexpr int None = 0;
    static constexpr int LockPositionX = 1 << 1;
    static constexpr int LockPositionY = 1 << 2;
    static constexpr int LockPositionZ = 1 << 3;
    static constexpr int LockRotationX = 1 << 4;
    static constexpr int LockRotationY = 1 << 5;
    static constexpr int LockRotationZ = 1 << 6;
    static constexpr int LockPosition = LockPositionX | LockPositionY | LockPositionZ;
    static constexpr int LockRotation = LockRotationX | LockRotationY | LockRotationZ;
    static constexpr int LockAll = LockPosition | LockRotation;
};

struct RayHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Shape* collider = nullptr;
    Ref<SceneObject> sceneObject;  // the collider's object
    Transform* transform = nullptr;  // the collider's transform
    int layer = 0;                   // the collider's object's layer
    RigidBody* body = nullptr;  // the body the collider belongs to, if any
};

struct ContactPoint {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};  // points away from the other object, toward the receiver
    float separation = 0;     // negative while overlapping
};

// What OnContact receives: the other side of the contact.
struct Contact {
    Ref<SceneObject> sceneObject;  // the other body's object, or the other collider's for a static one
    Shape* collider = nullptr;    // the other side's collider that touched first
    RigidBody* body = nullptr;  // the other side's body, if any
    Vector3 relativeVelocity{0, 0, 0};  // other's velocity minus the receiver's, just before contact
    std::vector<ContactPoint> contacts;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // World gravity in m/s², (0, -9.81, 0) by default.
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);

    // The layer collision matrix. By default every pair collides except "IgnoreCollision"
    // with "Default" and with itself ("IgnoreCollision" still lands on "Ground" and "Water").
    // build.json may list more pairs under "physics": {"ignoreLayerCollisions": [["A", "B"], ...]}.
    // Changes take effect from the next physics step.
    static void SetLayersCollide(int layerA, int layerB, bool collide);
    static bool LayersCollide(int layerA, int layerB);
    // Bit mask of the layers that `layer` collides with.
    static uint32_t CollisionMaskOf(int layer);

    // Nearest hit along the ray within maxDistance, over colliders whose layer is in layerMask.
    // Triggers count only when hitTriggers is set. A zero direction hits nothing.
    static bool CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit,
                        float maxDistance = kInfinity, int layerMask = Layers::kAllLayers,
                        bool hitTriggers = false);
    static bool CastRay(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = Layers::kAllLayers);
    // False when no body but `except` reaches near the ray, so that a ray cast only to find
    // another body (a racer ahead) need not be cast: the ray could meet none.
    static bool RayMayMeetBody(const Vector3& origin, const Vector3& direction, float maxDistance,
                               const RigidBody* except = nullptr);
    // From start to end.
    static bool CastLine(const Vector3& start, const Vector3& end, RayHit& hit,
                         int layerMask = Layers::kAllLayers);
    // A sphere of `radius` swept from origin along direction; hit.distance is the travel.
    static bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit,
                           float maxDistance = kInfinity, int layerMask = Layers::kAllLayers);

    // Wheel rays since the world began: how many were cast, how often a body gathered the
    // track triangles around them again, and, while the cross-check is on (every wheel ray
    // then also goes through the world query: slow, for tests and measurements), how many
    // were checked and how many found another hit. With them, how many times a body's
    // contact test against a track mesh was passed over because the body rode clear of the
    // triangles gathered around it (switched off, every such test runs: for tests).
    struct WheelRayCounts {
        uint64_t rays = 0, refreshes = 0, checked = 0, differing = 0;
        uint64_t passedOver = 0;
    };
    static WheelRayCounts wheelRayCounts();
    static void CrossCheckWheelRays(bool on);
    static void PassOverClearTrackPairs(bool on);

    // How often a moving body met the static world through the static boxes kept around it,
    // and how often it walked the whole static tree for it (always, switched off: for tests).
    struct StaticMeetings {
        uint64_t kept = 0, walked = 0;
    };
    static StaticMeetings staticMeetings();
    static void MeetStaticsFromKeptBoxes(bool on);

    // Restores gravity and the layer matrix to their defaults and reads build.json again.
    static void ResetSettings();
};

}  // namespace engine
