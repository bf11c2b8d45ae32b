/*
 * Builds a flat ring world in the XZ plane and runs the race code in it, with racers carried along
 * the line instead of driven. A test calls BuildTrack, then MakeRace with that track, and then
 * runs frames: the track's objects must exist first because the race manager is given their
 * transforms. TrackMover finds its place on the line at its first frame and from then on rewrites
 * the racer's pose in the physics step. Texts shown by the display reach `shown` through a
 * listener that lives from SetUp to TearDown, and the query helpers search that list.
 */
#include "tests/race/RaceFixture.h"

#include <cmath>

#include "control/InputManager.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "race/TrackMarkers.h"

namespace vanta_test {

using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using Vanta::RaceManager;
using Vanta::Statistics;

// --- TrackMover ------------------------------------------------------------------------

void TrackMover::OnFirstFrame() {
    // Turns the spawn position into a distance along the line and a sideways lane, the two values
    // from which OnPhysicsStep later rebuilds the pose. Without a circuit the mover stays inert.
    circuit = engine::Scene::FindFirst<Vanta::WaypointCircuit>();
    if (!circuit) return;
    Vanta::WaypointCircuit& line = *circuit;
    const Vector3 here = transform().position();
    line.GetRoutePosition(0);  // sets the loop length
    float best = 1e30f;
    // A plain scan in quarter-metre steps. The default ring is about 500 m round, so this takes
    // some 2,000 samples, once per mover.
    for (float d = 0; d < line.Length(); d += 0.25f) {
        const float gap = engine::Distance(line.GetRoutePosition(d), here);
        if (gap < best) {
            best = gap;
            distance = d;
        }
    }
    // Behind node 0 counts as negative, so a grid start is before the line.
    if (distance > line.Length() * 0.5f) distance -= line.Length();
    const Vanta::RoutePoint p = line.GetRoutePoint(distance);
    const Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, p.direction));
    // Keeps just the sideways part of the gap to the line, so any height above it is dropped. On
    // this ring a positive lane lies toward the centre.
    lane = engine::Dot(here - p.position, right);
}

void TrackMover::OnPhysicsStep() {
    if (!circuit) return;
    RaceManager* race = RaceManager::instance;
    // A missing race manager counts as not started, so a waiting mover holds still then too.
    if (waitForStart && !(race && race->raceStarted)) return;
    const float dt = engine::Clock::frameDelta();
    // The distance is not wrapped at the end of a loop: it keeps growing lap after lap, and falls
    // below zero when driving backwards from the grid.
    distance += speed * dt;
    const Vanta::RoutePoint p = circuit->GetRoutePoint(distance);
    const Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, p.direction));
    // At -20 m/s the distance shrinks, the racer faces against the track and the body gets 20 m/s
    // along that reversed heading. `right` still comes from the track direction, so the racer
    // keeps its side of the road.
    const Vector3 heading = speed >= 0 ? p.direction : -p.direction;
    transform().SetPositionAndRotation(p.position + right * lane, engine::RotationFacing(heading));
    if (auto* body = Get<engine::RigidBody>()) {
        body->SetVelocity(heading * std::fabs(speed));
        body->SetAngularVelocity(Vector3(0, 0, 0));
    }
}

// --- the fixture -----------------------------------------------------------------------

void RaceFixture::SetUp() {
    config.contentPath = VANTA_SOURCE_DIR "/tests/race/content";
    EngineFixture::SetUp();
    // These flags are static and would otherwise carry over from an earlier test.
    RaceManager::isPlayerFail = false;
    RaceManager::OnNextClick = false;
    // The callback holds `this`, so TearDown must remove it before the fixture goes away.
    listener_ = Vanta::RaceUI::AddShownListener([this](Vanta::RaceUI::Shown what, const std::string& text) {
        shown.push_back({what, text, engine::Clock::now()});
    });
}

void RaceFixture::TearDown() {
    Vanta::RaceUI::RemoveShownListener(listener_);
    EngineFixture::TearDown();
}

namespace {
// Angle 0 lies on +Z and growing angles turn toward +X, so a quarter turn gives (radius, 0, 0).
// RingTangent is the matching unit direction of travel, +X at angle 0.
Vector3 RingPoint(float radius, float angle) { return Vector3(radius * std::sin(angle), 0, radius * std::cos(angle)); }
Vector3 RingTangent(float angle) { return Vector3(std::cos(angle), 0, -std::sin(angle)); }

engine::Text* Label(SceneObject* parent, const char* name) {
    SceneObject* g = engine::CreateSceneObject(name, &parent->transform());
    return g->Add<engine::Text>();
}
}  // namespace

TestTrack RaceFixture::BuildTrack(int nodes, float radius, int slots) {
    TestTrack t;
    // The circuit caches its nodes when it is created, so the nodes come first.
    t.path = engine::CreateSceneObject("Path");
    // Kept inactive until the waypoint list is filled, so the circuit does not come up with an
    // empty one.
    t.path->SetActiveFlag(false);
    for (int k = 0; k < nodes; ++k) {
        const float a = 2.f * engine::PI * static_cast<float>(k) / static_cast<float>(nodes);
        SceneObject* n = engine::CreateSceneObject("Node " + std::to_string(k), &t.path->transform());
        n->transform().SetPosition(RingPoint(radius, a));
        t.nodes.push_back(&n->transform());
    }
    t.circuit = t.path->Add<Vanta::WaypointCircuit>();
    for (Transform* n : t.nodes) t.circuit->waypointList.items.emplace_back(n);
    t.path->SetActiveFlag(true);

    // Grid slots behind the line, one lane each so the movers never meet.
    t.grid = engine::CreateSceneObject("Grid");
    t.grid->Add<Vanta::SpawnpointContainer>();
    for (int k = 0; k < slots; ++k) {
        // Distances are measured back along the arc: slot 1 is 15 m behind the line, which at
        // radius 80 is -0.1875 rad, and slot 4 is 33 m behind.
        const float behind = 15.f + 6.f * static_cast<float>(k);
        const float a = -behind / radius;
        // Centres the lanes on the line, 3 m apart: four slots get -4.5, -1.5, 1.5 and 4.5 m.
        const float lane = (static_cast<float>(k) - 0.5f * static_cast<float>(slots - 1)) * 3.f;
        const Vector3 tangent = RingTangent(a);
        const Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, tangent));
        SceneObject* s = engine::CreateSceneObject("Slot " + std::to_string(k + 1), &t.grid->transform());
        s->transform().SetPositionAndRotation(RingPoint(radius, a) + right * lane, engine::RotationFacing(tangent));
        t.slots.push_back(&s->transform());
    }

    t.finish = engine::CreateSceneObject("Finish");
    t.finish->tag = "FinishLine";
    t.finish->transform().SetPositionAndRotation(RingPoint(radius, 0), engine::RotationFacing(RingTangent(0)));
    auto* box = t.finish->Add<engine::BoxShape>();
    box->isTrigger = true;
    // The box is turned to face the driving direction, so it reaches 30 m to either side of the
    // line and is 2 m deep along it.
    box->size = Vector3(60, 20, 2);

    t.checkpoints = engine::CreateSceneObject("Checkpoints");
    t.checkpoints->Add<Vanta::CheckpointContainer>();

    // The time trial's run-up starts 60 m before the line.
    t.timeTrialStart = engine::CreateSceneObject("TimeTrialStart");
    const float half = -60.f / radius;
    t.timeTrialStart->transform().SetPositionAndRotation(RingPoint(radius, half),
                                                          engine::RotationFacing(RingTangent(half)));
    return t;
}

SceneObject* RaceFixture::AddCheckpoint(TestTrack& track, float metres, bool timeCheckpoint, float timeToAdd) {
    // Recovers the radius from node 0, which works because the ring is centred on the origin at
    // height 0. The track needs at least one node.
    const float radius = engine::Magnitude(track.nodes.front()->position());
    const float a = metres / radius;
    SceneObject* g = engine::CreateSceneObject("Checkpoint", &track.checkpoints->transform());
    g->transform().SetPositionAndRotation(RingPoint(radius, a), engine::RotationFacing(RingTangent(a)));
    auto* box = g->Add<engine::BoxShape>();
    box->isTrigger = true;
    box->size = Vector3(60, 20, 2);
    auto* cp = g->Add<Vanta::Checkpoint>();
    cp->checkpointType = timeCheckpoint ? Vanta::Checkpoint::CheckpointType::TimeCheckpoint
                                        : Vanta::Checkpoint::CheckpointType::Speedtrap;
    cp->timeToAdd = timeToAdd;
    return g;
}

RaceManager* RaceFixture::MakeRace(TestTrack& track, const std::function<void(RaceManager&)>& configure,
                                   int opponentTemplates) {
    // The display, with the labels whose texts the tests read back.
    SceneObject* display = engine::CreateSceneObject("RaceUI");
    display->SetActiveFlag(false);
    ui = display->Add<Vanta::RaceUI>();
    ui->racingUI.countdown = Label(display, "Countdown");
    ui->racingUI.raceInfo = Label(display, "RaceInfo");
    ui->racingUI.finishedText = Label(display, "Finished");
    ui->failTitle = Label(display, "FailTitle");
    ui->failReason = Label(display, "FailReason");
    ui->rewardTexts.rewardCurrency = Label(display, "Reward");
    ui->fadeOnStart = false;
    display->SetActiveFlag(true);

    engine::CreateSceneObject("RankManager")->Add<Vanta::RankManager>();
    engine::CreateSceneObject("InputManager")->Add<Vanta::InputManager>();

    SceneObject* host = engine::CreateSceneObject("RaceManager");
    // Inactive while it is filled in, so that set-up on activation sees the finished
    // configuration.
    host->SetActiveFlag(false);
    RaceManager* race = host->Add<RaceManager>();
    race->pathContainer = &track.path->transform();
    race->spawnpointContainer = &track.grid->transform();
    race->checkpointContainer = &track.checkpoints->transform();
    race->timeTrialStartPoint = &track.timeTrialStart->transform();
    race->playerCar = Template("PlayerVehicles/TestBike");
    for (int k = 0; k < opponentTemplates; ++k)
        race->opponentCars.emplace_back(Template(k % 2 == 0 ? "Opponents/RedCar" : "Opponents/BlueCar"));
    race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    race->_aiSpawnType = RaceManager::AISpawnType::Order;
    // Runs after the defaults above, so a test can override any of them, even clear the player's
    // vehicle.
    if (configure) configure(*race);
    host->SetActiveFlag(true);
    return race;
}

// Null until the racers have spawned, so tests run a frame after MakeRace before asking.
Statistics* RaceFixture::Player() const {
    for (Statistics* s : RaceManager::AllRacers())
        if (s->HasTag("Player")) return s;
    return nullptr;
}

std::vector<Statistics*> RaceFixture::Opponents() const {
    std::vector<Statistics*> out;
    for (Statistics* s : RaceManager::AllRacers())
        if (!s->HasTag("Player")) out.push_back(s);
    return out;
}

// The condition is tested before each frame, so one that already holds costs no game time. The
// last check catches a condition met by the final frame.
bool RaceFixture::RunUntil(const std::function<bool()>& done, float seconds) {
    const float end = engine::Clock::now() + seconds;
    while (engine::Clock::now() < end) {
        if (done()) return true;
        Frames(1);
    }
    return done();
}

float RaceFixture::ShownAt(const std::string& text) const {
    for (const ShownText& s : shown)
        if (s.text == text) return s.time;
    return -1;
}

}  // namespace vanta_test

ENGINE_REGISTER_COMPONENT(vanta_test::TrackMover)
