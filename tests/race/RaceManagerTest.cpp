// Setting up and starting a race: the race-type adjustments, the grid, names, the
// countdown, pausing, respawning and the time format.
#include <set>

#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/physics/RigidBody.h"
#include "race/DataLoader.h"
#include "race/TimeTrialConfig.h"
#include "race/WaypointCircuit.h"
#include "race/rules/RaceRules.h"
#include "tests/race/RaceFixture.h"

namespace vanta_test {
namespace {

using engine::LogLevel;
using Vanta::RaceManager;
using Vanta::Statistics;
using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

TEST(FormatTime, MinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions are cut, not rounded: 59.999 stays at 59:99 instead of turning into a minute.
    // Below zero the minutes round down while seconds and hundredths keep their sign, so -75 s is
    // minute -2 with -15 s left over.
    const Case cases[] = {
        {0.f, "00:00:00"},     {83.456f, "01:23:45"}, {59.999f, "00:59:99"}, {60.f, "01:00:00"},
        {15.f, "00:15:00"},    {3600.f, "60:00:00"},  {6000.5f, "100:00:50"},
        {-0.5f, "-01:00:-50"},  // a count-down timer just past zero
        {-0.05f, "-01:00:-05"}, {-75.f, "-02:-15:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(RaceManager::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(RaceRules, EveryRaceTypeHasRulesOfItsOwn) {
    // A race type without its unit would silently race as a circuit.
    std::set<const Vanta::RaceRules*> seen;
    // Walks the described enumerators, so a race type added to the enum is checked here without
    // touching the loop. Only the count below has to be raised with it.
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<RaceManager::RaceType>>([&](auto e) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(Vanta::RaceRules::Registered(e.value));
        seen.insert(&Vanta::RaceRules::Of(e.value));
    });
    // The set holds addresses, so two types sharing one unit would leave it short.
    EXPECT_EQ(seen.size(), 7u) << "one unit per type";
}

TEST(RaceManagerHelpers, SetValueAndReplaceString) {
    // SetValue limits a number to the range from 1 to the given maximum: 6 of 4 becomes 4, and
    // both 0 and -2 become 1.
    EXPECT_EQ(RaceManager::SetValue(6, 4), 4);
    EXPECT_EQ(RaceManager::SetValue(3, 4), 3);
    EXPECT_EQ(RaceManager::SetValue(0, 4), 1);
    EXPECT_EQ(RaceManager::SetValue(-2, 4), 1);
    // Both copies of the suffix go, not just the first.
    EXPECT_EQ(RaceManager::ReplaceString("Red(Clone)(Clone)", "(Clone)"), "Red");
    EXPECT_EQ(RaceManager::ReplaceString("Red", ""), "Red");
}

using RaceManagerTest = RaceFixture;

// --- the grid --------------------------------------------------------------------------

TEST_F(RaceManagerTest, GridClampsRacersPlayerSlotAndLaps) {
    struct Case {
        int racers, startRank, laps;
        int expectRacers, expectRank, expectLaps;
    };
    const Case cases[] = {
        {6, 2, 0, 4, 2, 1},      // more racers than slots; no laps
        {4, 9, 5000, 4, 4, 1000},  // a slot beyond the grid; too many laps
        {3, 3, 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        // Clears the previous case's world, so that scene lookups and the racer list see nothing
        // but the track and racers built next.
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        TestTrack track = BuildTrack(16, 80, 4);
        RaceManager* race = MakeRace(track, [&](RaceManager& r) {
            r.totalRacers = c.racers;
            r.playerStartRank = c.startRank;
            r.totalLaps = c.laps;
        });
        // The racers are looked at after one frame, long before the start, so their movers are
        // still holding them on their slots.
        Frames(1);
        EXPECT_EQ(race->totalRacers, c.expectRacers);
        EXPECT_EQ(static_cast<int>(RaceManager::AllRacers().size()), c.expectRacers);
        EXPECT_EQ(race->playerStartRank, c.expectRank);
        EXPECT_EQ(race->totalLaps, c.expectLaps);
        ASSERT_NE(Player(), nullptr);
        // Ranks count from 1 and slots from 0: rank 2 stands on slots[1]. In the second case the
        // asked-for rank 9 is cut to 4, the last slot.
        EXPECT_LT(engine::Distance(Player()->transform().position(), track.slots[c.expectRank - 1]->position()), 0.01f);
        EXPECT_EQ(Player()->sceneObject().name, "TestBike") << "the copy's \"(Clone)\" is taken off";
    }
}

TEST_F(RaceManagerTest, RandomPlayerSlotNeverTakesTheLastOne) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        // Seeded before the race is made, since the slot is drawn during set-up. Fixed seeds make
        // the outcome the same on every run.
        engine::Random::InitState(seed);
        TestTrack track = BuildTrack(16, 80, 4);
        RaceManager* race = MakeRace(track, [](RaceManager& r) {
            r._playerSpawnPosition = RaceManager::PlayerSpawnPosition::Randomized;
        });
        Frames(1);
        seen.insert(race->playerStartRank);
    }
    // Exact equality checks two things at once: slot 4 of 4 is not drawn, and each of the other
    // three turns up somewhere in the 40 draws.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(RaceManagerTest, TooFewTemplatesSpawnAtRandomWithRepeats) {
    TestTrack track = BuildTrack(16, 80, 4);
    RaceManager* race = MakeRace(track, {}, 2);  // two templates, three opponent slots, Order asked for
    Frames(1);
    // MakeRace asked for Order, but two templates cannot fill three slots in turn, so set-up
    // itself switches to random drawing and allows duplicates.
    EXPECT_EQ(race->_aiSpawnType, RaceManager::AISpawnType::Randomized);
    EXPECT_TRUE(race->allowDuplicateRacers);
    EXPECT_EQ(Opponents().size(), 3u);
    EXPECT_EQ(race->opponentCars.size(), 2u) << "drawing with repeats leaves the list alone";
}

TEST_F(RaceManagerTest, OrderedSpawnUsesTemplatesInTurn) {
    TestTrack track = BuildTrack(16, 80, 4);
    MakeRace(track, [](RaceManager& r) { r.assignAiRacerNames = false; });
    Frames(1);
    std::vector<std::string> vehicles;
    for (Statistics* s : Opponents()) vehicles.push_back(s->racerDetails.vehicleName);
    // MakeRace lists six templates, red and blue alternating, and the three opponents take the
    // first three of them.
    EXPECT_EQ(vehicles, (std::vector<std::string>{"Red Car", "Blue Car", "Red Car"}));
    EXPECT_EQ(Opponents().front()->racerDetails.racerName, "Red Template") << "names off: the template's name stays";
}

TEST_F(RaceManagerTest, RaceTypeAdjustsTheConfiguration) {
    struct Case {
        RaceType type;
        int racers, laps, slots;
        int expectRacers, expectLaps;
        RaceManager::TimerType timer;
    };
    using T = RaceManager::TimerType;
    // A knockout runs one lap fewer than its racers: one racer is raised to 2 and gives 1 lap,
    // while six give 5 laps although four slots let just 4 start. The configured 7 and 2 laps are
    // ignored. Drift and time trial cut the field to the player alone and keep the laps.
    const Case cases[] = {
        {RaceType::LapKnockout, 1, 7, 4, 2, 1, T::CountUp},
        // The lap count comes from the configured racers, before the grid clamp.
        {RaceType::LapKnockout, 6, 2, 4, 4, 5, T::CountUp},
        {RaceType::Elimination, 1, 3, 4, 2, 3, T::CountDown},
        {RaceType::Checkpoints, 3, 2, 4, 3, 2, T::CountDown},
        {RaceType::Drift, 4, 2, 4, 1, 2, T::CountUp},
        {RaceType::TimeTrial, 4, 2, 4, 1, 2, T::CountUp},
    };
    for (const Case& c : cases) {
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        TestTrack track = BuildTrack(16, 80, c.slots);
        RaceManager* race = MakeRace(track, [&](RaceManager& r) {
            r._raceType = c.type;
            r.totalRacers = c.racers;
            r.totalLaps = c.laps;
            // Slot 1 stays valid even for the types that reduce the field to one racer.
            r.playerStartRank = 1;
            // Starting from CountDown means a CountUp result can only come from the race type's
            // own adjustment.
            r.timerType = T::CountDown;  // overwritten by every type but the speed trap
        });
        Frames(1);
        SCOPED_TRACE(engine::EnumName(c.type));
        EXPECT_EQ(race->totalRacers, c.expectRacers);
        EXPECT_EQ(static_cast<int>(RaceManager::AllRacers().size()), c.expectRacers);
        EXPECT_EQ(race->totalLaps, c.expectLaps);
        EXPECT_EQ(race->timerType, c.timer);
        if (c.type == RaceType::Elimination) {
            // The first elimination period starts full.
            EXPECT_FLOAT_EQ(race->eliminationCounter, race->eliminationTime);
        }
        if (c.type == RaceType::TimeTrial) {
            EXPECT_FALSE(race->enableReplay);
            EXPECT_NE(Player()->Get<Vanta::TimeTrialConfig>(), nullptr);
        }
    }
}

// --- names -----------------------------------------------------------------------------

TEST_F(RaceManagerTest, OpponentNamesComeFromTheFileAndNeverRepeat) {
    // Eight slots, because the grid would otherwise clamp the eight racers asked for and fewer
    // names would be handed out.
    TestTrack track = BuildTrack(16, 80, 8);
    MakeRace(track, [](RaceManager& r) {
        r.totalRacers = 8;
        r.playerName = "Zed";
    });
    Frames(1);
    const std::set<std::string> file{"Ada", "Bruno", "Cleo", "Dario", "Emil", "Finn", "Greta", "Hugo"};
    std::set<std::string> given;
    for (Statistics* s : Opponents()) {
        EXPECT_TRUE(file.count(s->racerDetails.racerName)) << s->racerDetails.racerName;
        given.insert(s->racerDetails.racerName);
    }
    // The set folds equal names together, so seven entries for seven opponents rule out a repeat.
    EXPECT_EQ(given.size(), 7u) << "seven opponents, seven different names";
    EXPECT_EQ(Player()->racerDetails.racerName, "Zed");
    // A name leaves the list when it is given out: eight in the file less seven opponents leaves
    // one. The player's name is configured and takes none.
    EXPECT_EQ(RaceManager::instance->opponentNamesList.size(), 1u);
}

TEST_F(RaceManagerTest, NamesJoinOnlyFromTheLineAfterThoseAlreadyListed) {
    TestTrack track = BuildTrack(16, 80, 4);
    // Without a player vehicle nothing spawns, so no opponent draws a name from the list before it
    // is set by hand below.
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.playerCar = nullptr; });
    race->opponentNamesList = {"Kept", "Also kept"};
    // Two names are already listed, so reading starts at the third line of the file: Ada and Bruno
    // are passed over and Cleo is the first to join.
    race->LoadRacerNames();
    EXPECT_EQ(race->opponentNamesList,
              (std::vector<std::string>{"Kept", "Also kept", "Cleo", "Dario", "Emil", "Finn", "Greta", "Hugo"}));
}

TEST_F(RaceManagerTest, MissingNamesFileIsReportedAndOpponentsKeepTheirNames) {
    Template("PlayerVehicles/TestBike");  // templates are read before the names file goes missing
    Template("Opponents/RedCar");
    Template("Opponents/BlueCar");
    // Has to come after the three templates are loaded and before MakeRace, so that of the two
    // kinds of content only the names are missing.
    engine::App::SetContentPath(VANTA_SOURCE_DIR "/tests/race");
    TestTrack track = BuildTrack(16, 80, 4);
    MakeRace(track);
    Frames(1);
    EXPECT_TRUE(log->Contains(
        "Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Content folder."));
    // An assertion rather than an expectation, because the next line indexes the list.
    ASSERT_EQ(Opponents().size(), 3u);
    EXPECT_EQ(Opponents()[0]->racerDetails.racerName, "Red Template");
}

// --- failures at set-up ----------------------------------------------------------------

TEST_F(RaceManagerTest, NoPlayerVehicleSpawnsNothingAndStaysOnTheGrid) {
    TestTrack track = BuildTrack(16, 80, 4);
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.playerCar = nullptr; });
    // A normal race starts about 7 s in, so after 10 s a start that was merely delayed would have
    // shown.
    Seconds(10);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Please add a player vehicle!"));
    EXPECT_TRUE(RaceManager::AllRacers().empty());
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_FALSE(race->raceStarted);
}

TEST_F(RaceManagerTest, PreferencesWithoutADataLoaderWarnAndKeepTheScene) {
    engine::Store::SetInt("Laps", 7);
    TestTrack track = BuildTrack(16, 80, 4);
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.loadRacePreferences = true; });
    // No frame has run yet: the warning is already logged while MakeRace activates the race
    // manager.
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Add a DataLoader component to your scene to load race preferences!"));
    // The stored 7 is not taken over; the count stays at the race manager's own 3.
    EXPECT_EQ(race->totalLaps, 3);
}

TEST_F(RaceManagerTest, NoGridSlotsSpawnsNoRacerWithoutFailing) {
    TestTrack track = BuildTrack(16, 80, 0);
    RaceManager* race = MakeRace(track);
    // Long enough to pass the usual start at 7 s, so the countdown's end is covered with an empty
    // field as well.
    Seconds(9);
    EXPECT_TRUE(RaceManager::AllRacers().empty());
    // The grid clamp brings the racer count down to the number of slots, here none.
    EXPECT_EQ(race->totalRacers, 0);
}

// --- the countdown ---------------------------------------------------------------------

TEST_F(RaceManagerTest, CountdownShowsThreeTwoOneGoAndStartsAtGo) {
    TestTrack track = BuildTrack();
    RaceManager* race = MakeRace(track);
    Frames(1);
    EXPECT_EQ(race->_raceState, RaceState::Racing) << "the state turns to racing before the delay";
    EXPECT_FALSE(race->raceStarted);

    // Starts out true so that the test also fails if "1" is never seen. While "1" is the latest
    // text, the value is refreshed each frame.
    bool startedAtOne = true;
    RunUntil([&] {
        if (!shown.empty() && shown.back().text == "1") startedAtOne = race->raceStarted;
        return race->raceStarted;
    }, 10);
    EXPECT_FALSE(startedAtOne) << "the race must not start at \"1\"";
    ASSERT_TRUE(race->raceStarted);
    // Runs past the moment, one second after "GO!", when the label is cleared, so that this last
    // change is recorded too.
    Seconds(1.5f);

    std::vector<std::string> texts;
    for (const ShownText& s : shown)
        if (s.what == Vanta::RaceUI::Shown::Countdown) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "2", "1", "GO!", ""}));
    // These are absolute game times, not offsets from MakeRace: 4 s until "3", then one second per
    // step, with "GO!" at 7 s.
    EXPECT_NEAR(ShownAt("3"), 4.f, 0.1f);
    EXPECT_NEAR(ShownAt("2"), 5.f, 0.1f);
    EXPECT_NEAR(ShownAt("1"), 6.f, 0.1f);
    EXPECT_NEAR(ShownAt("GO!"), 7.f, 0.1f);
    EXPECT_NEAR(ShownAt(""), ShownAt("GO!") + 1.f, 0.05f);
}

TEST_F(RaceManagerTest, StartingGridHoldsTheCountdownBack) {
    TestTrack track = BuildTrack();
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.showStartingGrid = true; });
    Seconds(10);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_FALSE(race->raceStarted);
    EXPECT_TRUE(shown.empty());
    // The grid screen's button starts it.
    ui->StartCountDown(0);
    // Counting from "3" to "GO!" takes 3 s, so 4.5 s leaves room for the start when no long delay
    // comes first.
    Seconds(4.5f);
    EXPECT_TRUE(race->raceStarted);
}

TEST_F(RaceManagerTest, PauseTogglesOnlyDuringTheRace) {
    TestTrack track = BuildTrack();
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.showStartingGrid = true; });
    Frames(1);
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid) << "no pause on the grid";
    EXPECT_EQ(engine::Clock::scale(), 1.f);

    // The state is set by hand to one that is neither the grid nor racing. Resuming to Racing
    // below therefore shows that the state before the pause is not restored.
    race->SwitchRaceState(RaceState::KnockedOut);
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_EQ(engine::Clock::scale(), 0.f);
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Racing) << "resuming always returns to racing";
    EXPECT_EQ(engine::Clock::scale(), 1.f);

    // Set directly, so no race has to be driven to its finish. The state is still Racing here,
    // which leaves this flag as the reason the pause is refused.
    race->raceCompleted = true;
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Racing) << "no pause after the finish";
}

// --- respawn ---------------------------------------------------------------------------

TEST_F(RaceManagerTest, RespawnPlacesTheRacerStillOnTheNodeWithGrace) {
    TestTrack track = BuildTrack();
    RaceManager* race = MakeRace(track);
    Frames(1);
    Statistics* player = Player();
    // The mover would write its own pose over the respawned one at the next physics step after the
    // start.
    Mover(player)->SetEnabled(false);
    engine::Transform* node = track.nodes[5];
    engine::Transform& seat = *player->transform().Find("Body/Seat");

    race->RespawnRacer(&player->transform(), node, 3);
    Frames(2);
    EXPECT_GT(engine::Distance(player->transform().position(), node->position()), 5.f) << "ignored before the start";

    RunUntil([&] { return race->raceStarted; }, 10);
    auto* body = player->Get<engine::RigidBody>();
    // Gives the body some motion first, or the check that a respawn stops it would pass without
    // proving anything.
    body->SetVelocity({5, 1, 2});
    const int rootLayer = player->sceneObject().layer();
    race->RespawnRacer(&player->transform(), node, 3);
    const float at = engine::Clock::now();
    // The racer is set down 0.1 m above the node, facing the way the node does.
    EXPECT_LT(engine::Distance(player->transform().position(), node->position() + engine::Vector3(0, 0.1f, 0)), 1e-3f);
    EXPECT_LT(engine::Angle(player->transform().rotation(), node->rotation()), 0.01f);
    EXPECT_LT(engine::Magnitude(body->velocity()), 1e-4f);
    // The node faces the next one.
    EXPECT_GT(engine::Dot(node->forward(), engine::Normalized(track.nodes[6]->position() - node->position())), 0.999f);

    const int ignore = engine::Layers::Index("IgnoreCollision");
    EXPECT_EQ(seat.sceneObject().layer(), ignore);
    EXPECT_EQ(player->transform().Find("Body")->sceneObject().layer(), ignore);
    EXPECT_EQ(player->sceneObject().layer(), rootLayer) << "the root keeps its layer";
    // The limit of 5 s is longer than the 3 s of grace, so a layer that is not restored shows up
    // as a wrong time below instead of a hang.
    RunUntil([&] { return seat.sceneObject().layer() != ignore; }, 5);
    EXPECT_NEAR(engine::Clock::now() - at, 3.f, 0.05f);
    EXPECT_EQ(seat.sceneObject().layer(), engine::Layers::kDefault);
}

// A racer already standing on the node sends the respawned one across the road beside it,
// never off the road; and the respawned racer turns solid only once nobody sits in it, or
// both would be flung apart.
TEST_F(RaceManagerTest, RespawnBesideARacerOnTheNodeAndSolidOnlyOnceClear) {
    TestTrack track = BuildTrack();
    RaceManager* race = MakeRace(track, [](RaceManager& r) { r.totalRacers = 2; });
    RunUntil([&] { return race->raceStarted; }, 10);
    // Fills in one span per node, so the respawn at node 5 has the road's extent to work with.
    track.circuit->spans.assign(track.nodes.size(), Vanta::TrackSpan{-12, -6, 6, 12});
    Statistics* player = Player();
    Statistics* other = Opponents().at(0);
    Mover(player)->SetEnabled(false);
    Mover(other)->SetEnabled(false);
    engine::Transform* node = track.nodes[5];
    // Exactly the pose a respawn on this node would use, including the 0.1 m lift, so the place is
    // truly taken.
    other->transform().SetPositionAndRotation(node->position() + engine::Vector3(0, 0.1f, 0), node->rotation());
    Frames(2);

    race->RespawnRacer(&player->transform(), node, 3);
    const engine::Vector3 offset = player->transform().position() - node->position();
    const float lateral = engine::Dot(offset, node->right());
    // The offset is projected on the node's right and its sign dropped: 3 m to either side will
    // do.
    EXPECT_NEAR(std::fabs(lateral), 3.f, 0.01f) << "beside the racer on the node";
    EXPECT_NEAR(offset.y, 0.1f, 1e-3f);
    EXPECT_LT(engine::Angle(player->transform().rotation(), node->rotation()), 0.01f);

    // The other racer drives into the respawned one during its grace and stays there.
    other->transform().SetPosition(player->transform().position());
    engine::Transform& seat = *player->transform().Find("Body/Seat");
    const int ignore = engine::Layers::Index("IgnoreCollision");
    // Half a second past the 3 s of grace, so by now it is the other racer alone that keeps the
    // layer from being restored.
    Seconds(3.5f);
    EXPECT_EQ(seat.sceneObject().layer(), ignore) << "turned solid inside another racer";
    // Moves the other racer 20 m up the road; the respawned one must then turn solid within half a
    // second, without another respawn.
    other->transform().SetPosition(node->position() + node->forward() * 20.f);
    Seconds(0.5f);
    EXPECT_EQ(seat.sceneObject().layer(), engine::Layers::kDefault);
}

}  // namespace
}  // namespace vanta_test
