#pragma once
// Keeps the racers in race order. Every frame it refreshes a table of rows from the
// racers' progress trackers and sorts it, best first; twice a second it writes each
// racer's position into its Statistics.rank (in a drift race, the medal its points earn).
// Racers still in the race fill the head of the table; a knocked-out racer leaves the sort
// and the rank loop, takes the place behind everyone still in, and its row follows theirs
// (the latest knockout first), so every racer has exactly one row.
#include <vector>

#include "platform/core/Core.h"

namespace Vanta {

class ProgressTracker;

// One row of the standings, and the comparer that sorts them.
struct Ranker {
    engine::Ref<engine::SceneObject> racer;
    float raceCompletion = 0;  // completion minus rank / 10000: the current rank breaks ties
    float speedRecord = 0;     // the key in a speed-trap race

    // Negative, zero or positive as x's key is below, equal to or above y's.
    static int Compare(const Ranker& x, const Ranker& y);
};

class RankManager : public engine::Component {
public:
    static inline thread_local RankManager* instance = nullptr;

    // The standings, best first after each sort: the first currentRacers rows are the
    // racers still in, the rest the knocked-out ones. Starts with 100 empty rows, which
    // bounds a race to 100 racers.
    std::vector<Ranker> racerRanks;
    // Trackers of the racers still in the race, in the order they were found.
    std::vector<engine::Ref<ProgressTracker>> racerStats;
    int totalRacers = 0;    // racers found at the last refresh, knocked-out ones included
    int currentRacers = 0;  // racers still in the race

    RankManager();
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // Re-reads the racers: after spawning and after every knockout.
    void RefreshRacerCount();
    void SetCarRank();
    // The next finishing position (1 for the first racer across the line).
    int TakeFinishPosition() { return ++finishers_; }

private:
    std::vector<engine::Ref<engine::SceneObject>> knockedOut_;  // in the order they went out
    int finishers_ = 0;

public:

    BOOST_DESCRIBE_CLASS(RankManager, (engine::Component), (), (), ())
};

}  // namespace Vanta
