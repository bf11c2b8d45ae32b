// Cost of a vehicle per physics step: its body and wheels in the physics world, its Wheels
// and its controller, for the shipped car and motorbike driving straight at full throttle.
// Every tick is one physics step (frame time = fixed step), so the frame work of the
// controller and the wheels is counted once per step too.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/core/Mesh.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "vehicles/VehicleController.h"

using namespace engine;

namespace {

constexpr int kLaneWidth = 8;

void Boot() {
    Log::SetConsole(false);
    EngineConfig c;
    c.contentPath = VANTA_SOURCE_DIR "/content";
    c.frameTime = 0.02f;
    Engine::Init(c);
    // Measured as a headless race runs: nothing shows, so riders and wheel meshes are not posed.
    Display::SetShown(false);
    // A straight road of triangles, as a track's road is, 400 m wide and 2 km long: a wheel
    // ray against big box shapes wanders by centimetres.
    auto road = std::make_shared<Mesh>();
    for (int z = 0; z <= 20; ++z)
        for (int x = 0; x <= 4; ++x) road->vertices.emplace_back(static_cast<float>(x) * 100.f - 200.f, 0.f, static_cast<float>(z) * 100.f - 200.f);
    for (uint32_t z = 0; z < 20; ++z)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t a = z * 5 + x, b = a + 5;
            road->triangles.insert(road->triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    auto* ground = CreateSceneObject("Road");
    ground->SetLayer(Layers::kGround);
    ground->Add<MeshShape>()->mesh = road;
}

std::vector<Vanta::VehicleController*> Spawn(const std::string& resource, int count) {
    std::vector<Vanta::VehicleController*> out;
    SceneObject* tmpl = Content::LoadTemplate(resource);
    if (!tmpl) return out;
    for (int i = 0; i < count; ++i) {
        const float x = (static_cast<float>(i) - static_cast<float>(count) / 2.f) * kLaneWidth;
        SceneObject* v = Copy(*tmpl, Vector3(x, 0.75f, -150.f), QuaternionIdentity);
        auto* c = v->Get<Vanta::VehicleController>();
        c->controllable = true;
        out.push_back(c);
    }
    return out;
}

// Back to the start line now and then, so the run never leaves the ground.
void Restart(const std::vector<Vanta::VehicleController*>& vehicles) {
    for (auto* c : vehicles) {
        Vector3 p = c->transform().position();
        c->transform().SetPositionAndRotation(Vector3(p.x, 0.75f, -150.f), QuaternionIdentity);
        c->Body()->SetVelocity(Vector3(0, 0, 0));
        c->Body()->SetAngularVelocity(Vector3(0, 0, 0));
    }
}

void BM_VehicleStep(benchmark::State& state, const char* resource) {
    Boot();
    const int count = static_cast<int>(state.range(0));
    auto vehicles = Spawn(resource, count);
    if (vehicles.size() != static_cast<size_t>(count)) {
        state.SkipWithError("vehicle template did not load");
        Engine::Shutdown();
        return;
    }
    Engine::RunFrames(50);  // settle on the wheels
    for (auto* c : vehicles) c->motorInput = 1.f;
    int steps = 0;
    for (auto _ : state) {
        Engine::Tick();
        if (++steps % 1000 == 0) {
            state.PauseTiming();
            Restart(vehicles);
            state.ResumeTiming();
        }
    }
    // Seconds of wall time per vehicle per step (shown with an SI prefix: "12u" is 12 µs).
    state.counters["per_vehicle_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}

}  // namespace

BENCHMARK_CAPTURE(BM_VehicleStep, Car, "Vehicles/CarA")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VehicleStep, Motorbike, "Vehicles/BikeA")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
