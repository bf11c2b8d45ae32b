// Elimination: every eliminationTime seconds the racer in last place is eliminated, while
// the race runs (also after the player is out); the player wins by being the last one left.
// Each racer's lap clock counts down to the next elimination.
#include "race/rules/RaceRules.h"

#include "presentation/RaceUI.h"
#include "race/RankManager.h"
#include "race/Statistics.h"

namespace Vanta {

namespace {

class Elimination final : public RaceRules {
public:
    void Adjust(RaceManager& race) const override {
        if (race.totalRacers < 2) race.totalRacers = 2;
        race.timerType = RaceManager::TimerType::CountDown;
        race.eliminationCounter = race.eliminationTime;
    }
    void Started(RaceManager& race, const std::vector<Statistics*>& racers) const override {
        for (Statistics* racer : racers) race.eliminationList.emplace_back(racer);
    }
    float StartingLapClock(const RaceManager& race) const override { return race.eliminationTime; }
    void Frame(RaceManager& race) const override { race.CalculateEliminationTime(); }
    const char* FailTitle() const override { return "ELIMINATED"; }
    const char* FailReason() const override { return "You were eliminated from the race."; }
    const char* OutNotice() const override { return " eliminated."; }
    void ShowLines(RaceUI& ui) const override { ui.EliminationRaceUI(); }
};

const Elimination rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::Elimination, rules);

}  // namespace

void RaceManager::CalculateEliminationTime() {
    // Runs on while the player is knocked out: the opponents are still eliminated.
    if (!raceStarted || _raceState == RaceState::Complete) return;
    eliminationCounter -= engine::Clock::frameDelta();
    if (eliminationCounter <= 0) {
        eliminationCounter = eliminationTime;
        if (RankManager::instance && RankManager::instance->currentRacers > 1) KnockoutRacer(GetLastPlace());
        AllOpponentsEliminated();
    }
}

void RaceManager::AllOpponentsEliminated() {
    for (size_t k = 0; k < eliminationList.size(); ++k) {
        Statistics* racer = eliminationList[k];
        // The walk goes on at the next index, so an entry that moves up is looked at later.
        if (!racer || racer->knockedOut) eliminationList.erase(eliminationList.begin() + static_cast<std::ptrdiff_t>(k));
        if (eliminationList.size() == 1 && eliminationList.front() && eliminationList.front()->IsPlayer())
            eliminationList.front()->FinishRace();
    }
}

}  // namespace Vanta
