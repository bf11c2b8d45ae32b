// The shipped HUD layout: it loads, every widget of the display is wired, and its buttons
// reach the display and the replay.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Widget.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::RaceUI;
using RaceState = Vanta::RaceManager::RaceState;

// Loads the UI/RaceUI template, places a copy of it in the scene and checks that copy from two
// sides. One test reads the copy's fields straight after placing it, without running a frame. The
// other creates a race manager and a replay manager first, runs one frame, then presses buttons
// found by their path and follows the effect into those managers. Both go through Place() and
// assert its result before using it. The fixture's log also counts as evidence: it is read for
// errors after loading and for warnings after the clicks.
class LayoutTest : public EngineFixture {
protected:
    // When the template does not load, every log entry so far becomes a test failure, so the
    // loader's own messages explain the null result.
    RaceUI* Place() {
        engine::SceneObject* tmpl = engine::Content::LoadTemplate("UI/RaceUI");
        if (!tmpl) {
            for (const engine::LogEntry& e : log->entries()) ADD_FAILURE() << e.text;
            return nullptr;
        }
        engine::SceneObject* copy = engine::Copy(*tmpl);
        return copy ? copy->Get<RaceUI>() : nullptr;
    }
    // The path starts below the display's root and must end at the object that holds the Button
    // itself. Renaming a button or its panel in the layout needs the same change in the paths used
    // below.
    engine::Button* ButtonAt(RaceUI* ui, const std::string& path) {
        engine::Transform* t = ui->transform().Find(path);
        return t ? t->sceneObject().Get<engine::Button>() : nullptr;
    }
};

TEST_F(LayoutTest, EveryWidgetOfTheDisplayIsWired) {
    RaceUI* ui = Place();
    ASSERT_NE(ui, nullptr);
    // A display that loads can still have logged errors on the way, so these fail the test too.
    // Warnings pass here.
    for (const engine::LogEntry& e : log->entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;

    const auto& r = ui->racingUI;
    // Converting each reference to bool lets one loop check widgets of different types. A failure
    // gives only the zero-based position in this list: "widget 10", for example, is wrongwayImage.
    const std::vector<bool> labels = {
        bool(r.rank), bool(r.lap), bool(r.currentLapTime), bool(r.previousLapTime), bool(r.bestLapTime),
        bool(r.totalTime), bool(r.countdown), bool(r.raceInfo), bool(r.finishedText), bool(r.wrongwayText),
        bool(r.wrongwayImage), bool(ui->driftUI.driftPanel), bool(ui->driftUI.totalDriftPoints),
        bool(ui->driftUI.currentDriftPoints), bool(ui->driftUI.driftMultiplier), bool(ui->driftUI.driftStatus),
        bool(ui->driftUI.goldPoints), bool(ui->driftUI.silverPoints), bool(ui->driftUI.bronzePoints),
        bool(ui->vehicleUI.currentSpeed), bool(ui->vehicleUI.currentGear), bool(ui->vehicleUI.nitroBar),
        bool(ui->vehicleUI.needle), bool(ui->startingGridPanel), bool(ui->racePanel), bool(ui->pausePanel),
        bool(ui->pausePanelOther), bool(ui->failRacePanel), bool(ui->failTitle), bool(ui->failReason),
        bool(ui->raceCompletePanel), bool(ui->raceResultsPanel), bool(ui->driftResultsPanel),
        bool(ui->driftResults.totalPoints), bool(ui->driftResults.driftRaceTime), bool(ui->driftResults.bestDrift),
        bool(ui->driftResults.longestDrift), bool(ui->driftResults.gold), bool(ui->driftResults.silver),
        bool(ui->driftResults.bronze), bool(ui->rewardTexts.rewardCurrency), bool(ui->rewardTexts.rewardVehicle),
        bool(ui->rewardTexts.rewardTrack), bool(ui->LevelFailTextOriginal), bool(ui->NextBtnOriginal),
        bool(ui->MenuBtnOriginal), bool(ui->replayPanel), bool(ui->progressBar), bool(ui->screenFade)};
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_TRUE(labels[i]) << "widget " << i;
    // The replay's progress bar and the nitro gauge fill with what they show, not plain bars
    // that stay lit whatever is written into them.
    EXPECT_EQ(ui->progressBar->imageType, engine::Image::Type::Filled);
    EXPECT_EQ(ui->vehicleUI.nitroBar->imageType, engine::Image::Type::Filled);

    // The copy's fields point into the copy, not into the cached template.
    EXPECT_TRUE(r.countdown->transform().IsChildOf(ui->transform()));
    EXPECT_EQ(ui->screenFade->color.a, 0.f);  // starts clear, so the start fade can run

    // The three lists share one row type, but only position and name are required of all of them.
    // The extra columns are checked for the results alone.
    const std::vector<RaceUI::RacerInfoUI>* lists[] = {&r.inRaceStandings, &ui->startingGrid, &ui->raceResults};
    for (const auto* rows : lists) {
        ASSERT_EQ(rows->size(), 8u);
        for (const auto& row : *rows) {
            EXPECT_TRUE(row.position && row.name);
            EXPECT_NE(row.position->transform().parent(), nullptr);  // the row's container
        }
    }
    for (const auto& row : ui->raceResults) EXPECT_TRUE(row.vehicleName && row.bestLapTime && row.totalTime);
}

TEST_F(LayoutTest, ButtonsReachTheDisplayAndTheReplay) {
    // Both managers share one object and exist before the display runs its first frame.
    auto* race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
    auto* replay = race->sceneObject().Add<Vanta::ReplayManager>();
    RaceUI* ui = Place();
    ASSERT_NE(ui, nullptr);
    Frames(1);
    EXPECT_TRUE(ui->startingGridPanel->activeFlag());

    race->SwitchRaceState(RaceState::Racing);
    ASSERT_TRUE(ButtonAt(ui, "RacePanel/PauseButton")->Click());
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_TRUE(ui->pausePanel->activeFlag());
    ASSERT_TRUE(ButtonAt(ui, "PausePanel/ResumeButton")->Click());
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(engine::Clock::scale(), 1.f);

    // The replay panel's speed control reaches the scene's replay manager.
    race->SwitchRaceState(RaceState::Replay);
    ASSERT_TRUE(ButtonAt(ui, "ReplayPanel/Fast")->Click());
    EXPECT_EQ(replay->PlaybackSpeed(), 2);
    ASSERT_TRUE(ButtonAt(ui, "ReplayPanel/Close")->Click());
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    // Fast left the speed at 2, so reading 1 here shows that closing the panel resets it.
    EXPECT_EQ(replay->PlaybackSpeed(), 1);
    // This check has to come before the save below, because pressing save with nothing recorded
    // logs a warning on purpose.
    for (const engine::LogEntry& e : log->entries()) EXPECT_NE(e.level, engine::LogLevel::Warning) << e.text;

    // The results screen keeps the race in a file beside the store.
    ASSERT_TRUE(ButtonAt(ui, "RaceCompletePanel/SaveReplayButton")->Click());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "There is no replay to save."));
    // Builds a minimal recording by hand: one racer with ten vehicle states, and TotalFrames set
    // to the same ten. The race manager's own transform serves as the racer.
    replay->racers.resize(1);
    replay->racers[0].racer = &race->transform();
    for (int i = 0; i < 10; ++i) replay->racers[0].vehicleState.push_back({});
    replay->TotalFrames = 10;
    ASSERT_TRUE(ButtonAt(ui, "RaceCompletePanel/SaveReplayButton")->Click());
    ASSERT_FALSE(replay->savedReplayPath.empty());
    EXPECT_TRUE(log->Contains("Replay saved to " + replay->savedReplayPath));
    Vanta::Recording saved;
    EXPECT_EQ(Vanta::ReadRecordingFile(replay->savedReplayPath, saved), "");
    // The count comes from the file, so it shows that the ten frames survived both writing and
    // reading.
    EXPECT_EQ(saved.frameCount(), 10);
    std::filesystem::remove(replay->savedReplayPath);
}

}  // namespace
}  // namespace vanta_test
