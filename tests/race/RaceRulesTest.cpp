// The rules that end a racer's race early: lap knockout, elimination on a timer and the
// checkpoints race's time-out; and the time trial's start at the line.
#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/render/MeshDrawer.h"
#include "race/TimeTrialConfig.h"
#include "race/ProgressTracker.h"
#include "replay/GhostVehicle.h"
#include "tests/race/RaceFixture.h"

namespace vanta_test {
namespace {

using Vanta::RaceManager;
using Vanta::Statistics;
using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// Each test follows the same path: Race builds the track, spawns the racers and gives them speeds,
// RememberSlots records who stands where, and BySlot hands the racers out by index, so racers[0]
// is the one in slot 1.
class RaceRulesTest : public RaceFixture {
protected:
    // `speeds[k]` for the racer in grid slot k + 1; the player takes slot `playerSlot`.
    RaceManager* Race(RaceType type, std::vector<float> speeds, int playerSlot,
                      const std::function<void(RaceManager&)>& configure = {}) {
        // The track gets one slot per speed, because the loop below uses the slot index to read
        // `speeds`; more slots than speeds would read past the end.
        track = BuildTrack(16, 80, static_cast<int>(speeds.size()));
        RaceManager* race = MakeRace(track, [&](RaceManager& r) {
            r._raceType = type;
            r.totalRacers = static_cast<int>(speeds.size());
            r.playerStartRank = playerSlot;
            // Runs last, so a test can override the values set above as well as add its own, such
            // as totalLaps or initialCheckpointTime.
            if (configure) configure(r);
        });
        Frames(1);
        // Racers are matched to slots by position, not by their order in AllRacers. This works
        // only while they still stand on the grid; one more than half a metre from its slot would
        // keep its old speed.
        for (Statistics* s : RaceManager::AllRacers()) {
            for (size_t k = 0; k < track.slots.size(); ++k)
                if (engine::Distance(s->transform().position(), track.slots[k]->position()) < 0.5f)
                    Mover(s)->speed = speeds[k];
        }
        return race;
    }
    // Racers in grid order, as they were spawned.
    std::vector<Statistics*> BySlot() const {
        // The result is a copy of the slots as last remembered: empty before RememberSlots has
        // run, and null for a slot where no racer was found.
        std::vector<Statistics*> out;
        for (const engine::Ref<Statistics>& r : slotRacers) out.push_back(r);
        return out;
    }
    void RememberSlots() {
        // Call this straight after Race, before the racers drive off: it compares positions with
        // the slots. Clearing to null first keeps a racer from an earlier call from staying in a
        // slot that now matches nobody.
        slotRacers.assign(track.slots.size(), nullptr);
        for (Statistics* s : RaceManager::AllRacers())
            for (size_t k = 0; k < track.slots.size(); ++k)
                if (engine::Distance(s->transform().position(), track.slots[k]->position()) < 0.5f) slotRacers[k] = s;
    }
    TestTrack track;
    std::vector<engine::Ref<Statistics>> slotRacers;
};

TEST_F(RaceRulesTest, LapKnockoutOfFourKnocksOutTheLastWhenThirdCompletesALap) {
    // Slot 1 fastest ... slot 4 slowest; the player leads.
    RaceManager* race = Race(RaceType::LapKnockout, {44, 40, 36, 32}, 1);
    RememberSlots();
    std::vector<Statistics*> racers = BySlot();
    // One racer goes out per lap until one is left, so the laps are the racers less one: 3 for
    // four racers, 2 for three and 1 for two in the tests here.
    EXPECT_EQ(race->totalLaps, 3);
    // Stops between the second and the third crossing, the last moment at which nobody may be out
    // yet.
    RunUntil([&] { return racers[1]->lap == 2; }, 30);
    EXPECT_EQ(racers[0]->lap, 2);
    EXPECT_FALSE(racers[3]->knockedOut) << "the first two across the line knock out nobody";
    RunUntil([&] { return racers[2]->lap == 2; }, 30);
    EXPECT_TRUE(racers[3]->knockedOut) << "the third across the line knocks out the last";
    EXPECT_FALSE(racers[1]->knockedOut);
    EXPECT_EQ(Vanta::RankManager::instance->currentRacers, 3);
    EXPECT_TRUE(WasShown(racers[3]->racerDetails.racerName + " knocked out."));
}

TEST_F(RaceRulesTest, LapKnockoutOfThreeEndsWithTheLeaderFinishing) {
    // The player runs second.
    RaceManager* race = Race(RaceType::LapKnockout, {44, 40, 36}, 2);
    RememberSlots();
    std::vector<Statistics*> racers = BySlot();
    ASSERT_EQ(race->totalLaps, 2);
    // With three racers the second crossing already leaves a single racer on the lap, so the
    // knockout comes one crossing earlier than with four.
    RunUntil([&] { return racers[2]->knockedOut; }, 30);
    EXPECT_EQ(racers[1]->lap, 2) << "knocked out when the second-placed racer crosses the line";
    EXPECT_FALSE(racers[0]->knockedOut);

    RunUntil([&] { return racers[0]->finishedRace; }, 30);
    EXPECT_TRUE(racers[1]->knockedOut) << "the leader's finish knocks out the other remaining racer";
    // The race state follows the player, not the winner: slot 1 has finished, yet the state is
    // KnockedOut because the player in slot 2 is out.
    EXPECT_EQ(race->_raceState, RaceState::KnockedOut);
    EXPECT_TRUE(WasShown("KNOCKED OUT"));
    EXPECT_TRUE(WasShown("You were knocked out of the race."));
    // The computer drives the player's vehicle on.
    Statistics* player = Player();
    EXPECT_FALSE(player->Get<Vanta::PlayerControl>()->enabled());
    EXPECT_TRUE(player->Get<Vanta::OpponentControl>()->enabled());
}

TEST_F(RaceRulesTest, LapKnockoutPhotoFinishKnocksOutTheRacerSecondAcrossTheLine) {
    // Two racers, one lap: the player trails the opponent to the last metres and passes it
    // on the line, faster than the standings can follow.
    RaceManager* race = Race(RaceType::LapKnockout, {40, 40}, 2);
    // Equal speeds keep the grid order, so the opponent in slot 1 stays ahead until the test moves
    // the player.
    RememberSlots();
    Statistics* opponent = BySlot()[0];
    Statistics* player = BySlot()[1];
    ASSERT_EQ(race->totalLaps, 1);
    const float lap = track.circuit->Length();
    // Both slow down short of the line (the racers' bodies reach the trigger about 2 m
    // before it), then in one step the player draws level and reaches it first.
    ASSERT_TRUE(RunUntil([&] { return Mover(opponent)->distance >= lap - 6.f; }, 30));
    Mover(opponent)->speed = Mover(player)->speed = 10;
    ASSERT_TRUE(RunUntil([&] { return Mover(opponent)->distance >= lap - 2.6f; }, 2));
    // Guards the setup: if the opponent had already crossed, or the two had not been ranked yet,
    // the pass below would prove nothing.
    ASSERT_EQ(opponent->lap, 1);
    ASSERT_GT(opponent->rank, 0);
    ASSERT_LT(Mover(player)->distance, Mover(opponent)->distance);
    // Still 0.1 m behind, so the standings have no reason to put the player first before the line.
    // The trigger is about 0.6 m ahead of the opponent; at 120 against 10 the player covers its
    // 0.7 m while the opponent covers about 0.06 m.
    Mover(player)->distance = Mover(opponent)->distance - 0.1f;
    Mover(player)->speed = 120;
    // Waits for either outcome, so that a wrong one also ends the wait and is reported by the
    // checks below.
    ASSERT_TRUE(RunUntil([&] { return opponent->finishedRace || opponent->knockedOut; }, 2));
    Frames(2);

    EXPECT_TRUE(player->finishedRace);
    EXPECT_FALSE(player->knockedOut) << "the winner is not knocked out";
    EXPECT_EQ(player->rank, 1);
    EXPECT_TRUE(opponent->knockedOut) << "second across the line, last of the lap";
    EXPECT_EQ(opponent->rank, 2);
    EXPECT_NE(race->_raceState, RaceState::KnockedOut);
    EXPECT_FALSE(WasShown("KNOCKED OUT"));
}

TEST_F(RaceRulesTest, EliminationEveryThirtySecondsUntilThePlayerIsAlone) {
    // A hundred laps keep anyone from finishing by distance during the ninety seconds the
    // eliminations take.
    RaceManager* race = Race(RaceType::Elimination, {44, 40, 36, 32}, 1, [](RaceManager& r) { r.totalLaps = 100; });
    RememberSlots();
    std::vector<Statistics*> racers = BySlot();
    RunUntil([&] { return race->raceStarted; }, 10);
    // Time is taken from the start of the race, so the wait before it does not count towards the
    // first thirty seconds.
    const float go = engine::Clock::now();
    // The slowest racer is last each time, so the slots empty from the back: k = 3 is due at 30 s,
    // k = 2 at 60 s and k = 1 at 90 s.
    for (int k = 3; k >= 1; --k) {
        RunUntil([&] { return racers[static_cast<size_t>(k)]->knockedOut; }, 40);
        EXPECT_NEAR(engine::Clock::now() - go, 30.f * static_cast<float>(4 - k), 0.1f) << "slot " << k + 1;
        EXPECT_TRUE(WasShown(racers[static_cast<size_t>(k)]->racerDetails.racerName + " eliminated."));
    }
    Frames(1);
    EXPECT_TRUE(racers[0]->finishedRace) << "the last one left wins";
    EXPECT_TRUE(race->raceCompleted);
    EXPECT_EQ(Vanta::RankManager::instance->currentRacers, 1);
}

TEST_F(RaceRulesTest, EliminatedPlayerWatchesTheRestGoOn) {
    RaceManager* race = Race(RaceType::Elimination, {44, 40, 36, 32}, 4, [](RaceManager& r) { r.totalLaps = 100; });
    RememberSlots();
    std::vector<Statistics*> racers = BySlot();
    Statistics* player = Player();
    ASSERT_EQ(player, racers[3]);
    // The limit is counted from before the start, so it has to cover the wait for the start as
    // well as the thirty seconds.
    RunUntil([&] { return player->knockedOut; }, 45);
    EXPECT_EQ(race->_raceState, RaceState::KnockedOut);
    EXPECT_TRUE(WasShown("ELIMINATED"));
    EXPECT_TRUE(WasShown("You were eliminated from the race."));
    EXPECT_TRUE(player->Get<Vanta::OpponentControl>()->enabled());
    // The opponents are still eliminated every thirty seconds.
    RunUntil([&] { return racers[2]->knockedOut; }, 31);
    // RunUntil also returns when its time is up, so the flag is checked again to tell an
    // elimination from an expired wait.
    EXPECT_TRUE(racers[2]->knockedOut);
    RunUntil([&] { return racers[1]->knockedOut; }, 31);
    EXPECT_TRUE(racers[1]->knockedOut);
    EXPECT_FALSE(racers[0]->knockedOut);
    EXPECT_FALSE(race->raceCompleted) << "an opponent left alone ends nothing";
}

TEST_F(RaceRulesTest, CheckpointRaceTimesOutWhoRunsOutOfTime) {
    // Both racers drive at the same speed with the same 5 s, so they run out together and one wait
    // on the player serves for both.
    RaceManager* race = Race(RaceType::Checkpoints, {40, 40}, 1, [](RaceManager& r) { r.initialCheckpointTime = 5; });
    RememberSlots();
    std::vector<Statistics*> racers = BySlot();
    RunUntil([&] { return race->raceStarted; }, 10);
    RunUntil([&] { return racers[0]->knockedOut; }, 6);
    EXPECT_TRUE(racers[0]->knockedOut);
    EXPECT_TRUE(racers[1]->knockedOut);
    EXPECT_TRUE(WasShown("TIMED OUT"));
    EXPECT_TRUE(WasShown("You were knocked out of the race."));
    Seconds(5);  // messages wait their turn
    EXPECT_TRUE(WasShown(racers[1]->racerDetails.racerName + " timed out."));
    // Timers stop at the knockout.
    const float frozen = racers[1]->lapTimeCounter();
    EXPECT_LE(frozen, 0.f);
    Seconds(1);
    // Exact equality is meant: a counter that is still running would differ after a second,
    // however little.
    EXPECT_EQ(racers[1]->lapTimeCounter(), frozen);
}

TEST_F(RaceRulesTest, TimeTrialDrivesToTheLineAndStartsThere) {
    track = BuildTrack();
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r._raceType = RaceType::TimeTrial; });
    Frames(1);
    Statistics* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_LT(engine::Distance(player->transform().position(), track.timeTrialStart->transform().position()), 0.01f);
    EXPECT_TRUE(WasShown("Auto Drive..."));
    // The state is Racing from the first frame, while raceStarted stays false until the line is
    // crossed; the two must not be taken for the same thing.
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_TRUE(player->Get<Vanta::OpponentControl>()->enabled());
    EXPECT_FALSE(player->Get<Vanta::PlayerControl>()->enabled());
    EXPECT_NE(player->Get<Vanta::GhostVehicle>(), nullptr);

    Seconds(4);
    EXPECT_FALSE(race->raceStarted) << "no countdown in a time trial";
    EXPECT_EQ(player->lapTimeCounter(), 0.f) << "no clock before the line";

    Mover(player)->waitForStart = false;  // the run-up
    RunUntil([&] { return race->raceStarted; }, 5);
    ASSERT_TRUE(race->raceStarted);
    EXPECT_TRUE(WasShown("GO!"));
    EXPECT_EQ(player->lap, 1) << "the first crossing is no lap";
    // The controls change hands at the line: the computer drives the run-up and the player takes
    // over from here.
    EXPECT_TRUE(player->Get<Vanta::PlayerControl>()->enabled());
    EXPECT_FALSE(player->Get<Vanta::OpponentControl>()->enabled());
    EXPECT_TRUE(player->Get<Vanta::GhostVehicle>()->record);
    Seconds(1.2f);
    EXPECT_EQ(player->Get<Vanta::TimeTrialConfig>(), nullptr) << "later crossings are laps only";

    // Back over the line without covering the path counts nothing; laps never end it.
    Mover(player)->speed = -40;
    Seconds(2);
    // The same 2 s at the same speed undo the way back, 80 m each way, so the player returns to
    // where it turned, having crossed the line in both directions with the lap still at 1.
    Mover(player)->speed = 40;
    Seconds(2);
    EXPECT_EQ(player->lap, 1);
    RunUntil([&] { return player->lap == 2; }, 20);
    // The lap just driven comes back as a ghost: no player, no racer, driven through.
    ASSERT_TRUE(race->activeGhostCar);
    engine::SceneObject& ghost = *race->activeGhostCar;
    EXPECT_EQ(ghost.name, "Ghost");
    EXPECT_EQ(ghost.tag, "Untagged");
    EXPECT_EQ(ghost.transform().Find("Body")->sceneObject().layer(), engine::Layers::Index("IgnoreCollision"));
    // The next frame may destroy the ghost, which would leave the plain reference above dangling.
    // The Ref can be tested afterwards.
    engine::Ref<engine::SceneObject> ghostRef = race->activeGhostCar;
    Frames(1);
    // Gone already when it holds too few frames to play; a racer no longer either way.
    if (ghostRef) {
        EXPECT_EQ(ghostRef->Get<Statistics>(), nullptr);
    }
    EXPECT_EQ(RaceManager::AllRacers().size(), 1u);
    // The ghost is made from a lap of the player's vehicle, so a tag left on it could make this
    // lookup find the ghost instead of the player.
    EXPECT_EQ(engine::Scene::FindByTag("Player"), &player->sceneObject());

    RunUntil([&] { return player->lap == 5; }, 60);
    EXPECT_EQ(player->lap, 5);
    EXPECT_FALSE(player->finishedRace);
}

TEST_F(RaceRulesTest, GhostLooksTranslucentWithoutTouchingTheSharedMaterial) {
    track = BuildTrack();
    // Without a player car nothing spawns, so ChangeMaterial is tested on a hand-built car alone.
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.playerCar = nullptr; });
    engine::SceneObject* car = engine::CreateSceneObject("Car");
    auto shared = std::make_shared<engine::Material>();
    shared->color = engine::Color::red;
    auto* one = car->Add<engine::MeshDrawer>();
    one->sharedMaterials = {shared};
    // A drawer on a child with two material entries shows that the change reaches below the root
    // and covers each entry, not just the first.
    auto* two = engine::CreateSceneObject("Wheels", &car->transform())->Add<engine::MeshDrawer>();
    two->sharedMaterials = {shared, shared};

    race->ChangeMaterial(car);
    EXPECT_FLOAT_EQ(one->material()->color.a, 0.3f);
    EXPECT_EQ(one->material()->color.r, 1.f);
    EXPECT_EQ(one->material()->shader->name, "Transparent/Diffuse");
    for (const auto& m : two->materials()) EXPECT_FLOAT_EQ(m->color.a, 0.3f);
    // The drawers must have received their own copies: writing the alpha into the shared material
    // would fade every other object that uses it.
    EXPECT_EQ(shared->color, engine::Color::red);

    race->useGhostMaterial = true;
    race->ghostMaterial = std::make_shared<engine::Material>();
    race->ChangeMaterial(car);
    // Pointers are compared because a given ghost material is assigned as it is, unlike the copies
    // made above. It also replaces the translucent copies from the first call.
    EXPECT_EQ(one->material(), race->ghostMaterial);
    EXPECT_EQ(two->materials()[1], race->ghostMaterial);
}

TEST_F(RaceRulesTest, TimeTrialWithoutAutoDriveLeavesThePlayerDriving) {
    track = BuildTrack();
    MakeRace(track, [](RaceManager& r) {
        r._raceType = RaceType::TimeTrial;
        r.timeTrialAutoDrive = false;
    });
    Frames(1);
    EXPECT_FALSE(WasShown("Auto Drive..."));
    // Already enabled after the first frame; with auto drive the player gets control only at the
    // line.
    EXPECT_TRUE(Player()->Get<Vanta::PlayerControl>()->enabled());
}

}  // namespace
}  // namespace vanta_test
