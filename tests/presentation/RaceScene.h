#pragma once
// A small race scene for the display's tests: a race manager with no player template (so it
// spawns nothing), a rank manager, a RaceUI whose widgets are made in code, and racers that
// are plain Statistics records the test fills in. The racers' Statistics are switched off
// so that their own timers do not overwrite what a test wrote.
//
// The scene runs in a content folder of its own (a build list Consent, Menu, Shop, Level,
// Track and empty scenes), so scene loads can be observed.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/render/WorldText.h"
#include "platform/ui/Control.h"
#include "platform/ui/Widget.h"
#include "presentation/RaceUI.h"
#include "replay/ReplayManager.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace vanta_test {

class RaceScene : public EngineFixture {
protected:
    using RaceType = Vanta::RaceManager::RaceType;
    using RaceState = Vanta::RaceManager::RaceState;

    void TearDown() override {
        EngineFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(contentRoot, ignored);
    }

    void SetUp() override {
        namespace fs = std::filesystem;
        // One folder per test process: the test runner runs tests side by side.
        const fs::path root =
            fs::path(VANTA_TEST_OUTPUT_DIR) / ("presentation-content-" + std::to_string(::getpid()));
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "resources");
        std::ofstream(root / "build.json") << R"({"scenes": ["Consent", "Menu", "Shop", "Level", "Track"]})";
        for (const char* s : {"Consent", "Menu", "Shop", "Level", "Track"})
            std::ofstream(root / "scenes" / (std::string(s) + ".json")) << R"({"objects": []})";
        config.contentPath = root.string();
        contentRoot = root;
        EngineFixture::SetUp();
        engine::SetNumberCulture("en-US");
        Vanta::RaceManager::isPlayerFail = false;
        ASSERT_TRUE(engine::Scenes::LoadNow("Track"));
    }

    // --- building the scene ---

    engine::Text* Label(const std::string& name, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* g = engine::CreateSceneObject(name, parent ? &parent->transform() : nullptr);
        return g->Add<engine::Text>();
    }
    engine::Image* Picture(const std::string& name, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* g = engine::CreateSceneObject(name, parent ? &parent->transform() : nullptr);
        return g->Add<engine::Image>();
    }
    engine::SceneObject* Panel(const std::string& name, engine::SceneObject* parent = nullptr) {
        return engine::CreateSceneObject(name, parent ? &parent->transform() : nullptr);
    }
    // A list row under its own container object.
    Vanta::RaceUI::RacerInfoUI Row(const std::string& name, engine::SceneObject* parent) {
        engine::SceneObject* container = Panel(name, parent);
        Vanta::RaceUI::RacerInfoUI row;
        row.position = Label("Position", container);
        row.name = Label("Name", container);
        row.vehicleName = Label("Vehicle", container);
        row.bestLapTime = Label("BestLap", container);
        row.totalTime = Label("TotalTime", container);
        return row;
    }

    // The race manager and rank manager, before the display.
    void MakeManagers(RaceType type) {
        race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
        race->_raceType = type;
        ranks = engine::CreateSceneObject("RankManager")->Add<Vanta::RankManager>();
    }

    // A display with every widget the tests look at, `rows` rows in each list.
    Vanta::RaceUI* MakeFullUI(int rows = 4) {
        engine::SceneObject* root = Panel("RaceUI");
        ui = root->Add<Vanta::RaceUI>();
        ui->fadeOnStart = false;
        ui->startingGridPanel = Panel("StartingGridPanel", root);
        ui->racePanel = Panel("RacePanel", root);
        ui->pausePanel = Panel("PausePanel", root);
        ui->pausePanelOther = Panel("PausePanelOther", root);
        ui->failRacePanel = Panel("FailRacePanel", root);
        ui->raceCompletePanel = Panel("RaceCompletePanel", root);
        ui->replayPanel = Panel("ReplayPanel", root);
        ui->raceResultsPanel = Panel("RaceResultsPanel", ui->raceCompletePanel);
        ui->driftResultsPanel = Panel("DriftResultsPanel", ui->raceCompletePanel);
        ui->driftUI.driftPanel = Panel("DriftPanel", ui->racePanel);

        engine::SceneObject* rp = ui->racePanel;
        auto& r = ui->racingUI;
        r.rank = Label("Rank", rp);
        r.lap = Label("Lap", rp);
        r.currentLapTime = Label("CurrentLapTime", rp);
        r.previousLapTime = Label("PreviousLapTime", rp);
        r.bestLapTime = Label("BestLapTime", rp);
        r.totalTime = Label("TotalTime", rp);
        r.countdown = Label("Countdown", rp);
        r.raceInfo = Label("RaceInfo", rp);
        r.finishedText = Label("FinishedText", rp);
        r.wrongwayText = Label("WrongwayText", rp);
        r.wrongwayImage = Picture("WrongwayImage", rp);
        engine::SceneObject* standings = Panel("Standings", rp);
        for (int i = 0; i < rows; ++i) r.inRaceStandings.push_back(Row("Standing" + std::to_string(i + 1), standings));

        auto& d = ui->driftUI;
        d.totalDriftPoints = Label("TotalDriftPoints", d.driftPanel);
        d.currentDriftPoints = Label("CurrentDriftPoints", d.driftPanel);
        d.driftMultiplier = Label("DriftMultiplier", d.driftPanel);
        d.driftStatus = Label("DriftStatus", d.driftPanel);
        d.goldPoints = Label("GoldPoints", d.driftPanel);
        d.silverPoints = Label("SilverPoints", d.driftPanel);
        d.bronzePoints = Label("BronzePoints", d.driftPanel);

        auto& v = ui->vehicleUI;
        v.currentSpeed = Label("Speed", rp);
        v.currentGear = Label("Gear", rp);
        v.nitroBar = Picture("NitroBar", rp);
        v.needle = &Panel("Needle", rp)->transform();

        engine::SceneObject* grid = Panel("Rows", ui->startingGridPanel);
        for (int i = 0; i < rows; ++i) ui->startingGrid.push_back(Row("Grid" + std::to_string(i + 1), grid));
        for (int i = 0; i < rows; ++i)
            ui->raceResults.push_back(Row("Result" + std::to_string(i + 1), ui->raceResultsPanel));

        engine::SceneObject* dr = ui->driftResultsPanel;
        ui->driftResults.totalPoints = Label("TotalPoints", dr);
        ui->driftResults.driftRaceTime = Label("DriftRaceTime", dr);
        ui->driftResults.bestDrift = Label("BestDrift", dr);
        ui->driftResults.longestDrift = Label("LongestDrift", dr);
        ui->driftResults.gold = Picture("Gold", dr);
        ui->driftResults.silver = Picture("Silver", dr);
        ui->driftResults.bronze = Picture("Bronze", dr);

        ui->failTitle = Label("FailTitle", ui->failRacePanel);
        ui->failReason = Label("FailReason", ui->failRacePanel);
        ui->rewardTexts.rewardCurrency = Label("RewardCurrency", ui->raceCompletePanel);
        ui->rewardTexts.rewardVehicle = Label("RewardVehicle", ui->raceCompletePanel);
        ui->rewardTexts.rewardTrack = Label("RewardTrack", ui->raceCompletePanel);
        ui->LevelFailTextOriginal = Panel("LevelFailText", ui->raceCompletePanel);
        ui->NextBtnOriginal = Panel("NextButton", ui->raceCompletePanel);
        ui->MenuBtnOriginal = Panel("MenuButton", ui->raceCompletePanel);
        ui->progressBar = Picture("ProgressBar", ui->replayPanel);
        ui->screenFade = Picture("ScreenFade", root);
        ui->screenFade->color = {0, 0, 0, 0};
        return ui;
    }

    // A racer record; the first one made with `player` true is the player.
    Vanta::Statistics* Racer(const std::string& name, const std::string& vehicle, bool player = false) {
        engine::SceneObject* g = engine::CreateSceneObject(name);
        if (player) g->tag = "Player";
        auto* s = g->Add<Vanta::Statistics>();
        s->racerDetails.racerName = name;
        s->racerDetails.vehicleName = vehicle;
        racers.push_back(s);
        return s;
    }

    // Runs the set-up frame, then freezes the racers' own bookkeeping and lays the rank
    // table out in the order the racers were made (rank i + 1).
    void Begin() {
        Frames(1);
        for (size_t i = 0; i < racers.size(); ++i) {
            racers[i]->SetEnabled(false);
            racers[i]->rank = static_cast<int>(i) + 1;
        }
        SetTable(racers);
        Frames(1);  // the display finds the player
    }

    void SetTable(const std::vector<Vanta::Statistics*>& order) {
        if (!ranks) return;
        ranks->racerRanks.clear();
        for (size_t i = 0; i < order.size(); ++i) {
            Vanta::Ranker row;
            row.racer = &order[i]->sceneObject();
            row.raceCompletion = 100.f - static_cast<float>(i);  // keeps this order through the sort
            row.speedRecord = order[i]->speedRecord;
            ranks->racerRanks.push_back(row);
        }
        ranks->totalRacers = static_cast<int>(order.size());
        ranks->currentRacers = static_cast<int>(order.size());
    }

    static bool Active(const engine::Ref<engine::SceneObject>& g) { return g && g->activeFlag(); }
    static bool RowShown(const Vanta::RaceUI::RacerInfoUI& row) {
        return row.position->transform().parent()->sceneObject().activeFlag();
    }

    Vanta::RaceManager* race = nullptr;
    Vanta::RankManager* ranks = nullptr;
    Vanta::RaceUI* ui = nullptr;
    std::vector<Vanta::Statistics*> racers;
    std::filesystem::path contentRoot;
};

}  // namespace vanta_test
