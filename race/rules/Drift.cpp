// Drift: the player alone in a car, scored by its drifts (DriftPointController). The lap
// clock counts down from the drift time limit when the race has one, and the race ends when
// it runs out or the laps are done; the rank is the medal the points earn, and the drift
// panel and the drift results take the place of the standings.
#include "race/rules/RaceRules.h"

#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"
#include "race/Statistics.h"

namespace Vanta {
namespace {

class Drift final : public RaceRules {
public:
    void Adjust(RaceManager& race) const override {
        race.totalRacers = 1;
        race.showStartingGrid = false;
        race.timerType = race.timeLimit ? RaceManager::TimerType::CountDown : RaceManager::TimerType::CountUp;
    }
    void PlayerSpawned(RaceManager& /*race*/, engine::SceneObject& player) const override {
        if (!player.Get<DriftPointController>()) player.Add<DriftPointController>();
    }
    float StartingLapClock(const RaceManager& race) const override { return race.timeLimit ? race.driftTimeLimit : 0.f; }
    void ClockRanOut(RaceManager& /*race*/, Statistics& racer) const override {
        if (!racer.knockedOut && !racer.finishedRace) racer.FinishRace();
    }
    bool RanksByCrossing() const override { return false; }
    int Rank(const RaceManager& race, const Statistics& racer, int /*place*/) const override {
        const DriftPointController* drifter = racer.Get<DriftPointController>();
        return DriftPointController::Medal(drifter ? drifter->totalDriftPoints : 0.f, race);
    }
    void ShowLines(RaceUI& ui) const override { ui.DriftRaceUI(); }
    void ShowResults(RaceUI& ui) const override { ui.ShowDriftResults(); }
    bool ScoredByDrifting() const override { return true; }
};

const Drift rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::Drift, rules);

}  // namespace
}  // namespace Vanta
