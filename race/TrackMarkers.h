#pragma once
// Markers that a track scene places: checkpoints and speed traps, the parents of the
// checkpoints and of the grid slots, and brake zones for the computer drivers.
#include <vector>

#include "platform/core/Core.h"

namespace Vanta {

// A trigger volume on the track. A speed trap adds the racer's speed to its speed record
// in a speed-trap race; a time checkpoint adds `timeToAdd` seconds to the racer's clock.
class Checkpoint : public engine::Component {
public:
    enum class CheckpointType { Speedtrap = 0, TimeCheckpoint = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(CheckpointType, Speedtrap, TimeCheckpoint)

    CheckpointType checkpointType = CheckpointType::Speedtrap;
    float timeToAdd = 15;  // seconds

    BOOST_DESCRIBE_CLASS(Checkpoint, (engine::Component), (checkpointType, timeToAdd), (), ())
};

// Marks the parent of the checkpoints (the race manager's checkpointContainer).
class CheckpointContainer : public engine::Component {
public:
    BOOST_DESCRIBE_CLASS(CheckpointContainer, (engine::Component), (), (), ())
};

// Marks the parent of the grid slots. The race manager takes the slots from the
// hierarchy below it; the array is kept for the editor's drawing only.
class SpawnpointContainer : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> spawnpoints;
    engine::Color spawnpointColor{1, 0, 0, 0.5f};

    BOOST_DESCRIBE_CLASS(SpawnpointContainer, (engine::Component), (spawnpoints, spawnpointColor), (), ())
};

// A trigger volume in which the computer drivers brake down to `targetSpeed`.
class Brakezone : public engine::Component {
public:
    float targetSpeed = 50;  // the vehicle's display unit

    BOOST_DESCRIBE_CLASS(Brakezone, (engine::Component), (targetSpeed), (), ())
};

}  // namespace Vanta
