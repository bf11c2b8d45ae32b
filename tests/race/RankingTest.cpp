// The standings: order by completion with the current rank as tie-break, finished racers
// first, speed-trap order by speed record, drift medals, and knocked-out racers leaving
// the ranking.
#include <set>

#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "tests/race/RaceFixture.h"

namespace vanta_test {
namespace {

using Vanta::RaceManager;
using Vanta::RankManager;
using Vanta::Statistics;

class RankingTest : public RaceFixture {
protected:
    // Four racers standing on the grid (they never move): ranks come from what the test sets.
    RaceManager* StandingRace(RaceManager::RaceType type = RaceManager::RaceType::Circuit) {
        track = BuildTrack();
        RaceManager* race = MakeRace(track, [&](RaceManager& r) {
            r._raceType = type;
            r.showStartingGrid = true;  // no countdown: nobody moves
        });
        Frames(1);
        return race;
    }
    static void SetCompletion(Statistics* s, float completion) {
        s->Get<Vanta::ProgressTracker>()->SetEnabled(false);
        s->Get<Vanta::ProgressTracker>()->raceCompletion = completion;
    }
    TestTrack track;
};

TEST_F(RankingTest, RanksFollowCompletionAndTheRankBreaksTies) {
    StandingRace();
    std::vector<Statistics*> all = RaceManager::AllRacers();
    ASSERT_EQ(all.size(), 4u);
    RankManager& ranks = *RankManager::instance;
    EXPECT_EQ(ranks.totalRacers, 4);
    EXPECT_EQ(ranks.currentRacers, 4);
    EXPECT_EQ(ranks.racerRanks.size(), 4u) << "the table is cut to the racers";

    SetCompletion(all[0], 10);
    SetCompletion(all[1], 30);
    SetCompletion(all[2], 20);
    SetCompletion(all[3], 5);
    Seconds(0.6f);
    EXPECT_EQ(all[1]->rank, 1);
    EXPECT_EQ(all[2]->rank, 2);
    EXPECT_EQ(all[0]->rank, 3);
    EXPECT_EQ(all[3]->rank, 4);

    // Level on completion: the one holding the better rank stays ahead, by a ten-thousandth.
    SetCompletion(all[2], 30);
    Seconds(1.1f);
    EXPECT_EQ(all[1]->rank, 1);
    EXPECT_EQ(all[2]->rank, 2);
    EXPECT_NEAR(ranks.racerRanks[0].raceCompletion - ranks.racerRanks[1].raceCompletion, 0.0001f, 1e-5f);
    EXPECT_EQ(ranks.racerRanks[0].racer.get(), &all[1]->sceneObject());
}

TEST_F(RankingTest, FinishedRacerStaysFirst) {
    StandingRace();
    std::vector<Statistics*> all = RaceManager::AllRacers();
    for (Statistics* s : all) SetCompletion(s, 40);
    all[3]->Get<Vanta::ProgressTracker>()->SetEnabled(true);
    all[3]->finishedRace = true;  // its tracker now reports 100 whatever its progress
    SetCompletion(all[0], 99);
    Seconds(0.6f);
    EXPECT_EQ(all[3]->rank, 1);
    EXPECT_EQ(all[0]->rank, 2);
}

TEST_F(RankingTest, SpeedTrapRaceRanksBySpeedRecord) {
    StandingRace(RaceManager::RaceType::SpeedTrap);
    std::vector<Statistics*> all = RaceManager::AllRacers();
    SetCompletion(all[0], 90);  // far ahead on the track, slow through the traps
    all[0]->speedRecord = 50;
    all[1]->speedRecord = 210;
    all[2]->speedRecord = 120;
    all[3]->speedRecord = 0;
    Seconds(0.6f);
    EXPECT_EQ(all[1]->rank, 1);
    EXPECT_EQ(all[2]->rank, 2);
    EXPECT_EQ(all[0]->rank, 3);
    EXPECT_EQ(all[3]->rank, 4);
}

TEST_F(RankingTest, DriftRankIsTheMedal) {
    track = BuildTrack();
    MakeRace(track, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Drift;
        r.showStartingGrid = true;
    });
    Frames(1);
    Statistics* player = Player();
    auto* drift = player->Get<Vanta::DriftPointController>();
    ASSERT_NE(drift, nullptr) << "added to the player's vehicle in a drift race";
    struct Case {
        float points;
        int medal;
    };
    for (const Case c : {Case{12000, 1}, Case{10000, 1}, Case{7000, 2}, Case{5000, 2}, Case{4999, 3}, Case{1000, 3},
                         Case{999, 4}, Case{0, 4}}) {
        drift->totalDriftPoints = c.points;
        Seconds(0.5f);
        EXPECT_EQ(player->rank, c.medal) << c.points;
    }
}

TEST_F(RankingTest, KnockoutTakesTheRacerOutOfTheRanking) {
    RaceManager* race = StandingRace(RaceManager::RaceType::Elimination);
    std::vector<Statistics*> all = RaceManager::AllRacers();
    SetCompletion(all[0], 40);
    SetCompletion(all[1], 30);
    SetCompletion(all[2], 20);
    SetCompletion(all[3], 10);
    Seconds(0.6f);
    EXPECT_EQ(race->GetLastPlace(), all[3]);

    race->KnockoutRacer(race->GetLastPlace());
    RankManager& ranks = *RankManager::instance;
    EXPECT_EQ(ranks.currentRacers, 3);
    EXPECT_EQ(ranks.totalRacers, 4);
    EXPECT_EQ(ranks.racerRanks.size(), 4u) << "knocked-out racers still count in the table";
    Seconds(0.6f);
    EXPECT_EQ(race->GetLastPlace(), all[2]);
    EXPECT_EQ(all[3]->rank, 4) << "a knocked-out racer keeps its last rank";

    // Every part below the knocked-out racer's root is driven through.
    const int ignore = engine::Layers::Index("IgnoreCollision");
    EXPECT_EQ(all[3]->transform().Find("Body")->sceneObject().layer(), ignore);
    EXPECT_EQ(all[3]->sceneObject().layer(), engine::Layers::kDefault);
}

TEST_F(RankingTest, KnockedOutLeaderHasOneRowBehindEveryoneStillIn) {
    // A checkpoints racer that times out while leading keeps a high frozen completion; it
    // must neither be ranked among the racers still in nor push one of them out of the table.
    RaceManager* race = StandingRace(RaceManager::RaceType::Checkpoints);
    std::vector<Statistics*> all = RaceManager::AllRacers();
    SetCompletion(all[0], 40);
    SetCompletion(all[1], 30);
    SetCompletion(all[2], 20);
    SetCompletion(all[3], 10);
    Seconds(0.6f);
    RankManager& ranks = *RankManager::instance;
    auto expectOneRowEach = [&] {
        std::set<const engine::SceneObject*> rows;
        std::set<int> ranksHeld;
        for (const Vanta::Ranker& r : ranks.racerRanks) rows.insert(r.racer.get());
        for (Statistics* s : all) ranksHeld.insert(s->rank);
        EXPECT_EQ(rows.size(), all.size()) << "every racer has exactly one row";
        EXPECT_EQ(ranksHeld, (std::set<int>{1, 2, 3, 4})) << "every rank is held once";
    };

    race->KnockoutRacer(all[0]);  // the leader times out
    Seconds(0.6f);
    expectOneRowEach();
    EXPECT_EQ(all[0]->rank, 4);
    EXPECT_EQ(all[1]->rank, 1);
    EXPECT_EQ(race->GetLastPlace(), all[3]);

    race->KnockoutRacer(all[2]);
    Seconds(0.6f);
    expectOneRowEach();
    EXPECT_EQ(all[2]->rank, 3) << "the latest out goes ahead of those out before";
    EXPECT_EQ(all[0]->rank, 4);
    EXPECT_EQ(ranks.racerRanks[2].racer.get(), &all[2]->sceneObject());
    EXPECT_EQ(ranks.racerRanks[3].racer.get(), &all[0]->sceneObject());
}

TEST_F(RankingTest, FinishersAreRankedInTheOrderTheyCrossTheLine) {
    // The standings lag by up to half a second: a racer that passes another just before the
    // line must still be paid for the position it crossed in.
    StandingRace();
    std::vector<Statistics*> all = RaceManager::AllRacers();
    SetCompletion(all[0], 99);
    SetCompletion(all[1], 98);
    SetCompletion(all[2], 97);
    SetCompletion(all[3], 96);
    Seconds(0.6f);
    ASSERT_EQ(all[0]->rank, 1);
    all[2]->FinishRace();
    EXPECT_EQ(all[2]->rank, 1) << "first across the line";
    all[0]->FinishRace();
    EXPECT_EQ(all[0]->rank, 2);
    Seconds(1.1f);
    EXPECT_EQ(all[2]->rank, 1);
    EXPECT_EQ(all[0]->rank, 2);
    EXPECT_EQ(all[1]->rank, 3);
    EXPECT_EQ(all[3]->rank, 4);
}

TEST(Ranker, CompareOrdersByTheKey) {
    Vanta::Ranker a, b;
    a.raceCompletion = 10;
    b.raceCompletion = 20;
    EXPECT_LT(Vanta::Ranker::Compare(a, b), 0);
    EXPECT_GT(Vanta::Ranker::Compare(b, a), 0);
    EXPECT_EQ(Vanta::Ranker::Compare(a, a), 0);
}

}  // namespace
}  // namespace vanta_test
