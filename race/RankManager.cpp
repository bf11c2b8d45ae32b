#include "race/RankManager.h"

#include <algorithm>

#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Vanta {

namespace {
bool SpeedTrapRace() {
    return RaceManager::instance && RaceManager::instance->_raceType == RaceManager::RaceType::SpeedTrap;
}
}  // namespace

int Ranker::Compare(const Ranker& x, const Ranker& y) {
    const float a = SpeedTrapRace() ? x.speedRecord : x.raceCompletion;
    const float b = SpeedTrapRace() ? y.speedRecord : y.raceCompletion;
    return a < b ? -1 : (a > b ? 1 : 0);
}

RankManager::RankManager() : racerRanks(100) {}

void RankManager::OnCreate() { instance = this; }

void RankManager::OnFirstFrame() {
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
            if (it != racerStats.end()) racerStats.erase(it);
        } else if (it == racerStats.end()) {
            racerStats.emplace_back(tracker);
        }
    }
    if (racerRanks.size() > static_cast<size_t>(totalRacers)) racerRanks.resize(static_cast<size_t>(totalRacers));
    currentRacers = static_cast<int>(racerStats.size());
}

void RankManager::OnFrame() {
    const size_t n = std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerStats.size());
    for (size_t i = 0; i < n && i < racerRanks.size(); ++i) {
        ProgressTracker* tracker = racerStats[i];
        if (!tracker) continue;
        Statistics* stats = tracker->Get<Statistics>();
        Ranker& row = racerRanks[i];
        row.racer = &tracker->sceneObject();
        const float rank = stats ? static_cast<float>(stats->rank) : 0.f;
        row.raceCompletion = tracker->raceCompletion - rank / 10000.f;
        row.speedRecord = stats ? stats->speedRecord : 0.f;
    }
    // Largest key first. The rank term in the key keeps two racers with equal completion
    // in their current order, so positions do not flicker.
    std::sort(racerRanks.begin(), racerRanks.end(),
              [](const Ranker& a, const Ranker& b) { return Ranker::Compare(a, b) > 0; });
}

void RankManager::SetCarRank() {
    RaceManager* race = RaceManager::instance;
    const bool drift = race && race->_raceType == RaceManager::RaceType::Drift;
    for (int i = 0; i < currentRacers && i < static_cast<int>(racerRanks.size()); ++i) {
        engine::SceneObject* racer = racerRanks[static_cast<size_t>(i)].racer;
        if (!racer) continue;
        Statistics* stats = racer->Get<Statistics>();
        if (!stats) continue;
        if (drift) {
            const DriftPointController* drifter = racer->Get<DriftPointController>();
            stats->rank = DriftPointController::Medal(drifter ? drifter->totalDriftPoints : 0.f, *race);
        } else {
            stats->rank = i + 1;
        }
    }
}

void RankManager::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RankManager)
