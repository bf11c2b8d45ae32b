#pragma once
// Small vehicles built in code on a flat ground block: a motorbike and a car with real bodies,
// wheel colliders and Wheels, and probes that open the controllers' inner steps to tests.
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Mesh.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "race/RaceManager.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

namespace vanta_test {

using engine::Vector3;

// The controllers with their protected steps and state reachable from tests.
struct ProbeBike : Vanta::Motorbike_Controller {
    using VehicleController::gearSpeeds;
    using VehicleController::RefreshSpeed;
    using VehicleController::ShiftGears;
    using VehicleController::speedLimit;
};
struct ProbeCar : Vanta::Car_Controller {
    using VehicleController::speedLimit;
};

// The ground is a block of triangles, as a track's road is: a wheel ray meets a triangle
// exactly, where one against a big box shape wanders by millimetres and shakes a parked
// vehicle on its springs.
inline engine::SceneObject* MakeGround(const Vector3& center = {0, -0.5f, 0}, const Vector3& size = {400, 1, 400},
                                      std::shared_ptr<engine::PhysicMaterial> material = nullptr) {
    auto* g = engine::CreateSceneObject("Ground");
    g->transform().SetPosition(center);
    auto* block = g->Add<engine::MeshShape>();
    block->mesh = engine::Mesh::Box(size);
    block->material = std::move(material);
    return g;
}

// A long straight road of 400 m tiles from z = -200 on.
inline void MakeLongRoad(int tiles, float width = 400.f) {
    for (int i = 0; i < tiles; ++i) MakeGround(Vector3(0, -0.5f, static_cast<float>(i) * 400.f), Vector3(width, 1, 400));
}

struct WheelParts {
    engine::WheelCollider* collider;
    Vanta::Wheels* wheels;
    engine::Transform* visible;
};

inline WheelParts MakeWheel(engine::SceneObject& root, const std::string& name, const Vector3& local, float radius,
                            float suspension, float target) {
    auto* w = engine::CreateSceneObject(name + "Shape", &root.transform());
    w->transform().SetLocalPosition(local);
    auto* wc = w->Add<engine::WheelCollider>();
    wc->radius = radius;
    wc->suspensionTravel = suspension;
    wc->suspensionSpring.targetPosition = target;
    auto* wheels = w->Add<Vanta::Wheels>();
    auto* visible = engine::CreateSceneObject(name, &root.transform());
    visible->transform().SetLocalPosition(local - Vector3(0, suspension * 0.5f, 0));
    return {wc, wheels, &visible->transform()};
}

// The main body box sits on the root ahead of the rigid body, as in the vehicle templates.
inline void AddBodyBox(engine::SceneObject& root, const Vector3& center, const Vector3& size) {
    auto* box = root.Add<engine::BoxShape>();
    box->center = center;
    box->size = size;
}

// Rigs are placed by the ground point under them and start with their wheels 2 cm above it:
// a wheel that first touches the ground deep in its travel gets a hard kick from its damper.
constexpr float kBikeMountHeight = 0.3f + 0.32f + 0.02f;
constexpr float kCarMountHeight = 0.3f + 0.34f + 0.02f;

// A 250 kg motorbike facing +Z.
template <class Bike = ProbeBike>
Bike* MakeBike(const Vector3& ground, float mass = 250.f) {
    auto* root = engine::CreateSceneObject("Bike");
    root->transform().SetPosition(ground + Vector3(0, kBikeMountHeight, 0));
    // The body reaches below the wheel mounts, so that a bottomed-out suspension lands the
    // bike on its body rather than pushing the mounts into the ground.
    AddBodyBox(*root, {0, 0.25f, 0}, {0.4f, 0.7f, 0.9f});
    root->Add<engine::RigidBody>()->mass = mass;
    auto* bike = root->Add<Bike>();
    WheelParts front = MakeWheel(*root, "FrontWheel", {0, 0, 0.7f}, 0.32f, 0.3f, 0.3f);
    WheelParts rear = MakeWheel(*root, "RearWheel", {0, 0, -0.7f}, 0.32f, 0.3f, 0.3f);
    // As on the shipped bikes, the tyres push half a metre above the ground, nearer the
    // centre of mass: pushed at the ground, full traction lifts the front wheel.
    for (engine::WheelCollider* wc : {front.collider, rear.collider}) wc->forceHeight = 0.5f;
    bike->frontWheelCollider = front.collider;
    bike->rearWheelCollider = rear.collider;
    bike->frontWheelTransform = front.visible;
    bike->rearWheelTransform = rear.visible;
    bike->centerOfMass = {0, 0.1f, 0};
    return bike;
}

// A 1200 kg car facing +Z: FL, FR, RL, RR at ±0.8 m across and ±1.3 m along.
template <class Car = ProbeCar>
Car* MakeCar(const Vector3& ground, float mass = 1200.f) {
    auto* root = engine::CreateSceneObject("Car");
    root->transform().SetPosition(ground + Vector3(0, kCarMountHeight, 0));
    AddBodyBox(*root, {0, 0.3f, 0}, {1.7f, 0.8f, 4.0f});
    root->Add<engine::RigidBody>()->mass = mass;
    auto* car = root->Add<Car>();
    const float r = 0.34f, s = 0.3f, t = 0.3f;
    WheelParts fl = MakeWheel(*root, "FL", {-0.8f, 0, 1.3f}, r, s, t);
    WheelParts fr = MakeWheel(*root, "FR", {0.8f, 0, 1.3f}, r, s, t);
    WheelParts rl = MakeWheel(*root, "RL", {-0.8f, 0, -1.3f}, r, s, t);
    WheelParts rr = MakeWheel(*root, "RR", {0.8f, 0, -1.3f}, r, s, t);
    car->FL_WheelCollider = fl.collider;
    car->FR_WheelCollider = fr.collider;
    car->RL_WheelCollider = rl.collider;
    car->RR_WheelCollider = rr.collider;
    car->FL_Wheel = fl.visible;
    car->FR_Wheel = fr.visible;
    car->RL_Wheel = rl.visible;
    car->RR_Wheel = rr.visible;
    car->centerOfMass = {0, 0.05f, 0};
    return car;
}

inline engine::RigidBody& BodyOf(const Vanta::VehicleController& v) { return *v.Body(); }

// Ticks until `steps` physics steps have run.
inline void PhysicsSteps(int steps) {
    for (int done = 0; done < steps;) {
        engine::Engine::Tick();
        done += engine::Engine::lastTickPhysicsSteps();
    }
}

// Forward speed in m/s along the vehicle's own axis.
inline float ForwardSpeed(const Vanta::VehicleController& v) {
    return engine::Dot(v.Body()->velocity(), v.transform().forward());
}

// Cars tested one physics step per frame. A race manager a test makes answers "which race
// is this" without running a race, and is forgotten after the test.
class CarFixture : public EngineFixture {
protected:
    void SetUp() override {
        config.frameTime = 0.02f;
        EngineFixture::SetUp();
    }
    void TearDown() override {
        Vanta::RaceManager::instance = nullptr;
        EngineFixture::TearDown();
    }
    void RaceOfType(Vanta::RaceManager::RaceType type) {
        auto* holder = engine::CreateSceneObject("RaceManager");
        holder->SetActiveFlag(false);
        auto* rm = holder->Add<Vanta::RaceManager>();
        rm->_raceType = type;
        Vanta::RaceManager::instance = rm;
    }
};

}  // namespace vanta_test
