/*
 * Records the lap being driven, one frame per physics step, and plays a lap back on a ghost copy
 * of the vehicle. The live lists (vehicleState and its chassis twin) serve for recording and for
 * handing a lap to a new ghost; the cache lists hold the best lap together with its vehicle. At a
 * lap end the live lists must hold the lap to show while the ghost is made, and are cleared only
 * afterwards. A best lap also goes to the track's ghost file, from which the first frame of a
 * later run fills the cache again.
 */
#include "replay/GhostVehicle.h"

#include <filesystem>

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/store/Store.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "replay/ReplayFile.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

namespace Vanta {

void GhostVehicle::OnFirstFrame() {
    vehicle = VehicleController::Of(sceneObject());
    if (const auto* bike = Get<Motorbike_Controller>(); bike && bike->chassis) motorbikeChassis = &bike->chassis->transform();
    CurrentFrame_ = 0;
    // Only the player's own vehicle races a kept lap; a ghost is a copy and plays.
    if (!play && HasTag("Player")) LoadKeptLap();
}

void GhostVehicle::OnPhysicsStep() {
    if (record) RecordStep();
    if (play) PlaybackStep();
}

// Adds one frame of the lap under way. The first call also sends off the kept lap, so it runs once
// per component, whether or not there was a lap to show.
void GhostVehicle::RecordStep() {
    if (!vehicle) return;
    // Timing has just started: the kept lap sets off from the line with the player.
    if (!keptShown_) {
        keptShown_ = true;
        if (keptLapSeconds_ > 0) {
            // A ghost is made from the live lists, so the cached lap passes through them and is
            // cleared again before the first frame of the new lap is appended.
            UseCachedValues();
            ShowCachedLap();
            ClearValues();
        }
    }
    // Both lists grow in the same step, so index i means the same moment in each; PlaybackStep
    // uses one index for both.
    AppendFrame(vehicleState, RecordedFrame(transform(), *vehicle));
    if (motorbikeChassis) AppendFrame(motorbikeChassisState, motorbikeChassis->localRotation());
}

// Shows one recorded frame per physics step. With 100 frames, steps 1 to 98 show a frame and step
// 99 ends the ghost. The size is made an int before 1 is taken off, so an empty list gives -1 and
// ends at the first step instead of wrapping to a huge count.
void GhostVehicle::PlaybackStep() {
    ++CurrentFrame_;
    // Frame 0 and the last frame are never shown; the ghost goes when its lap is over.
    if (CurrentFrame_ >= static_cast<int>(vehicleState.size()) - 1) {
        play = false;
        engine::Destroy(&sceneObject());
        return;
    }
    const VehicleState& f = vehicleState[static_cast<size_t>(CurrentFrame_)];
    SetVehicleStateFromReplayFrame(Get<engine::RigidBody>(), f.Position, f.Rotation, f.Velocity,
                                   f.AngularVelocity, f.Throttle, f.Brake, f.Handbrake, f.Steer, true);
    // The chassis list may be empty or shorter than the vehicle's; the chassis then keeps the
    // rotation it has.
    if (motorbikeChassis && CurrentFrame_ < static_cast<int>(motorbikeChassisState.size()))
        motorbikeChassis->SetLocalRotation(motorbikeChassisState[static_cast<size_t>(CurrentFrame_)].chassisRot);
}

// The frames and the vehicle they were driven with are cached together, because ShowCachedLap
// picks the ghost's shape by that name.
void GhostVehicle::CacheValues() {
    vehicleStateCache = vehicleState;
    motorbikeChassisStateCache = motorbikeChassisState;
    cacheVehicle_ = OwnVehicle();
}

void GhostVehicle::UseCachedValues() {
    // Without a best lap the ghost shows the lap just driven.
    if (vehicleStateCache.empty()) return;
    vehicleState = vehicleStateCache;
    motorbikeChassisState = motorbikeChassisStateCache;
}

void GhostVehicle::ClearValues() {
    vehicleState.clear();
    motorbikeChassisState.clear();
}

// ---- the lap-end step and the kept lap --------------------------------------------------------

void GhostVehicle::LapEnded(bool bestSoFar, float lapSeconds) {
    // The race knows only its own laps, so the kept time is compared as well. With 61.2 s kept, a
    // first lap of 63.0 s is the best so far but not best here, and the cached lap is shown again;
    // 60.9 s would replace it. An equal time does not.
    const bool best = bestSoFar && (keptLapSeconds_ <= 0 || lapSeconds < keptLapSeconds_);
    if (best) CacheValues();
    else UseCachedValues();
    ShowCachedLap();
    ClearValues();
    // Comes last and works from the cache, as the live lists are already empty; the new ghost does
    // not wait for the file.
    if (best) KeepLap(lapSeconds);
}

// Despite its name this shows what the live lists hold: callers first fill them from the cache, or
// leave the lap just driven in them.
void GhostVehicle::ShowCachedLap() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    // A lap kept with another vehicle is shown on that vehicle.
    if (cacheVehicle_.empty() || cacheVehicle_ == OwnVehicle()) {
        race->CreateGhostVehicle(Get<Statistics>());
        return;
    }
    // This copy comes from a bare template and not from the recording vehicle, so it has to be
    // given the frames before it starts. If the template or the copy fails, no ghost appears.
    engine::SceneObject* shape = engine::Content::LoadTemplate("PlayerVehicles/" + cacheVehicle_);
    GhostVehicle* ghost = shape ? race->CopyAsGhost(*shape) : nullptr;
    if (!ghost) return;
    ghost->vehicleState = vehicleState;
    ghost->motorbikeChassisState = motorbikeChassisState;
    ghost->StartGhost();
}

// The name serves as a template name under PlayerVehicles, both in ShowCachedLap and when a ghost
// file is checked.
std::string GhostVehicle::OwnVehicle() const {
    const std::string chosen = engine::Store::GetString(SavedKeys::PlayerVehicle);
    return chosen.empty() ? sceneObject().name : chosen;
}

// Leaves `seconds` untouched when it returns false. The physics step must match because playback
// moves one frame per step: a lap recorded at 0.02 s would run twice as fast at 0.01 s.
bool GhostVehicle::KeptLapSeconds(const std::string& path, const std::string& track, float& seconds) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    Recording kept;
    if (!ReadRecordingFile(path, kept).empty() || kept.kind != Recording::Kind::Ghost || kept.track != track ||
        kept.lapSeconds <= 0 || std::fabs(kept.stepSeconds - engine::Clock::stepDelta()) > 1e-6f ||
        !CheckRecordingContent(kept).empty())
        return false;  // nothing this game would race: a new lap may replace it
    seconds = kept.lapSeconds;
    return true;
}

// Fills the cache, not the live lists; RecordStep brings it out when timing starts. A missing file
// is the ordinary case and returns without a warning. Each later check runs only while no problem
// is known, so the first one found is logged, and no member changes until all have passed.
bool GhostVehicle::LoadKeptLap() {
    const std::string track = engine::Scenes::Active().name;
    const std::string path = GhostFilePath(track);
    std::error_code ec;  // a folder we may not look into holds no lap we can race
    if (track.empty() || !std::filesystem::exists(path, ec)) return false;
    Recording kept;
    std::string problem = ReadRecordingFile(path, kept);
    if (problem.empty() && kept.kind != Recording::Kind::Ghost) problem = path + ": it is a replay, not a ghost lap";
    if (problem.empty() && kept.track != track) problem = path + ": it is a lap of '" + kept.track + "'";
    if (problem.empty()) {
        if (std::string why = CheckRecordingContent(kept); !why.empty()) problem = path + ": " + why;
    }
    if (problem.empty() && (kept.racers.size() != 1 || kept.lapSeconds <= 0))
        problem = path + ": it holds no lap";
    if (problem.empty() && std::fabs(kept.stepSeconds - engine::Clock::stepDelta()) > 1e-6f)
        problem = path + ": it was recorded at another physics step";
    if (!problem.empty()) {
        engine::Log::Warning("The kept ghost lap is not raced: " + problem);
        return false;
    }
    const Recording::Racer& lap = kept.racers.front();
    vehicleStateCache.assign(lap.frames.begin(), lap.frames.end());
    motorbikeChassisStateCache.assign(lap.chassisFrames.begin(), lap.chassisFrames.end());
    keptLapSeconds_ = kept.lapSeconds;
    cacheVehicle_ = kept.playerVehicle;
    return true;
}

void GhostVehicle::KeepLap(float lapSeconds) {
    Recording lap;
    lap.kind = Recording::Kind::Ghost;
    lap.track = engine::Scenes::Active().name;
    lap.trackFingerprint = TrackFingerprint(lap.track);
    lap.playerVehicle = cacheVehicle_;
    if (const RaceManager* race = RaceManager::instance) {
        lap.raceType = engine::EnumName(race->_raceType);
        lap.laps = race->totalLaps;
    }
    lap.stepSeconds = engine::Clock::stepDelta();
    lap.lapSeconds = lapSeconds;
    Recording::Racer racer;
    if (const Statistics* s = Get<Statistics>()) {
        racer.name = s->racerDetails.racerName;
        racer.vehicle = s->racerDetails.vehicleName;
    }
    racer.object = sceneObject().name;
    racer.player = true;
    racer.motorbike = Get<Motorbike_Controller>() != nullptr;
    racer.frames = FrameList<VehicleState>(vehicleStateCache.begin(), vehicleStateCache.end());
    // Chassis frames are kept only when there is one for each vehicle frame, so that a saved lean
    // cannot slip against its lap.
    if (motorbikeChassisStateCache.size() == vehicleStateCache.size())
        racer.chassisFrames =
            FrameList<MotorbikeChassisState>(motorbikeChassisStateCache.begin(), motorbikeChassisStateCache.end());
    lap.racers.push_back(std::move(racer));
    // Playback skips the first and the last frame, so three frames are the fewest that show
    // anything.
    if (lap.track.empty() || lap.frameCount() < 3) return;
    const std::string path = GhostFilePath(lap.track);
    // Another game on the same folder may have kept a faster lap since this one started:
    // the file on disk is read again and compared while no other game can write it.
    engine::FolderLock lock(std::filesystem::path(path).parent_path().string());
    float onDisk = 0;
    // On a tie the lap already on disk stays.
    if (KeptLapSeconds(path, lap.track, onDisk) && onDisk <= lapSeconds) {
        engine::Log::Info("The lap of " + std::to_string(lapSeconds) + " s is not kept: the kept lap of " +
                          std::to_string(onDisk) + " s is faster");
        // From now on a lap has to beat the time in the file, not just the one loaded at the
        // start.
        keptLapSeconds_ = onDisk;
        return;
    }
    const std::string problem = WriteRecordingFile(path, lap);
    if (!problem.empty()) {
        // The kept time is left as it was, so it stands only for laps that are in the file.
        engine::Log::Warning("The best lap is not kept: " + problem);
        return;
    }
    keptLapSeconds_ = lapSeconds;
}

void GhostVehicle::StartGhost() {
    record = false;
    play = true;
    // The parts are gathered before any is changed, since the loop below destroys components and
    // switches objects off.
    std::vector<engine::SceneObject*> parts{&sceneObject()};
    std::vector<engine::Transform*> below;
    transform().GetDescendants(below);
    for (engine::Transform* t : below) parts.push_back(&t->sceneObject());
    for (engine::SceneObject* g : parts) {
        if (!g->activeWithParents()) continue;
        // No racer, no rank, silent, no wheel effects, no particles, no brake lights.
        if (auto* s = g->Get<Statistics>()) engine::Destroy(s);
        if (auto* p = g->Get<ProgressTracker>()) engine::Destroy(p);
        if (auto* a = g->Get<engine::AudioSource>()) a->mute = true;
        if (g->Get<engine::ParticleEmitter>()) g->SetActiveFlag(false);
        if (auto* w = g->Get<Wheels>()) w->SetEnabled(false);
        for (VehicleController* c : g->GetAll<VehicleController>()) {
            if (c->brakelightGroup) {
                engine::Destroy(c->brakelightGroup.get());
                // The reference is dropped along with the object, so the controller no longer
                // points at the destroyed lights.
                c->brakelightGroup.reset();
            }
        }
    }
}

void GhostVehicle::SetVehicleStateFromReplayFrame(engine::RigidBody* rigid, const engine::Vector3& Pos,
                                                  const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                                  const engine::Vector3& aVel, float Throttle, float Brake,
                                                  float Handbrake, float Steer, bool normalSpeed) {
    ApplyRecordedBody(rigid, Pos, Rot, Vel, aVel, normalSpeed);
    // The ghost drives itself from the recording, race or no race.
    if (!vehicle) return;
    // Set again at every frame played, before the inputs; without a controller only the body is
    // moved.
    vehicle->controllable = true;
    vehicle->SetInputs(Throttle, Brake, Steer, Handbrake);
}

void GhostVehicle::SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot) {
    if (chassis) chassis->SetLocalRotation(rot);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::GhostVehicle)
