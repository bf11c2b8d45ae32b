#pragma once
// The rules of one race type: how a race of it is set up, what ends a racer's race in it,
// how its racers rank, what the display shows of it and what the track must have for it.
// Each type's rules live in a unit of their own in this folder and register themselves
// there, so that the race manager, the racers' records, the ranking and the display ask
// the race's rules rather than which type it is, and a new type is one new file (and its
// name in RaceManager::RaceType). What every type shares stays with the race manager.
#include <string>
#include <vector>

#include "race/RaceManager.h"
#include "race/TrackMarkers.h"

namespace Vanta {

class RaceUI;
class Statistics;

class RaceRules {
public:
    using RaceType = RaceManager::RaceType;

    virtual ~RaceRules() = default;

    // The rules of a type, or of the race's type; an unregistered type races as a circuit.
    static const RaceRules& Of(RaceType type);
    static const RaceRules& Of(const RaceManager& race) { return Of(race._raceType); }
    // Called once per type, from its unit's static registration.
    static bool Register(RaceType type, const RaceRules& rules);
    // Whether a type's unit registered its rules.
    static bool Registered(RaceType type);

    // --- set-up ---
    // The race manager's settings for this type, before the racers are spawned.
    virtual void Adjust(RaceManager& /*race*/) const {}
    // Where the player starts, given its grid slot.
    virtual engine::Transform* PlayerStart(const RaceManager& /*race*/, engine::Transform& slot) const { return &slot; }
    // The player's vehicle just spawned: what this type adds to it.
    virtual void PlayerSpawned(RaceManager& /*race*/, engine::SceneObject& /*player*/) const {}
    // Whether the race starts with the countdown (else the type starts it itself).
    virtual bool CountsDown() const { return true; }
    // The racers were given their controls at "GO!".
    virtual void Started(RaceManager& /*race*/, const std::vector<Statistics*>& /*racers*/) const {}
    // What the track must carry for this type, as words ("time checkpoints"); empty when it
    // has it all.
    virtual std::string Missing(const RaceManager& /*race*/) const { return {}; }

    // --- a racer's clocks, laps and markers ---
    // The lap clock before the first lap (a count-down starts from its allowance).
    virtual float StartingLapClock(const RaceManager& /*race*/) const { return 0; }
    // Laps never end the race.
    virtual bool EndlessLaps() const { return false; }
    // Whether a checkpoint of this kind counts in this type.
    virtual bool CountsCheckpoint(Checkpoint::CheckpointType /*kind*/) const { return false; }
    // A racer's count-down clock reached zero while it raced.
    virtual void ClockRanOut(RaceManager& /*race*/, Statistics& /*racer*/) const {}
    // A racer still in the race completed lap `lap`, after its own finish check.
    virtual void LapCompleted(RaceManager& /*race*/, Statistics& /*racer*/, int /*lap*/) const {}
    // Every frame of the race.
    virtual void Frame(RaceManager& /*race*/) const {}

    // --- ranking ---
    // Finishers rank in the order they crossed the line (else as the standings stand).
    virtual bool RanksByCrossing() const { return true; }
    // The standings sort by the speed record instead of the race completion.
    virtual bool RanksBySpeedRecord() const { return false; }
    // The rank written for the racer at `place` in the standings (1 = first).
    virtual int Rank(const RaceManager& /*race*/, const Statistics& /*racer*/, int place) const { return place; }

    // --- knockouts ---
    // The fail panel's title and reason for a player out of the race, and what follows a
    // racer's name when the race says it is out.
    virtual const char* FailTitle() const { return "TIMED OUT"; }
    virtual const char* FailReason() const { return "You were knocked out of the race."; }
    virtual const char* OutNotice() const { return " timed out."; }

    // --- the display ---
    // The race panel's lines, every frame.
    virtual void ShowLines(RaceUI& ui) const;
    // The results screen, every frame once the race is complete.
    virtual void ShowResults(RaceUI& ui) const;
    // Scored by drifting: the drift panel and the drift results instead of the standings.
    virtual bool ScoredByDrifting() const { return false; }
};

}  // namespace Vanta
