// Checkpoints: each racer's lap clock counts down from the race's allowance, and every time
// checkpoint it passes adds time to it; a racer whose clock runs out is out of the race
// (timed out). The others race their laps and rank as they cross the line.
#include "race/rules/RaceRules.h"

#include "presentation/RaceUI.h"
#include "race/Statistics.h"

namespace Vanta {
namespace {

class Checkpoints final : public RaceRules {
public:
    void Adjust(RaceManager& race) const override { race.timerType = RaceManager::TimerType::CountDown; }
    std::string Missing(const RaceManager& race) const override {
        return race.CountMarkers(Checkpoint::CheckpointType::TimeCheckpoint) > 0 ? "" : "time checkpoints";
    }
    float StartingLapClock(const RaceManager& race) const override { return race.initialCheckpointTime; }
    bool CountsCheckpoint(Checkpoint::CheckpointType kind) const override {
        return kind == Checkpoint::CheckpointType::TimeCheckpoint;
    }
    void ClockRanOut(RaceManager& race, Statistics& racer) const override {
        racer.knockedOut = true;
        race.KnockoutRacer(&racer);
    }
    void ShowLines(RaceUI& ui) const override { ui.CheckpointRaceUI(); }
};

const Checkpoints rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::Checkpoints, rules);

}  // namespace
}  // namespace Vanta
