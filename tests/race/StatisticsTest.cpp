// One racer's record: node registration and laps over the finish trigger, the final lap
// and the finish, best times in the store, checkpoints, and the automatic respawn of a
// racer on its roof or driving the wrong way.
#include <algorithm>

#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/Store.h"
#include "race/ProgressTracker.h"
#include "race/RaceEvents.h"
#include "replay/ReplayManager.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "tests/race/RaceFixture.h"

namespace vanta_test {
namespace {

using Vanta::RaceManager;
using Vanta::Statistics;
using RaceState = RaceManager::RaceState;

class StatisticsTest : public RaceFixture {
protected:
    // A race of the player alone (unless `racers` says otherwise), started and past "GO!".
    RaceManager* StartedRace(const std::function<void(RaceManager&)>& configure = {}, int racers = 1) {
        track = BuildTrack();
        RaceManager* race = MakeRace(track, [&](RaceManager& r) {
            r.totalRacers = racers;
            r.playerStartRank = 1;
            if (configure) configure(r);
        });
        RunUntil([&] { return race->raceStarted; }, 10);
        return race;
    }
    float LapLength() const { return track.circuit->Length(); }
    TestTrack track;
};

TEST_F(StatisticsTest, LapsCountOnlyAfterEveryNodeAndTheLastFinishes) {
    RaceManager* race = StartedRace();
    Statistics* player = Player();
    ASSERT_EQ(player->path.size(), 16u);
    EXPECT_EQ(player->lap, 1);
    // Node 0 lies just ahead of the grid: registered, with the node before it (the last
    // of the loop) as the respawn target.
    EXPECT_TRUE(player->passednodes[0]);
    EXPECT_EQ(player->lastPassedNode.get(), track.nodes.back());

    // The grid lies behind the line: crossing it at the start counts nothing.
    Seconds(2);
    EXPECT_EQ(player->lap, 1);
    EXPECT_GT(player->currentNodeNumber, 0);

    const float lapSeconds = LapLength() / Mover(player)->speed;
    RunUntil([&] { return player->lap == 2; }, lapSeconds + 2);
    EXPECT_EQ(player->lap, 2);
    EXPECT_FALSE(WasShown("Final Lap!"));
    EXPECT_GT(player->bestLapCounter(), lapSeconds * 0.8f);
    EXPECT_EQ(player->prevLapTime, RaceManager::FormatTime(player->prevLapCounter()));

    RunUntil([&] { return player->lap == 3; }, lapSeconds + 2);
    EXPECT_FALSE(player->finishedRace);
    const float lapThree = engine::Clock::now();
    Seconds(3);  // it waits for the faster lap's "New best time!" to go
    EXPECT_NEAR(ShownAt("Final Lap!"), lapThree + 2.5f, 0.1f);

    RunUntil([&] { return player->finishedRace; }, lapSeconds + 2);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_EQ(player->lap, 4);
    EXPECT_TRUE(race->raceCompleted);
    EXPECT_TRUE(WasShown("RACE COMPLETED"));
    // Handed to the computer driver to drive on.
    EXPECT_FALSE(player->Get<Vanta::PlayerControl>()->enabled());
    ASSERT_NE(player->Get<Vanta::OpponentControl>(), nullptr);
    EXPECT_TRUE(player->Get<Vanta::OpponentControl>()->enabled());
    RunUntil([&] { return race->_raceState == RaceState::Complete; }, 4);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
}

TEST_F(StatisticsTest, ReversingOverTheLineCountsNothing) {
    StartedRace();
    Statistics* player = Player();
    Seconds(3);  // over the line and on
    Mover(player)->speed = -40;
    Seconds(3);  // back over the line
    EXPECT_EQ(player->lap, 1);
}

TEST_F(StatisticsTest, OneLapRaceHasNoFinalLapMessage) {
    StartedRace([](RaceManager& r) { r.totalLaps = 1; });
    Statistics* player = Player();
    RunUntil([&] { return player->finishedRace; }, LapLength() / 40 + 3);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_FALSE(WasShown("Final Lap!"));
}

TEST_F(StatisticsTest, WithoutContinueAfterFinishTheInputStops) {
    StartedRace([](RaceManager& r) {
        r.totalLaps = 1;
        r.continueAfterFinish = false;
    });
    Statistics* player = Player();
    RunUntil([&] { return player->finishedRace; }, LapLength() / 40 + 3);
    EXPECT_FALSE(player->Get<Vanta::PlayerControl>()->enabled());
    EXPECT_EQ(player->Get<Vanta::OpponentControl>(), nullptr);
}

TEST_F(StatisticsTest, FinishStopsTheReplayRecording) {
    RaceManager* race = StartedRace([](RaceManager& r) {
        r.totalLaps = 1;
        r.autoStartReplay = true;
        r.sceneObject().Add<Vanta::ReplayManager>();
    });
    auto* replay = race->Get<Vanta::ReplayManager>();
    EXPECT_EQ(replay->replayState, Vanta::ReplayManager::ReplayState::Recording);
    Statistics* player = Player();
    RunUntil([&] { return player->finishedRace; }, 20);
    EXPECT_EQ(replay->replayState, Vanta::ReplayManager::ReplayState::NONE);
    EXPECT_EQ(replay->TotalFrames, replay->GetTotalFrames());
    // Three seconds on the race is complete; a recorded replay plays behind that panel.
    RunUntil([&] { return race->_raceState == RaceState::Complete; }, 4);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    EXPECT_EQ(replay->replayState, replay->TotalFrames > 0 ? Vanta::ReplayManager::ReplayState::Playing
                                                           : Vanta::ReplayManager::ReplayState::NONE);
}

TEST_F(StatisticsTest, BestTimeIsStoredOnTheFirstLapAndOnlyBeatenLater) {
    StartedRace([](RaceManager& r) { r.totalLaps = 3; });
    Statistics* player = Player();
    const std::string scene = engine::Scenes::Active().name;
    RunUntil([&] { return player->lap == 2; }, 20);
    ASSERT_TRUE(engine::Store::Has("BestTimeFloat" + scene));
    const float firstLap = engine::Store::GetFloat("BestTimeFloat" + scene);
    EXPECT_FLOAT_EQ(firstLap, player->prevLapCounter());
    EXPECT_EQ(engine::Store::GetString("BestTime" + scene), RaceManager::FormatTime(firstLap));
    EXPECT_TRUE(WasShown("New best time!"));

    // A slower lap changes nothing in the store.
    shown.clear();
    Mover(player)->speed = 25;
    RunUntil([&] { return player->lap == 3; }, 30);
    EXPECT_FLOAT_EQ(engine::Store::GetFloat("BestTimeFloat" + scene), firstLap);
    EXPECT_FLOAT_EQ(player->bestLapCounter(), firstLap);
    EXPECT_FALSE(WasShown("New best time!"));

    // A faster one replaces it.
    Mover(player)->speed = 60;
    RunUntil([&] { return player->lap == 4; }, 30);
    EXPECT_LT(engine::Store::GetFloat("BestTimeFloat" + scene), firstLap);
    EXPECT_EQ(engine::Store::GetString("BestTime" + scene), player->bestLapTime);
}

TEST_F(StatisticsTest, TheBestLapIsOneOfTheLapsToTheBit) {
    // Laps late in a long race, where the race clock is a long sum of frames: the lap each
    // crossing reports and the best lap kept are the same number.
    StartedRace([](RaceManager& r) { r.totalLaps = 6; });
    Statistics* player = Player();
    std::vector<float> laps;
    const int listening = Vanta::RaceEvents::Connect([&](const Vanta::RaceEvent& e) {
        if (e.kind == Vanta::RaceEvent::Kind::Lap) laps.push_back(e.lapSeconds);
    });
    const float speeds[] = {22, 21, 20, 21, 23, 20};
    for (int lap = 1; lap <= 6; ++lap) {
        Mover(player)->speed = speeds[lap - 1];
        ASSERT_TRUE(RunUntil([&] { return player->lap == lap + 1; }, 60));
    }
    Vanta::RaceEvents::Disconnect(listening);
    ASSERT_EQ(laps.size(), 6u);
    const float fastest = *std::min_element(laps.begin(), laps.end());
    EXPECT_EQ(fastest, laps[4]);
    EXPECT_EQ(player->bestLapCounter(), fastest);
    EXPECT_EQ(engine::Store::GetFloat("BestTimeFloat" + engine::Scenes::Active().name), fastest);
    EXPECT_EQ(player->prevLapCounter(), laps.back());
}

TEST_F(StatisticsTest, StoredBestFromAnEarlierRaceIsOnlyReplacedByAFasterLap) {
    const std::string scene = engine::Scenes::Active().name;
    engine::Store::SetFloat("BestTimeFloat" + scene, 1.f);
    engine::Store::SetString("BestTime" + scene, "00:01:00");
    StartedRace();
    Statistics* player = Player();
    RunUntil([&] { return player->lap == 2; }, 20);
    EXPECT_EQ(engine::Store::GetString("BestTime" + scene), "00:01:00");
    EXPECT_FALSE(WasShown("New best time!"));
}

// A count-down lap timer holds the time left: it must never become the track's best, and a
// best spoilt that way (or zeroed) gives way to the next real lap.
struct StoredBestCase {
    RaceManager::RaceType type;
    bool storedBefore;
    float stored;
    bool storedAfter;  // a best lap of this race is in the store afterwards
};

class StoredBestTest : public StatisticsTest, public ::testing::WithParamInterface<StoredBestCase> {};

TEST_P(StoredBestTest, OnlyLapsTimedUpwardReachTheStoredBestAndABestOfZeroOrBelowIsNone) {
    const StoredBestCase c = GetParam();
    const std::string scene = engine::Scenes::Active().name;
    if (c.storedBefore) {
        engine::Store::SetFloat("BestTimeFloat" + scene, c.stored);
        engine::Store::SetString("BestTime" + scene, RaceManager::FormatTime(c.stored));
    }
    StartedRace(
        [&](RaceManager& r) {
            r._raceType = c.type;
            r.initialCheckpointTime = 500;
            r.eliminationTime = 500;
        },
        c.type == RaceManager::RaceType::Elimination ? 2 : 1);
    Statistics* player = Player();
    RunUntil([&] { return player->lap == 2; }, LapLength() / Mover(player)->speed + 3);
    ASSERT_EQ(player->lap, 2);
    // Its own best lap is how long the lap took, whichever way the clock ran.
    EXPECT_NEAR(player->bestLapCounter(), player->totalTimeCounter(), 0.5f);
    if (c.storedAfter) {
        EXPECT_FLOAT_EQ(engine::Store::GetFloat("BestTimeFloat" + scene), player->bestLapCounter());
        EXPECT_EQ(engine::Store::GetString("BestTime" + scene), player->bestLapTime);
    } else {
        EXPECT_EQ(engine::Store::Has("BestTimeFloat" + scene), c.storedBefore);
        EXPECT_FLOAT_EQ(Statistics::StoredBestTime(scene), 0.f) << "a time left is no best lap";
    }
}

INSTANTIATE_TEST_SUITE_P(Races, StoredBestTest,
                         ::testing::Values(StoredBestCase{RaceManager::RaceType::Circuit, true, -91.82f, true},
                                           StoredBestCase{RaceManager::RaceType::Circuit, true, 0.f, true},
                                           StoredBestCase{RaceManager::RaceType::Checkpoints, false, 0.f, false},
                                           StoredBestCase{RaceManager::RaceType::Elimination, false, 0.f, false},
                                           StoredBestCase{RaceManager::RaceType::Checkpoints, true, -91.82f, false}));

TEST_F(StatisticsTest, TimeCheckpointAddsOncePerLap) {
    track = BuildTrack();
    engine::SceneObject* cp = AddCheckpoint(track, 100, true, 15);
    AddCheckpoint(track, 200, false);  // a speed trap: not counted in a checkpoints race
    RaceManager* race = MakeRace(track, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Checkpoints;
        r.totalRacers = 1;
        r.playerStartRank = 1;
        r.initialCheckpointTime = 100;
    });
    RunUntil([&] { return race->raceStarted; }, 10);
    Statistics* player = Player();
    ASSERT_EQ(player->checkpoints.size(), 1u);
    Mover(player)->SetEnabled(false);

    const float before = player->lapTimeCounter();
    player->EnterTrigger(*cp);
    player->EnterTrigger(*cp);
    EXPECT_NEAR(player->lapTimeCounter(), before + 15.f, 0.01f);
    EXPECT_EQ(player->checkpoint, 1);
    Frames(1);
    EXPECT_TRUE(WasShown("+ 00:15:00"));

    // After the next lap it counts again; the count-down clock runs on across the line.
    player->passedAllNodes = true;
    player->EnterTrigger(*track.finish);
    const float afterLap = player->lapTimeCounter();
    EXPECT_GT(afterLap, 100.f) << "a count-down lap timer is not reset at the line";
    player->EnterTrigger(*cp);
    EXPECT_NEAR(player->lapTimeCounter(), afterLap + 15.f, 0.01f);
    EXPECT_EQ(player->checkpoint, 2);
}

TEST_F(StatisticsTest, CheckpointsCountOnlyInTheirRaceType) {
    track = BuildTrack();
    engine::SceneObject* time = AddCheckpoint(track, 100, true);
    engine::SceneObject* trap = AddCheckpoint(track, 200, false);
    MakeRace(track, [](RaceManager& r) {
        r.totalRacers = 1;
        r.playerStartRank = 1;
    });
    Frames(1);
    Statistics* player = Player();
    EXPECT_TRUE(player->checkpoints.empty());
    player->EnterTrigger(*time);
    player->EnterTrigger(*trap);
    EXPECT_EQ(player->checkpoint, 0);
    EXPECT_EQ(player->speedRecord, 0.f);
}

TEST_F(StatisticsTest, SpeedTrapAddsTheVehiclesShownSpeed) {
    track = BuildTrack();
    engine::SceneObject* trap = AddCheckpoint(track, 100, false);
    engine::SceneObject* trap2 = AddCheckpoint(track, 300, false);
    MakeRace(track, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::SpeedTrap;
        r.totalRacers = 1;
        r.playerStartRank = 1;
    });
    Frames(1);
    Statistics* player = Player();
    ASSERT_EQ(player->checkpoints.size(), 2u);
    // A car and a motorbike controller on one vehicle: the motorbike's reading wins.
    auto* car = player->sceneObject().Add<Vanta::Car_Controller>();
    auto* bike = player->sceneObject().Add<Vanta::Motorbike_Controller>();
    car->currentSpeed = 200;
    bike->currentSpeed = 57.5f;
    player->EnterTrigger(*trap);
    player->EnterTrigger(*trap);  // once per lap
    EXPECT_FLOAT_EQ(player->speedRecord, 57.5f);
    bike->currentSpeed = 80;
    player->EnterTrigger(*trap2);
    EXPECT_FLOAT_EQ(player->speedRecord, 137.5f);
    Seconds(3);
    EXPECT_TRUE(WasShown("+ 57.5 mph"));
    EXPECT_TRUE(WasShown("+ 80 mph"));
    EXPECT_EQ(player->checkpoint, 0) << "speed traps are no time checkpoints";
}

TEST_F(StatisticsTest, RacerOnItsRoofIsPutBackAfterFiveSeconds) {
    struct Case {
        float roll;
        bool respawned;
    };
    for (const Case c : {Case{90, true}, Case{270, true}, Case{80, false}, Case{280, false}}) {
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        RaceManager* race = StartedRace();
        Statistics* player = Player();
        Seconds(4);  // a few nodes registered
        Mover(player)->SetEnabled(false);
        player->Get<engine::RigidBody>()->SetVelocity({0, 0, 0});
        engine::Transform* back = player->lastPassedNode;
        ASSERT_NE(back, track.nodes[0]);
        player->transform().SetRotation(engine::Euler(0, 90, c.roll));
        Seconds(4.9f);
        EXPECT_GT(engine::Distance(player->transform().position(), back->position()), 2.f) << c.roll;
        Seconds(0.3f);
        const bool atNode = engine::Distance(player->transform().position(), back->position()) < 0.5f;
        EXPECT_EQ(atNode, c.respawned) << "roll " << c.roll;
        EXPECT_EQ(player->reviveTimer() == 0.f, true);
        (void)race;
    }
}

TEST_F(StatisticsTest, RacerThrownFarOffTheLineIsPutBackAfterFiveSeconds) {
    // Far to the side, or down under the road (or on the ground outside the barriers, below
    // it) however near the line: both are off the track.
    struct Case {
        float across;  // metres to the side of the racing line
        float below;   // metres below it
        bool respawned;
    };
    for (const Case c : {Case{25, 0, true}, Case{10, 0, false}, Case{0, 3, true}, Case{10, 2, true}, Case{0, 1, false}}) {
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        StartedRace();
        Statistics* player = Player();
        Seconds(4);
        Mover(player)->SetEnabled(false);
        player->Get<engine::RigidBody>()->SetVelocity({0, 0, 0});
        engine::Transform* back = player->lastPassedNode;
        const engine::Vector3 side = player->transform().right();
        player->transform().SetPosition(player->transform().position() + side * c.across - engine::Vec3::up * c.below);
        Seconds(4.9f);
        EXPECT_GT(engine::Distance(player->transform().position(), back->position()), 2.f) << c.across;
        Seconds(0.3f);
        const bool atNode = engine::Distance(player->transform().position(), back->position()) < 0.5f;
        EXPECT_EQ(atNode, c.respawned) << c.across << " m off the line, " << c.below << " m below it";
    }
}

TEST_F(StatisticsTest, OffTheTrackIsOutsideTheBarriersWhereTheLineSaysWhereTheyStand) {
    // A 12 m road with a 15 m gravel trap on its right and a 2 m verge on its left, the
    // barriers 1 m thick; the racer is put across the line from its progress point.
    struct Case {
        const char* where;
        float lateral;  // metres right of the racing line
        float below;    // metres below it
        bool respawned;
    };
    const Case cases[] = {
        {"deep in the gravel trap, 19 m from the line", 19, 0, false},
        {"on the left verge", -7, 0, false},
        {"behind the trap's barrier", 23.5f, 0, true},
        {"behind the left barrier, only 10 m from the line", -10, 0, true},
        {"under the road", 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        StartedRace();
        track.circuit->spans.assign(track.nodes.size(), Vanta::TrackSpan{-8, -6, 6, 21});
        track.circuit->barrierThickness = 1;
        Statistics* player = Player();
        Seconds(4);
        Mover(player)->SetEnabled(false);
        player->Get<engine::RigidBody>()->SetVelocity({0, 0, 0});
        engine::Transform* back = player->lastPassedNode;
        const Vanta::RoutePoint& p = player->Get<Vanta::ProgressTracker>()->progressPoint;
        const engine::Vector3 right = engine::Normalized(engine::Cross(engine::Vec3::up, p.direction));
        player->transform().SetPosition(p.position + right * c.lateral - engine::Vec3::up * c.below);
        Seconds(4.9f);
        EXPECT_GT(engine::Distance(player->transform().position(), back->position()), 2.f);
        Seconds(0.3f);
        const bool atNode = engine::Distance(player->transform().position(), back->position()) < 0.5f;
        EXPECT_EQ(atNode, c.respawned);
    }
}

TEST_F(StatisticsTest, WrongWaySetsTheFlagAndRespawnsWhenForced) {
    StartedRace([](RaceManager& r) { r.forceWrongwayRespawn = true; });
    Statistics* player = Player();
    Seconds(4);
    TrackMover* mover = Mover(player);

    mover->speed = -4;  // too slow to count
    Seconds(2);
    EXPECT_EQ(player->wrongwayTimer(), 0.f);
    EXPECT_FALSE(player->goingWrongway);

    mover->speed = -10;
    Seconds(0.9f);
    EXPECT_FALSE(player->goingWrongway);
    Seconds(0.2f);
    EXPECT_TRUE(player->goingWrongway);
    // Five more seconds the wrong way: put back, with the collision grace on its parts.
    engine::SceneObject& body = player->transform().Find("Body")->sceneObject();
    const int ignore = engine::Layers::Index("IgnoreCollision");
    Seconds(4.8f);
    EXPECT_NE(body.layer(), ignore);
    Seconds(0.4f);
    EXPECT_EQ(body.layer(), ignore);
    EXPECT_EQ(player->reviveTimer(), 0.f);
}

TEST_F(StatisticsTest, WrongWayAloneDoesNotRespawn) {
    StartedRace();
    Statistics* player = Player();
    Seconds(4);
    Mover(player)->speed = -10;
    Seconds(8);
    EXPECT_TRUE(player->goingWrongway);
    EXPECT_EQ(player->reviveTimer(), 0.f);
}

TEST_F(StatisticsTest, WithoutARaceManagerTheRecordSwitchesItselfOff) {
    engine::SceneObject* g = engine::CreateSceneObject("Loose");
    Statistics* s = g->Add<Statistics>();
    Frames(2);
    EXPECT_FALSE(s->enabled());
    EXPECT_EQ(s->lap, 0);
}

}  // namespace
}  // namespace vanta_test
