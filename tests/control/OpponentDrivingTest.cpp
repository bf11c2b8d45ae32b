// The computer driver at the wheel of a real opponent vehicle: the shipped car template on
// a flat ground box, around a short ring of path nodes. It must get round the ring on the
// racing line, up to speed, without being stuck or respawned.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/Shape.h"
#include "race/ProgressTracker.h"
#include "race/TrackMarkers.h"
#include "race/WaypointCircuit.h"
#include "tests/control/ControlRig.h"

namespace vanta_test {
namespace {

using engine::Vector3;

constexpr float kPi = 3.14159265358979f;
constexpr float kRadius = 60;  // m
constexpr int kNodes = 16;

Vector3 RingPoint(float angle) { return {kRadius * std::sin(angle), 0, kRadius * std::cos(angle)}; }

class OpponentDrivingTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        ground->transform().SetPosition({0, -0.5f, 0});  // top face at 0

        // Nodes clockwise seen from above, so node 0 at +Z is driven toward +X.
        engine::SceneObject* path = engine::CreateSceneObject("Path");
        path->SetActiveFlag(false);  // the circuit caches its nodes when it wakes
        for (int k = 0; k < kNodes; ++k) {
            engine::SceneObject* n = engine::CreateSceneObject("Node " + std::to_string(k), &path->transform());
            n->transform().SetPosition(RingPoint(2 * kPi * static_cast<float>(k) / kNodes));
            nodes.push_back(&n->transform());
        }
        auto* circuit = path->Add<Vanta::WaypointCircuit>();
        for (engine::Transform* n : nodes) circuit->waypointList.items.emplace_back(n);
        path->SetActiveFlag(true);

        race = engine::CreateSceneObject("Race")->Add<RacingManager>();
        race->pathContainer = &path->transform();
    }

    // The racer on the line at node 0, facing along the ring, ready to drive.
    engine::SceneObject* Spawn(const std::string& templateName) {
        engine::SceneObject* original = engine::Content::LoadTemplate(templateName);
        if (!original) return nullptr;
        engine::SceneObject* racer =
            engine::Copy(*original, RingPoint(0) + Vector3{0, 0.3f, 0}, engine::Euler(0, 90, 0));
        engine::Engine::RunFrames(1);  // the vehicle sets itself up uncontrollable, as before a countdown
        racer->Get<Vanta::VehicleController>()->controllable = true;
        return racer;
    }

    // Angle travelled round the ring's centre (clockwise positive), radians.
    static float Bearing(const Vector3& p) { return std::atan2(p.x, p.z); }

    std::vector<engine::Transform*> nodes;
    RacingManager* race = nullptr;
};

TEST_F(OpponentDrivingTest, AnOpponentCarGetsRoundTheRingOnTheRacingLine) {
    engine::SceneObject* racer = Spawn("Opponents/CarA_AI");
    ASSERT_NE(racer, nullptr);
    ASSERT_NE(racer->Get<Vanta::OpponentControl>(), nullptr);
    auto* vehicle = racer->Get<Vanta::VehicleController>();
    // The whole ring is one brake zone at the speed its radius allows with 1.1 g of grip, as
    // the track generator would set it: the driver's caution alone would take the bend too fast.
    engine::SceneObject* zone = engine::CreateSceneObject("Zone");
    auto* volume = zone->Add<engine::BoxShape>();
    volume->isTrigger = true;
    volume->size = {3 * kRadius, 10, 3 * kRadius};
    const float cornerSpeed = std::sqrt(1.1f * 9.81f * kRadius) * 2.237f;  // MPH
    zone->Add<Vanta::Brakezone>()->targetSpeed = cornerSpeed;

    float travelled = 0, widest = 0, fastest = 0, biggestJump = 0;
    Vector3 previous = racer->transform().position();
    for (int i = 0; i < 40 * 10; ++i) {  // 40 s in steps of 0.1 s
        Seconds(0.1f);
        const Vector3 p = racer->transform().position();
        float step = Bearing(p) - Bearing(previous);
        if (step > kPi) step -= 2 * kPi;
        if (step < -kPi) step += 2 * kPi;
        travelled += step;
        biggestJump = std::max(biggestJump, engine::Distance(p, previous));  // a respawn jumps
        previous = p;
        widest = std::max(widest, std::abs(engine::Magnitude(Vector3{p.x, 0, p.z}) - kRadius));
        fastest = std::max(fastest, vehicle->currentSpeed);
    }
    EXPECT_GT(travelled, 2 * kPi) << "at least one lap in 40 s";
    EXPECT_LT(widest, 8.f) << "metres off the line at worst";
    EXPECT_GT(fastest, 0.8f * cornerSpeed);
    EXPECT_LT(fastest, cornerSpeed + 3);
    EXPECT_LT(biggestJump, 10.f) << "no respawn";
}

}  // namespace
}  // namespace vanta_test
