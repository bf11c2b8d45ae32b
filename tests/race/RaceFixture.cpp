#include "tests/race/RaceFixture.h"

#include <cmath>

#include "control/InputManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "race/TrackMarkers.h"

namespace vanta_test {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using Vanta::RaceManager;
using Vanta::Statistics;

// --- TrackMover ------------------------------------------------------------------------

void TrackMover::Start() {
    circuit = engine::FindObjectOfType<Vanta::WaypointCircuit>();
    if (!circuit) return;
    Vanta::WaypointCircuit& line = *circuit;
    const Vector3 here = transform().position();
    line.GetRoutePosition(0);  // sets the loop length
    float best = 1e30f;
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
    lane = engine::Dot(here - p.position, right);
}

void TrackMover::FixedUpdate() {
    if (!circuit) return;
    RaceManager* race = RaceManager::instance;
    if (waitForStart && !(race && race->raceStarted)) return;
    const float dt = engine::Time::deltaTime();
    distance += speed * dt;
    const Vanta::RoutePoint p = circuit->GetRoutePoint(distance);
    const Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, p.direction));
    const Vector3 heading = speed >= 0 ? p.direction : -p.direction;
    transform().SetPositionAndRotation(p.position + right * lane, engine::LookRotation(heading));
    if (auto* body = GetComponent<engine::Rigidbody>()) {
        body->SetVelocity(heading * std::fabs(speed));
        body->SetAngularVelocity(Vector3(0, 0, 0));
    }
}

// --- the fixture -----------------------------------------------------------------------

void RaceFixture::SetUp() {
    config.contentPath = VANTA_SOURCE_DIR "/tests/race/content";
    EngineFixture::SetUp();
    RaceManager::isPlayerFail = false;
    RaceManager::OnNextClick = false;
    listener_ = Vanta::RaceUI::AddShownListener([this](Vanta::RaceUI::Shown what, const std::string& text) {
        shown.push_back({what, text, engine::Time::time()});
    });
}

void RaceFixture::TearDown() {
    Vanta::RaceUI::RemoveShownListener(listener_);
    EngineFixture::TearDown();
}

namespace {
Vector3 RingPoint(float radius, float angle) { return Vector3(radius * std::sin(angle), 0, radius * std::cos(angle)); }
Vector3 RingTangent(float angle) { return Vector3(std::cos(angle), 0, -std::sin(angle)); }

engine::Text* Label(GameObject* parent, const char* name) {
    GameObject* g = engine::CreateGameObject(name, &parent->transform());
    return g->AddComponent<engine::Text>();
}
}  // namespace

TestTrack RaceFixture::BuildTrack(int nodes, float radius, int slots) {
    TestTrack t;
    // The circuit caches its nodes when it is created, so the nodes come first.
    t.path = engine::CreateGameObject("Path");
    t.path->SetActive(false);
    for (int k = 0; k < nodes; ++k) {
        const float a = 2.f * engine::PI * static_cast<float>(k) / static_cast<float>(nodes);
        GameObject* n = engine::CreateGameObject("Node " + std::to_string(k), &t.path->transform());
        n->transform().SetPosition(RingPoint(radius, a));
        t.nodes.push_back(&n->transform());
    }
    t.circuit = t.path->AddComponent<Vanta::WaypointCircuit>();
    for (Transform* n : t.nodes) t.circuit->waypointList.items.emplace_back(n);
    t.path->SetActive(true);

    // Grid slots behind the line, one lane each so the movers never meet.
    t.grid = engine::CreateGameObject("Grid");
    t.grid->AddComponent<Vanta::SpawnpointContainer>();
    for (int k = 0; k < slots; ++k) {
        const float behind = 15.f + 6.f * static_cast<float>(k);
        const float a = -behind / radius;
        const float lane = (static_cast<float>(k) - 0.5f * static_cast<float>(slots - 1)) * 3.f;
        const Vector3 tangent = RingTangent(a);
        const Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, tangent));
        GameObject* s = engine::CreateGameObject("Slot " + std::to_string(k + 1), &t.grid->transform());
        s->transform().SetPositionAndRotation(RingPoint(radius, a) + right * lane, engine::LookRotation(tangent));
        t.slots.push_back(&s->transform());
    }

    t.finish = engine::CreateGameObject("Finish");
    t.finish->tag = "FinishLine";
    t.finish->transform().SetPositionAndRotation(RingPoint(radius, 0), engine::LookRotation(RingTangent(0)));
    auto* box = t.finish->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = Vector3(60, 20, 2);

    t.checkpoints = engine::CreateGameObject("Checkpoints");
    t.checkpoints->AddComponent<Vanta::CheckpointContainer>();

    // The time trial's run-up starts 60 m before the line.
    t.timeTrialStart = engine::CreateGameObject("TimeTrialStart");
    const float half = -60.f / radius;
    t.timeTrialStart->transform().SetPositionAndRotation(RingPoint(radius, half),
                                                          engine::LookRotation(RingTangent(half)));
    return t;
}

GameObject* RaceFixture::AddCheckpoint(TestTrack& track, float metres, bool timeCheckpoint, float timeToAdd) {
    const float radius = engine::Magnitude(track.nodes.front()->position());
    const float a = metres / radius;
    GameObject* g = engine::CreateGameObject("Checkpoint", &track.checkpoints->transform());
    g->transform().SetPositionAndRotation(RingPoint(radius, a), engine::LookRotation(RingTangent(a)));
    auto* box = g->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = Vector3(60, 20, 2);
    auto* cp = g->AddComponent<Vanta::Checkpoint>();
    cp->checkpointType = timeCheckpoint ? Vanta::Checkpoint::CheckpointType::TimeCheckpoint
                                        : Vanta::Checkpoint::CheckpointType::Speedtrap;
    cp->timeToAdd = timeToAdd;
    return g;
}

RaceManager* RaceFixture::MakeRace(TestTrack& track, const std::function<void(RaceManager&)>& configure,
                                   int opponentTemplates) {
    // The display, with the labels whose texts the tests read back.
    GameObject* display = engine::CreateGameObject("RaceUI");
    display->SetActive(false);
    ui = display->AddComponent<Vanta::RaceUI>();
    ui->racingUI.countdown = Label(display, "Countdown");
    ui->racingUI.raceInfo = Label(display, "RaceInfo");
    ui->racingUI.finishedText = Label(display, "Finished");
    ui->failTitle = Label(display, "FailTitle");
    ui->failReason = Label(display, "FailReason");
    ui->rewardTexts.rewardCurrency = Label(display, "Reward");
    ui->fadeOnStart = false;
    display->SetActive(true);

    engine::CreateGameObject("RankManager")->AddComponent<Vanta::RankManager>();
    engine::CreateGameObject("InputManager")->AddComponent<Vanta::InputManager>();

    GameObject* host = engine::CreateGameObject("RaceManager");
    host->SetActive(false);
    RaceManager* race = host->AddComponent<RaceManager>();
    race->pathContainer = &track.path->transform();
    race->spawnpointContainer = &track.grid->transform();
    race->checkpointContainer = &track.checkpoints->transform();
    race->timeTrialStartPoint = &track.timeTrialStart->transform();
    race->playerCar = Template("PlayerVehicles/TestBike");
    for (int k = 0; k < opponentTemplates; ++k)
        race->opponentCars.emplace_back(Template(k % 2 == 0 ? "Opponents/RedCar" : "Opponents/BlueCar"));
    race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    race->_aiSpawnType = RaceManager::AISpawnType::Order;
    if (configure) configure(*race);
    host->SetActive(true);
    return race;
}

Statistics* RaceFixture::Player() const {
    for (Statistics* s : RaceManager::AllRacers())
        if (s->CompareTag("Player")) return s;
    return nullptr;
}

std::vector<Statistics*> RaceFixture::Opponents() const {
    std::vector<Statistics*> out;
    for (Statistics* s : RaceManager::AllRacers())
        if (!s->CompareTag("Player")) out.push_back(s);
    return out;
}

bool RaceFixture::RunUntil(const std::function<bool()>& done, float seconds) {
    const float end = engine::Time::time() + seconds;
    while (engine::Time::time() < end) {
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
