#pragma once
// Inside the physics layer only: the world that steps Bullet once per engine physics step.
// It keeps the bodies' settings and poses in step with their components and hands the
// other jobs to their own units: membership, shape building, queries, the wheel pass, the
// fast-body sweep and the reports.
#include <memory>

#include "platform/physics/BodyBoxes.h"
#include "platform/physics/ContactEvents.h"
#include "platform/physics/FastBodySweep.h"
#include "platform/physics/Membership.h"
#include "platform/physics/Queries.h"
#include "platform/physics/ShapeBuilder.h"
#include "platform/physics/StaticPairs.h"
#include "platform/physics/TriangleGrid.h"
#include "platform/physics/TriggerOverlaps.h"
#include "platform/physics/WheelPass.h"
#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

class OverlapFilter;

struct World final : PhysicsHook {
    World();
    ~World() override;

    void Step(float dt) override;
    void Clear() override;

    // Brings membership, shapes and poses up to date (also before queries).
    void Sync();

    // Layer matrix and gravity (from build.json, changed at run time through Physics).
    uint32_t collisionMask[32];
    Vector3 gravity{0, -9.81f, 0};
    void ResetSettings();

    // Moves on whenever a static collider joins, leaves, moves or changes shape: what was
    // gathered from the static world before is stale.
    uint64_t staticEpoch = 0;
    // Moves on whenever a static trigger joins, leaves or moves.
    uint64_t triggerEpoch = 0;
    uint64_t steps = 0;  // physics steps taken
    // Moves on whenever the bodies' broadphase boxes may have moved.
    uint64_t boxesEpoch = 0;
    Physics::WheelRayCounts wheelRays;
    bool crossCheckWheelRays = false;
    bool passOverClearTrackPairs = true;

    // Bodies: the compound, mass and settings rebuilt from the component, poses both ways.
    void RebuildBody(BodyState& b);
    void ApplySettings(BodyState& b);
    void PlaceBodyFromTransform(BodyState& b);
    btTransform ObjectPose(const BodyState& b) const;  // the object's pose from the body
    void Wake(BodyState& b);

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    StaticPairs staticPairs{*this};
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<OverlapFilter> filter;

    Membership members{*this};
    ShapeBuilder shapes;
    Queries queries{*this};
    TriangleGrid staticTriangles;
    BodyBoxes bodyBoxes;
    WheelPass wheelPass{*this};
    FastBodySweep fastBodies{*this};
    TriggerOverlaps triggerOverlaps;
    ContactEvents events;

private:
    // A static box that stood where it stood at its last step, with what it was judged by
    // then, read from the component, its object and its transform directly (see PreStep).
    struct StillBox {
        const Shape* shape = nullptr;  // nullptr: to be judged the long way
        const SceneObject* object = nullptr;
        const Transform* transform = nullptr;
        int layer = 0;
        uint32_t signature = 0;
        Vector3 center{0, 0, 0}, size{0, 0, 0};
        bool trigger = false;
        float friction = 0, restitution = 0;
    };
    std::vector<StillBox> stillBoxes_;
    std::vector<uint32_t> moving_;  // the colliders judged the long way this step, in order
    uint64_t stillEpoch_ = ~uint64_t{0}, stillList_ = ~uint64_t{0};
    uint64_t stillWatched_ = ~uint64_t{0};  // the watched transforms' count at the last step

    void PreStep(float dt);
    void PostStep();
};

World* TheWorld();  // nullptr outside Engine::Init .. Shutdown

}  // namespace engine::physics_detail
