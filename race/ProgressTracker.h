#pragma once
// How far along the racing line a racer has come, as metres over the laps and as a race
// completion percentage for the standings, and the look-ahead point on the line ahead of
// it that the computer driver steers toward and the racer's Statistics registers nodes with.
#include "platform/core/Core.h"
#include "race/WaypointCircuit.h"

namespace Vanta {

class Statistics;

class ProgressTracker : public engine::Component {
public:
    // The look-ahead point: an object of its own, made when the tracker is created.
    engine::Ref<engine::Transform> target;
    // Metres travelled along the loop; grows over the laps, negative behind node 0 at the start.
    float progressDistance = 0;
    // Percent of the race covered, 0..100, two decimals.
    float raceCompletion = 0;
    RoutePoint progressPoint;

    WaypointCircuit* circuit() const { return circuit_; }

    // A racer put back on the track at a path node (a respawn) starts its progress again
    // from that node, in the lap it is on (the node's copy nearest its progress): the
    // look-ahead point must not stay where the racer was taken from, or the driver steers
    // through the barriers toward it.
    void ResetToNode(const engine::Transform& node);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    BOOST_DESCRIBE_CLASS(ProgressTracker, (engine::Component), (), (), ())

private:
    engine::Ref<WaypointCircuit> circuit_;
    float lookAheadForTargetOffset = 20;  // m ahead for the point's position
    float lookAheadForTargetFactor = 0.1f;  // extra m per m/s of speed, position
    float lookAheadForSpeedOffset = 20;   // m ahead for the point's heading
    float lookAheadForSpeedFactor = 0.5f;   // extra m per m/s of speed, heading
    engine::Ref<Statistics> _statistics;
    engine::Vector3 lastPosition{0, 0, 0};
    float speed = 0;  // smoothed, m/s
    bool placed_ = false;  // the progress has been put beside the racer once
};

}  // namespace Vanta
