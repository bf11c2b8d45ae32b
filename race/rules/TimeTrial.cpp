// Time trial: the player alone, no countdown. The vehicle starts before the line (driven
// there by the computer when the race says so), the clock starts as it crosses it
// (TimeTrialConfig), and laps never end the race: laps, best lap and the ghost of the best
// lap go on until the player leaves.
#include "race/rules/RaceRules.h"

#include "presentation/RaceUI.h"
#include "presentation/SoundManager.h"
#include "race/TimeTrialConfig.h"
#include "replay/GhostVehicle.h"

namespace Vanta {
namespace {

class TimeTrial final : public RaceRules {
public:
    void Adjust(RaceManager& race) const override {
        race.enableReplay = false;
        race.showStartingGrid = false;
        race.timerType = RaceManager::TimerType::CountUp;
        race.totalRacers = 1;
        // A time trial never runs the countdown, so music waiting for it would never start.
        if (SoundManager::instance && SoundManager::instance->musicStart == SoundManager::MusicStart::BeforeCountdown)
            SoundManager::instance->musicStart = SoundManager::MusicStart::AfterCountdown;
    }
    engine::Transform* PlayerStart(const RaceManager& race, engine::Transform& slot) const override {
        return race.timeTrialStartPoint ? race.timeTrialStartPoint.get() : &slot;
    }
    void PlayerSpawned(RaceManager& race, engine::SceneObject& player) const override {
        player.Add<TimeTrialConfig>();
        if (race.enableGhostVehicle) player.Add<GhostVehicle>();
    }
    bool CountsDown() const override { return false; }
    bool EndlessLaps() const override { return true; }
    void ShowLines(RaceUI& ui) const override { ui.TimeTrialUI(); }
};

const TimeTrial rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::TimeTrial, rules);

}  // namespace
}  // namespace Vanta
