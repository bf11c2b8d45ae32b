// Lap knockout: with n racers the race has n - 1 laps, and each time all the racers still in
// but one have completed a lap, that last one is knocked out; the one left finishes first.
// Who is last is told by the order of crossing the line, never by the standings.
#include "race/rules/RaceRules.h"

#include "race/ProgressTracker.h"
#include "race/RankManager.h"
#include "race/Statistics.h"

namespace Vanta {

namespace {

class LapKnockout final : public RaceRules {
public:
    void Adjust(RaceManager& race) const override {
        if (race.totalRacers < 2) race.totalRacers = 2;
        race.timerType = RaceManager::TimerType::CountUp;
        // Derived before the grid clamp: six racers configured on four slots race five laps.
        race.totalLaps = race.totalRacers - 1;
    }
    void LapCompleted(RaceManager& race, Statistics& racer, int lap) const override { race.KnockoutAfterLap(racer, lap); }
    const char* FailTitle() const override { return "KNOCKED OUT"; }
    const char* OutNotice() const override { return " knocked out."; }
};

const LapKnockout rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::LapKnockout, rules);

}  // namespace

void RaceManager::KnockoutAfterLap(Statistics& racer, int lap) {
    RankManager* ranks = RankManager::instance;
    if (lap < 1 || racer.knockedOut || !ranks) return;
    if (lapCompletions.size() < static_cast<size_t>(lap)) lapCompletions.resize(static_cast<size_t>(lap), 0);
    if (++lapCompletions[static_cast<size_t>(lap - 1)] != ranks->currentRacers - 1) return;
    // Every racer still in but one has completed the lap: that one is last.
    Statistics* last = nullptr;
    for (Statistics* s : AllRacers()) {
        if (s->knockedOut || s->lap > lap) continue;
        const ProgressTracker* tracker = s->Get<ProgressTracker>();
        const ProgressTracker* lastTracker = last ? last->Get<ProgressTracker>() : nullptr;
        if (!last || (tracker && lastTracker && tracker->progressDistance < lastTracker->progressDistance)) last = s;
    }
    KnockoutRacer(last);
}

}  // namespace Vanta
