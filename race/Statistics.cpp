#include "race/Statistics.h"

#include "race/ProgressTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/Store.h"
#include "race/DriftPointController.h"
#include "presentation/RaceUI.h"
#include "presentation/SoundManager.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/SavedKeys.h"
#include "race/rules/RaceRules.h"
#include "replay/GhostVehicle.h"
#include "vehicles/VehicleController.h"

namespace Vanta {

using RM = RaceManager;

namespace {

// Metres below the racing line beyond which a racer is off the road: more than the line
// dips between two nodes, less than the ground beneath the track lies below the road.
constexpr float kBelowRoadDepth = 1.5f;
// Metres past a barrier's back at which a racer's centre is surely outside it: its line
// across the track is measured at a progress point that may trail it by a few metres.
constexpr float kPastBarrier = 0.5f;

// Quick answers, from a rotation's matrix, to two questions every racer asks every frame,
// where working the angles out would take an arc sine and two arc tangents. Each answers
// only where it is sure by degrees beyond any rounding, and leaves the rest to the angles.
glm::mat3 MatrixOf(const engine::Quaternion& q) { return glm::mat3_cast(glm::normalize(q)); }

// Surely not rolled past 80 degrees: the roll is atan2(cos x · sin z, cos x · cos z) with
// cos x ≥ 0, and cos x · cos z above one half keeps it within 64 degrees of upright.
bool SurelyUpright(const glm::mat3& m) { return m[1][1] > 0.5f; }

// Surely headed within 114 degrees of each other: the headings are the directions of the
// forward axes on the ground, (m[2][0], m[2][2]), away from looking straight up or down.
bool SurelyWithin114Degrees(const glm::mat3& a, const glm::mat3& b) {
    if (std::fabs(a[2][1]) > 0.999f || std::fabs(b[2][1]) > 0.999f) return false;
    const float dot = a[2][0] * b[2][0] + a[2][2] * b[2][2];
    const float lengths = std::sqrt((a[2][0] * a[2][0] + a[2][2] * a[2][2]) * (b[2][0] * b[2][0] + b[2][2] * b[2][2]));
    return dot > -0.4f * lengths;
}

void ShowInfo(const std::string& text, float seconds) {
    if (RaceUI::instance) RaceUI::instance->ShowRaceInfo(text, seconds, engine::Color::white);
}

// The general number format: as few digits as the value needs, in the number culture's
// decimal point.
std::string GeneralNumber(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    std::string text = buffer;
    const std::string half = engine::FormatFixed(0.5, 1);  // "0.5" or "0,5"
    const char point = half.size() >= 2 ? half[1] : '.';
    for (char& c : text)
        if (c == '.') c = point;
    return text;
}

// A missing sound manager only means no sound.
void PlaySignal(bool speedTrap) {
    if (!SoundManager::instance) return;
    SoundManager& sound = *SoundManager::instance;
    sound.PlayDefaultSound(speedTrap ? sound.defaultSounds.speedTrapSound : sound.defaultSounds.checkpointSound);
}

}  // namespace

// --- before the first frame ------------------------------------------------------------

void Statistics::OnFirstFrame() {
    if (!RM::instance) {
        SetEnabled(false);
        return;
    }
    FindPath();
    FindCheckpoints();
    Initialize();
}

void Statistics::FindPath() {
    RM& race = *RM::instance;
    path.clear();
    if (race.pathContainer) {
        std::vector<engine::Transform*> nodes;
        race.pathContainer->GetDescendants(nodes);
        for (engine::Transform* n : nodes) path.emplace_back(n);
    }
    passednodes.assign(path.size(), false);
    if (!path.empty()) lastPassedNode = path.front();
    else engine::Log::Error("The race has no path nodes: add them below the race manager's path container.");
}

void Statistics::FindCheckpoints() {
    RM& race = *RM::instance;
    checkpoints.clear();
    if (race.checkpointContainer) {
        std::vector<Checkpoint*> all = race.checkpointContainer->sceneObject().FindAllInChildren<Checkpoint>();
        for (Checkpoint* cp : all) {
            if (!cp->isRunning()) continue;
            if (RaceRules::Of(race).CountsCheckpoint(cp->checkpointType)) checkpoints.emplace_back(&cp->transform());
        }
    }
    passedcheckpoints.assign(checkpoints.size(), false);
}

void Statistics::Initialize() {
    RM& race = *RM::instance;
    lap = 1;
    const RaceRules& rules = RaceRules::Of(race);
    lapTimeCounter_ = rules.StartingLapClock(race);
    infiniteLaps = rules.EndlessLaps();
}

// --- trigger volumes -------------------------------------------------------------------

void Statistics::OnEnterTrigger(engine::Shape& other) { EnterTrigger(other.sceneObject()); }

void Statistics::EnterTrigger(engine::SceneObject& trigger) {
    if (!RM::instance) return;
    // Crossing the line without having covered the path (the grid start, a shortcut,
    // reversing over it) counts nothing.
    if ((trigger.HasTag("FinishLine") || trigger.HasTag("Finish")) && passedAllNodes) NewLap();

    if (Checkpoint* cp = trigger.Get<Checkpoint>()) {
        for (size_t k = 0; k < checkpoints.size(); ++k) {
            if (checkpoints[k].get() != &cp->transform()) continue;
            if (!passedcheckpoints[k]) {
                passedcheckpoints[k] = true;
                RegisterCheckpoint(cp->checkpointType, cp->timeToAdd);
            }
            break;
        }
    }
}

// --- contacts --------------------------------------------------------------------------

void Statistics::OnContact(const engine::Contact& contact) {
    const engine::SceneObject* other = contact.sceneObject.get();
    if (!other) return;
    if (contact.body && contact.body->sceneObject().Get<Statistics>()) {
        ++contacts.racer;
    } else {
        // A barrier is a wall: the body meets it side on. Landing on the road (a surface
        // facing up) or splashing into a pond is no contact with the track's edge.
        if (other->layer() == engine::Layers::kWater) return;
        bool sideOn = false;
        for (const engine::ContactPoint& p : contact.contacts)
            if (std::fabs(p.normal.y) < 0.7f) sideOn = true;
        if (!sideOn) return;
        ++contacts.barrier;
    }
    // Hard is how fast the two met: a barrier brushed at racing speed is no crash.
    float closing = 0;
    for (const engine::ContactPoint& p : contact.contacts)
        closing = std::max(closing, std::fabs(engine::Dot(contact.relativeVelocity, p.normal)));
    if (closing > 5.f) ++contacts.hard;
}

// --- every frame -----------------------------------------------------------------------

void Statistics::OnFrame() {
    if (!RM::instance) return;
    GetPath();
    CalculateRaceTimes();
    CheckForWrongway();
    CheckForRespawn();
}

void Statistics::GetPath() {
    if (path.empty()) return;
    const int count = static_cast<int>(path.size());
    if (currentNodeNumber >= count || currentNodeNumber < 0) currentNodeNumber = 0;
    engine::Transform* node = path[static_cast<size_t>(currentNodeNumber)];
    if (node && target && engine::Distance(node->position(), target->position()) <= registerDistance) {
        passednodes[static_cast<size_t>(currentNodeNumber)] = true;
        lastPassedNode = currentNodeNumber == 0 ? path.back() : path[static_cast<size_t>(currentNodeNumber - 1)];
        ++currentNodeNumber;
    }
    // Nodes register strictly in order, so the last flag means the whole lap is covered.
    passedAllNodes = passednodes.back();
    if (currentNodeNumber >= count) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes() {
    RM& race = *RM::instance;
    if (race.raceStarted && !finishedRace && !knockedOut) {
        const float dt = engine::Clock::frameDelta();
        if (race.timerType == RM::TimerType::CountUp) {
            lapTimeCounter_ += dt;
        } else {
            lapTimeCounter_ -= dt;
            if (lapTimeCounter_ <= 0) RaceRules::Of(race).ClockRanOut(race, *this);
        }
        totalTimeCounter_ += dt;
    }
}

std::string Statistics::currentLapTime() const { return RM::FormatTime(lapTimeCounter_); }
std::string Statistics::totalRaceTime() const { return RM::FormatTime(totalTimeCounter_); }

void Statistics::CheckForWrongway() {
    goingWrongway = wrongwayTimer_ >= 1.f;
    if (!target) return;
    // The headings only: every racer asks every frame. Wrong way takes 120 degrees or more
    // between the two, so a racer surely within that is not going the wrong way.
    const engine::Quaternion along = target->rotation(), own = transform().rotation();
    if (SurelyWithin114Degrees(MatrixOf(along), MatrixOf(own))) {
        wrongwayTimer_ = 0;
        return;
    }
    const float d = std::fabs(engine::YawOf(along) - engine::YawOf(own));
    if (d >= 120.f && d <= 230.f && RacerSpeed() >= 5.f) wrongwayTimer_ += engine::Clock::frameDelta();
    else wrongwayTimer_ = 0;
}

void Statistics::CheckForRespawn() {
    // A finished racer driving on under computer control is still put back on the track.
    if (finishedRace && knockedOut) return;
    RM& race = *RM::instance;
    // The roll is read back from the rotation, so a racer tilted exactly 80 degrees may
    // come back a hair above it; the thousandth of a degree keeps it the right way up.
    const engine::Quaternion& pose = transform().localRotation();
    bool upsideDown = false;
    if (!SurelyUpright(MatrixOf(pose))) {
        const float roll = engine::ToEuler(pose).z;
        upsideDown = roll > 80.001f && roll < 279.999f;
    }
    const bool wrongWay = race.forceWrongwayRespawn && goingWrongway;
    const bool offTrack = !upsideDown && !wrongWay && OffTrack();
    if (upsideDown || wrongWay || offTrack) {
        reviveTimer_ += engine::Clock::frameDelta();
        if (reviveTimer_ >= 5.f) {
            respawnCause = upsideDown ? "upsideDown" : wrongWay ? "wrongWay" : "offTrack";
            race.RespawnRacer(&transform(), lastPassedNode, 3.f);
            reviveTimer_ = 0;
        }
    } else {
        reviveTimer_ = 0;
    }
}

// --- laps and the finish ---------------------------------------------------------------

void Statistics::NewLap() {
    if (finishedRace || knockedOut) return;
    RM& race = *RM::instance;
    prevLapTime = currentLapTime();
    prevLapCounter_ = lapTimeCounter_;
    // The lap's own length in time: the lap clock counting up, as the display shows it.
    // On a count-down clock it holds the time left, so the lap is read off the race clock;
    // counting up it is not, because a sum of frames from zero keeps more bits than the
    // difference of two long sums, and the best lap is one of the laps to the bit.
    const bool countUp = race.timerType == RM::TimerType::CountUp;
    const float lapSeconds = countUp ? lapTimeCounter_ : totalTimeCounter_ - lapStartTotal_;
    lapStartTotal_ = totalTimeCounter_;
    CheckForBestTime(lapSeconds);
    {
        RaceEvent e;
        e.kind = RaceEvent::Kind::Lap;
        e.racer = this;
        e.lap = lap;
        e.lapSeconds = lapSeconds;
        e.lapTimer = lapTimeCounter_;
        RaceEvents::Report(e);
    }
    passednodes.assign(passednodes.size(), false);
    passedcheckpoints.assign(passedcheckpoints.size(), false);
    // A racer whose body has several colliders enters the line once per collider in the
    // same step; only the first of those crossings may count.
    passedAllNodes = false;
    ++lap;
    if (!infiniteLaps) {
        if (lap == race.totalLaps && race.showRaceInfoMessages && IsPlayer()) ShowInfo("Final Lap!", 2.f);
        if (lap > race.totalLaps && !knockedOut && !finishedRace) FinishRace();
    }
    // Count-down clocks run on across laps.
    if (race.timerType != RM::TimerType::CountDown) lapTimeCounter_ = 0;

    // The race type's rule for a completed lap (a lap knockout knocks out the last racer).
    RaceRules::Of(race).LapCompleted(race, *this, lap - 1);
}

void Statistics::FinishRace() {
    if (finishedRace) return;
    finishedRace = true;
    RM* race = RM::instance;
    if (!race) return;
    if (RankManager* ranks = RankManager::instance) {
        // Won by laps, the position is the order of crossing the line. A speed-trap race
        // ranks by the speeds taken and a drift race by the medal, both as they stand now.
        if (!RaceRules::Of(*race).RanksByCrossing()) {
            ranks->SetCarRank();
        } else {
            finishPosition = ranks->TakeFinishPosition();
            rank = finishPosition;
        }
    }
    // A drift chain still running at the line counts toward the medal it pays.
    if (IsPlayer())
        if (auto* drift = Get<DriftPointController>(); drift && drift->enabled()) rank = drift->BankFinalChain();
    {
        RaceEvent e;
        e.kind = RaceEvent::Kind::Finish;
        e.racer = this;
        e.rank = rank;
        RaceEvents::Report(e);
    }
    if (IsPlayer()) race->EndRace(rank);
    if (race->continueAfterFinish) AIMode();
    else race->DisableRacerInput(&sceneObject());
}

void Statistics::CheckForBestTime(float lapSeconds) {
    RM& race = *RM::instance;
    // Only laps timed upward reach the track's stored best: a count-down race's lap is
    // judged by how long it took, which is not the time its clock shows.
    const bool countUp = race.timerType == RM::TimerType::CountUp;
    const float lapTime = lapSeconds;
    if (bestLapCounter_ == 0) {
        bestLapCounter_ = lapTime;
        bestLapTime = RM::FormatTime(bestLapCounter_);
        GhostVehicleLogic(true, false);
    } else if (lapTime < bestLapCounter_) {
        bestLapCounter_ = lapTime;
        bestLapTime = RM::FormatTime(bestLapCounter_);
        GhostVehicleLogic(false, true);
    } else if (lapTime > bestLapCounter_) {
        GhostVehicleLogic(false, false);
    }

    if (!IsPlayer() || !countUp || lapTime <= 0) return;
    const std::string scene = engine::Scenes::Active().name;
    // A stored best of zero or below (written by an older build from a count-down lap)
    // is no best time: the next real lap replaces it.
    // Compared and written in one step: a faster lap that another game stored meanwhile stays.
    bool better = false;
    engine::Store::Update(SavedKeys::BestTimeFloat(scene), [&](const std::optional<engine::StoreValue>& now) {
        const float* stored = now ? std::get_if<float>(&*now) : nullptr;
        better = !(stored && *stored > 0 && *stored <= lapTime);
        return better ? std::optional<engine::StoreValue>(lapTime) : now;
    });
    if (!better) return;
    engine::Store::SetString(SavedKeys::BestTime(scene), RM::FormatTime(lapTime));
    if (race.showRaceInfoMessages) ShowInfo("New best time!", 2.f);
}

float Statistics::StoredBestTime(const std::string& scene) {
    const std::string key = SavedKeys::BestTimeFloat(scene);
    if (!engine::Store::Has(key)) return 0;
    const float best = engine::Store::GetFloat(key);
    return best > 0 ? best : 0;
}

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
    RM* race = RM::instance;
    if (!race || !race->enableGhostVehicle) return;
    GhostVehicle* ghost = Get<GhostVehicle>();
    if (!ghost) return;
    // The cache keeps the best lap; a slower lap brings it back for the next ghost.
    // A first or faster lap is the best one now, and the time its file keeps.
    ghost->LapEnded(firstLap || beatLastLap, bestLapCounter_);
}

// --- checkpoints and speed traps -------------------------------------------------------

void Statistics::RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd) {
    if (finishedRace || knockedOut) return;
    RM& race = *RM::instance;
    RaceEvent e;
    e.racer = this;
    if (type == Checkpoint::CheckpointType::TimeCheckpoint) {
        ++checkpoint;
        lapTimeCounter_ += timeAdd;
        e.kind = RaceEvent::Kind::Checkpoint;
        e.value = timeAdd;
        RaceEvents::Report(e);
        if (IsPlayer()) {
            PlaySignal(false);
            if (race.showRaceInfoMessages) ShowInfo("+ " + RM::FormatTime(timeAdd), 1.f);
        }
    } else if (RaceRules::Of(race).CountsCheckpoint(Checkpoint::CheckpointType::Speedtrap)) {
        const float speed = VehicleDisplaySpeed();
        speedRecord += speed;
        e.kind = RaceEvent::Kind::SpeedTrap;
        e.value = speed;
        RaceEvents::Report(e);
        if (IsPlayer()) {
            PlaySignal(true);
            // The word stays " mph" whatever unit the vehicle shows.
            if (race.showRaceInfoMessages) ShowInfo("+ " + GeneralNumber(speed) + " mph", 1.f);
        }
    }
}

// --- who drives ------------------------------------------------------------------------

void Statistics::AIMode() {
    PlayerControl* player = Get<PlayerControl>();
    if (!player) return;
    player->SetEnabled(false);
    OpponentControl* ai = Get<OpponentControl>();
    if (!ai) ai = sceneObject().Add<OpponentControl>();
    ai->SetEnabled(true);
}

void Statistics::PlayerMode() {
    OpponentControl* ai = Get<OpponentControl>();
    if (!ai) return;
    ai->SetEnabled(false);
    PlayerControl* player = Get<PlayerControl>();
    if (!player) player = sceneObject().Add<PlayerControl>();
    player->SetEnabled(true);
}

// --- helpers ---------------------------------------------------------------------------

bool Statistics::OffTrack() const {
    if (offTrackRespawnDistance <= 0 || knockedOut) return false;
    // The racer's tracker, looked for again only once it is gone.
    if (!tracker_) tracker_ = Get<ProgressTracker>();
    const ProgressTracker* tracker = tracker_.get();
    if (!tracker) return false;
    // Across the line, not along it: the progress point may trail the racer a little.
    const RoutePoint& p = tracker->progressPoint;
    const engine::Vector3 delta = transform().position() - p.position;
    // Well below the line a racer is under the road or down on the ground outside the
    // barriers, however near the line it is across: it cannot drive back up from there.
    if (delta.y < -kBelowRoadDepth) return true;
    // Where the track says how wide it was built, a racer is off it only once it is past a
    // barrier's back: a gravel trap or a wide verge inside the barriers is still the track,
    // however far from the racing line it lies.
    TrackSpan span;
    if (const WaypointCircuit* line = tracker->circuit(); line && line->SpanAt(tracker->progressDistance, span)) {
        const engine::Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, p.direction));
        const float lateral = engine::Dot(delta, right);
        const float beyond = line->barrierThickness + kPastBarrier;
        return lateral > span.barrierRight + beyond || lateral < span.barrierLeft - beyond;
    }
    const engine::Vector3 across = delta - p.direction * engine::Dot(delta, p.direction);
    return engine::Magnitude(across) > offTrackRespawnDistance;
}

float Statistics::RacerSpeed() const {
    const engine::RigidBody* body = Get<engine::RigidBody>();
    return body ? engine::Magnitude(body->velocity()) : 0.f;
}

float Statistics::VehicleDisplaySpeed() const {
    const VehicleController* vehicle = VehicleController::Of(sceneObject());
    return vehicle ? vehicle->currentSpeed : 0.f;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::Statistics)
