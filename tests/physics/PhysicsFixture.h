#pragma once
// Scenes for the physics tests: a ground slab, boxes, and a rig of wheels on a body.
#include <cmath>
#include <memory>
#include <string>

#include "platform/physics/Shape.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {

class PhysicsFixture : public EngineFixture {
protected:
    // A static slab whose top face is at y = 0 (unless placed otherwise).
    engine::SceneObject* Ground(int layer = engine::Layers::kGround, engine::Vector3 size = {200, 1, 200},
                               engine::Vector3 top = {0, 0, 0}) {
        auto* g = engine::CreateSceneObject("Ground");
        g->SetLayer(layer);
        g->transform().SetPosition(top - engine::Vector3(0, size.y * 0.5f, 0));
        g->Add<engine::BoxShape>()->size = size;
        return g;
    }

    engine::RigidBody* Box(const std::string& name, engine::Vector3 position, engine::Vector3 size = {1, 1, 1},
                           float mass = 1, int layer = engine::Layers::kDefault) {
        auto* g = engine::CreateSceneObject(name);
        g->SetLayer(layer);
        g->transform().SetPosition(position);
        g->Add<engine::BoxShape>()->size = size;
        auto* rb = g->Add<engine::RigidBody>();
        rb->mass = mass;
        return rb;
    }

    // A body of `mass` kg with a low box and wheels at the given mount points (body space).
    // Mounts sit `suspensionTravel` plus the radius above where the wheels touch.
    struct Rig {
        engine::RigidBody* body = nullptr;
        std::vector<engine::WheelCollider*> wheels;
    };
    Rig Vehicle(float mass, const std::vector<engine::Vector3>& mounts, engine::Vector3 boxSize,
                engine::Vector3 position = {0, 0, 0}, engine::Quaternion rotation = {1, 0, 0, 0}) {
        Rig rig;
        auto* g = engine::CreateSceneObject("Vehicle");
        g->transform().SetPosition(position);
        g->transform().SetRotation(rotation);
        auto* box = g->Add<engine::BoxShape>();
        box->size = boxSize;
        box->center = engine::Vector3(0, 0.2f, 0);
        rig.body = g->Add<engine::RigidBody>();
        rig.body->mass = mass;
        rig.body->SetCenterOfMass(engine::Vector3(0, 0, 0));
        int i = 0;
        for (const engine::Vector3& m : mounts) {
            auto* wg = engine::CreateSceneObject("Wheel" + std::to_string(i++), &g->transform());
            wg->transform().SetLocalPosition(m);
            rig.wheels.push_back(wg->Add<engine::WheelCollider>());
        }
        return rig;
    }

    // 1200 kg car, wheels at ±0.8 m sideways and ±1.3 m along; the box stays clear of
    // the ground while the suspension works.
    Rig Car(engine::Vector3 position = {0, 0.75f, 0}, engine::Quaternion rotation = {1, 0, 0, 0}) {
        return Vehicle(1200, {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}}, {1.6f, 0.4f, 3.8f},
                       position, rotation);
    }
    // 250 kg bike with its roll locked the way the game's bike locks it.
    Rig Bike(engine::Vector3 position = {0, 0.75f, 0}, engine::Quaternion rotation = {1, 0, 0, 0}) {
        Rig rig = Vehicle(250, {{0, 0, 0.7f}, {0, 0, -0.7f}}, {0.3f, 0.4f, 1.6f}, position, rotation);
        rig.body->constraints = engine::BodyLocks::LockRotationZ;
        for (auto* w : rig.wheels) {
            w->radius = 0.35f;
            w->suspensionSpring.spring = 60000;
        }
        return rig;
    }

    // A bumpy 120 m square of 7,200 triangles, turned and lifted off the origin.
    engine::SceneObject* BumpyCourse() {
        auto bumpy = std::make_shared<engine::Mesh>();
        const int n = 61;
        const float step = 2.f;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                bumpy->vertices.emplace_back((x - n / 2) * step, 0.25f * std::sin(x * 0.9f) * std::cos(z * 0.7f),
                                             (z - n / 2) * step);
        for (int z = 0; z + 1 < n; ++z)
            for (int x = 0; x + 1 < n; ++x) {
                const uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
                bumpy->triangles.insert(bumpy->triangles.end(), {a, c, b, b, c, d});
            }
        auto* course = engine::CreateSceneObject("Course");
        course->SetLayer(engine::Layers::kGround);
        course->transform().SetPosition({3, 0.5f, -2});
        course->transform().SetRotation(engine::RotationAbout(17.f, engine::Vector3(0, 1, 0)));
        course->Add<engine::MeshShape>()->mesh = bumpy;
        return course;
    }

    void Steps(int n) {
        // Frames of exactly one physics step each.
        for (int i = 0; i < n; ++i) engine::Engine::Tick(engine::Clock::stepDelta());
    }
};

}  // namespace vanta_test
