// The race display: lines per race type, panels per state, racer lists, gauges, messages,
// fades and the scene buttons.
#include <string>
#include <vector>

#include "tests/presentation/HeapCalls.h"
#include "tests/presentation/RaceScene.h"

namespace vanta_test {
namespace {

using Vanta::RaceUI;
using RaceType = Vanta::RaceManager::RaceType;
using RaceState = Vanta::RaceManager::RaceState;

// Sets up race data by hand and reads back what the race display shows for it. A typical test
// calls MakeManagers, MakeFullUI and Racer, then Begin, then changes a racer, the rank table or
// the race state and runs a frame so that the display rewrites its widgets. Begin switches the
// racers' own updates off and fills the rank table in the order they were made, so values meant to
// last are written after it. Tests that walk through several race types rebuild the whole fixture
// for each. Some leave out Begin, the player or the widgets on purpose, to exercise start-up or
// missing parts.
class RaceUITest : public RaceScene {};

// ---- race-type lines ------------------------------------------------------------------

struct LinesCase {
    RaceType type;
    // The rows of the table below fill these fields by position, so moving a field here means
    // reordering every row. The best-time line has no field because it reads the same for all race
    // types.
    const char* rank;
    const char* lap;
    const char* current;
    const char* total;
    const char* previous;
};

// Three cases depart from the common pattern. Checkpoints counts over the whole race, so 5
// checkpoints times 3 laps gives "4/15". TimeTrial shows the lap without a total. Elimination
// shows the race manager's counter, 12.5 s as 00:12:50, where the others show the player's lap
// clock.
TEST_F(RaceUITest, RaceTypeLinesFollowTheRaceType) {
    // Player 2nd of 6 racers still in the race, lap 3 of 3, 4 checkpoints of a track with
    // 5, no previous lap yet, elimination clock at 12.5 s.
    const LinesCase cases[] = {
        {RaceType::Circuit, "Pos 2/6", "Lap 3/3", "Current 00:41:25", "Total 01:10:00", "Last --:--:--"},
        {RaceType::LapKnockout, "Pos 2/6", "Lap 3/3", "Current 00:41:25", "Total 01:10:00", "Last --:--:--"},
        {RaceType::SpeedTrap, "Pos 2/6", "Lap 3/3", "Current 00:41:25", "Total 01:10:00", "Last --:--:--"},
        {RaceType::TimeTrial, "Pos 2/6", "Lap 3", "Current 00:41:25", "Total 01:10:00", "Last --:--:--"},
        {RaceType::Checkpoints, "Pos 2/6", "CP 4/15", "Time : 00:41:25", "", ""},
        {RaceType::Elimination, "Pos 2/6", "Lap 3/3", "Time : 00:12:50", "Total 01:10:00", "Last --:--:--"},
        {RaceType::Drift, "", "Lap 3/3", "Time 00:41:25", "Total 01:10:00", "Last --:--:--"},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.type));
        // Each case gets a fresh scene, so no text can carry over from the race type before it.
        // The racer pointers belong to the old scene and must be cleared, or Begin would write
        // through them.
        TearDown();
        racers.clear();
        SetUp();
        MakeManagers(c.type);
        MakeFullUI();
        // Made first, so it takes the head of the rank table and leaves the player in second
        // place.
        Vanta::Statistics* leader = Racer("Leader", "Bike");
        Vanta::Statistics* p = Racer("You", "Bike", true);
        Begin();
        race->totalLaps = 3;
        race->eliminationCounter = 12.5f;
        // The table holds only two rows, so the 6 in "Pos 2/6" can come only from this count.
        ranks->currentRacers = 6;
        p->rank = 2;
        p->lap = 3;
        p->checkpoint = 4;
        p->checkpoints.resize(5);
        // The lap clock comes first and the total second: 41.25 s reads 00:41:25 and 70 s reads
        // 01:10:00, as minutes, seconds and hundredths.
        p->SetClocks(41.25f, 70.f);
        (void)leader;
        Frames(1);
        const auto& r = ui->racingUI;
        EXPECT_EQ(r.rank->text, c.rank);
        EXPECT_EQ(r.lap->text, c.lap);
        EXPECT_EQ(r.currentLapTime->text, c.current);
        EXPECT_EQ(r.totalTime->text, c.total);
        EXPECT_EQ(r.previousLapTime->text, c.previous);
        EXPECT_EQ(r.bestLapTime->text, "Best --:--:--");
    }
}

TEST_F(RaceUITest, LapTimeLinesShowTheLastLapAndTheStoredBestOfTheTrack) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Vanta::Statistics* p = Racer("You", "Bike", true);
    Begin();
    EXPECT_EQ(ui->GetPrevLapTime(), "Last --:--:--");
    EXPECT_EQ(ui->GetBestLapTime(), "Best --:--:--");

    p->prevLapTime = "01:02:03";
    // The best is the track's, stored under the scene's name, whatever this race did.
    engine::Store::SetString("BestTimeTrack", "00:58:10");
    // A faster time under another scene's name acts as a decoy. It would show up if the display
    // looked at anything but the running scene's own record.
    engine::Store::SetString("BestTimeOther", "00:10:00");
    Frames(1);
    EXPECT_EQ(ui->racingUI.previousLapTime->text, "Last 01:02:03");
    EXPECT_EQ(ui->racingUI.bestLapTime->text, "Best 00:58:10");

    // The line is kept between frames, yet a best beaten mid-race or wiped shows at once.
    engine::Store::SetString("BestTimeTrack", "00:55:00");
    Frames(1);
    EXPECT_EQ(ui->racingUI.bestLapTime->text, "Best 00:55:00");
    // Once the record is gone the line must fall back to the dashes instead of keeping the text it
    // showed last.
    engine::Store::Delete("BestTimeTrack");
    Frames(1);
    EXPECT_EQ(ui->racingUI.bestLapTime->text, "Best --:--:--");
}

TEST_F(RaceUITest, DriftLabelsShowPointsAndOnlyARealMultiplier) {
    MakeManagers(RaceType::Drift);
    MakeFullUI();
    Vanta::Statistics* p = Racer("You", "Car", true);
    auto* drift = p->sceneObject().Add<Vanta::DriftPointController>();
    // The controller stays disabled so that its own update does not run and the display reads
    // exactly the values written below.
    drift->SetEnabled(false);
    Begin();

    drift->totalDriftPoints = 12345;
    drift->currentDriftPoints = 0;
    // A multiplier of 1 changes nothing, so its label stays blank. The thousands separators
    // expected here come from the en-US number culture chosen in the scene's set-up.
    drift->driftMultiplier = 1;
    Frames(1);
    EXPECT_EQ(ui->driftUI.totalDriftPoints->text, "12,345 Pts");
    EXPECT_EQ(ui->driftUI.currentDriftPoints->text, "");
    EXPECT_EQ(ui->driftUI.driftMultiplier->text, "");

    drift->currentDriftPoints = 1250;
    drift->driftMultiplier = 3;
    Frames(1);
    EXPECT_EQ(ui->driftUI.currentDriftPoints->text, "+ 1,250 Pts");
    EXPECT_EQ(ui->driftUI.driftMultiplier->text, "x 3");
    // The medal targets are written once, at the start.
    EXPECT_EQ(ui->driftUI.goldPoints->text, "10,000");
    EXPECT_EQ(ui->driftUI.silverPoints->text, "5,000");
    EXPECT_EQ(ui->driftUI.bronzePoints->text, "1,000");
}

// ---- panels -----------------------------------------------------------------------------

TEST_F(RaceUITest, EachRaceStateShowsExactlyItsPanel) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    struct Case {
        RaceState state;
        // A pointer to member names the field, not an object, so the table can be written without
        // reference to a particular display and compared by field below.
        engine::Ref<engine::SceneObject> RaceUI::*panel;
    };
    const Case cases[] = {
        {RaceState::StartingGrid, &RaceUI::startingGridPanel}, {RaceState::Racing, &RaceUI::racePanel},
        {RaceState::Paused, &RaceUI::pausePanel},              {RaceState::Complete, &RaceUI::raceCompletePanel},
        {RaceState::KnockedOut, &RaceUI::failRacePanel},       {RaceState::Replay, &RaceUI::replayPanel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.state));
        // The panels are read straight after the switch with no frame in between, so the switch
        // itself has to refresh them.
        race->SwitchRaceState(c.state);
        // Every panel is checked for every state: one must be on and the other five off. A panel
        // left over from the state before fails here.
        for (const Case& other : cases) EXPECT_EQ(Active(ui->*other.panel), other.panel == c.panel);
    }
}

TEST_F(RaceUITest, RaceTypeChoosesTheResultScreenAndTheDriftPanel) {
    for (RaceType type : {RaceType::Circuit, RaceType::Drift}) {
        SCOPED_TRACE(engine::EnumName(type));
        TearDown();
        racers.clear();
        SetUp();
        MakeManagers(type);
        MakeFullUI();
        // No racer is made, so the choice of panels has to come from the race type alone.
        Begin();
        const bool drift = type == RaceType::Drift;
        EXPECT_EQ(Active(ui->driftUI.driftPanel), drift);
        EXPECT_EQ(Active(ui->driftResultsPanel), drift);
        EXPECT_EQ(Active(ui->raceResultsPanel), !drift);
    }
}

TEST_F(RaceUITest, FinishLeavesOnlyTheFinishWordOnTheRacePanel) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    race->SwitchRaceState(RaceState::Racing);
    ui->DisableRacePanelChildren();
    ui->SetFinishedText("RACE COMPLETED");
    EXPECT_TRUE(Active(ui->racePanel));
    // The label's own flag is not enough. It is visible only if the race panel and everything else
    // above it are active as well.
    EXPECT_TRUE(ui->racingUI.finishedText->sceneObject().activeWithParents());
    EXPECT_EQ(ui->racingUI.finishedText->text, "RACE COMPLETED");
    std::vector<engine::Transform*> below;
    ui->racePanel->transform().GetDescendants(below);
    for (engine::Transform* t : below)
        if (&t->sceneObject() != &ui->racingUI.finishedText->sceneObject()) {
            // Elements further down may keep their own flag and be off only because a parent is
            // off, so the test asks for the combined state.
            EXPECT_FALSE(t->sceneObject().activeWithParents()) << t->sceneObject().name;
        }
}

TEST_F(RaceUITest, AFinishWordInsideAnotherElementIsHiddenWithIt) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Begin();
    engine::SceneObject* box = Panel("Box", ui->racePanel);
    ui->racingUI.finishedText->transform().AttachTo(&box->transform(), false);
    ui->DisableRacePanelChildren();
    // The word keeps its own flag, but the box around it has been switched off. A layout that
    // wants the word seen at the finish must not nest it inside another element of the race panel.
    EXPECT_TRUE(ui->racingUI.finishedText->sceneObject().activeFlag());
    EXPECT_FALSE(ui->racingUI.finishedText->sceneObject().activeWithParents());
}

// ---- racer lists ----------------------------------------------------------------------------

TEST_F(RaceUITest, StandingsShowOneRowPerSpawnedRacerWithThePlayerInGreen) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI(4);
    Racer("Ann", "Bike");
    Racer("You", "Bike", true);
    Racer("Bob", "Quad");
    Begin();
    // Asks for the rows first. Their texts are then filled by the frame that runs in the Racing
    // state.
    ui->RefreshInRaceStandings();
    race->SwitchRaceState(RaceState::Racing);
    Frames(1);
    const auto& rows = ui->racingUI.inRaceStandings;
    EXPECT_TRUE(RowShown(rows[0]));
    EXPECT_TRUE(RowShown(rows[2]));
    EXPECT_FALSE(RowShown(rows[3]));
    EXPECT_EQ(rows[0].name->text, "Ann");
    EXPECT_EQ(rows[1].name->text, "You");
    EXPECT_EQ(rows[2].position->text, "3");  // the row number, not the racer's rank
    EXPECT_EQ(rows[1].name->color, engine::Color::green);
    EXPECT_EQ(rows[1].position->color, engine::Color::green);
    EXPECT_EQ(rows[0].name->color, engine::Color::white);

    // Rows never hide again, even after a knockout.
    ranks->currentRacers = 2;
    // Even a new request with only 2 racers left must not take the third row away.
    ui->RefreshInRaceStandings();
    EXPECT_TRUE(RowShown(rows[2]));
}

// In a field larger than the list the player's row is always shown, with the racers just
// ahead and behind, and the position line tells the same place as the list.
TEST_F(RaceUITest, TheListsKeepThePlayersRowInAHundredRacerField) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI(8);
    // Index 78 is place 79, because places count from 1. The other racers are named after their
    // place, so R78 and R80 are the player's neighbours.
    for (int i = 0; i < 100; ++i) Racer(i == 78 ? "You" : "R" + std::to_string(i + 1), "Bike", i == 78);
    Begin();
    ui->RefreshInRaceStandings();
    race->SwitchRaceState(RaceState::Racing);
    Frames(1);
    const char* names[] = {"R1", "R2", "R3", "R4", "R5", "R78", "You", "R80"};
    const char* places[] = {"1", "2", "3", "4", "5", "78", "79", "80"};
    const auto& rows = ui->racingUI.inRaceStandings;
    // Of the eight rows, the first five hold the leaders and the last three hold the player with
    // one racer on each side.
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(rows[r].name->text, names[r]) << "row " << r;
        EXPECT_EQ(rows[r].position->text, places[r]) << "row " << r;
    }
    EXPECT_EQ(rows[6].name->color, engine::Color::green);
    EXPECT_EQ(ui->racingUI.rank->text, "Pos 79/100");

    // The written rank lags the table by up to half a second: the line follows the table.
    std::swap(racers[77], racers[78]);
    // The player moves from index 78 to 77, which is place 78. SetTable rewrites only the table
    // and leaves the player's own rank field alone, so "Pos 78/100" has to come from the table.
    SetTable(racers);
    Frames(1);
    EXPECT_EQ(rows[6].name->text, "You");
    EXPECT_EQ(rows[6].position->text, "78");
    EXPECT_EQ(ui->racingUI.rank->text, "Pos 78/100");

    // Last of all: the two racers ahead come before the player's row.
    std::swap(racers[77], racers[99]);
    // The player is now at index 99 with nobody behind. The last three rows therefore cover places
    // 98 to 100: R98, R99 and the player.
    SetTable(racers);
    race->SwitchRaceState(RaceState::Complete);
    Frames(1);
    EXPECT_EQ(ui->raceResults[5].name->text, "R98");
    EXPECT_EQ(ui->raceResults[7].name->text, "You");
    EXPECT_EQ(ui->raceResults[7].name->color, engine::Color::green);
}

// RowEntry maps a row of the list to a zero-based index in the rank table and needs no scene. With
// 8 rows and 20 racers, a player at index 8 gets rows 5 to 7 filled with 7, 8 and 9. At index 19
// the group slides up to 17, 18 and 19, so that it never points past the table.
TEST(RaceUIRows, RowsGoToTheTopAndThePlayersNeighbourhood) {
    struct Case {
        int rows, racers, player;
        std::vector<int> entries;
    };
    const Case cases[] = {
        {8, 6, 5, {0, 1, 2, 3, 4, 5}},             // everyone fits
        {8, 20, 7, {0, 1, 2, 3, 4, 5, 6, 7}},      // the player in the last top row
        {8, 20, 8, {0, 1, 2, 3, 4, 7, 8, 9}},      // just below: ahead and behind join the top
        {8, 20, 19, {0, 1, 2, 3, 4, 17, 18, 19}},  // last
        {8, 20, -1, {0, 1, 2, 3, 4, 5, 6, 7}},     // no player in the table
        {3, 20, 15, {0, 1, 2}},                    // too few rows to split
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        // Only rows that have a racer to show are asked for: 8 rows and 6 racers make six calls.
        for (int r = 0; r < std::min(c.rows, c.racers); ++r) got.push_back(RaceUI::RowEntry(r, c.rows, c.racers, c.player));
        EXPECT_EQ(got, c.entries) << c.rows << " rows, " << c.racers << " racers, player " << c.player;
    }
}

TEST_F(RaceUITest, ALoneRacerNeverSeesStandings) {
    MakeManagers(RaceType::TimeTrial);
    MakeFullUI(4);
    Racer("You", "Bike", true);
    Begin();
    // Even a direct request for the standings must leave the rows hidden while there is just one
    // racer.
    ui->RefreshInRaceStandings();
    race->SwitchRaceState(RaceState::Racing);
    Frames(3);
    for (const auto& row : ui->racingUI.inRaceStandings) EXPECT_FALSE(RowShown(row));
    EXPECT_EQ(ui->racingUI.inRaceStandings[0].name->text, "");
}

TEST_F(RaceUITest, StandingsShownBeforeTheDisplayStartsSurviveItsSetUp) {
    // The race manager may spawn (and ask for the rows) before the display's first frame.
    MakeManagers(RaceType::Circuit);
    Racer("Ann", "Bike");
    Racer("You", "Bike", true);
    // Begin is left out because it runs a frame before it fills the table. Here the table must be
    // ready before the display exists, so that the display's own set-up is what could wrongly hide
    // the rows.
    SetTable(racers);
    MakeFullUI(4);
    Frames(1);
    EXPECT_TRUE(RowShown(ui->racingUI.inRaceStandings[0]));
    EXPECT_TRUE(RowShown(ui->racingUI.inRaceStandings[1]));
    EXPECT_FALSE(RowShown(ui->racingUI.inRaceStandings[2]));
}

TEST_F(RaceUITest, RacingFramesAllocateNothingOnceTheLinesAreShown) {
    if (!HeapCallsCounted()) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    // Names too long to sit inside a string, so a copy of one would show; clocks that tick
    // every frame, so the time lines are written anew each time.
    MakeManagers(RaceType::Circuit);
    MakeFullUI(4);
    Racer("Annika Silverstream-Holt", "Motorbike Deluxe");
    Vanta::Statistics* p = Racer("Yours Truly, The Player", "Motorbike Deluxe", true);
    Racer("Bartholomew Quickfoot", "Quad Bike Heavy");
    Begin();
    ui->RefreshInRaceStandings();
    race->SwitchRaceState(RaceState::Racing);
    p->SetClocks(41.25f, 70.f);
    p->prevLapTime = "00:40:00";
    // These frames are not counted. They let the labels be written for the first time, which may
    // still allocate.
    Frames(2);
    const long long before = HeapCalls();
    for (int i = 0; i < 20; ++i) {
        // Both clocks move by half a second per frame, so the time texts really differ each time.
        // In the last pass, with i at 19, the lap clock stands at 40 + 9.5 = 49.5 s.
        p->SetClocks(40.f + 0.5f * static_cast<float>(i), 70.f + 0.5f * static_cast<float>(i));
        Frames(1);
    }
    EXPECT_EQ(HeapCalls() - before, 0);
    // Shows that the lines were rewritten during the counted frames. A display that had stopped
    // updating would also allocate nothing.
    EXPECT_EQ(ui->racingUI.currentLapTime->text, "Current 00:49:50");
    EXPECT_EQ(ui->racingUI.inRaceStandings[1].name->text, "Yours Truly, The Player");
}

TEST_F(RaceUITest, SpeedTrapListsAddTheSpeedRecord) {
    MakeManagers(RaceType::SpeedTrap);
    MakeFullUI();
    Vanta::Statistics* rider = Racer("Rider", "Bike");
    Racer("You", "Bike", true);
    // This must be set before Begin, because SetTable copies the record into the rank row when it
    // builds the table.
    rider->speedRecord = 312;
    Begin();
    race->SwitchRaceState(RaceState::Racing);
    Frames(1);
    EXPECT_EQ(ui->racingUI.inRaceStandings[0].name->text, "Rider [312 kph]");
    race->SwitchRaceState(RaceState::Complete);
    Frames(1);
    EXPECT_EQ(ui->raceResults[0].name->text, "Rider [312 mph]");  // the results say mph
}

TEST_F(RaceUITest, StartingGridListsRankNameAndVehicle) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI(4);
    Racer("Ann", "Bike");
    Racer("You", "Quad", true);
    // No state switch is needed: the race manager begins in the StartingGrid state, and the frames
    // that Begin runs are enough to fill this list.
    Begin();
    const auto& grid = ui->startingGrid;
    EXPECT_EQ(grid[0].position->text, "1");
    EXPECT_EQ(grid[0].name->text, "Ann");
    EXPECT_EQ(grid[1].vehicleName->text, "Quad");
    EXPECT_EQ(grid[1].vehicleName->color, engine::Color::green);
    EXPECT_EQ(grid[0].name->color, engine::Color::white);
    EXPECT_EQ(grid[2].name->text, "");  // rows beyond the racers stay empty
}

TEST_F(RaceUITest, ResultRowsShowTimesOrStatusAndColourThePlayer) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI(4);
    Vanta::Statistics* you = Racer("You", "Bike", true);
    Vanta::Statistics* out = Racer("Out", "Bike");
    Vanta::Statistics* driving = Racer("Driving", "Quad");
    Begin();
    you->finishedRace = true;
    // Only the total clock matters in the results: 192.5 s is 3 minutes and 12.5 seconds, shown as
    // 03:12:50.
    you->SetClocks(0.f, 192.5f);
    you->bestLapTime = "01:01:01";
    out->finishedRace = true;  // crossed the line, but knocked out counts
    out->knockedOut = true;
    out->SetClocks(0.f, 120.f);
    race->SwitchRaceState(RaceState::Complete);
    Frames(1);

    const auto& rows = ui->raceResults;
    EXPECT_EQ(rows[0].position->text, "1");
    EXPECT_EQ(rows[0].totalTime->text, "03:12:50");
    EXPECT_EQ(rows[0].bestLapTime->text, "01:01:01");
    EXPECT_EQ(rows[0].vehicleName->text, "Bike");
    EXPECT_EQ(rows[1].totalTime->text, "Knocked Out");
    EXPECT_EQ(rows[2].name->text, "Driving");
    // This racer has neither finished nor been knocked out, so a status takes the place of the
    // time, and the missing best lap shows as dashes.
    EXPECT_EQ(rows[2].totalTime->text, "Running...");
    EXPECT_EQ(rows[2].bestLapTime->text, "--:--:--");
    EXPECT_EQ(rows[3].name->text, "");
    for (const auto& label : {rows[0].position, rows[0].name, rows[0].totalTime, rows[0].bestLapTime, rows[0].vehicleName})
        EXPECT_EQ(label->color, engine::Color::green);
    EXPECT_EQ(rows[1].name->color, engine::Color::white);

    // Outside the paid positions the player's row turns red.
    Vanta::RaceManager::isPlayerFail = true;
    // One frame without a state switch is enough, so the colours are worked out again while the
    // results are on screen.
    Frames(1);
    for (const auto& label : {rows[0].position, rows[0].name, rows[0].totalTime, rows[0].bestLapTime, rows[0].vehicleName})
        EXPECT_EQ(label->color, engine::Color::red);
    EXPECT_EQ(rows[1].name->color, engine::Color::white);
    (void)driving;
}

TEST_F(RaceUITest, ListsStopAtTheFirstRankEntryWithoutARacer) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI(4);
    Vanta::Statistics* a = Racer("Ann", "Bike");
    Vanta::Statistics* b = Racer("You", "Bike", true);
    Begin();
    // A racer object that lost its record sits between the two.
    engine::SceneObject* bare = engine::CreateSceneObject("Bare");
    // A completion of 99.5 lies between the 100 and 99 that SetTable gave the two racers, so
    // sorting the table leaves this entry in the middle.
    ranks->racerRanks.insert(ranks->racerRanks.begin() + 1, Vanta::Ranker{bare, 99.5f, 0});
    ranks->totalRacers = 3;
    race->SwitchRaceState(RaceState::Complete);
    Frames(1);
    EXPECT_EQ(ui->raceResults[0].name->text, "Ann");
    // The player still stands in the table behind the bare object, but the list ends at the gap
    // and does not skip over it.
    EXPECT_EQ(ui->raceResults[1].name->text, "");
    EXPECT_EQ(ui->raceResults[2].name->text, "");
    (void)a;
    (void)b;
}

TEST_F(RaceUITest, DriftResultsShowTheScoreAndOneMedal) {
    struct Case {
        float points;
        int rank;
        bool gold, silver, bronze;
    };
    // The rank manager turns points into the medal rank; 500 points is the fourth "rank",
    // no medal at all: the screen says there is no reward and shows none beside it.
    const Case cases[] = {{12000, 1, true, false, false},
                          {6000, 2, false, true, false},
                          {2000, 3, false, false, true},
                          {500, 4, false, false, false}};
    // The rank in each case is an expected result, not an input. The medal targets are 10,000,
    // 5,000 and 1,000 points, so 12,000 earns rank 1, 6,000 rank 2, 2,000 rank 3, and 500 falls
    // below them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        TearDown();
        racers.clear();
        SetUp();
        MakeManagers(RaceType::Drift);
        MakeFullUI();
        Vanta::Statistics* p = Racer("You", "Car", true);
        auto* drift = p->sceneObject().Add<Vanta::DriftPointController>();
        drift->SetEnabled(false);
        Begin();
        drift->totalDriftPoints = c.points;
        drift->bestDrift = 4321;
        drift->longestDrift = 3.456f;
        p->SetClocks(0.f, 60.f);
        race->SwitchRaceState(RaceState::Complete);
        // The rank manager updates ranks only about every half second, so a single frame might be
        // too short for the new points to count.
        Seconds(0.6f);
        EXPECT_EQ(p->rank, c.rank);
        EXPECT_EQ(ui->driftResults.totalPoints->text, "Total Points : " + engine::FormatN0(c.points));
        EXPECT_EQ(ui->driftResults.driftRaceTime->text, "Time : 01:00:00");
        EXPECT_EQ(ui->driftResults.bestDrift->text, "Best Drift : 4,321 pts");
        // Rounded to two decimals, from 3.456 s.
        EXPECT_EQ(ui->driftResults.longestDrift->text, "Longest Drift : 3.46 s");
        EXPECT_EQ(ui->driftResults.gold->sceneObject().activeFlag(), c.gold);
        EXPECT_EQ(ui->driftResults.silver->sceneObject().activeFlag(), c.silver);
        EXPECT_EQ(ui->driftResults.bronze->sceneObject().activeFlag(), c.bronze);
    }
}

// ---- gauges and warnings -------------------------------------------------------------------

TEST_F(RaceUITest, NeedleSweepsFromPlusTwentyToMinusTwoTwentyAndStops) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Vanta::Statistics* p = Racer("You", "Bike", true);
    auto* bike = p->sceneObject().Add<Vanta::Motorbike_Controller>();
    bike->SetEnabled(false);
    Begin();
    struct Case {
        float speed;
        float rotation;  // needleRotation; the needle's z is its negative
    };
    // 220 × 0.85 / 220 of the sweep at speed 110: -20 + 240 × 0.425 = 82.
    const Case cases[] = {{0, -20}, {110, 82}, {258.8f, 219.98f}, {400, 220}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        bike->currentSpeed = c.speed;
        Frames(1);
        EXPECT_NEAR(ui->vehicleUI.needleRotation, c.rotation, 0.05f);
        // The angles are compared as a difference round the circle, because the same direction can
        // be read back as another number: -220 degrees is also 140.
        EXPECT_NEAR(engine::AngleDifference(-c.rotation, ui->vehicleUI.needle->worldEulerDegrees().z), 0.f, 0.05f);
    }
}

// The dial under the needle takes its scale from the needle's mapping and the vehicle's
// unit: the number a reading sits at is where the needle points at that speed.
TEST_F(RaceUITest, TheDialsScaleLiesWhereTheNeedlePoints) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    engine::SceneObject* face = Panel("Speedometer", ui->racePanel);
    auto* dial = face->Add<engine::Dial>();
    // Replaces the needle made by MakeFullUI with one that hangs under the dial's object.
    ui->vehicleUI.needle = &Panel("Needle", face)->transform();
    Vanta::Statistics* p = Racer("You", "Car", true);
    auto* car = p->sceneObject().Add<Vanta::Car_Controller>();
    car->SetEnabled(false);
    car->_speedUnit = Vanta::VehicleController::SpeedUnit::KPH;
    Begin();
    for (float speed : {0.f, 40.f, 110.f, 200.f}) {
        SCOPED_TRACE(speed);
        car->currentSpeed = speed;
        Frames(1);
        // One direction is read from the needle and the other is worked out from the dial's scale.
        // They agree only if both use the same mapping from speed to angle.
        EXPECT_NEAR(engine::AngleDifference(dial->NeedleDirection(), dial->DirectionOf(speed)), 0.f, 0.05f);
    }
    EXPECT_EQ(dial->unit, "KPH");
    // This is the speed at which the needle reaches its stop, about 258.8.
    EXPECT_NEAR(dial->maxValue, 220.f / 0.85f, 0.01f);
    // The scale's ends: straight up is the middle of a sweep that reads 0 at its lower left.
    EXPECT_NEAR(engine::AngleDifference(dial->DirectionOf(0.f), -120.f), 0.f, 0.01f);
    EXPECT_NEAR(engine::AngleDifference(dial->DirectionOf(dial->maxValue), 120.f), 0.f, 0.01f);
}

TEST_F(RaceUITest, GaugesShowSpeedWithUnitGearAndNitroAndTheBikeWinsOverTheCar) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Vanta::Statistics* p = Racer("You", "Bike", true);
    auto* car = p->sceneObject().Add<Vanta::Car_Controller>();
    car->SetEnabled(false);
    Begin();
    car->currentSpeed = 57;
    car->_speedUnit = Vanta::VehicleController::SpeedUnit::KPH;
    car->currentGear = 3;
    car->nitroCapacity = 0.4f;
    Frames(1);
    EXPECT_EQ(ui->vehicleUI.currentSpeed->text, "57KPH");
    EXPECT_EQ(ui->vehicleUI.currentGear->text, "3");
    EXPECT_FLOAT_EQ(ui->vehicleUI.nitroBar->fill, 0.4f);

    // A 3D speed text made later is picked up (within a second).
    auto* speed3D = engine::CreateSceneObject("3DSpeedText")->Add<engine::WorldText>();
    // The bike joins the car on the same object and the car stays in place, so the gauges have to
    // prefer the bike and not just take whichever vehicle is there.
    auto* bike = p->sceneObject().Add<Vanta::Motorbike_Controller>();
    bike->SetEnabled(false);
    bike->currentSpeed = 0;
    bike->currentGear = 1;
    // Sixty frames make one second, enough for the display to look again for vehicle parts and
    // texts that were created after it started.
    Frames(60);
    // Nothing here sets the bike's unit, so MPH is its default. The speed of 0 also shows that the
    // car's 57 is no longer read.
    EXPECT_EQ(ui->vehicleUI.currentSpeed->text, "0MPH");
    EXPECT_EQ(ui->vehicleUI.currentGear->text, "1");
    EXPECT_EQ(speed3D->text, "0MPH");
}

TEST_F(RaceUITest, WrongWayWarningFollowsTheFlag) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Vanta::Statistics* p = Racer("You", "Bike", true);
    Begin();
    race->SwitchRaceState(RaceState::Racing);
    p->goingWrongway = true;
    Frames(1);
    EXPECT_EQ(ui->racingUI.wrongwayText->text, "Wrong Way!");
    // The picture is switched through its component's enabled flag, which is why this does not ask
    // whether the object is active.
    EXPECT_TRUE(ui->racingUI.wrongwayImage->enabled());
    p->goingWrongway = false;
    Frames(1);
    EXPECT_EQ(ui->racingUI.wrongwayText->text, "");
    EXPECT_FALSE(ui->racingUI.wrongwayImage->enabled());
}

TEST_F(RaceUITest, ReplayBarFollowsTheReplay) {
    MakeManagers(RaceType::Circuit);
    auto* replay = race->sceneObject().Add<Vanta::ReplayManager>();
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    race->SwitchRaceState(RaceState::Replay);
    // Despite its name, the value is a fraction from 0 to 1 and goes to the bar unchanged: 0.25
    // fills a quarter.
    replay->ReplayPercent = 0.25f;
    Frames(1);
    EXPECT_FLOAT_EQ(ui->progressBar->fill, 0.25f);
}

// ---- messages ---------------------------------------------------------------------------------

TEST_F(RaceUITest, MessagesSentTogetherQueueNewestFirstInWhite) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    std::vector<std::pair<float, std::string>> shown;
    // The listener list is shared by all displays and this callback holds a reference to a local
    // vector, so it must be removed before the test ends.
    const int id = RaceUI::AddShownListener([&](RaceUI::Shown what, const std::string& text) {
        if (what == RaceUI::Shown::RaceInfo) shown.emplace_back(engine::Clock::now(), text);
    });
    const float t0 = engine::Clock::now();
    ui->ShowRaceInfo("First", 1.f, engine::Color{1, 0, 0, 0.2f});
    ui->ShowRaceInfo("Second", 5.f, engine::Color::green);
    ui->ShowRaceInfo("Third", 5.f, engine::Color::green);
    const engine::Ref<engine::Text> label = ui->racingUI.raceInfo;
    EXPECT_EQ(label->text, "First");
    EXPECT_EQ(label->color, (engine::Color{1, 0, 0, 1}));  // alpha forced to 1
    EXPECT_EQ(ui->raceInfos, (std::vector<std::string>{"Second", "Third"}));

    Seconds(1.2f);  // into the half-second fade
    EXPECT_EQ(label->text, "First");
    EXPECT_LT(label->color.a, 1.f);
    Seconds(0.4f);  // 1.6 s: faded out, the newest waiting message is up
    EXPECT_EQ(label->text, "Third");
    EXPECT_EQ(label->color, engine::Color::white);
    Seconds(2.6f);  // 4.2 s: 2 s shown and 0.5 s fade later, the last one
    EXPECT_EQ(label->text, "Second");
    // Brings the time to 7.2 s, past the end of the last message at 6.5 s.
    Seconds(3.f);
    EXPECT_EQ(label->text, "");
    EXPECT_TRUE(ui->raceInfos.empty());
    RaceUI::RemoveShownListener(id);

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].second, "Third");
    EXPECT_EQ(shown[2].second, "Second");
    // The listener's time stamps check the schedule more closely than the reads above: the changes
    // must fall at 1.5 s and 4 s after the first message.
    EXPECT_NEAR(shown[1].first - t0, 1.5f, 0.1f);
    EXPECT_NEAR(shown[2].first - t0, 4.0f, 0.15f);
}

TEST_F(RaceUITest, DriftStatusShowsForTwoSecondsWithoutAQueue) {
    MakeManagers(RaceType::Drift);
    MakeFullUI();
    Vanta::Statistics* p = Racer("You", "Car", true);
    auto* drift = p->sceneObject().Add<Vanta::DriftPointController>();
    drift->SetEnabled(false);
    Begin();
    drift->StartRoutine(ui->ShowDriftRaceInfo("+ 500", engine::Color::green));
    // The text is up before any frame has run, because starting the routine already carries it as
    // far as its first wait.
    EXPECT_EQ(ui->driftUI.driftStatus->text, "+ 500");
    EXPECT_EQ(ui->driftUI.driftStatus->color, engine::Color::green);
    Seconds(1.f);
    drift->StartRoutine(ui->ShowDriftRaceInfo("Drift Failed!", engine::Color::red));
    EXPECT_EQ(ui->driftUI.driftStatus->text, "Drift Failed!");
    // The first message's clearing ends the second early.
    Seconds(1.1f);
    // By now 2.1 s have passed since the first message and only 1.1 s since the second. The first
    // routine still clears the label at its own 2 s mark, as neither knows about the other.
    EXPECT_EQ(ui->driftUI.driftStatus->text, "");
}

TEST_F(RaceUITest, TextsPushedByRaceControlReachTheirLabelsAndTheObservers) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Begin();
    std::vector<std::pair<RaceUI::Shown, std::string>> seen;
    const int id = RaceUI::AddShownListener([&](RaceUI::Shown w, const std::string& t) { seen.emplace_back(w, t); });
    ui->SetCountDownText("3");
    ui->SetFailRace("KNOCKED OUT", "You were knocked out of the race.");
    ui->SetRewardText("1,500", "Bike2", "Track2");
    ui->SetRewardText("", "Bike3", "");  // an unlock alone leaves the reward line
    // Removed before "GO!" is sent, so that text must reach the label but not the recorded list.
    RaceUI::RemoveShownListener(id);
    ui->SetCountDownText("GO!");

    EXPECT_EQ(ui->racingUI.countdown->text, "GO!");
    EXPECT_EQ(ui->failTitle->text, "KNOCKED OUT");
    EXPECT_EQ(ui->failReason->text, "You were knocked out of the race.");
    EXPECT_EQ(ui->rewardTexts.rewardCurrency->text, "You won   $ 1,500");
    EXPECT_EQ(ui->rewardTexts.rewardVehicle->text, "");
    EXPECT_EQ(ui->rewardTexts.rewardTrack->text, "");
    // Four entries are expected although more texts were sent. The vehicle and track names passed
    // along with the reward are not announced, and neither is the second reward call.
    const std::vector<std::pair<RaceUI::Shown, std::string>> expected = {
        {RaceUI::Shown::Countdown, "3"},
        {RaceUI::Shown::FailTitle, "KNOCKED OUT"},
        {RaceUI::Shown::FailReason, "You were knocked out of the race."},
        {RaceUI::Shown::Reward, "You won   $ 1,500"}};
    EXPECT_EQ(seen, expected);
}

// ---- start, fades and buttons -----------------------------------------------------------------

TEST_F(RaceUITest, SceneStartClearsTheWidgetsAndHidesTheResultButtons) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI(3);
    // These texts are written before any frame has run. The display clears its widgets during its
    // first frame, so that frame has to remove all of them.
    ui->racingUI.countdown->text = "leftover";
    ui->raceResults[1].totalTime->text = "leftover";
    ui->startingGrid[2].name->text = "leftover";
    ui->rewardTexts.rewardTrack->text = "leftover";
    Frames(1);
    EXPECT_EQ(ui->racingUI.countdown->text, "");
    EXPECT_EQ(ui->raceResults[1].totalTime->text, "");
    EXPECT_EQ(ui->startingGrid[2].name->text, "");
    EXPECT_EQ(ui->rewardTexts.rewardTrack->text, "");
    // The row numbers of the standings are written during set-up, even though this scene has no
    // racers.
    EXPECT_EQ(ui->racingUI.inRaceStandings[2].position->text, "3");
    // The static references are filled from the display's own fields at the start, so they point
    // at this scene's objects and not at those of an earlier one.
    EXPECT_EQ(RaceUI::NextBtn.get(), ui->NextBtnOriginal.get());
    for (auto* g : {RaceUI::LevelFailText.get(), RaceUI::NextBtn.get(), RaceUI::MenuBtn.get()}) {
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->activeFlag());
    }
}

TEST_F(RaceUITest, ScreenFadesInFromBlackAtTheStartButNeverOverAFadeUnderWay) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    // MakeFullUI turns the start fade off for the other tests, so it has to be switched back on
    // before the first frame.
    ui->fadeOnStart = true;
    Frames(1);
    EXPECT_NEAR(ui->screenFade->color.a, 1.f, 0.02f);
    Seconds(1.f);
    // Half the darkness is gone after one second, so the whole fade takes two.
    EXPECT_NEAR(ui->screenFade->color.a, 0.5f, 0.03f);
    // Half dark: a new fade-out leaves it alone.
    ui->StartRoutine(ui->ScreenFadeOut(0.3f));
    EXPECT_NEAR(ui->screenFade->color.a, 0.5f, 0.03f);
    // This brings the time to 2.1 s, just past the end of the fade-in. Had the fade-out taken
    // hold, the screen would be dark by now.
    Seconds(1.1f);
    EXPECT_LE(ui->screenFade->color.a, 0.f);
}

TEST_F(RaceUITest, PauseAndResumeButtonsDriveTimeAndTheSecondOverlay) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    race->SwitchRaceState(RaceState::Racing);
    ui->OnPause();
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_EQ(engine::Clock::scale(), 0.f);
    EXPECT_TRUE(Active(ui->pausePanelOther));
    EXPECT_TRUE(Active(ui->racePanel));  // set directly: the panels are not refreshed
    // OnResume has to undo all three effects of OnPause: the race state, the stopped clock and the
    // second overlay.
    ui->OnResume();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(engine::Clock::scale(), 1.f);
    EXPECT_FALSE(Active(ui->pausePanelOther));

    // The pause toggle goes through the race manager.
    ui->PauseResume();
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    // Unlike OnPause, this path refreshes the panels, so the pause panel itself appears, again
    // without a frame being run.
    EXPECT_TRUE(Active(ui->pausePanel));
    ui->PauseResume();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(engine::Clock::scale(), 1.f);
}

TEST_F(RaceUITest, ExitWhilePausedResumesFadesForOneSecondAndLoadsTheMenuScene) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    race->SwitchRaceState(RaceState::Racing);
    ui->PauseResume();
    ASSERT_EQ(engine::Clock::scale(), 0.f);
    // Exit ends the pause at once, before the fade has begun to show, so the scene change starts
    // from a running clock.
    ui->Exit();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(engine::Clock::scale(), 1.f);
    Seconds(0.5f);
    // After half of the one-second fade the screen is half dark and the race scene must still be
    // loaded. The second wait brings the time to 1.1 s, when the load is due.
    EXPECT_NEAR(ui->screenFade->color.a, 0.5f, 0.03f);
    EXPECT_EQ(engine::Scenes::Active().name, "Track");
    Seconds(0.6f);
    EXPECT_EQ(engine::Scenes::Active().name, "Menu");  // build position 1
}

TEST_F(RaceUITest, ExitWithoutFadeAndRestartLoadAtOnce) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    ui->fadeOnExit = false;
    // A scene given by name is loaded in place of the one at build position 1.
    ui->menuScene = "Shop";
    Begin();
    ui->Exit();
    Frames(1);
    EXPECT_EQ(engine::Scenes::Active().name, "Shop");

    // Restart reloads the running scene and leaves time running.
    racers.clear();
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Begin();
    race->SwitchRaceState(RaceState::Racing);
    // Stopped by hand, so the scale of 1 below can only come from Restart.
    engine::Clock::SetScale(0.f);
    ui->Restart();
    // The state and the clock are already reset when Restart returns, while the scene itself
    // changes with the next frame.
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_EQ(engine::Clock::scale(), 1.f);
    Frames(1);
    EXPECT_EQ(engine::Scenes::Active().name, "Shop");
    // The scene's name is the same before and after a restart. What proves the reload is that the
    // display made by this test is gone, since the scene file contains no objects.
    EXPECT_EQ(engine::Scene::FindByName("RaceUI"), nullptr);  // a fresh scene
}

TEST_F(RaceUITest, GridButtonStartsTheCountdownHere) {
    MakeManagers(RaceType::Circuit);
    MakeFullUI();
    Racer("You", "Bike", true);
    Begin();
    ui->StartCountDown(0.f);
    // The race state changes as soon as the button is used, and the first number follows within
    // the next 1.1 s.
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    Seconds(1.1f);
    EXPECT_EQ(ui->racingUI.countdown->text, "3");
}

// ---- missing parts -------------------------------------------------------------------------------

TEST_F(RaceUITest, ADisplayWithoutWidgetsOrRaceManagerDoesNothingAndNeverFails) {
    // No race manager at all.
    ui = Panel("Bare")->Add<RaceUI>();
    Racer("You", "Bike", true);
    Frames(2);
    // Called directly as well as through the frames above, because other code can reach these
    // methods while no race manager exists.
    ui->UpdateUIPanels();
    ui->ConfigureUiBasedOnRaceType();
    ui->UpdateUI();
    ui->PauseResume();
    ui->StartCountDown(1.f);

    // A race manager, but no widgets: every state, every message, every button.
    MakeManagers(RaceType::Drift);
    // This is the racer made above, still in the scene. It gets a car so that the gauge code has a
    // vehicle to read and only the widgets are missing.
    Vanta::Statistics* p = racers.back();
    p->sceneObject().Add<Vanta::Car_Controller>()->SetEnabled(false);
    Frames(2);
    for (RaceState s : {RaceState::StartingGrid, RaceState::Racing, RaceState::Paused, RaceState::Complete,
                        RaceState::KnockedOut, RaceState::Replay}) {
        race->SwitchRaceState(s);
        Frames(1);
    }
    ui->ShowRaceInfo("dropped", 1.f, engine::Color::white);
    EXPECT_TRUE(ui->raceInfos.empty());  // no label: the message is dropped, not queued
    ui->StartRoutine(ui->ShowDriftRaceInfo("+ 1", engine::Color::green));
    ui->SetCountDownText("1");
    ui->SetFailRace("a", "b");
    ui->SetFinishedText("c");
    ui->SetRewardText("1", "", "");
    ui->DisableRacePanelChildren();
    ui->RefreshInRaceStandings();
    ui->OnPause();
    // The pause has to be lifted before the wait below, or the clock would stand still throughout
    // it.
    ui->OnResume();
    // Three seconds outlast the two-second drift message, so its routine also reaches the clearing
    // step without a label.
    Seconds(3.f);
    for (const engine::LogEntry& e : log->entries())
        if (e.level == engine::LogLevel::Error) {
            // One error is tolerated, the one that asks for a player vehicle. Any other error in
            // the log fails the test.
            EXPECT_EQ(e.text, "Please add a player vehicle!");
        }
}

}  // namespace
}  // namespace vanta_test
