#pragma once
// What happened in the race, told as it happens: laps, checkpoints and speed traps,
// respawns, knockouts, finishes and the player's reward. The racers' statistics and the
// race manager report; observers without a screen (the headless runner, tests) listen,
// so nobody has to read log text or guess from positions.
#include <functional>
#include <string>

#include "platform/math/Maths.h"

namespace Vanta {

class Statistics;

struct RaceEvent {
    enum class Kind { Lap, Checkpoint, SpeedTrap, Respawn, Knockout, Finish, Reward };
    Kind kind = Kind::Lap;
    const Statistics* racer = nullptr;  // none for the reward
    int lap = 0;              // Lap: the lap just completed
    float lapSeconds = 0;     // Lap: how long it took, whatever way the race clock runs
    float lapTimer = 0;       // Lap: the lap timer at the line (time left in a count-down race)
    int rank = 0;             // Finish: the finishing position; Reward: the position paid for
    float value = 0;          // Checkpoint: time added; SpeedTrap: the speed taken
    engine::Vector3 from{0};  // Respawn: where the racer was taken from ...
    engine::Vector3 to{0};    // ... and where it was put
    std::string cause;        // Respawn: "upsideDown", "wrongWay", "offTrack" or "driver"
    int currency = 0;         // Reward
    std::string vehicleUnlock, trackUnlock;  // Reward: what it unlocked (empty for none)
};

class RaceEvents {
public:
    using Listener = std::function<void(const RaceEvent&)>;
    static int Connect(Listener listener);
    static void Disconnect(int id);
    static void Report(const RaceEvent& event);
};

}  // namespace Vanta
