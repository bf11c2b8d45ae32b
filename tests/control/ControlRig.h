#pragma once
// Small rigs for the driving-control tests: vehicles and race records whose own frame work
// is switched off, so that a test sets speed and state by hand and reads back exactly what
// the driver wrote; a race manager that is already racing; and a scene builder for racers,
// walls and path points.
#include "control/InputManager.h"
#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/input/Input.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace Vanta {
// Read access to the computer driver's run-time state.
struct OpponentControlProbe {
    using AiState = OpponentControl::AiState;
    static AiState aiState(const OpponentControl& c) { return c.aiState; }
    static float requiredSpeed(const OpponentControl& c) { return c.requiredSpeed; }
    static float topSpeed(const OpponentControl& c) { return c.topSpeed; }
    static float avoidOffset(const OpponentControl& c) { return c.avoidOffset; }
    static float avoidanceSteer(const OpponentControl& c) { return c.avoidanceSteer; }
    static float accelerationFluctationRate(const OpponentControl& c) { return c.accelerationFluctationRate; }
    static bool reverse(const OpponentControl& c) { return c.reverse; }
    static bool somethingFront(const OpponentControl& c) { return c.somethingFront; }
    static bool somethingLeft(const OpponentControl& c) { return c.somethingLeft; }
    static bool somethingRight(const OpponentControl& c) { return c.somethingRight; }
};
}  // namespace Vanta

namespace vanta_test {

// The controller contract without the physics: inputs are only stored, speed is set by the test.
class InertCar : public Vanta::Car_Controller {
public:
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnPhysicsStep() override {}
};

class InertBike : public Vanta::Motorbike_Controller {
public:
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnPhysicsStep() override {}
};

// A race record that tracks nothing by itself.
class InertStatistics : public Vanta::Statistics {
public:
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnEnterTrigger(engine::Shape&) override {}
};

// A race manager already in the race, without spawning or counting down.
class RacingManager : public Vanta::RaceManager {
public:
    void OnCreate() override {
        instance = this;
        raceStarted = true;
        _raceState = RaceState::Racing;
    }
    void OnFirstFrame() override {}
    void OnFrame() override {}
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};

class ControlFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        input = &engine::ScriptedInput::Install();
        ground = engine::CreateSceneObject("Ground");
        ground->SetLayer(engine::Layers::Index("Ground"));
        ground->transform().SetPosition({0, -1.5f, 0});  // top face 0.5 m below the bodies
        ground->Add<engine::BoxShape>()->size = {400, 1, 400};
    }

    // A body with a 2 m x 1 m x 4 m box, hovering just above the ground without gravity.
    static engine::SceneObject* MakeBody(const char* name, const engine::Vector3& position, float yaw = 0) {
        engine::SceneObject* go = engine::CreateSceneObject(name);
        go->transform().SetPosition(position);
        go->transform().SetRotation(engine::Euler(0, yaw, 0));
        auto* body = go->Add<engine::RigidBody>();
        body->useGravity = false;
        go->Add<engine::BoxShape>()->size = {2, 1, 4};
        return go;
    }

    // Another racer in the way: a body whose root carries a race record.
    static engine::SceneObject* MakeRacer(const engine::Vector3& position, const engine::Vector3& size = {2, 1, 4}) {
        engine::SceneObject* go = MakeBody("Other", position);
        go->Get<engine::BoxShape>()->size = size;
        go->Add<InertStatistics>();
        return go;
    }

    static engine::SceneObject* MakeWall(const engine::Vector3& position) {
        engine::SceneObject* go = engine::CreateSceneObject("Wall");
        go->transform().SetPosition(position);
        go->Add<engine::BoxShape>()->size = {10, 3, 1};
        return go;
    }

    static engine::Transform* MakePoint(const char* name, const engine::Vector3& position, float yaw = 0) {
        engine::SceneObject* go = engine::CreateSceneObject(name);
        go->transform().SetPosition(position);
        go->transform().SetRotation(engine::Euler(0, yaw, 0));
        return &go->transform();
    }

    engine::ScriptedInput* input = nullptr;
    engine::SceneObject* ground = nullptr;
};

}  // namespace vanta_test
