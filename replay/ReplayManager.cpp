#include "replay/ReplayManager.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/physics/RigidBody.h"
#include "platform/ui/Selectable.h"
#include "presentation/CameraManager.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Motorbike_Controller.h"

namespace Vanta {

engine::Ref<ReplayManager> ReplayManager::instance;

void ReplayManager::OnCreate() { instance = this; }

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
    replayState = ReplayState::Recording;
}

void ReplayManager::RecordStep() {
    for (Racer& slot : racers) {
        if (!slot.racer || !slot.vehicle) continue;
        slot.vehicleState.push_back(RecordedFrame(*slot.racer, *slot.vehicle));
        if (slot.motorbikeChassis) slot.motorbikeChassisState.emplace_back(slot.motorbikeChassis->localRotation());
    }
}

void ReplayManager::StopRecording() {
    replayState = ReplayState::NONE;
    TotalFrames = GetTotalFrames();
}

int ReplayManager::GetTotalFrames() const {
    return racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
}

// ---- playback -----------------------------------------------------------------------------

void ReplayManager::PlaybackStep() {
    CurrentFrame += PlaybackSpeed_;
    if (CurrentFrame < 0) CurrentFrame = 0;
    // A backward run that reaches the start plays forward again.
    if (CurrentFrame <= 2) AdjustPlaybackSpeed(1);

    for (Racer& slot : racers) {
        const int frames = racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
        if (CurrentFrame < frames - 1) {
            if (!slot.racer || CurrentFrame >= static_cast<int>(slot.vehicleState.size())) continue;
            const VehicleState& f = slot.vehicleState[static_cast<size_t>(CurrentFrame)];
            engine::RigidBody* body = slot.racer->sceneObject().Get<engine::RigidBody>();
            SetVehicleStateFromReplayFrame(body, f.Position, f.Rotation, f.Velocity, f.AngularVelocity, f.Throttle,
                                           f.Brake, f.Handbrake, f.Steer, PlaybackSpeed_ == 1);
            if (slot.motorbikeChassis && CurrentFrame < static_cast<int>(slot.motorbikeChassisState.size()))
                slot.motorbikeChassis->SetLocalRotation(
                    slot.motorbikeChassisState[static_cast<size_t>(CurrentFrame)].chassisRot);
        } else {
            // The last recorded frame is never shown: the replay loops from the start.
            RestartReplay();
        }
    }
    ReplayPercent = TotalFrames != 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.f;
}

void ApplyRecordedBody(engine::RigidBody* rigid, const engine::Vector3& Pos, const engine::Quaternion& Rot,
                       const engine::Vector3& Vel, const engine::Vector3& aVel, bool normalSpeed) {
    if (!rigid) return;
    if (normalSpeed) {
        rigid->MovePosition(Pos);
        rigid->MoveRotation(Rot);
    } else {
        rigid->transform().SetPositionAndRotation(Pos, Rot);
    }
    rigid->SetVelocity(Vel);
    rigid->SetAngularVelocity(aVel);
    rigid->SetKinematic(!normalSpeed);
}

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
    if (VehicleController* vehicle = VehicleController::Of(rigid->sceneObject()))
        vehicle->SetInputs(Throttle, Brake, Steer, Handbrake);
}

void ReplayManager::SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot) {
    if (chassis) chassis->SetLocalRotation(rot);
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

void ReplayManager::AdjustPlaybackSpeed(int s) {
    // The same speed pressed twice returns to normal speed; any speed change ends a pause.
    PlaybackSpeed_ = PlaybackSpeed_ == s ? 1 : s;
    if (engine::Clock::scale() < 1.f) engine::Clock::SetScale(1.f);
}

void ReplayManager::PauseReplay() {
    if (PlaybackSpeed_ != 0) {
        PlaybackSpeed_ = 0;
        engine::Clock::SetScale(0.f);
    } else {
        PlaybackSpeed_ = 1;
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
    AdjustPlaybackSpeed(1);
}

void ReplayManager::DisableInputs() {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return;
    for (Racer& slot : racers)
        if (slot.racer) rm->DisableRacerInput(&slot.racer->sceneObject());
}

void ReplayManager::ResetRaceValues() {
    // The race leaves nothing on the track yet that a replay would have to clear first.
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::ReplayManager)

namespace {
using Vanta::ReplayManager;
ReplayManager& AsReplay(engine::Component& c) { return static_cast<ReplayManager&>(c); }
// The replay panel's controls, wired by name in the scene.
[[maybe_unused]] const bool kReplayActions =
    engine::UiActions::Register("ReplayManager", "ViewReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).ViewReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "AdjustPlaybackSpeed",
                                [](engine::Component& c, const std::string& arg) {
                                    AsReplay(c).AdjustPlaybackSpeed(arg.empty() ? 1 : std::atoi(arg.c_str()));
                                }) &&
    engine::UiActions::Register("ReplayManager", "PauseReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).PauseReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "RestartReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).RestartReplay(); }) &&
    engine::UiActions::Register("ReplayManager", "ExitReplay",
                                [](engine::Component& c, const std::string&) { AsReplay(c).ExitReplay(); });
}  // namespace
