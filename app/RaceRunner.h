#pragma once
// One headless race, from options already checked to a record of what happened: the
// runner stores the race preferences the race menu would store, loads the track, gives
// the player's vehicle to the computer driver, runs the race to its end and keeps what
// the race reported (laps, respawns, knockouts, finishes, the reward) together with what
// it measured itself (racers below the road, racers that stopped moving). The record
// then judges itself: the faults a player would not trust.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "race/RaceManager.h"
#include "replay/ReplayFile.h"

namespace engine {
struct ComponentType;
}

namespace app {

// "--set RaceManager.eliminationTime=10", checked against a fresh component.
struct FieldOverride {
    const engine::ComponentType* type = nullptr;
    std::string field;
    nlohmann::json value;
    std::string text;
};
bool ParseOverride(const std::string& text, FieldOverride& out, std::string& error);

struct RaceOptions {
    SessionOptions session;
    std::string trackName = "Track1";
    std::string vehicleName;
    Vanta::RaceManager::RaceType raceType = Vanta::RaceManager::RaceType::Circuit;
    int laps = 3;
    int opponents = 5;
    std::string difficultyName = "Meduim";
    double maxSeconds = 1200;
    std::vector<FieldOverride> overrides;
    std::optional<std::string> eventsPath, plotPath, saveReplayPath, tracePath;
    // Given on the command line (not the defaults): a track that races otherwise says so.
    bool typeAsked = false, lapsAsked = false, opponentsAsked = false;
    // Called after every frame of the race, for a benchmark that looks at the race as it runs.
    std::function<void()> afterFrame;
    // Where the race's recording goes when it is to be kept in memory (a replay's check).
    Vanta::Recording* recordingOut = nullptr;
};

struct LapRecord {
    float seconds = 0;       // how long the lap took
    bool respawned = false;  // the racer was put back on the track during it
};

struct RacerRecord {
    std::string name, vehicle;
    bool player = false;
    int rank = 0, lap = 0;
    bool finished = false, knockedOut = false;
    std::string bestLap, totalTime;
    float bestLapSeconds = 0, totalSeconds = 0;
    int respawns = 0;
    std::vector<LapRecord> laps;
    int crossed = 0;     // order in which it crossed the line to finish; 0 when it did not
    int finishRank = 0;  // the rank it finished with
    float longestBelowRoad = 0;  // s, the longest spell more than a road's depth below the line
    float longestStill = 0;      // s, the longest spell hardly moving while racing
    float belowRoadAt = 0, stillAt = 0;  // m into the lap where those spells were
    std::vector<float> stopsAt;  // m into the lap where each stop began (see RaceWatch)
    int hardContacts = 0, barrierContacts = 0, racerContacts = 0;
    bool drifts = false;         // a drift racer: its score below
    float driftPoints = 0, bestDrift = 0, longestDrift = 0;
};

struct RaceResult {
    std::string track, raceType, state, poseHash;
    int lapsRaced = 0;
    int lapsToRace = 0;  // the race's own lap count
    long long seed = 0;
    double simulatedSeconds = 0, wallSeconds = 0;
    bool hitTimeLimit = false;
    std::vector<RacerRecord> racers;  // in rank order
    bool rewardPaid = false;          // the race reported a reward
    int rewardRank = 0, rewardCurrency = 0, expectedCurrency = 0;
    int leadChanges = 0;        // the racer ranked first changed, after lap 1
    double spreadSeconds = -1;  // first to last finisher across the line; -1 with fewer than two
    bool bestTimeStored = false;
    float bestTime = 0;  // the track's stored best after the race
    std::vector<std::string> faults;
    std::vector<std::string> faultKinds;  // one per fault: what the summary counts it under
    int saveReplayCode = 0;               // what saving the replay came to (0: saved or not asked)
    bool plotFailed = false;              // a plot was asked for and could not be written
    bool eventsFailed = false;            // the event stream could not be written whole
    bool traceFailed = false;             // nor the trace
    std::string storeProblem;             // what kept the race's writes from the store file
};

// Runs the race; returns the process exit code (0 when it ran). `error` says why not.
int RunRace(const RaceOptions& options, RaceResult& result, std::string& error);

// A hash of the raw bits of every racer's pose, in creation order: two runs that agree here
// ended in exactly the same place.
std::string PoseHash();

// The judgement: fills result.faults.
void FindFaults(RaceResult& result);

nlohmann::json ResultJson(const RaceResult& result);
void PrintResultTable(const RaceResult& result);

}  // namespace app
