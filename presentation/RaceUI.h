#pragma once
// The in-race display: position, lap and time lines, speed, gear and nitro gauges, the
// information messages, the standings, the starting grid, the result screens, the pause,
// fail and replay panels and the full-screen fade.
//
// It has no game logic of its own. Every frame it reads the player's Statistics, the race
// manager, the rank manager, the player's drift scorer and the player's vehicle controller
// and writes labels, colours, fill amounts and panel visibility. Race control pushes the
// countdown, the messages, the finish, fail and reward texts into it; the scene's buttons
// call PauseResume, OnPause, OnResume, Restart, Exit and StartCountDown.
//
// Every widget is optional: a label, image or panel left unassigned only switches off what
// it shows.
//
// Layout. content/resources/UI/RaceUI.json is the whole display as one template object:
// a canvas with every panel, label, image and button of the HUD laid out in normalised
// screen rectangles, and the RaceUI component wired to them by path. A track scene
// includes it as one object entry:
//
//     { "template": "UI/RaceUI" }
//
// and may override settings on top, e.g.
//
//     { "template": "UI/RaceUI", "components": [ { "type": "RaceUI", "fadeOnStart": false } ] }
//
// Its buttons call the display's operations by name (PauseResume, OnPause, OnResume,
// Restart, Exit, StartCountDown with the delay as argument). The replay panel's buttons
// call ViewReplay, AdjustPlaybackSpeed (the speed as argument), SlowMotion (2 or 4), PauseReplay,
// RestartReplay, ExitReplay and SwicthBetweenReplayCameras, also named on the RaceUI
// component: those pass straight on to the scene's replay manager and camera manager, so
// the layout needs no path to them. A scene that wants another look writes its own widgets
// and wires the same fields. The fade image must start clear
// (alpha 0), or the fade-in at scene start is skipped and the screen stays dark.
//
// Observers without a screen (the headless runner's event stream) subscribe with
// AddShownListener: every text written to the countdown, message, drift status, finish,
// fail and reward labels is reported as it is shown.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class Text;
class Image;
class Dial;
class WorldText;
}  // namespace engine

namespace Vanta {

class Statistics;
class DriftPointController;
class VehicleController;

class RaceUI : public engine::Component {
public:
    // One row of the starting grid, the in-race standings or the results. The parent of
    // `position` is the row's container, shown and hidden as a whole.
    struct RacerInfoUI {
        engine::Ref<engine::Text> position;     // rank (grid, results) or row number (standings)
        engine::Ref<engine::Text> name;
        engine::Ref<engine::Text> vehicleName;
        engine::Ref<engine::Text> bestLapTime;  // results only
        engine::Ref<engine::Text> totalTime;    // total time or status (results)
        BOOST_DESCRIBE_CLASS(RacerInfoUI, (), (position, name, vehicleName, bestLapTime, totalTime), (), ())
    };

    // The race panel's lines.
    struct RacingUI {
        engine::Ref<engine::Text> rank;             // "Pos 2/6"
        engine::Ref<engine::Text> lap;              // "Lap 3/3" or "CP 4/10"
        engine::Ref<engine::Text> currentLapTime;   // "Current 00:41:27"
        engine::Ref<engine::Text> previousLapTime;  // "Last ..."
        engine::Ref<engine::Text> bestLapTime;      // "Best ..."
        engine::Ref<engine::Text> totalTime;        // "Total ..."
        engine::Ref<engine::Text> countdown;        // 3, 2, 1, "GO!"
        engine::Ref<engine::Text> raceInfo;         // the timed information message
        engine::Ref<engine::Text> finishedText;     // "RACE COMPLETED"
        std::vector<RacerInfoUI> inRaceStandings;   // row 0 is the leader
        engine::Color playerColor{0, 1, 0, 1};      // the player's row
        engine::Color normalColor{1, 1, 1, 1};      // every other row
        engine::Color playerColorRed{1, 0, 0, 1};   // the player's result row after a failed race
        engine::Ref<engine::Text> wrongwayText;
        engine::Ref<engine::Image> wrongwayImage;
        BOOST_DESCRIBE_CLASS(RacingUI, (),
                             (rank, lap, currentLapTime, previousLapTime, bestLapTime, totalTime, countdown,
                              raceInfo, finishedText, inRaceStandings, playerColor, normalColor, playerColorRed,
                              wrongwayText, wrongwayImage),
                             (), ())
    };

    // The drift panel (drift races only).
    struct DriftingUI {
        engine::Ref<engine::SceneObject> driftPanel;
        engine::Ref<engine::Text> totalDriftPoints;
        engine::Ref<engine::Text> currentDriftPoints;
        engine::Ref<engine::Text> driftMultiplier;
        engine::Ref<engine::Text> driftStatus;  // "+ 1,250" or "Drift Failed!" for two seconds
        engine::Ref<engine::Text> goldPoints;
        engine::Ref<engine::Text> silverPoints;
        engine::Ref<engine::Text> bronzePoints;
        BOOST_DESCRIBE_CLASS(DriftingUI, (),
                             (driftPanel, totalDriftPoints, currentDriftPoints, driftMultiplier, driftStatus,
                              goldPoints, silverPoints, bronzePoints),
                             (), ())
    };

    // The drift result screen.
    struct DriftResults {
        engine::Ref<engine::Text> totalPoints;
        engine::Ref<engine::Text> driftRaceTime;
        engine::Ref<engine::Text> bestDrift;
        engine::Ref<engine::Text> longestDrift;
        engine::Ref<engine::Image> gold;  // medals: exactly one is shown
        engine::Ref<engine::Image> silver;
        engine::Ref<engine::Image> bronze;
        BOOST_DESCRIBE_CLASS(DriftResults, (), (totalPoints, driftRaceTime, bestDrift, longestDrift, gold, silver, bronze),
                             (), ())
    };

    // The vehicle gauges.
    struct VehicleUI {
        engine::Ref<engine::Text> currentSpeed;  // "57KPH"
        engine::Ref<engine::Text> currentGear;
        engine::Ref<engine::Image> nitroBar;     // fill = nitro charge, 0..1
        engine::Ref<engine::WorldText> speedText3D;  // found by name ("3DSpeedText") when unassigned
        engine::Ref<engine::WorldText> gearText3D;   // found by name ("3DGearText") when unassigned
        engine::Ref<engine::Transform> needle;      // speedometer needle, turned about its z axis
        float minNeedleAngle = -20.f;     // degrees at speed 0 (applied negated)
        float maxNeedleAngle = 220.f;     // degrees at full scale; also the speed divisor
        float rotationMultiplier = 0.85f; // scale of the speed fraction
        float needleRotation = 0.f;       // last computed needle angle, degrees (output)
        BOOST_DESCRIBE_CLASS(VehicleUI, (),
                             (currentSpeed, currentGear, nitroBar, speedText3D, gearText3D, needle, minNeedleAngle,
                              maxNeedleAngle, rotationMultiplier, needleRotation),
                             (), ())
    };

    // The reward lines of the result screen.
    struct Rewards {
        engine::Ref<engine::Text> rewardCurrency;
        engine::Ref<engine::Text> rewardVehicle;
        engine::Ref<engine::Text> rewardTrack;
        BOOST_DESCRIBE_CLASS(Rewards, (), (rewardCurrency, rewardVehicle, rewardTrack), (), ())
    };

    // The scene's display (empty when the scene has none).
    static inline thread_local engine::Ref<RaceUI> instance;
    // The level-fail label, next button and menu button of the result screen, published
    // for the reward logic.
    static inline thread_local engine::Ref<engine::SceneObject> LevelFailText;
    static inline thread_local engine::Ref<engine::SceneObject> NextBtn;
    static inline thread_local engine::Ref<engine::SceneObject> MenuBtn;

    // --- settings: panels and widgets (all optional) ---
    engine::Ref<engine::SceneObject> startingGridPanel;
    std::vector<RacerInfoUI> startingGrid;
    engine::Ref<engine::SceneObject> racePanel;
    engine::Ref<engine::SceneObject> pausePanel;
    engine::Ref<engine::SceneObject> pausePanelOther;  // driven only by OnPause and OnResume
    RacingUI racingUI;
    DriftingUI driftUI;
    VehicleUI vehicleUI;
    engine::Ref<engine::SceneObject> failRacePanel;
    engine::Ref<engine::Text> failTitle;
    engine::Ref<engine::Text> failReason;
    engine::Ref<engine::SceneObject> raceCompletePanel;
    engine::Ref<engine::SceneObject> raceResultsPanel;   // every race type but drift
    engine::Ref<engine::SceneObject> driftResultsPanel;  // drift races
    std::vector<RacerInfoUI> raceResults;               // row 0 is the winner
    DriftResults driftResults;
    Rewards rewardTexts;
    engine::Ref<engine::SceneObject> LevelFailTextOriginal;
    engine::Ref<engine::SceneObject> NextBtnOriginal;
    engine::Ref<engine::SceneObject> MenuBtnOriginal;
    engine::Ref<engine::SceneObject> replayPanel;  // its controls call the replay manager directly
    engine::Ref<engine::Image> progressBar;       // replay progress
    engine::Ref<engine::Image> screenFade;        // full-screen fade; must start clear (alpha 0)
    float fadeSpeed = 0.5f;                       // alpha per second
    bool fadeOnStart = true;                      // fade in from black when the scene begins
    bool fadeOnExit = true;                       // fade to black before leaving
    std::string menuScene = "Menu";               // loaded by Exit when it does not fade
    std::vector<std::string> raceInfos;           // messages waiting for the message label

    // --- lifecycle ---
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // --- set-up and per-frame display ---
    void ClearUI();
    void ConfigureUiBasedOnRaceType();
    void UpdateUIPanels();
    void UpdateUI();
    void VehicleGUI();
    void RefreshInRaceStandings();

    // --- texts pushed by race control ---
    void SetCountDownText(const std::string& value);
    void SetFailRace(const std::string& title, const std::string& reason);
    void DisableRacePanelChildren();
    void SetFinishedText(const std::string& word);
    void SetRewardText(const std::string& currency, const std::string& vehicleUnlock, const std::string& trackUnlock);
    void ShowRaceInfo(const std::string& info, float time, engine::Color c);

    // Timed routines. RaceInfo and the fades run on this component when started here;
    // ShowDriftRaceInfo runs on the caller's component. Each checks that the display still
    // exists after every wait.
    engine::Routine RaceInfo(std::string info, float time, engine::Color c);
    engine::Routine ShowDriftRaceInfo(std::string info, engine::Color c);
    void CheckRaceInfoList();
    engine::Routine ScreenFadeOut(float speed);
    engine::Routine ScreenFadeIn(float speed);

    // --- scene buttons ---
    void StartCountDown(float time);
    void PauseResume();
    void OnPause();
    void OnResume();
    void Restart();
    void Exit();

    // The lap-time lines: "Last 01:02:03" / "Best 00:58:10", or dashes when unknown.
    std::string GetPrevLapTime() const;
    void PrevLapLine();  // GetPrevLapTime into its label, without a new string every frame
    const std::string& GetBestLapTime() const;

    // --- observers ---
    enum class Shown { Countdown, RaceInfo, DriftStatus, Finished, FailTitle, FailReason, Reward };
    using ShownListener = std::function<void(Shown what, const std::string& text)>;
    static int AddShownListener(ShownListener listener);
    static void RemoveShownListener(int id);

    // The player's statistics once found (nullptr before).
    Statistics* Player() const;

    // Which entry of the ranking table a list row shows when `rows` rows list `racers`
    // racers and the player holds entry `player` (-1 when not in the table): the top rows,
    // and when the player would fall below them, the last rows go to the player and the
    // racers just ahead and behind, so the player's row is always on the screen.
    static int RowEntry(int row, int rows, int racers, int player);
    // The player's place in the ranking table, 0 first; -1 when not there. The position
    // line and the standings both show this one rank.
    int PlayerEntry() const;

    BOOST_DESCRIBE_CLASS(RaceUI, (engine::Component),
                         (startingGridPanel, startingGrid, racePanel, pausePanel, pausePanelOther, racingUI, driftUI,
                          vehicleUI, failRacePanel, failTitle, failReason, raceCompletePanel, raceResultsPanel,
                          driftResultsPanel, raceResults, driftResults, rewardTexts, LevelFailTextOriginal,
                          NextBtnOriginal, MenuBtnOriginal, replayPanel, progressBar, screenFade, fadeSpeed,
                          fadeOnStart, fadeOnExit, menuScene, raceInfos),
                         (), ())

    // The race panel's lines and the results a race type shows (its rules, race/rules/,
    // choose them).
    void DefaultUI();
    void TimeTrialUI();
    void CheckpointRaceUI();
    void EliminationRaceUI();
    void DriftRaceUI();
    void ShowRaceResults();
    void ShowDriftResults();

private:
    // State lists.
    void ShowStartingGrid();
    void ShowInRaceStandings();
    void ShowReplayUI();
    void WrongwayUI();

    void FindPlayer();
    void ScaleTheDial(const VehicleController* c);
    void WriteLabel(const engine::Ref<engine::Text>& label, const std::string& text, Shown what);

    engine::Ref<Statistics> player;
    engine::Ref<DriftPointController> driftpointcontroller;
    engine::Ref<engine::Dial> dial_;  // the needle's dial, once found
    int dialUnit_ = -1;               // the speed unit the dial was last labelled with
    // The best-time line read from the store, kept until the store is written or the scene
    // changes: the store is a file, the line is asked for every frame.
    mutable std::string bestLapLine_, bestLapScene_;
    mutable uint64_t bestLapWrites_ = ~uint64_t{0};
};

}  // namespace Vanta
