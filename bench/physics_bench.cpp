// Costs of the physics layer: a ray against a 100,000-triangle track, one four-wheeled
// body's step, and a step of 100 such bodies driving on one track.
#include <cmath>

#include <benchmark/benchmark.h>

#include "platform/core/Core.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"

using namespace engine;

namespace {

// A gently rolling square of (n-1)² × 2 triangles, `extent` metres across, centred on 0.
std::shared_ptr<Mesh> RollingTrack(int n, float extent) {
    auto m = std::make_shared<Mesh>();
    m->name = "BenchTrack";
    // A side of n points makes n - 1 cells: 225 points over 800 m give 224 cells of about 3.57 m,
    // and 224 x 224 x 2 = 100,352 triangles.
    const float cell = extent / static_cast<float>(n - 1);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const float wx = -extent * 0.5f + x * cell, wz = -extent * 0.5f + z * cell;
            m->vertices.emplace_back(wx, 0.3f * std::sin(wx * 0.05f) * std::cos(wz * 0.05f), wz);
        }
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            // Vertices were added row by row along x, so the neighbour in z is n further on. With
            // n = 225 the first cell gives 0, 225, 1 and 1, 225, 226, both wound the same way.
            const uint32_t i = static_cast<uint32_t>(z * n + x);
            m->triangles.insert(m->triangles.end(), {i, i + static_cast<uint32_t>(n), i + 1});
            m->triangles.insert(m->triangles.end(), {i + 1, i + static_cast<uint32_t>(n), i + static_cast<uint32_t>(n) + 1});
        }
    return m;
}

// Keeps the engine up while it is in scope, so a benchmark declares it before it touches the
// scene, and its destructor shuts the engine down.
struct Arena {
    Arena() {
        EngineConfig config;
        config.headless = true;
        Engine::Init(config);
        auto* track = CreateSceneObject("Track");
        track->SetLayer(Layers::kGround);
        auto* mc = track->Add<MeshShape>();
        mc->mesh = RollingTrack(225, 800.f);  // 100,352 triangles
    }
    ~Arena() { Engine::Shutdown(); }

    RigidBody* Car(const Vector3& at) {
        auto* g = CreateSceneObject("Car");
        g->transform().SetPosition(at);
        auto* box = g->Add<BoxShape>();
        box->size = {1.6f, 0.4f, 3.8f};
        box->center = {0, 0.2f, 0};
        auto* rb = g->Add<RigidBody>();
        rb->mass = 1200;
        rb->SetCenterOfMass({0, 0, 0});
        const Vector3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            auto* w = CreateSceneObject("Wheel", &g->transform());
            w->transform().SetLocalPosition(mounts[i]);
            auto* wc = w->Add<WheelCollider>();
            // Mounts 2 and 3, the pair at z -1.3, drive; 0 and 1, at z 1.3, steer.
            if (i >= 2) wc->driveTorque = 300;
            if (i < 2) wc->steerDegrees = 3;  // a wide circle, so that the cars keep moving
        }
        return rb;
    }
};

void BM_RaycastAgainstTrack(benchmark::State& state) {
    Arena scene;
    Engine::Tick(Clock::stepDelta());
    RayHit hit;
    float x = -300;
    for (auto _ : state) {
        // Moves the ray each time, about 438 spots a sweep, so that it meets many different
        // triangles. It stays well inside the track's edge at 400 and, from height 5, reaches the
        // surface within 5.3 m.
        x = x > 300 ? -300 : x + 1.37f;
        benchmark::DoNotOptimize(Physics::CastRay({x, 5, x * 0.5f}, {0, -1, 0}, hit, 20));
    }
    state.SetLabel("100352 triangles");
}
BENCHMARK(BM_RaycastAgainstTrack)->Unit(benchmark::kMicrosecond);

// Physics steps only (no frame work): `cars` bodies driving on the track.
void BM_PhysicsStepCars(benchmark::State& state) {
    Arena scene;
    const int cars = static_cast<int>(state.range(0));
    // Ten cars to a row, 30 m apart: car 0 starts at (-150, -150) and car 99 at (120, 120).
    for (int i = 0; i < cars; ++i) scene.Car({(i % 10) * 30.f - 150, 1.f, (i / 10) * 30.f - 150});
    PhysicsHook* physics = Engine::physics();
    for (int i = 0; i < 100; ++i) Engine::Tick(Clock::stepDelta());  // settled and rolling
    for (auto _ : state) physics->Step(Clock::stepDelta());
    // The time reported is for one step of all the cars together; divide by this count for the
    // cost per car.
    state.counters["cars"] = cars;
}
BENCHMARK(BM_PhysicsStepCars)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
