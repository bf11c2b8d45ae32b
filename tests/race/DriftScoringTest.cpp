// Drift scoring: the slide chain (points, multiplier, banking, failing on a hit), what
// scores nothing (slow, wrong way, penalty surface, a bike), and the chain running at the
// finish of a timed drift race.
#include "platform/physics/Physics.h"
#include "race/DriftPointController.h"
#include "tests/race/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace vanta_test {
namespace {

using Vanta::DriftPointController;
using Vanta::RaceManager;
using Vanta::Statistics;

class DriftScoringTest : public RaceFixture {
protected:
    // A drift race on the test ring; the player's mover holds `speed` m/s. Returns the
    // player's scorer once the countdown is over.
    DriftPointController* DriftRace(float speed, const std::function<void(RaceManager&)>& configure = {}) {
        track = BuildTrack();
        MakeRace(track, [&](RaceManager& r) {
            r._raceType = RaceManager::RaceType::Drift;
            if (configure) configure(r);
        });
        // The status label the scorer writes "+ 1,000" and "Drift Failed!" to.
        ui->driftUI.driftStatus = engine::CreateSceneObject("DriftStatus", &ui->transform())->Add<engine::Text>();
        Frames(1);
        player = Player();
        Mover(player)->speed = speed;
        RunUntil([] { return RaceManager::instance->raceStarted; }, 10);
        Seconds(0.5f);  // under way
        return player->Get<DriftPointController>();
    }
    void Slide(DriftPointController* d, float seconds) {
        d->drifting = true;
        Seconds(seconds);
        d->drifting = false;
    }
    int TimesShown(const std::string& text) const {
        int n = 0;
        for (const ShownText& s : shown) n += s.what == Vanta::RaceUI::Shown::DriftStatus && s.text == text;
        return n;
    }
    static engine::Contact Hit(float speed) {
        engine::Contact c;
        c.relativeVelocity = engine::Vector3(speed, 0, 0);
        return c;
    }
    TestTrack track;
    Statistics* player = nullptr;
};

TEST_F(DriftScoringTest, ChainsBankTheirPointsTimesTheMultiplier) {
    // One race, chain after chain: slide at `mph` for `slide` seconds, then drive on
    // straight for 3.1 s.
    struct Case {
        float slide;
        float mph;
        int multiplier;  // reached during the slide
        float banked;    // added to the total
        const char* shown;
    };
    const Case cases[] = {
        {2, 30, 1, 1000, "+ 1,000"},
        {12, 30, 3, 18000, "+ 18,000"},  // steps after 5 s and 10 s
        {2, 9, 1, 0, nullptr},           // below minDriftSpeed: nothing
    };
    DriftPointController* d = DriftRace(30 / 2.237f);
    ASSERT_NE(d, nullptr) << "added to the player's vehicle in a drift race";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slide << " s at " << c.mph << " mph");
        Mover(player)->speed = c.mph / 2.237f;
        Seconds(0.1f);  // the body takes the new speed at the next physics step
        const float before = d->totalDriftPoints;
        const size_t messages = shown.size();
        Slide(d, c.slide);
        EXPECT_EQ(d->driftMultiplier, c.multiplier);
        EXPECT_EQ(d->totalDriftPoints, before) << "nothing is banked while the pause runs";
        Seconds(3.1f);
        EXPECT_NEAR(d->totalDriftPoints - before, c.banked, c.multiplier);
        if (c.shown) {
            EXPECT_EQ(TimesShown(c.shown), 1);
            EXPECT_NEAR(d->bestDrift, c.banked, c.multiplier);
            EXPECT_NEAR(d->longestDrift, c.slide, 0.05f);
        } else {
            EXPECT_EQ(shown.size(), messages) << "no message for a chain that never started";
        }
        EXPECT_EQ(d->currentDriftPoints, 0);
        EXPECT_EQ(d->driftMultiplier, 1) << "a banked chain starts the multiplier again";
    }
}

TEST_F(DriftScoringTest, ASlideWithinThePauseCarriesTheChainOn) {
    DriftPointController* d = DriftRace(20);
    Slide(d, 3);
    Seconds(2);  // shorter than driftSuccessTime
    Slide(d, 3);
    EXPECT_EQ(d->driftMultiplier, 2) << "6 s of chain time";
    Seconds(3.1f);
    EXPECT_NEAR(d->totalDriftPoints, 2 * 3000, 4);
    EXPECT_NEAR(d->longestDrift, 6, 0.05f);
}

TEST_F(DriftScoringTest, AHardHitFailsTheChainAndASoftOneDoesNot) {
    DriftPointController* d = DriftRace(20);
    Slide(d, 2);
    d->OnContact(Hit(4));
    EXPECT_GT(d->currentDriftPoints, 900) << "a 4 m/s hit keeps the chain";
    Seconds(1.1f);  // past the second in which hits are not looked at; still in the pause
    d->OnContact(Hit(5));
    EXPECT_EQ(d->currentDriftPoints, 0);
    EXPECT_EQ(TimesShown("Drift Failed!"), 1);
    Seconds(3.1f);
    EXPECT_EQ(d->totalDriftPoints, 0) << "a failed chain is never banked";

    // A hit within a second of a looked-at one is ignored, even a hard one.
    Slide(d, 1);
    d->OnContact(Hit(1));
    d->OnContact(Hit(20));
    EXPECT_GT(d->currentDriftPoints, 400);
}

TEST_F(DriftScoringTest, SlidingTheWrongWayScoresNothing) {
    DriftPointController* d = DriftRace(-20);  // against the racing direction
    Seconds(1.5f);
    ASSERT_TRUE(player->goingWrongway);
    Slide(d, 2);
    EXPECT_EQ(d->currentDriftPoints, 0);
}

TEST_F(DriftScoringTest, SlidingOnAPenaltySurfaceScoresNothing) {
    DriftPointController* d = DriftRace(20);
    // A car whose wheels say it stands on a penalty surface (it has no wheels here, so it
    // never rewrites the flag).
    auto* car = player->sceneObject().Add<Vanta::Car_Controller>();
    car->onPenaltySurface = true;
    d->OnFirstFrame();  // takes the car controller
    Slide(d, 2);
    EXPECT_EQ(d->currentDriftPoints, 0);
    car->onPenaltySurface = false;
    Slide(d, 2);
    EXPECT_NEAR(d->currentDriftPoints, 1000, 1);
}

TEST_F(DriftScoringTest, TheChainRunningAtTheFinishIsBankedOnceAndPaysItsMedal) {
    DriftPointController* d = DriftRace(20, [](RaceManager& r) {
        r.timeLimit = true;
        r.driftTimeLimit = 6;
        r.raceRewards = {{1000, "", ""}, {500, "", ""}, {250, "", ""}};
    });
    ASSERT_EQ(RaceManager::instance->timerType, RaceManager::TimerType::CountDown);
    d->drifting = true;
    ASSERT_TRUE(RunUntil([&] { return player->finishedRace; }, 10)) << "the race ends by its timer";
    // 5.5 s of sliding (from half a second in): multiplier 2, 5,500 points: silver, paid
    // at the line although the rank manager has not looked at the total yet.
    EXPECT_NEAR(d->totalDriftPoints, 2 * 2750, 30);
    EXPECT_EQ(player->rank, 2);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "Reward Currency : 500"));
    Seconds(1);
    EXPECT_EQ(d->driftMultiplier, 1);
    EXPECT_NEAR(d->totalDriftPoints, 2 * 2750, 30) << "banked once";
    int banked = 0;
    for (const ShownText& s : shown) banked += s.what == Vanta::RaceUI::Shown::DriftStatus && s.text.rfind("+ ", 0) == 0;
    EXPECT_EQ(banked, 1);
}

TEST_F(DriftScoringTest, ABikeDoesNotDriftForPoints) {
    engine::SceneObject* bike = engine::CreateSceneObject("Bike");
    bike->SetActiveFlag(false);
    bike->Add<Vanta::Motorbike_Controller>();
    auto* d = bike->Add<DriftPointController>();
    bike->SetActiveFlag(true);
    EXPECT_FALSE(d->enabled());
}

}  // namespace
}  // namespace vanta_test
