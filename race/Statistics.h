#pragma once
// One racer's race record, on the root of every racer (player and opponents alike): name,
// rank, lap, the path nodes and checkpoints registered this lap, lap and total timers,
// best lap, wrong-way and upside-down detection, finished and knocked-out flags. It counts
// a lap when the racer crosses the finish line after covering every path node, and hands
// the vehicle between the player's and the computer's driver.
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "race/TrackMarkers.h"

namespace Vanta {

class ProgressTracker;

class Statistics : public engine::Component {
public:
    struct RacerDetails {
        std::string racerName;    // set by the race manager at spawn, else the template's
        std::string vehicleName;  // from the template
        BOOST_DESCRIBE_CLASS(RacerDetails, (), (racerName, vehicleName), (), ())
    };

    RacerDetails racerDetails;
    // A racer outside the barriers for 5 s is put back on the track, as an overturned one
    // is: one that was thrown over a barrier could never find its way back. Where the
    // racing line carries the track's spans (the generated tracks), outside is past a
    // barrier's back; elsewhere it is farther than this from the racing line (the default
    // sits just beyond the barriers of a 12 m road with 6 m verges). A racer more than a
    // metre and a half below the line (under the road, or on the ground outside the
    // barriers) is off the track wherever it is. 0 switches all of it off.
    float offTrackRespawnDistance = 15;

    // --- run-time record (read by the display, the ranking and the drivers) ---
    int rank = 0;        // position, written by the rank manager; the medal in a drift race
    int lap = 0;         // counted from 1 once the race is set up
    int checkpoint = 0;  // time checkpoints registered so far (never reset)
    std::string prevLapTime, bestLapTime;  // written when a lap ends
    engine::Ref<engine::Transform> lastPassedNode;  // respawn target: the node before the last registered
    engine::Ref<engine::Transform> target;          // look-ahead point, set by the ProgressTracker
    int currentNodeNumber = 0;                      // index of the next node to register
    std::vector<engine::Ref<engine::Transform>> path;
    std::vector<bool> passednodes;
    std::vector<engine::Ref<engine::Transform>> checkpoints;  // those that count in this race type
    std::vector<bool> passedcheckpoints;
    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    bool passedAllNodes = false;
    bool infiniteLaps = false;
    float speedRecord = 0;  // speed-trap race: sum of the speeds at the traps passed
    // Order of crossing the finish line (1 = first across), 0 until the racer finishes a
    // race won by laps. The standings rank finishers by it, so the rank a finisher is paid
    // for is the order in which the racers crossed the line, not a standing half a second old.
    int finishPosition = 0;
    // Why the next respawn happens, for those who watch the race: set by the automatic
    // respawn just before it asks for one; "driver" when a driver asks (stuck, or the
    // player's button).
    const char* respawnCause = "driver";
    // The contacts this racer's body started, for whoever measures the race (nothing in
    // the race reads them): with a barrier (a solid met side on, not a racer), with
    // another racer, and how many of either closed at over 5 m/s.
    struct ContactCounts {
        int barrier = 0, racer = 0, hard = 0;
    };
    ContactCounts contacts;

    // The lap and race clocks as the display shows them ("01:02:03"). Formatted when read:
    // only the player's are read while racing, and every racer's clocks run every frame.
    std::string currentLapTime() const;
    std::string totalRaceTime() const;
    // Puts the clocks at these times, for a display shown without a race behind it.
    void SetClocks(float lapSeconds, float totalSeconds) {
        lapTimeCounter_ = lapSeconds;
        totalTimeCounter_ = totalSeconds;
    }

    // Timers, for the display and tests (seconds).
    float lapTimeCounter() const { return lapTimeCounter_; }
    float totalTimeCounter() const { return totalTimeCounter_; }
    float prevLapCounter() const { return prevLapCounter_; }
    float bestLapCounter() const { return bestLapCounter_; }
    float reviveTimer() const { return reviveTimer_; }
    float wrongwayTimer() const { return wrongwayTimer_; }
    bool IsPlayer() const { return HasTag("Player"); }

    void OnFirstFrame() override;
    void OnEnterTrigger(engine::Shape& other) override;
    void OnContact(const engine::Contact& contact) override;
    void OnFrame() override;

    // Set-up before the first frame.
    void FindPath();
    void FindCheckpoints();
    void Initialize();

    // The per-frame steps, in the order OnFrame runs them.
    void GetPath();
    void CalculateRaceTimes();
    void CheckForWrongway();
    void CheckForRespawn();

    // What a trigger volume means to this racer: the finish line or a checkpoint.
    void EnterTrigger(engine::SceneObject& trigger);

    void NewLap();
    void FinishRace();
    // lapSeconds: how long the lap took (the lap timer says so only when it counts up).
    void CheckForBestTime(float lapSeconds);
    // The track's stored best lap in seconds; 0 when there is none (a stored value of zero
    // or below counts as none).
    static float StoredBestTime(const std::string& scene);
    void AIMode();
    void PlayerMode();
    void RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd);
    void GhostVehicleLogic(bool firstLap, bool beatLastLap);

    BOOST_DESCRIBE_CLASS(Statistics, (engine::Component), (racerDetails, offTrackRespawnDistance), (), ())

private:
    float RacerSpeed() const;  // rigid-body speed, m/s (0 without a body)
    bool OffTrack() const;      // outside the barriers or under the road (see offTrackRespawnDistance)
    mutable engine::Ref<ProgressTracker> tracker_;
    float VehicleDisplaySpeed() const;

    float lapTimeCounter_ = 0;
    float totalTimeCounter_ = 0;
    float prevLapCounter_ = 0;
    float bestLapCounter_ = 0;  // 0: no lap completed yet
    float lapStartTotal_ = 0;   // the total timer when the current lap began
    float registerDistance = 10;  // m within which a node counts as passed
    float reviveTimer_ = 0;
    float wrongwayTimer_ = 0;
};

}  // namespace Vanta
