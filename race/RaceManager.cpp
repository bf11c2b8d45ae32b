#include "race/RaceManager.h"

#include "race/ProgressTracker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "control/PlayerControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/carphysics/CarPhysicsController.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/render/Material.h"
#include "platform/render/MeshDrawer.h"
#include "platform/store/Store.h"
#include "presentation/CameraManager.h"
#include "presentation/RaceUI.h"
#include "presentation/RacerName.h"
#include "presentation/RacerPointer.h"
#include "presentation/SoundManager.h"
#include "race/DataLoader.h"
#include "race/PlayerData.h"
#include "race/RaceEvents.h"
#include "race/RankManager.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "race/rules/RaceRules.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "shell/AdmobAdsCalling.h"
#include "vehicles/VehicleController.h"

namespace Vanta {

using engine::Log;
using engine::Scene;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

// A respawned racer wants this much room, metres from the nearest racer's centre: a car's
// width and a good gap beside it (a car's length ahead or behind).
constexpr float kRespawnClearance = 3.f;
// Nearest a respawned racer's centre comes to a road edge, metres.
constexpr float kRespawnEdgeMargin = 1.5f;
// Longest a respawned racer stays on "IgnoreCollision" past its grace while another racer
// sits in it, and how often it looks again, seconds.
constexpr float kMostExtraGrace = 5.f;
constexpr float kGraceRetry = 0.25f;

void PlaySignal(bool startSound) {
    if (!SoundManager::instance) return;
    SoundManager& sound = *SoundManager::instance;
    sound.PlayDefaultSound(startSound ? sound.defaultSounds.startRaceSound : sound.defaultSounds.countdownSound);
}

void CountdownText(const std::string& text) {
    if (RaceUI::instance) RaceUI::instance->SetCountDownText(text);
}

void SetControllable(SceneObject& racer) {
    if (VehicleController* vehicle = VehicleController::Of(racer)) vehicle->controllable = true;
}

void StopReplayRecording() {
    if (!ReplayManager::instance) return;
    ReplayManager& replay = *ReplayManager::instance;
    replay.replayState = ReplayManager::ReplayState::NONE;
    replay.TotalFrames = replay.GetTotalFrames();
}

// At least two digits, with the sign in front of them: -1 shows as "-01".
// Every racer's clocks are written every frame, so no format parsing here.
void AppendTwoDigits(std::string& out, long long value) {
    if (value < 0) out += '-';
    const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    if (magnitude < 10) out += '0';
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

// --- created ---------------------------------------------------------------------------

void RaceManager::OnCreate() {
    instance = this;
    if (loadRacePreferences) {
        if (DataLoader* loader = engine::Scene::FindFirst<DataLoader>()) loader->LoadRacePreferences();
        else Log::Warning("Add a DataLoader component to your scene to load race preferences!");
    }
}

// --- before the first frame ------------------------------------------------------------

void RaceManager::OnFirstFrame() {
    if (SceneObject* ads = Scene::FindByName("Admob")) AdsScript = ads->Get<AdmobAdsCalling>();
    AdjustForRaceType();
    ConfigureNodes();
    SpawnRacers();
}

void RaceManager::AdjustForRaceType() { RaceRules::Of(*this).Adjust(*this); }

void RaceManager::ConfigureNodes() {
    if (!pathContainer) return;
    std::vector<Transform*> nodes;
    pathContainer->GetDescendants(nodes);
    const size_t n = nodes.size();
    // Each node faces the next and the last the first, so a racer put on a node faces
    // along the track.
    for (size_t k = 0; k < n; ++k) {
        const Vector3 next = nodes[(k + 1) % n]->position();
        if (engine::Distance(next, nodes[k]->position()) > 0) nodes[k]->Face(next);
    }
}

void RaceManager::SpawnRacers() {
    if (!playerCar) {
        Log::Error("Please add a player vehicle!");
        return;
    }

    spawnpoints.clear();
    if (spawnpointContainer) {
        std::vector<Transform*> slots;
        spawnpointContainer->GetDescendants(slots);
        for (Transform* t : slots) spawnpoints.emplace_back(t);
    }
    if (spawnpoints.empty()) Log::Error("The race has no grid slots: add them below the spawnpoint container.");

    totalRacers = SetValue(totalRacers, static_cast<int>(spawnpoints.size()));
    playerStartRank = SetValue(playerStartRank, totalRacers);
    totalLaps = std::clamp(totalLaps, 1, 1000);

    // The draw excludes its upper bound, so the player never takes the last slot of a
    // grid of two or more.
    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized) playerStartRank = engine::Random::Range(1, totalRacers);

    if (static_cast<int>(opponentCars.size()) < totalRacers - 1) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    for (int k = 0; k < totalRacers && k < static_cast<int>(spawnpoints.size()); ++k) {
        Transform* slot = spawnpoints[static_cast<size_t>(k)];
        if (!slot) continue;
        const bool playerSlot = k == playerStartRank - 1;
        if (!playerSlot && !opponentCars.empty()) {
            size_t pick = 0;
            if (_aiSpawnType == AISpawnType::Randomized)
                pick = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(opponentCars.size())));
            SceneObject* opponent = opponentCars[pick];
            const bool removeUsed = _aiSpawnType == AISpawnType::Order || !allowDuplicateRacers;
            if (removeUsed) opponentCars.erase(opponentCars.begin() + static_cast<std::ptrdiff_t>(pick));
            if (opponent) engine::Copy(*opponent, slot->position(), slot->rotation());
        } else if (playerSlot) {
            SpawnPlayer(*slot);
        }
    }

    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
    if (RaceUI::instance) RaceUI::instance->RefreshInRaceStandings();
    SetRacerPreferences();

    if (showStartingGrid) {
        // The starting-grid screen starts the countdown when the player is ready.
        if (CameraManager::instance) CameraManager::instance->ActivateStartingGridCamera();
        return;
    }
    StartRoutine(Countdown(countdownDelay));
}

SceneObject* RaceManager::SpawnPlayer(Transform& slot) {
    const RaceRules& rules = RaceRules::Of(*this);
    Transform* place = rules.PlayerStart(*this, slot);
    SceneObject* player = engine::Copy(*playerCar, place->position(), place->rotation());
    if (!player) return nullptr;
    rules.PlayerSpawned(*this, *player);
    return player;
}

void RaceManager::SetRacerPreferences() {
    if (opponentNamesList.empty()) LoadRacerNames();
    for (Statistics* racer : AllRacers()) {
        SceneObject& g = racer->sceneObject();
        g.name = ReplaceString(g.name, "(Clone)");
        if (g.HasTag("Player")) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (showRacerPointers && playerPointer) {
                SceneObject* pointer = engine::Copy(*playerPointer);
                if (auto* p = pointer ? pointer->Get<RacerPointer>() : nullptr) p->target = &g.transform();
            }
            continue;
        }
        // Names are drawn without putting back, so no name is given twice in a race. With
        // the list used up an opponent keeps its template's name.
        if (assignAiRacerNames && !opponentNamesList.empty()) {
            const int pick = engine::Random::Range(0, static_cast<int>(opponentNamesList.size()));
            racer->racerDetails.racerName = opponentNamesList[static_cast<size_t>(pick)];
            opponentNamesList.erase(opponentNamesList.begin() + pick);
        }
        if (showRacerNames && racerName) {
            SceneObject* label = engine::Copy(*racerName);
            if (auto* l = label ? label->Get<RacerName>() : nullptr) {
                l->target = &g.transform();
                l->Initialize();
            }
        }
        if (showRacerPointers && opponentPointer) {
            SceneObject* pointer = engine::Copy(*opponentPointer);
            if (auto* p = pointer ? pointer->Get<RacerPointer>() : nullptr) p->target = &g.transform();
        }
        if (auto* driver = g.Get<OpponentControl>()) driver->SetDifficulty(aiDifficulty);
    }
}

void RaceManager::LoadRacerNames() {
    std::optional<std::string> text = engine::Content::LoadText("RacerNames");
    if (!text) {
        Log::Info("Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Content folder.");
        return;
    }
    opponentNames = *text;
    // One name a line; the last line needs no terminator and an empty line is a name too.
    // Line n joins the list only while the list holds fewer than n names.
    size_t lineNumber = 0;
    size_t begin = 0;
    while (begin < opponentNames.size()) {
        size_t end = opponentNames.find('\n', begin);
        if (end == std::string::npos) end = opponentNames.size();
        std::string line = opponentNames.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++lineNumber;
        if (opponentNamesList.size() < lineNumber) opponentNamesList.push_back(std::move(line));
        begin = end + 1;
    }
}

// --- the start -------------------------------------------------------------------------

engine::Routine RaceManager::Countdown(float delay) {
    // A time trial starts when the player's vehicle crosses the line instead.
    if (!RaceRules::Of(*this).CountsDown()) co_return;

    SwitchRaceState(RaceState::Racing);
    if (CameraManager::instance) CameraManager::instance->ActivatePlayerCamera();
    if (SoundManager::instance && SoundManager::instance->musicStart == SoundManager::MusicStart::BeforeCountdown)
        SoundManager::instance->StartMusic();

    co_await engine::WaitSeconds{delay};

    startCountdown = true;
    currentCountdownTime_ = countdownFrom + 1;
    // countdownTimer is not reset here: the first number shows about a second after the delay.
    while (startCountdown) {
        countdownTimer -= engine::Clock::frameDelta();
        if (currentCountdownTime_ <= 0) {
            startCountdown = false;
            CountdownText("GO!");
            PlaySignal(true);
            StartRace();
            co_await engine::WaitSeconds{1};
            CountdownText("");
            co_return;
        }
        if (countdownTimer < 0.01f) {
            currentCountdownTime_ -= 1;
            countdownTimer = 1;
            if (currentCountdownTime_ > 0) {
                CountdownText(std::to_string(currentCountdownTime_));
                PlaySignal(false);
            }
        }
        co_await engine::NextFrame{};
    }
}

void RaceManager::StartRace() {
    const std::vector<Statistics*> racers = AllRacers();
    for (Statistics* racer : racers) SetControllable(racer->sceneObject());
    RaceRules::Of(*this).Started(*this, racers);
    if (enableReplay)
        if (ReplayManager* replay = Get<ReplayManager>()) replay->GetRacersAndStartRecording(racers);
    if (SoundManager::instance && SoundManager::instance->musicStart == SoundManager::MusicStart::AfterCountdown)
        SoundManager::instance->StartMusic();
    raceStarted = true;
}

// --- every frame -----------------------------------------------------------------------

void RaceManager::OnFrame() { RaceRules::Of(*this).Frame(*this); }

// --- the finish ------------------------------------------------------------------------

void RaceManager::EndRace(int rank) {
    StartRoutine(EndRaceRoutine());
    raceCompleted = true;
    CalculateRaceRewards(rank);
    StopReplayRecording();
}

engine::Routine RaceManager::EndRaceRoutine() {
    if (RaceUI::instance) {
        RaceUI::instance->DisableRacePanelChildren();
        RaceUI::instance->SetFinishedText("RACE COMPLETED");
    }
    co_await engine::WaitSeconds{3};
    // With the automatic replay the complete panel comes right after it starts, so the
    // replay plays behind it.
    if (autoStartReplay) AutoStartReplay();
    SwitchRaceState(RaceState::Complete);
}

void RaceManager::AutoStartReplay() {
    if (!ReplayManager::instance || ReplayManager::instance->TotalFrames <= 0) return;
    ReplayManager& replay = *ReplayManager::instance;
    if (RaceUI::instance) StartRoutine(RaceUI::instance->ScreenFadeOut(0.5f));
    _raceState = RaceState::Replay;
    replay.replayState = ReplayManager::ReplayState::Playing;
    if (CameraManager::instance) CameraManager::instance->ActivateCinematicCamera();
    for (const ReplayManager::Racer& recorded : replay.racers)
        if (recorded.racer) DisableRacerInput(&recorded.racer->sceneObject());
}

// --- pause and state -------------------------------------------------------------------

void RaceManager::PauseRace() {
    if (raceCompleted || _raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        SwitchRaceState(RaceState::Racing);
        engine::Clock::SetScale(1);
        if (SoundManager::instance) SoundManager::instance->SetVolume();
    } else {
        // Resuming always returns to Racing, also from a knocked-out race.
        SwitchRaceState(RaceState::Paused);
        engine::Clock::SetScale(0);
        engine::AudioListener::SetVolume(0);
    }
}

void RaceManager::SwitchRaceState(RaceState state) {
    _raceState = state;
    if (RaceUI::instance) RaceUI::instance->UpdateUIPanels();
}

// --- putting racers back ---------------------------------------------------------------

void RaceManager::RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime) {
    if (!raceStarted || !racer || !node) return;
    // While a replay plays, the replay puts every body where it was: a racer its driver or its
    // statistics find stuck or astray is only being shown, and must not be put back.
    if (ReplayManager::instance && ReplayManager::instance->replayState == ReplayManager::ReplayState::Playing) return;
    StartRoutine(Respawn(racer, node, ignoreCollisionTime));
}

engine::Routine RaceManager::Respawn(engine::Ref<Transform> racer, engine::Ref<Transform> node,
                                     float ignoreCollisionTime) {
    if (!racer || !node) co_return;
    if (auto* body = racer->Get<engine::RigidBody>()) {
        body->SetVelocity(Vector3(0, 0, 0));
        body->SetAngularVelocity(Vector3(0, 0, 0));
    }
    RaceEvent event;
    event.kind = RaceEvent::Kind::Respawn;
    Statistics* stats = racer->Get<Statistics>();
    event.racer = stats;
    if (stats) {
        event.cause = stats->respawnCause;
        stats->respawnCause = "driver";
    }
    event.from = racer->position();
    // Written to the transform, the pose moves the body there before the next step.
    racer->SetPositionAndRotation(RespawnPlace(*racer, *node) + engine::Vec3::up * 0.1f, node->rotation());
    event.to = racer->position();
    RaceEvents::Report(event);
    if (auto* tracker = racer->Get<ProgressTracker>()) tracker->ResetToNode(*node);
    ChangeLayer(racer, "IgnoreCollision");
    co_await engine::WaitSeconds{ignoreCollisionTime};
    // Solid again only once no other racer sits in it: two bodies made solid inside each
    // other fly apart, over the barriers or down through the road. A racer parked on the
    // spot for good does not hold it back for ever.
    for (float waited = 0; racer && waited < kMostExtraGrace && OverlapsAnotherRacer(*racer); waited += kGraceRetry)
        co_await engine::WaitSeconds{kGraceRetry};
    if (racer) ChangeLayer(racer, "Default");
}

namespace {

// The box around a racer's solid colliders in the world; false without any.
bool RacerBounds(Transform& racer, Vector3& lo, Vector3& hi) {
    bool any = false;
    for (engine::Shape* shape : racer.sceneObject().FindAllInChildren<engine::Shape>()) {
        if (shape->isTrigger || !shape->enabled()) continue;
        const engine::Shape::WorldBounds b = shape->bounds();
        if (b.min == b.max) continue;  // not in the world yet
        if (!any) {
            lo = b.min;
            hi = b.max;
        }
        lo = Vector3(std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z));
        hi = Vector3(std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z));
        any = true;
    }
    return any;
}

// How near another racer comes to a spot on the ground, metres (a long way without any).
float ClearanceAt(const Transform& racer, const Vector3& spot) {
    float nearest = 1e9f;
    for (Statistics* other : RaceManager::AllRacers()) {
        if (&other->transform() == &racer) continue;
        Vector3 gap = other->transform().position() - spot;
        gap.y = 0;
        nearest = std::min(nearest, engine::Magnitude(gap));
    }
    return nearest;
}

}  // namespace

Vector3 RaceManager::RespawnPlace(const Transform& racer, const Transform& node) const {
    const Vector3 at = node.position();
    // Where the track says how wide the road is at the node, a racer already standing there
    // sends the respawned one across the road beside it, never beyond the road's edges.
    const WaypointCircuit* line = pathContainer ? pathContainer->sceneObject().Get<WaypointCircuit>() : nullptr;
    if (!line || line->spans.size() != line->Waypoints().size() || ClearanceAt(racer, at) >= kRespawnClearance)
        return at;
    const auto& nodes = line->Waypoints();
    const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.get() == &node; });
    if (it == nodes.end()) return at;
    const TrackSpan& span = line->spans[static_cast<size_t>(it - nodes.begin())];
    Vector3 right = node.right();
    right.y = 0;
    right = engine::Normalized(right);
    Vector3 best = at;
    float bestClearance = ClearanceAt(racer, at);
    for (const float lateral : {3.f, -3.f, 6.f, -6.f}) {
        if (lateral < span.roadLeft + kRespawnEdgeMargin || lateral > span.roadRight - kRespawnEdgeMargin) continue;
        const Vector3 spot = at + right * lateral;
        const float clearance = ClearanceAt(racer, spot);
        if (clearance >= kRespawnClearance) return spot;
        if (clearance > bestClearance) {
            best = spot;
            bestClearance = clearance;
        }
    }
    return best;
}

bool RaceManager::OverlapsAnotherRacer(Transform& racer) const {
    Vector3 lo, hi;
    if (!RacerBounds(racer, lo, hi)) return false;
    for (Statistics* other : AllRacers()) {
        if (&other->transform() == &racer) continue;
        Vector3 olo, ohi;
        if (!RacerBounds(other->transform(), olo, ohi)) continue;
        if (lo.x < ohi.x && olo.x < hi.x && lo.y < ohi.y && olo.y < hi.y && lo.z < ohi.z && olo.z < hi.z) return true;
    }
    return false;
}

void RaceManager::ChangeLayer(Transform* racer, const std::string& LayerName) {
    if (!racer) return;
    const int layer = engine::Layers::Index(LayerName);
    if (layer < 0) {
        Log::Error("No layer named \"" + LayerName + "\": the racer keeps its layers.");
        return;
    }
    // The root keeps its own layer; every object below it moves.
    std::vector<Transform*> below;
    racer->GetDescendants(below);
    for (Transform* t : below) t->sceneObject().SetLayer(layer);
}

void RaceManager::DisableRacerInput(SceneObject* racer) {
    if (!racer) return;
    if (auto* player = racer->Get<PlayerControl>()) player->SetEnabled(false);
    if (auto* ai = racer->Get<OpponentControl>()) ai->SetEnabled(false);
    if (auto* stats = racer->Get<Statistics>()) stats->finishedRace = true;
}

bool RaceManager::AllRacersFinished() const {
    // Every racer, not just the last one looked at, must have finished.
    const std::vector<Statistics*> racers = AllRacers();
    if (racers.empty()) return false;
    for (Statistics* r : racers)
        if (!r->finishedRace) return false;
    return true;
}

void RaceManager::carControlsEnable() {
    CallAfter([this] { carControls(); }, 6.f, "carControls");
}

void RaceManager::carControls() {
    SceneObject* player = Scene::FindByTag("Player");
    if (!player) return;
    if (auto* car = player->Get<engine::CarPhysicsController>()) car->canControl = true;
}

// --- knockout and elimination ----------------------------------------------------------

Statistics* RaceManager::GetLastPlace() const {
    RankManager* ranks = RankManager::instance;
    if (!ranks || ranks->currentRacers <= 0) return nullptr;
    const size_t row = static_cast<size_t>(ranks->currentRacers - 1);
    if (row >= ranks->racerRanks.size()) return nullptr;
    SceneObject* racer = ranks->racerRanks[row].racer;
    return racer ? racer->Get<Statistics>() : nullptr;
}

void RaceManager::KnockoutRacer(Statistics* racer) {
    if (!racer) return;
    racer->knockedOut = true;
    if (racer->IsPlayer()) {
        SwitchRaceState(RaceState::KnockedOut);
        racer->AIMode();
        const RaceRules& rules = RaceRules::Of(*this);
        if (RaceUI::instance) RaceUI::instance->SetFailRace(rules.FailTitle(), rules.FailReason());
        StopReplayRecording();
    }
    if (showRaceInfoMessages && RaceUI::instance) {
        const char* what = RaceRules::Of(*this).OutNotice();
        RaceUI& ui = *RaceUI::instance;
        ui.StartRoutine(ui.RaceInfo(racer->racerDetails.racerName + what, 2.f, engine::Color::white));
    }
    // Others drive through a knocked-out racer; it stays so unless it is respawned later.
    ChangeLayer(&racer->transform(), "IgnoreCollision");
    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
    RaceEvent event;
    event.kind = RaceEvent::Kind::Knockout;
    event.racer = racer;
    event.rank = racer->rank;
    RaceEvents::Report(event);
}

// --- the track's markers -------------------------------------------------------------

int RaceManager::CountMarkers(Checkpoint::CheckpointType kind) const {
    if (!checkpointContainer) return 0;
    int count = 0;
    for (const Checkpoint* cp : checkpointContainer->sceneObject().FindAllInChildren<Checkpoint>())
        if (cp->enabled() && cp->checkpointType == kind) ++count;
    return count;
}

std::string RaceManager::MissingFor(RaceType type) const { return RaceRules::Of(type).Missing(*this); }

// --- rewards ---------------------------------------------------------------------------

void RaceManager::CalculateRaceRewards(int pos) {
    const bool paid = pos >= 1 && pos <= static_cast<int>(raceRewards.size());
    if (pos < 1) Log::Warning("The player finished without a rank: no reward is paid.");
    RaceEvent event;
    event.kind = RaceEvent::Kind::Reward;
    event.rank = pos;
    if (!paid) {
        RaceEvents::Report(event);
        isPlayerFail = true;
        OnNextClick = false;
        if (RaceUI::LevelFailText) RaceUI::LevelFailText->SetActiveFlag(true);
        if (RaceUI::MenuBtn) RaceUI::MenuBtn->SetActiveFlag(true);
        if (AdsScript) AdsScript->ShowInterstial();
        return;
    }

    OnNextClick = true;
    const RaceRewards entry = raceRewards[static_cast<size_t>(pos - 1)];
    using engine::Store;
    if (entry.currency > 0) {
        // Winning money on a track opens the next one.
        const int level = Store::GetInt(SavedKeys::levelno);
        Store::Update(SavedKeys::OpenLevel, [level](const std::optional<engine::StoreValue>& now) -> std::optional<engine::StoreValue> {
            const int open = now && std::holds_alternative<int>(*now) ? std::get<int>(*now) : 0;
            return level > open ? open + 1 : open;
        });
        PlayerData::AddCurrency(entry.currency);
        if (RaceUI::instance) RaceUI::instance->SetRewardText(engine::FormatN0(entry.currency), "", "");
        Log::Info("Reward Currency : " + std::to_string(entry.currency));
        event.currency = entry.currency;
        if (RaceUI::NextBtn) RaceUI::NextBtn->SetActiveFlag(true);
        if (AdsScript) AdsScript->ShowInterstial();
    }
    if (!entry.vehicleUnlock.empty() && !Store::Has(entry.vehicleUnlock)) {
        PlayerData::Unlock(entry.vehicleUnlock);
        if (RaceUI::instance) RaceUI::instance->SetRewardText("", entry.vehicleUnlock, "");
        Log::Info("Reward Vehicle : " + entry.vehicleUnlock);
        event.vehicleUnlock = entry.vehicleUnlock;
    }
    if (!entry.trackUnlock.empty() && !Store::Has(entry.trackUnlock)) {
        PlayerData::Unlock(entry.trackUnlock);
        if (RaceUI::instance) RaceUI::instance->SetRewardText("", "", entry.trackUnlock);
        Log::Info("Reward Track : " + entry.trackUnlock);
        event.trackUnlock = entry.trackUnlock;
    }
    RaceEvents::Report(event);
}

// --- the time-trial ghost --------------------------------------------------------------

void RaceManager::CreateGhostVehicle(Statistics* racer) {
    if (!racer) return;
    // The player's ghost is made from the template the player was spawned from, not from the
    // racer: a copy of the racer would bring its computer driver to life, which draws from
    // the race's one random source as it is made, and the race would go on differently.
    GhostVehicle* own = racer->Get<GhostVehicle>();
    SceneObject* shape = racer->IsPlayer() && playerCar && own ? playerCar.get() : &racer->sceneObject();
    GhostVehicle* ghost = CopyAsGhost(*shape);
    if (!ghost) return;
    if (own && ghost != own) {
        ghost->vehicleState = own->vehicleState;
        ghost->motorbikeChassisState = own->motorbikeChassisState;
    }
    ghost->StartGhost();
}

GhostVehicle* RaceManager::CopyAsGhost(SceneObject& original) {
    if (activeGhostCar) engine::Destroy(activeGhostCar.get());
    // At the origin: the ghost's first playback step moves it into place.
    SceneObject* copy = engine::Copy(original, Vector3(0, 0, 0), engine::QuaternionIdentity);
    if (!copy) return nullptr;
    copy->name = "Ghost";
    copy->tag = "Untagged";  // so nothing takes it for the player
    activeGhostCar = copy;
    ChangeLayer(&copy->transform(), "IgnoreCollision");
    // Our vehicles carry their body's collider on the root, which ChangeLayer leaves alone:
    // the root goes too, or the ghost would be solid (and a slipstream to follow).
    copy->SetLayer(engine::Layers::Index("IgnoreCollision"));
    // A ghost is a picture: no collider of it is in the world, so that no ray, sensor or
    // body of the race ever meets it.
    for (engine::Shape* shape : copy->FindAllInChildren<engine::Shape>(true)) shape->SetEnabled(false);
    ChangeMaterial(copy);
    DisableRacerInput(copy);
    GhostVehicle* ghost = copy->Get<GhostVehicle>();
    return ghost ? ghost : copy->Add<GhostVehicle>();
}

void RaceManager::ChangeMaterial(SceneObject* racer) {
    if (!racer) return;
    std::shared_ptr<engine::Shader> shader = ghostShader ? ghostShader : engine::Shader::Find("Transparent/Diffuse");
    // Each renderer's own copies are changed; the shared assets stay as the scene has them.
    auto translucent = [&](const std::shared_ptr<engine::Material>& m) {
        if (!m) return;
        m->shader = shader;
        m->color.a = ghostAlpha;
    };
    for (engine::Drawer* r : racer->FindAllInChildren<engine::Drawer>()) {
        const size_t slots = r->sharedMaterials.size();
        if (useGhostMaterial) {
            if (slots == 1) r->SetMaterial(ghostMaterial);
            else r->SetMaterials(std::vector<std::shared_ptr<engine::Material>>(slots, ghostMaterial));
        } else if (slots == 1) {
            std::shared_ptr<engine::Material> own = r->material();
            translucent(own);
            r->SetMaterial(own);
        } else {
            for (const std::shared_ptr<engine::Material>& own : r->materials()) translucent(own);
        }
    }
}

// --- helpers ---------------------------------------------------------------------------

std::string RaceManager::FormatTime(float time) {
    // Remainders keep the sign of the time, so a count-down just past zero shows
    // negative fields (-0.5 s: "-01:00:-50").
    const long long minutes = static_cast<long long>(std::floor(time / 60.f));
    const long long seconds = static_cast<long long>(time) % 60;
    const long long hundredths = static_cast<long long>(time * 100.f) % 100;
    std::string out;
    out.reserve(12);
    AppendTwoDigits(out, minutes);
    out += ':';
    AppendTwoDigits(out, seconds);
    out += ':';
    AppendTwoDigits(out, hundredths);
    return out;
}

int RaceManager::SetValue(int val, int otherVal) { return otherVal < val ? otherVal : std::max(val, 1); }

std::string RaceManager::ReplaceString(std::string stringValue, const std::string& toRemove) {
    if (toRemove.empty()) return stringValue;
    for (size_t at = stringValue.find(toRemove); at != std::string::npos; at = stringValue.find(toRemove, at))
        stringValue.erase(at, toRemove.size());
    return stringValue;
}

std::vector<Statistics*> RaceManager::AllRacers() { return engine::Scene::FindAll<Statistics>(); }

void RaceManager::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RaceManager)
