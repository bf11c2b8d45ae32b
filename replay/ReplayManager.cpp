/*
 * Records each racer's pose, velocities and inputs once per physics step, then plays those frames
 * back onto the same vehicles, or onto the vehicles of a race arranged to match a kept file. The
 * physics step drives both: the replay state decides whether it appends a frame or moves the
 * shared current frame on and applies it. Speed, pause, slow motion and seeking change only that
 * frame position, the speed, the slow divisor and the clock scale, so the recorded frames stay
 * untouched during playback. For a kept file, the field is arranged first, the spawned racers are
 * then bound to the recording, and viewing starts the playback. At normal speed the physics moves
 * the bodies and the drift from the recording is measured; at other speeds the bodies are placed
 * directly.
 */
#include "replay/ReplayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/physics/RigidBody.h"
#include "platform/store/Store.h"
#include "platform/ui/Control.h"
#include "presentation/CameraManager.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "replay/ReplayFile.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Skidmark.h"

namespace Vanta {

void ReplayManager::OnCreate() { instance = this; }

// The shared pointer is cleared only while it still names this manager, so one that was created
// later and took it over stays reachable.
void ReplayManager::OnDestroyed() {
    if (instance.get() == this) instance.reset();
}

void ReplayManager::OnPhysicsStep() {
    if (replayState == ReplayState::Recording) RecordStep();
    else if (replayState == ReplayState::Playing) PlaybackStep();
}

// ---- recording ----------------------------------------------------------------------------

void ReplayManager::GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers) {
    // Exactly one slot per racer; a race of more racers than slots keeps the first ones.
    const size_t n = std::min(allRacers.size(), racers.size());
    if (allRacers.size() > racers.size())
        engine::Log::Warning("Replay: only the first " + std::to_string(racers.size()) + " racers are recorded");
    // The number of slots held beforehand is the limit, and this can only shrink it: 8 slots and 6
    // racers leave 6, while 8 slots and 10 racers leave 8. A null entry among the racers still
    // keeps its slot, unbound, so slot numbers go on matching the order of the list passed in.
    racers.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Racer& slot = racers[i];
        Statistics* s = allRacers[i];
        if (!s) continue;
        engine::SceneObject& root = s->transform().root().sceneObject();
        slot.racer = &root.transform();
        slot.vehicle = VehicleController::Of(root);
        if (const auto* bike = root.Get<Motorbike_Controller>(); bike && bike->chassis)
            slot.motorbikeChassis = &bike->chassis->transform();
    }
    // From here on the next physics step appends the first frame; the bindings above must be in
    // place by then, because a slot without racer or vehicle records nothing.
    replayState = ReplayState::Recording;
}

// Vehicle and chassis frames are appended in the same step, so one index means the same moment in
// both lists. Playback relies on this when it reads the lean with the vehicle's frame number.
void ReplayManager::RecordStep() {
    for (Racer& slot : racers) {
        if (!slot.racer || !slot.vehicle) continue;
        slot.vehicleState.push_back(RecordedFrame(*slot.racer, *slot.vehicle));
        if (slot.motorbikeChassis) slot.motorbikeChassisState.emplace_back(slot.motorbikeChassis->localRotation());
    }
}

// Fixes the length of the replay. Until this runs TotalFrames is not updated by recording, and
// viewing and saving both refuse to start while it is zero.
void ReplayManager::StopRecording() {
    replayState = ReplayState::NONE;
    TotalFrames = GetTotalFrames();
}

// The first slot speaks for the whole field: its frame count is taken as the length of the replay,
// and playback checks each other slot against its own length before reading it.
int ReplayManager::GetTotalFrames() const {
    return racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
}

// ---- playback -----------------------------------------------------------------------------

void ReplayManager::PlaybackStep() {
    if (slowDivisor_ > 1 && PlaybackSpeed_ == 1) {
        SlowStep();
        return;
    }
    CurrentFrame += PlaybackSpeed_;
    if (CurrentFrame < 0) CurrentFrame = 0;
    // A backward run that reaches the start plays forward again.
    if (CurrentFrame <= 2) AdjustPlaybackSpeed(1);
    // This must come before the loop below moves the bodies. If the last step applied frame 40 at
    // normal speed and this one is at 41, the bodies now stand where the physics carried them from
    // 40, which can be compared with the recorded 41. After a seek, a slow step or a jump of
    // several frames there is nothing comparable, so the remembered frame is dropped.
    if (appliedFrame_ >= 0 && CurrentFrame == appliedFrame_ + 1) MeasureGap();
    appliedFrame_ = -1;

    for (Racer& slot : racers) {
        const int frames = racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
        if (CurrentFrame < frames - 1) {
            // A racer whose list is shorter than the first one's is passed over and stays where it
            // is, which keeps the index below inside the list.
            if (!slot.racer || CurrentFrame >= static_cast<int>(slot.vehicleState.size())) continue;
            const VehicleState f = slot.vehicleState[static_cast<size_t>(CurrentFrame)];
            engine::RigidBody* body = slot.racer->sceneObject().Get<engine::RigidBody>();
            SetVehicleStateFromReplayFrame(body, f.Position, f.Rotation, f.Velocity, f.AngularVelocity, f.Throttle,
                                           f.Brake, f.Handbrake, f.Steer, PlaybackSpeed_ == 1);
            if (slot.motorbikeChassis && CurrentFrame < static_cast<int>(slot.motorbikeChassisState.size()))
                slot.motorbikeChassis->SetLocalRotation(
                    slot.motorbikeChassisState[static_cast<size_t>(CurrentFrame)].chassisRot);
            // Only normal speed leaves the bodies to the physics, so only then is the frame
            // remembered for the next step's measurement.
            if (PlaybackSpeed_ == 1) appliedFrame_ = CurrentFrame;
        } else {
            // The last recorded frame is never shown: the replay loops from the start.
            RestartReplay();
        }
    }
    // A fraction from 0 to 1 in spite of its name: frame 250 of 1000 gives 0.25. An empty replay
    // gives 0 instead of dividing by zero.
    ReplayPercent = TotalFrames != 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.f;
}

// With a divisor of 4, starting on frame 10, the steps show 10.25, 10.5, 10.75 and then 11
// exactly, when the phase wraps to 0 and the frame moves on. The end test stops one frame short of
// the last because each pose needs the following frame to blend towards.
void ReplayManager::SlowStep() {
    // One recorded frame every slowDivisor_ steps, the poses between them blended: the
    // bodies are put on their poses, as at every speed but normal.
    appliedFrame_ = -1;
    if (++slowPhase_ >= slowDivisor_) {
        slowPhase_ = 0;
        ++CurrentFrame;
    }
    const int frames = racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
    if (CurrentFrame >= frames - 1) {
        RestartReplay();
        return;
    }
    const float t = static_cast<float>(slowPhase_) / static_cast<float>(slowDivisor_);
    for (Racer& slot : racers) {
        if (!slot.racer || CurrentFrame + 1 >= static_cast<int>(slot.vehicleState.size())) continue;
        const VehicleState a = slot.vehicleState[static_cast<size_t>(CurrentFrame)];
        const VehicleState b = slot.vehicleState[static_cast<size_t>(CurrentFrame + 1)];
        engine::RigidBody* body = slot.racer->sceneObject().Get<engine::RigidBody>();
        // Only position and rotation are blended; velocities and inputs are those of the earlier
        // frame until the next one is reached.
        SetVehicleStateFromReplayFrame(body, engine::Lerp(a.Position, b.Position, t), engine::Slerp(a.Rotation, b.Rotation, t),
                                       a.Velocity, a.AngularVelocity, a.Throttle, a.Brake, a.Handbrake, a.Steer, false);
        if (slot.motorbikeChassis && CurrentFrame < static_cast<int>(slot.motorbikeChassisState.size()))
            slot.motorbikeChassis->SetLocalRotation(slot.motorbikeChassisState[static_cast<size_t>(CurrentFrame)].chassisRot);
    }
    ReplayPercent = TotalFrames != 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.f;
}

// Jumps to a fraction of the replay without changing the replay state or speed. Fewer than two
// frames leave nothing to play, and a NaN is turned away because it would pass through the
// clamping and have no meaningful integer value.
void ReplayManager::Seek(float fraction) {
    const int frames = racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
    if (frames < 2 || std::isnan(fraction)) return;
    // The upper limit is the last frame that playback would show, so a seek to the very end does
    // not loop at once. With 1000 frames, 0.5 gives frame 500, and 1.0 gives 1000, which is
    // clamped to 998.
    const int last = std::min(frames - 2, TotalFrames > 0 ? TotalFrames - 1 : frames - 2);
    CurrentFrame = std::clamp(static_cast<int>(std::lround(engine::ClampUnit(fraction) * static_cast<float>(TotalFrames))), 0, last);
    slowPhase_ = 0;
    appliedFrame_ = -1;
    // The marks of the moment left behind would lie where nobody has driven yet.
    ResetRaceValues();
    // Put on at once: a paused replay shows the moment picked.
    for (Racer& slot : racers) {
        if (!slot.racer || CurrentFrame >= static_cast<int>(slot.vehicleState.size())) continue;
        const VehicleState f = slot.vehicleState[static_cast<size_t>(CurrentFrame)];
        // Placed directly, not driven, because a paused clock would not carry the bodies there.
        // The next step at normal speed hands them back to the physics.
        SetVehicleStateFromReplayFrame(slot.racer->sceneObject().Get<engine::RigidBody>(), f.Position, f.Rotation, f.Velocity,
                                       f.AngularVelocity, f.Throttle, f.Brake, f.Handbrake, f.Steer, false);
        if (slot.motorbikeChassis && CurrentFrame < static_cast<int>(slot.motorbikeChassisState.size()))
            slot.motorbikeChassis->SetLocalRotation(slot.motorbikeChassisState[static_cast<size_t>(CurrentFrame)].chassisRot);
    }
    ReplayPercent = TotalFrames != 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.f;
}

// Compares where each racer stands now with the frame about to be applied. The caller guarantees a
// frame of at least 1, as it follows an applied one, so the lookup of the frame before it is in
// range.
void ReplayManager::MeasureGap() {
    const size_t f = static_cast<size_t>(CurrentFrame);
    for (const Racer& slot : racers) {
        if (!slot.racer || f >= slot.vehicleState.size()) continue;
        const VehicleState now = slot.vehicleState[f];
        // A racer put back on the track jumped in the race too; no step can follow that.
        const VehicleState before = slot.vehicleState[f - 1];
        // The test is between two recorded frames, not against the live body, so a jump in the
        // recording is left out while a real drift of the playback still counts.
        if (engine::Distance(now.Position, before.Position) > kMostStepTravel ||
            engine::Angle(now.Rotation, before.Rotation) > kMostStepTurn)
            continue;
        const engine::Transform& t = *slot.racer;
        const float gap = engine::Distance(t.position(), now.Position);
        largestPositionGap = std::max(largestPositionGap, gap);
        largestRotationGapDegrees = std::max(largestRotationGapDegrees, engine::Angle(t.rotation(), now.Rotation));
        positionGapSum += gap;
        if (gap > kCloseGap) ++samplesApart;
        // Samples count racers and frames count steps: one call with six comparable racers adds 6
        // samples and 1 frame. The gap sum grows with the samples, so dividing it by them gives
        // the mean gap.
        ++comparedSamples;
    }
    ++comparedFrames;
}

void ReplayManager::ResetPlaybackError() {
    largestPositionGap = 0;
    largestRotationGapDegrees = 0;
    positionGapSum = 0;
    samplesApart = 0;
    comparedFrames = 0;
    comparedSamples = 0;
    appliedFrame_ = -1;
}

void ApplyRecordedBody(engine::RigidBody* rigid, const engine::Vector3& Pos, const engine::Quaternion& Rot,
                       const engine::Vector3& Vel, const engine::Vector3& aVel, bool normalSpeed) {
    if (!rigid) return;
    // At normal speed the body is moved through the physics and left non-kinematic, so the
    // simulation continues from the recorded velocities. Otherwise the pose is set outright and
    // the body is made kinematic, so the simulation does not pull it away from that pose. Each
    // call sets the kinematic flag anew, so changing speed needs no separate clean-up.
    if (normalSpeed) {
        rigid->DriveTo(Pos);
        rigid->TurnTo(Rot);
    } else {
        rigid->transform().SetPositionAndRotation(Pos, Rot);
    }
    rigid->SetVelocity(Vel);
    rigid->SetAngularVelocity(aVel);
    rigid->SetKinematic(!normalSpeed);
}

// Reads one frame from the live vehicle. A vehicle without a body is still recorded, with zero
// velocities, so its list stays as long as the others.
VehicleState RecordedFrame(const engine::Transform& racer, const VehicleController& vehicle) {
    const engine::RigidBody* body = vehicle.Body();
    const engine::Vector3 v = body ? body->velocity() : engine::Vector3(0.f);
    const engine::Vector3 w = body ? body->angularVelocity() : engine::Vector3(0.f);
    return VehicleState(racer.position(), racer.rotation(), v, w, vehicle.motorInput, vehicle.brakeInput,
                        vehicle.handbrakeInput, vehicle.steerInput);
}

void ReplayManager::SetVehicleStateFromReplayFrame(engine::RigidBody* rigid, const engine::Vector3& Pos,
                                                   const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                                   const engine::Vector3& aVel, float Throttle, float Brake,
                                                   float Handbrake, float Steer, bool normalSpeed) {
    if (!rigid) return;
    ApplyRecordedBody(rigid, Pos, Rot, Vel, aVel, normalSpeed);
    // The recorded inputs are handed on too, so the vehicle's controller has the same throttle,
    // brake and steering as in the race. Mind the order: SetInputs takes steering before
    // handbrake, while a recorded frame and this method's parameters have handbrake first.
    if (VehicleController* vehicle = VehicleController::Of(rigid->sceneObject()))
        vehicle->SetInputs(Throttle, Brake, Steer, Handbrake);
}

void ReplayManager::SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot) {
    if (chassis) chassis->SetLocalRotation(rot);
}

// ---- keeping replays --------------------------------------------------------------------------

// The recording's header and its racers, without their frames.
Recording ReplayManager::DescribedRecording() const {
    Recording rec;
    rec.kind = Recording::Kind::Replay;
    rec.track = engine::Scenes::Active().name;
    rec.playerVehicle = engine::Store::GetString(SavedKeys::PlayerVehicle);
    rec.seed = engine::Engine::config().seed;
    rec.trackFingerprint = TrackFingerprint(rec.track);
    rec.stepSeconds = engine::Clock::stepDelta();
    if (const RaceManager* rm = RaceManager::instance) {
        rec.raceType = engine::EnumName(rm->_raceType);
        rec.difficulty = engine::EnumName(rm->aiDifficulty);
        rec.laps = rm->totalLaps;
        // The total includes the player, so 6 racers are 5 opponents; the limit at 0 keeps an
        // unset total from giving -1.
        rec.opponents = std::max(0, rm->totalRacers - 1);
    }
    for (const Racer& slot : racers) {
        Recording::Racer r;
        if (slot.racer) {
            engine::SceneObject& g = slot.racer->sceneObject();
            r.object = g.name;
            r.player = g.HasTag("Player");
            if (const Statistics* s = g.Get<Statistics>()) {
                r.name = s->racerDetails.racerName;
                r.vehicle = s->racerDetails.vehicleName;
                // How the racer stands as the race is kept: its result, once the race is over.
                r.resultKnown = true;
                r.rank = s->rank;
                r.finished = s->finishedRace;
                r.knockedOut = s->knockedOut;
                r.totalSeconds = s->totalTimeCounter();
                r.bestLapSeconds = s->bestLapCounter();
            }
        }
        // Asked outside the block above, so a bike without a Statistics component is still marked
        // as one.
        r.motorbike = slot.racer && slot.racer->sceneObject().Get<Motorbike_Controller>();
        rec.racers.push_back(std::move(r));
    }
    return rec;
}

// Builds the recording while leaving the slots and their frames in place, so the replay can still
// be watched after it is saved. Before the recording is stopped TotalFrames may be 0, and the
// count so far is used instead.
Recording ReplayManager::TakeRecording() const {
    Recording rec = DescribedRecording();
    const int frames = TotalFrames > 0 ? TotalFrames : GetTotalFrames();
    for (size_t i = 0; i < racers.size(); ++i) {
        const Racer& slot = racers[i];
        Recording::Racer& r = rec.racers[i];
        // Frames past the stop (a racer bound late) are left out: every racer holds the same count.
        r.frames = slot.vehicleState;
        r.frames.truncate(static_cast<size_t>(std::max(frames, 0)));
        // Lean is taken only if it covers every frame kept, since a recording holds either no
        // chassis frames or one per vehicle frame.
        if (slot.motorbikeChassis && std::ssize(slot.motorbikeChassisState) >= frames) {
            r.chassisFrames = slot.motorbikeChassisState;
            r.chassisFrames.truncate(static_cast<size_t>(std::max(frames, 0)));
        }
    }
    return rec;
}

// Gives the same recording as TakeRecording but moves the frames out, so this manager has nothing
// left to view or save afterwards. The description must be made first, while the slots are still
// complete.
Recording ReplayManager::HandOverRecording() {
    Recording rec = DescribedRecording();
    const int frames = TotalFrames > 0 ? TotalFrames : GetTotalFrames();
    for (size_t i = 0; i < racers.size(); ++i) {
        Racer& slot = racers[i];
        Recording::Racer& r = rec.racers[i];
        slot.vehicleState.truncate(static_cast<size_t>(std::max(frames, 0)));
        r.frames = std::move(slot.vehicleState);
        if (slot.motorbikeChassis && std::ssize(slot.motorbikeChassisState) >= frames) {
            slot.motorbikeChassisState.truncate(static_cast<size_t>(frames));
            r.chassisFrames = std::move(slot.motorbikeChassisState);
        }
        // A moved-from list is not guaranteed to be empty, and lean that was too short to hand
        // over is still here, so both are cleared explicitly.
        slot.vehicleState.clear();
        slot.motorbikeChassisState.clear();
    }
    TotalFrames = 0;
    CurrentFrame = 0;
    return rec;
}

// Prepares the race manager to spawn the field the recording was made with; UseRecording then
// binds to the spawned racers. Every refusal returns before the first setting is changed, so a
// failed call leaves the race manager as it was.
std::string ReplayManager::ArrangeField(const Recording& rec) {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return "the track has no race manager";
    std::vector<engine::Ref<engine::SceneObject>> opponents;
    int playerSlot = 0;
    for (size_t i = 0; i < rec.racers.size(); ++i) {
        const Recording::Racer& r = rec.racers[i];
        if (r.player) {
            // Counted from 1, so that 0 can mean no player was found: a player recorded third, at
            // index 2, gets start rank 3.
            playerSlot = static_cast<int>(i) + 1;
            continue;
        }
        engine::SceneObject* found = nullptr;
        for (const engine::Ref<engine::SceneObject>& t : rm->opponentCars)
            if (t && t->name == r.object) found = t.get();
        // The track's own opponents are searched first; a vehicle from elsewhere is loaded by its
        // template name only when none of them matches.
        if (!found && engine::Content::TemplateExists("Opponents/" + r.object))
            found = engine::Content::LoadTemplate("Opponents/" + r.object);
        if (!found) return "its racer '" + r.name + "' drove '" + r.object + "', which this game does not have";
        opponents.emplace_back(found);
    }
    if (playerSlot == 0) return "it has no player's vehicle";
    // Grid slots in the recorded order: the player where it was, the opponents in turn.
    rm->opponentCars = opponents;
    rm->_aiSpawnType = RaceManager::AISpawnType::Order;
    // Several recorded racers may have driven the same template, which then stands in the opponent
    // list more than once.
    rm->allowDuplicateRacers = true;
    rm->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    rm->playerStartRank = playerSlot;
    rm->totalRacers = static_cast<int>(rec.racers.size());
    rm->enableReplay = false;
    return {};
}

namespace {
// A kept race's racers end it as they ended the race, so that its results screen shows the
// race's results: ranks, times, best laps, who was knocked out. The recorded place also
// orders the ranking table, as a finishing place does.
void ShowRecordedResult(Statistics& s, const Recording::Racer& r) {
    if (!r.resultKnown) return;
    s.rank = r.rank;
    s.finishPosition = r.rank;
    s.finishedRace = r.finished;
    s.knockedOut = r.knockedOut;
    s.SetClocks(0.f, r.totalSeconds);
    // A best lap of 0 means that no lap was completed, so the text is left empty instead of
    // showing a time of zero.
    s.bestLapTime = r.bestLapSeconds > 0.f ? RaceManager::FormatTime(r.bestLapSeconds) : std::string();
}
}  // namespace

// Binds a recording to the racers already on the track and makes it the replay to be viewed.
// Returns an empty text on success, else the reason. All checks come before the slots are
// replaced, so a refused recording leaves the present replay in place.
std::string ReplayManager::UseRecording(const Recording& rec) {
    const std::vector<Statistics*> field = RaceManager::AllRacers();
    if (field.size() != rec.racers.size())
        return "it holds " + std::to_string(rec.racers.size()) + " racers, but the track has " +
               std::to_string(field.size());
    if (rec.frameCount() <= 0) return "it holds no frames";
    // Each recorded racer goes onto a racer of the same vehicle and role, in the recorded order.
    std::vector<Statistics*> bound(rec.racers.size(), nullptr);
    std::vector<bool> taken(field.size(), false);
    for (size_t i = 0; i < rec.racers.size(); ++i) {
        const Recording::Racer& want = rec.racers[i];
        for (size_t k = 0; k < field.size() && !bound[i]; ++k) {
            Statistics* s = field[k];
            // A racer can be taken only once. If two recorded opponents drove the same vehicle,
            // the first gets the first matching racer on the track and the second gets the next
            // one; without the mark both would drive the same body.
            if (taken[k] || !s || s->racerDetails.vehicleName != want.vehicle || s->IsPlayer() != want.player) continue;
            bound[i] = s;
            taken[k] = true;
        }
        if (!bound[i]) return "its racer '" + want.name + "' drove a '" + want.vehicle + "', which this race does not have";
    }
    // Fresh slots, as many as the recording has racers, drop whatever bindings and frames were
    // held before.
    racers.assign(rec.racers.size(), Racer{});
    for (size_t i = 0; i < rec.racers.size(); ++i) {
        Racer& slot = racers[i];
        engine::SceneObject& g = bound[i]->sceneObject();
        bound[i]->racerDetails.racerName = rec.racers[i].name;
        ShowRecordedResult(*bound[i], rec.racers[i]);
        slot.racer = &g.transform();
        slot.vehicle = VehicleController::Of(g);
        if (const auto* bike = g.Get<Motorbike_Controller>(); bike && bike->chassis)
            slot.motorbikeChassis = &bike->chassis->transform();
        slot.vehicleState = rec.racers[i].frames;
        slot.motorbikeChassisState = rec.racers[i].chassisFrames;
        // A racer whose file has no lean keeps the lean it has.
        if (slot.motorbikeChassisState.size() != slot.vehicleState.size()) slot.motorbikeChassis.reset();
    }
    // The race itself does not run: no countdown, no new recording.
    if (RaceManager* rm = RaceManager::instance) {
        rm->enableReplay = false;
        rm->StopAllRoutines();
    }
    // Playback does not begin by itself; the state stays idle until ViewReplay is called. The
    // error totals are cleared as well, so that they describe this recording alone.
    replayState = ReplayState::NONE;
    CurrentFrame = 0;
    TotalFrames = GetTotalFrames();
    ResetPlaybackError();
    return {};
}

void ReplayManager::SaveReplay() {
    if (TotalFrames <= 0) {
        engine::Log::Warning("There is no replay to save.");
        return;
    }
    // One race is kept once: a second press writes no second copy of the same race.
    std::error_code ec;
    // The file itself is checked, not only the remembered path, so a replay that was deleted
    // meanwhile can be saved again. With the error code argument a failed check counts as "not
    // there" instead of throwing.
    if (!savedReplayPath.empty() && std::filesystem::is_regular_file(savedReplayPath, ec)) {
        engine::Log::Info("Replay already saved to " + savedReplayPath);
        return;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string path = (std::filesystem::path(engine::App::dataPath()) / "replays" /
                              (engine::Scenes::Active().name + "-" + stamp + ".replay"))
                                 .string();
    const std::string problem = WriteRecordingFile(path, TakeRecording());
    if (!problem.empty()) {
        engine::Log::Warning("The replay was not saved: " + problem);
        return;
    }
    // Remembered only after a successful write, so a failed save can be tried again.
    savedReplayPath = path;
    engine::Log::Info("Replay saved to " + path);
}

// ---- panel controls -------------------------------------------------------------------------

void ReplayManager::ViewReplay() {
    engine::Log::Info(std::to_string(TotalFrames));
    if (TotalFrames <= 0) return;
    if (CameraManager::instance) CameraManager::instance->ActivateCinematicCamera();
    DisableInputs();
    if (RaceManager* rm = RaceManager::instance) rm->SwitchRaceState(RaceManager::RaceState::Replay);
    replayState = ReplayState::Playing;
    if (CurrentFrame <= 2) ResetRaceValues();
}

// Negative speeds run backwards: at -2, frame 4 is followed by 2, where PlaybackStep calls this
// with 1 and playback turns forward. Pressing 3 twice gives 3 and then 1. A call with 1 ends at 1
// whatever came before, so PlaybackStep may repeat it in each of the first steps.
void ReplayManager::AdjustPlaybackSpeed(int s) {
    // The same speed pressed twice returns to normal speed; any speed change ends a pause.
    PlaybackSpeed_ = PlaybackSpeed_ == s && slowDivisor_ == 1 ? 1 : s;
    slowDivisor_ = 1;
    if (engine::Clock::scale() < 1.f) engine::Clock::SetScale(1.f);
}

void ReplayManager::SlowMotion(int divisor) {
    // The same slow speed pressed twice returns to normal speed, as the speeds do.
    slowDivisor_ = divisor > 1 && slowDivisor_ != divisor ? divisor : 1;
    slowPhase_ = 0;
    PlaybackSpeed_ = 1;
    if (engine::Clock::scale() < 1.f) engine::Clock::SetScale(1.f);
}

void ReplayManager::PauseReplay() {
    // Speed 0 is what marks a pause. The speed before it is not kept, so resuming always continues
    // at normal speed, even after slow motion or a fast run.
    if (PlaybackSpeed_ != 0) {
        PlaybackSpeed_ = 0;
        engine::Clock::SetScale(0.f);
    } else {
        PlaybackSpeed_ = 1;
        slowDivisor_ = 1;
        engine::Clock::SetScale(1.f);
    }
}

void ReplayManager::RestartReplay() {
    if (RaceUI* ui = RaceUI::instance) ui->StartRoutine(ui->ScreenFadeOut(0.3f));
    ResetRaceValues();
    CurrentFrame = 0;
}

void ReplayManager::ExitReplay() {
    // The replay keeps looping behind the results; viewing again continues from here.
    if (RaceManager* rm = RaceManager::instance) rm->SwitchRaceState(RaceManager::RaceState::Complete);
    // Only the speed is reset. The replay state stays Playing, which is what keeps the physics
    // step looping the frames.
    AdjustPlaybackSpeed(1);
}

void ReplayManager::DisableInputs() {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return;
    for (Racer& slot : racers)
        if (slot.racer) rm->DisableRacerInput(&slot.racer->sceneObject());
}

void ReplayManager::ResetRaceValues() {
    // The marks laid during the race would pile up under the replayed ones.
    if (Skidmark* marks = engine::Scene::FindFirst<Skidmark>()) marks->ClearSkidmarks();
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::ReplayManager)

namespace {
using Vanta::ReplayManager;
// The cast is unchecked: it relies on the actions below being registered under this component's
// name and called with a component of that type.
ReplayManager& AsReplay(engine::Component& c) { return static_cast<ReplayManager&>(c); }
// The replay panel's controls, wired by name in the scene.
[[maybe_unused]] const bool kReplayActions =
    engine::UiActions::Register("ReplayManager", "ViewReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).ViewReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "AdjustPlaybackSpeed",
                                [](engine::Component& c, const std::string& arg) {
                                    // The argument is the text set on the control: "-2" plays
                                    // backwards at double speed, and an empty one means normal
                                    // speed.
                                    AsReplay(c).AdjustPlaybackSpeed(arg.empty() ? 1 : std::atoi(arg.c_str()));
                                }) &&
    engine::UiActions::Register("ReplayManager", "PauseReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).PauseReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "RestartReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).RestartReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "ExitReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).ExitReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "SaveReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).SaveReplay(); });
}  // namespace
