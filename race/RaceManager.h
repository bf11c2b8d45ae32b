#pragma once
// The one controller of a race scene. It turns the scene's settings (and, when asked, the
// preferences the race menu stored) into a race: spawns the player and the opponents on
// the starting grid and names them, runs the countdown, starts the race, applies the rules
// of its race type (each in its own unit under race/rules/), ends the race when the player finishes and
// pays the reward, pauses and resumes, puts stuck racers back on the track, and formats
// times for every display.
#include <memory>
#include <string>
#include <vector>

#include "control/OpponentControl.h"
#include "platform/core/Core.h"
#include "race/TrackMarkers.h"

class AdmobAdsCalling;

namespace engine {
class Material;
class Shader;
}  // namespace engine

namespace Vanta {

class Statistics;
class GhostVehicle;

// The pay-out for one finishing position (index 0 of the race manager's list = first place).
struct RaceRewards {
    int currency = 0;           // 0 pays nothing
    std::string vehicleUnlock;  // kit vehicle unlocked by this position; empty for none
    std::string trackUnlock;    // track unlocked by this position; empty for none
    BOOST_DESCRIBE_CLASS(RaceRewards, (), (currency, vehicleUnlock, trackUnlock), (), ())
};

class RaceManager : public engine::Component {
public:
    enum class RaceType { Circuit = 0, LapKnockout = 1, TimeTrial = 2, SpeedTrap = 3, Checkpoints = 4, Elimination = 5, Drift = 6 };
    BOOST_DESCRIBE_NESTED_ENUM(RaceType, Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination, Drift)
    enum class RaceState { StartingGrid = 0, Racing = 1, Paused = 2, Complete = 3, KnockedOut = 4, Replay = 5 };
    BOOST_DESCRIBE_NESTED_ENUM(RaceState, StartingGrid, Racing, Paused, Complete, KnockedOut, Replay)
    enum class PlayerSpawnPosition { Randomized = 0, Selected = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(PlayerSpawnPosition, Randomized, Selected)
    enum class AISpawnType { Randomized = 0, Order = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(AISpawnType, Randomized, Order)
    enum class TimerType { CountUp = 0, CountDown = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(TimerType, CountUp, CountDown)

    // The race manager of the loaded scene.
    static inline thread_local RaceManager* instance = nullptr;
    // The player finished outside the paid positions; kept for the rest of the program run.
    static inline thread_local bool isPlayerFail = false;
    // The player earned a reward in the last race; the race menu reads and clears it.
    static inline thread_local bool OnNextClick = false;

    // --- settings ---
    OpponentControl::AiDifficulty aiDifficulty = OpponentControl::AiDifficulty::Custom;
    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    TimerType timerType = TimerType::CountUp;
    int totalLaps = 3;
    int totalRacers = 4;       // the player included
    int playerStartRank = 4;   // 1-based grid slot when Selected
    int countdownFrom = 3;
    float countdownDelay = 3;  // s before the countdown starts ticking
    float initialCheckpointTime = 15;
    float driftTimeLimit = 60;
    float eliminationTime = 30;  // s between two eliminations
    float ghostAlpha = 0.3f;
    float goldDriftPoints = 10000;
    float silverDriftPoints = 5000;
    float bronzeDriftPoints = 1000;
    engine::Ref<engine::Transform> pathContainer;
    engine::Ref<engine::Transform> spawnpointContainer;
    engine::Ref<engine::Transform> checkpointContainer;
    engine::Ref<engine::Transform> timeTrialStartPoint;
    engine::Ref<engine::SceneObject> playerCar;
    engine::Ref<engine::SceneObject> playerPointer;
    engine::Ref<engine::SceneObject> opponentPointer;
    engine::Ref<engine::SceneObject> racerName;
    std::vector<engine::Ref<engine::SceneObject>> opponentCars;
    std::vector<RaceRewards> raceRewards;
    std::string playerName = "You";
    std::shared_ptr<engine::Shader> ghostShader;      // given to the ghost's own materials
    std::shared_ptr<engine::Material> ghostMaterial;  // replaces them with useGhostMaterial
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool loadRacePreferences = false;
    bool allowDuplicateRacers = false;
    bool assignAiRacerNames = true;
    bool assignPlayerName = true;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool autoStartReplay = false;
    bool showStartingGrid = false;
    bool timeTrialAutoDrive = true;
    bool timeLimit = false;

    // --- run-time state ---
    float eliminationCounter = 0;  // s to the next elimination
    engine::Ref<engine::SceneObject> activeGhostCar;
    std::vector<engine::Ref<engine::Transform>> spawnpoints;
    std::vector<std::string> opponentNamesList;  // names not yet given out
    std::vector<engine::Ref<Statistics>> eliminationList;
    std::vector<int> lapCompletions;  // lap knockout: racers still in that completed lap k + 1
    std::string opponentNames;
    bool raceStarted = false;
    bool raceCompleted = false;
    engine::Ref<AdmobAdsCalling> AdsScript;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // --- set-up ---
    void ConfigureNodes();
    void SpawnRacers();
    void SetRacerPreferences();
    void LoadRacerNames();

    // --- the race ---
    engine::Routine Countdown(float delay);
    void StartRace();
    void EndRace(int rank);
    engine::Routine EndRaceRoutine();
    void AutoStartReplay();
    void PauseRace();
    void SwitchRaceState(RaceState state);
    void RespawnRacer(engine::Transform* racer, engine::Transform* node, float ignoreCollisionTime);
    engine::Routine Respawn(engine::Ref<engine::Transform> racer, engine::Ref<engine::Transform> node,
                            float ignoreCollisionTime);
    // Where a respawned racer is put: the node, or beside it across the road when another
    // racer stands there.
    engine::Vector3 RespawnPlace(const engine::Transform& racer, const engine::Transform& node) const;
    // Whether the box around the racer's colliders overlaps another racer's.
    bool OverlapsAnotherRacer(engine::Transform& racer) const;
    void ChangeLayer(engine::Transform* racer, const std::string& LayerName);
    void DisableRacerInput(engine::SceneObject* racer);
    bool AllRacersFinished() const;
    void carControlsEnable();
    void carControls();

    // --- knockout, elimination ---
    void KnockoutRacer(Statistics* racer);
    void CalculateEliminationTime();
    void AllOpponentsEliminated();
    Statistics* GetLastPlace() const;
    // Lap knockout, after `racer` completed lap `lap`: when it is the second-to-last racer
    // still in to complete that lap, the one still in that has not is knocked out. Told by
    // the order of crossing the line, never by the standings: they are sorted once a frame
    // and ranked twice a second, and a photo finish read from them knocks out its winner.
    void KnockoutAfterLap(Statistics& racer, int lap);

    // --- the track's markers ---
    // Checkpoints of this kind below the checkpoint container (of a live scene or one only read).
    int CountMarkers(Checkpoint::CheckpointType kind) const;
    // What the track lacks for a race of `type`, in words ("speed traps"); empty when it
    // has all that the type needs.
    std::string MissingFor(RaceType type) const;

    // --- rewards ---
    void CalculateRaceRewards(int pos);

    // --- the time-trial ghost ---
    void CreateGhostVehicle(Statistics* racer);
    // The ghost-making steps on a copy of `original` (a racer, or a vehicle template for a
    // lap kept with another vehicle); the caller gives it its frames and starts it.
    GhostVehicle* CopyAsGhost(engine::SceneObject& original);
    void ChangeMaterial(engine::SceneObject* racer);

    // --- helpers ---
    // "mm:ss:hh"; minutes are not capped and negative times give negative fields.
    static std::string FormatTime(float time);
    // otherVal when it is below val, else val raised to at least 1.
    static int SetValue(int val, int otherVal);
    static std::string ReplaceString(std::string stringValue, const std::string& toRemove);

    // The racers in the engine's creation order (every Statistics in the scene).
    static std::vector<Statistics*> AllRacers();

    int currentCountdownTime() const { return currentCountdownTime_; }

    BOOST_DESCRIBE_CLASS(RaceManager, (engine::Component),
                         (aiDifficulty, _raceType, _raceState, _playerSpawnPosition, _aiSpawnType, timerType,
                          totalLaps, totalRacers, playerStartRank, countdownFrom, countdownDelay,
                          initialCheckpointTime, driftTimeLimit, eliminationTime, ghostAlpha, goldDriftPoints,
                          silverDriftPoints, bronzeDriftPoints, pathContainer, spawnpointContainer,
                          checkpointContainer, timeTrialStartPoint, playerCar, playerPointer, opponentPointer,
                          racerName, opponentCars, raceRewards, playerName, ghostShader, ghostMaterial,
                          continueAfterFinish, showRacerNames, showRacerPointers, showRaceInfoMessages,
                          forceWrongwayRespawn, loadRacePreferences, allowDuplicateRacers, assignAiRacerNames,
                          assignPlayerName, enableGhostVehicle, useGhostMaterial, enableReplay, autoStartReplay,
                          showStartingGrid, timeTrialAutoDrive, timeLimit),
                         (), ())

private:
    void AdjustForRaceType();
    engine::SceneObject* SpawnPlayer(engine::Transform& slot);

    int currentCountdownTime_ = 0;
    float countdownTimer = 1;
    bool startCountdown = false;
};

}  // namespace Vanta
