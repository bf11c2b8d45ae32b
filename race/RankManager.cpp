/*
 * Turns each racer's progress into a position. RefreshRacerCount decides who is still competing,
 * OnFrame builds and sorts the rows, and SetCarRank writes the row order back to the racers. That
 * written rank feeds the next frame's sort key, so the three share a loop through Statistics.
 */
#include "race/RankManager.h"

#include <algorithm>

#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Vanta {

namespace {
// Without a race manager this is false, so the rows are ordered by completion.
bool SpeedTrapRace() { return RaceManager::instance && RaceRules::Of(*RaceManager::instance).RanksBySpeedRecord(); }
}  // namespace

int Ranker::Compare(const Ranker& x, const Ranker& y) {
    const float a = SpeedTrapRace() ? x.speedRecord : x.raceCompletion;
    const float b = SpeedTrapRace() ? y.speedRecord : y.raceCompletion;
    return a < b ? -1 : (a > b ? 1 : 0);
}

RankManager::RankManager() : racerRanks(100) {}

void RankManager::OnCreate() { instance = this; }

void RankManager::OnFirstFrame() {
    // The first ranking comes after 0.1 s, then one follows every 0.5 s.
    CallEvery([this] { SetCarRank(); }, 0.1f, 0.5f, "SetCarRank");
}

void RankManager::RefreshRacerCount() {
    const std::vector<Statistics*> racers = RaceManager::AllRacers();
    totalRacers = static_cast<int>(racers.size());
    for (Statistics* s : racers) {
        ProgressTracker* tracker = s->Get<ProgressTracker>();
        if (!tracker) continue;
        auto it = std::find_if(racerStats.begin(), racerStats.end(),
                               [tracker](const engine::Ref<ProgressTracker>& r) { return r.get() == tracker; });
        if (s->knockedOut) {
            // Already moved out at an earlier refresh; going on would give it a second rank and a
            // second row.
            if (it == racerStats.end()) continue;
            // Erased before the size is read: with four racers, the first one out gets 3 + 1 = 4,
            // the next 2 + 1 = 3.
            racerStats.erase(it);
            // Out of the race: behind every racer still in it, and ahead of those out before.
            s->rank = static_cast<int>(racerStats.size()) + 1;
            knockedOut_.emplace_back(&s->sceneObject());
        } else if (it == racerStats.end()) {
            racerStats.emplace_back(tracker);
        }
    }
    // Rows are only cut here, never added, so the racers must have spawned before the first
    // refresh.
    if (racerRanks.size() > static_cast<size_t>(totalRacers)) racerRanks.resize(static_cast<size_t>(totalRacers));
    currentRacers = static_cast<int>(racerStats.size());
}

void RankManager::OnFrame() {
    const size_t n = std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerStats.size());
    size_t live = 0;
    for (size_t i = 0; i < n && live < racerRanks.size(); ++i) {
        ProgressTracker* tracker = racerStats[i];
        if (!tracker) continue;
        Statistics* stats = tracker->Get<Statistics>();
        // Filled by its own index, so a missing tracker leaves no gap in the range to be sorted.
        Ranker& row = racerRanks[live++];
        row.racer = &tracker->sceneObject();
        // At an equal completion of 50, ranks 1 and 2 give keys 49.9999 and 49.9998; the first two
        // finishers hold 99.9999 and 99.9998 whatever their trackers read.
        const float rank = stats ? static_cast<float>(stats->rank) : 0.f;
        // Finishers keep the order in which they crossed the line.
        row.raceCompletion = stats && stats->finishPosition > 0
                                 ? 100.f - static_cast<float>(stats->finishPosition) / 10000.f
                                 : tracker->raceCompletion - rank / 10000.f;
        row.speedRecord = stats ? stats->speedRecord : 0.f;
    }
    // Largest key first. The rank term in the key keeps two racers with equal completion
    // in their current order, so positions do not flicker.
    std::sort(racerRanks.begin(), racerRanks.begin() + static_cast<std::ptrdiff_t>(live),
              [](const Ranker& a, const Ranker& b) { return Ranker::Compare(a, b) > 0; });
    // Then the knocked-out racers, the latest out first, with their last values.
    size_t row = live;
    for (auto it = knockedOut_.rbegin(); it != knockedOut_.rend() && row < racerRanks.size(); ++it) {
        engine::SceneObject* racer = it->get();
        if (!racer) continue;
        Ranker& r = racerRanks[row++];
        r.racer = racer;
        const ProgressTracker* tracker = racer->Get<ProgressTracker>();
        const Statistics* stats = racer->Get<Statistics>();
        // No rank term is needed, as these rows are placed after the sort.
        r.raceCompletion = tracker ? tracker->raceCompletion : 0.f;
        r.speedRecord = stats ? stats->speedRecord : 0.f;
    }
}

// Reads the table as last sorted. Statistics::FinishRace also calls it directly when the race type
// does not rank by crossing, so that the finisher's rank is fresh before it is reported.
void RankManager::SetCarRank() {
    RaceManager* race = RaceManager::instance;
    const RaceRules* rules = race ? &RaceRules::Of(*race) : nullptr;
    // Stopping at currentRacers leaves knocked-out racers the rank they got on going out.
    for (int i = 0; i < currentRacers && i < static_cast<int>(racerRanks.size()); ++i) {
        engine::SceneObject* racer = racerRanks[static_cast<size_t>(i)].racer;
        if (!racer) continue;
        Statistics* stats = racer->Get<Statistics>();
        if (!stats) continue;
        stats->rank = rules ? rules->Rank(*race, *stats, i + 1) : i + 1;
    }
}

void RankManager::OnDestroyed() {
    // Another manager may have taken over the pointer by now; it must stay set then.
    if (instance == this) instance = nullptr;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RankManager)
