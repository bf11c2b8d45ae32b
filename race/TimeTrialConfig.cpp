#include "race/TimeTrialConfig.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/Shape.h"
#include "presentation/CameraManager.h"
#include "presentation/RaceUI.h"
#include "presentation/SoundManager.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/GhostVehicle.h"
#include "vehicles/VehicleController.h"

namespace Vanta {

void TimeTrialConfig::OnFirstFrame() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    race->SwitchRaceState(RaceManager::RaceState::Racing);
    if (CameraManager::instance) CameraManager::instance->ActivatePlayerCamera();

    if (Statistics* stats = Get<Statistics>()) {
        if (race->timeTrialAutoDrive) {
            // The computer drives the run-up to the line; the player takes over there.
            stats->AIMode();
            if (RaceUI::instance) RaceUI::instance->ShowRaceInfo("Auto Drive...", 5.f, engine::Color::white);
        } else {
            stats->PlayerMode();
        }
    }
    // Controls on, but the race has not started: no timer runs before the line.
    if (VehicleController* vehicle = VehicleController::Of(sceneObject())) vehicle->controllable = true;
}

void TimeTrialConfig::OnEnterTrigger(engine::Shape& other) { EnterTrigger(other.sceneObject()); }

void TimeTrialConfig::EnterTrigger(engine::SceneObject& trigger) {
    if ((trigger.HasTag("FinishLine") || trigger.HasTag("Finish")) && !runningRoutine)
        StartRoutine(StartTimeTrial());
}

engine::Routine TimeTrialConfig::StartTimeTrial() {
    runningRoutine = true;
    if (RaceUI::instance) RaceUI::instance->SetCountDownText("GO!");
    if (SoundManager::instance) SoundManager::instance->PlayDefaultSound(SoundManager::instance->defaultSounds.startRaceSound);
    if (RaceManager::instance) RaceManager::instance->StartRace();
    if (auto* ghost = Get<GhostVehicle>()) ghost->record = true;  // the first lap is recorded
    if (Statistics* stats = Get<Statistics>()) stats->PlayerMode();

    co_await engine::WaitSeconds{1};
    if (RaceUI::instance) RaceUI::instance->SetCountDownText("");
    // Later crossings of the line are laps only.
    engine::Destroy(this);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::TimeTrialConfig)
