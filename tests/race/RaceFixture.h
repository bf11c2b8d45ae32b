#pragma once
// A small race world for the race-control tests: a ring-shaped track built in code (path
// nodes, grid slots behind the line, the finish trigger, optional checkpoints), vehicle
// templates from tests/race/content, and TrackMover, which carries a racer along the
// racing line at a chosen speed so that the real race code runs without vehicle physics.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/Widget.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "tests/support/EngineFixture.h"

namespace engine {
class RigidBody;
}

namespace vanta_test {

// Moves its racer along the racing line every physics step, writing the transform (and
// the body's velocity, so that speed-based checks see it). Holds still until the race has
// started unless waitForStart is off; a negative speed drives against the track.
class TrackMover : public engine::Component {
public:
    float speed = 40;  // m/s
    bool waitForStart = true;
    float distance = 0;  // along the line, m (found from the spawn position at the first frame)

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    BOOST_DESCRIBE_CLASS(TrackMover, (engine::Component), (speed, waitForStart), (), ())

private:
    engine::Ref<Vanta::WaypointCircuit> circuit;
    float lane = 0;  // sideways offset from the line, m
};

struct TestTrack {
    engine::SceneObject* path = nullptr;
    engine::SceneObject* grid = nullptr;
    engine::SceneObject* finish = nullptr;
    engine::SceneObject* checkpoints = nullptr;
    engine::SceneObject* timeTrialStart = nullptr;
    Vanta::WaypointCircuit* circuit = nullptr;
    std::vector<engine::Transform*> nodes;
    std::vector<engine::Transform*> slots;
};

// Texts the race display showed, with the game time they showed at.
struct ShownText {
    Vanta::RaceUI::Shown what;
    std::string text;
    float time;
};

class RaceFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A ring of `nodes` path nodes of radius `radius` (node 0 at the line, driven toward
    // +X there), `slots` grid slots behind the line in lanes of their own, and the finish
    // trigger tagged "FinishLine" across node 0.
    TestTrack BuildTrack(int nodes = 16, float radius = 80, int slots = 4);
    // A checkpoint trigger across the line `metres` after node 0.
    engine::SceneObject* AddCheckpoint(TestTrack& track, float metres, bool timeCheckpoint, float timeToAdd = 15);

    // The race manager (with a rank manager and a display) on `track`, configured by
    // `configure` before it is created. Opponent templates: RedCar and BlueCar, alternating.
    Vanta::RaceManager* MakeRace(TestTrack& track, const std::function<void(Vanta::RaceManager&)>& configure = {},
                                 int opponentTemplates = 6);

    Vanta::Statistics* Player() const;
    std::vector<Vanta::Statistics*> Opponents() const;
    static TrackMover* Mover(Vanta::Statistics* racer) { return racer->Get<TrackMover>(); }

    // Runs frames until `done` holds or `seconds` of game time pass; true when it held.
    bool RunUntil(const std::function<bool()>& done, float seconds);
    // Time at which a text was first shown (negative when never).
    float ShownAt(const std::string& text) const;
    bool WasShown(const std::string& text) const { return ShownAt(text) >= 0; }

    static engine::SceneObject* Template(const std::string& path) { return engine::Content::LoadTemplate(path); }

    std::vector<ShownText> shown;
    Vanta::RaceUI* ui = nullptr;

private:
    int listener_ = 0;
};

}  // namespace vanta_test
