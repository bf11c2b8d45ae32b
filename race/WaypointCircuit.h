#pragma once
// The racing line: a closed loop of path nodes, cached once with their running distances,
// answering "where is the line d metres from node 0, and which way does it run" with a
// Catmull-Rom curve through the nodes.
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace Vanta {

class WaypointCircuit;

// A point on the racing line and the unit direction of travel there.
struct RoutePoint {
    engine::Vector3 position{0, 0, 0};
    engine::Vector3 direction{0, 0, 1};
};

// The nodes of the circuit in driving order.
struct WaypointList {
    engine::Ref<WaypointCircuit> circuit;
    std::vector<engine::Ref<engine::Transform>> items;
    BOOST_DESCRIBE_CLASS(WaypointList, (), (circuit, items), (), ())
};

// The track as built beside one node, across it: metres to the node's right (negative to
// its left) of the road's edges and of the barriers' inner faces. The racing line runs
// off the middle of the road, and run-off such as a gravel trap widens one side only.
struct TrackSpan {
    float barrierLeft = 0, roadLeft = 0, roadRight = 0, barrierRight = 0;
    BOOST_DESCRIBE_CLASS(TrackSpan, (), (barrierLeft, roadLeft, roadRight, barrierRight), (), ())
};

class WaypointCircuit : public engine::Component {
public:
    WaypointList waypointList;
    bool showPath = true;
    float pathSmoothness = 100;
    engine::Color pathColor = engine::Color::yellow;
    // One per node, written by the track generator; empty where the track does not say.
    std::vector<TrackSpan> spans;
    float barrierThickness = 1;  // m, from a barrier's inner face to its back

    // distances[k] = length of the polyline from node 0 to node k; the last entry is the
    // whole loop back to node 0.
    std::vector<float> distances;

    float Length() const { return length_; }
    const std::vector<engine::Ref<engine::Transform>>& Waypoints() const { return waypointList.items; }
    int numPoints() const { return numPoints_; }

    void OnCreate() override;

    // `dist` is metres from node 0 and may be anything: it wraps around the loop.
    RoutePoint GetRoutePoint(float dist);
    engine::Vector3 GetRoutePosition(float dist);
    static engine::Vector3 CatmullRom(const engine::Vector3& p0, const engine::Vector3& p1, const engine::Vector3& p2,
                                      const engine::Vector3& p3, float i);
    void CachePositionsAndDistances();
    // The track's span at `dist` (wrapping), between the spans of the nodes either side;
    // false when the circuit has no span for every node.
    bool SpanAt(float dist, TrackSpan& out) const;
    // The distance along the loop, in [0, Length()), of the point of the polyline through
    // the nodes nearest to `position` (on the ground, heights left out).
    float NearestDistance(const engine::Vector3& position) const;
    // Editing aid: takes the direct children, sorted by name, as the nodes.
    void AddWaypointsFromChildren();

    BOOST_DESCRIBE_CLASS(WaypointCircuit, (engine::Component), (waypointList, showPath, pathSmoothness, pathColor, spans, barrierThickness), (),
                         ())

private:
    int numPoints_ = 0;
    std::vector<engine::Vector3> points;
    float length_ = 0;
    // Whether the distances grow along the line, so that a distance's node is found by
    // halving (every racer asks several times a frame); a missing node breaks that.
    bool DistancesGrow() const;
    mutable int ascending_ = -1;  // DistancesGrow's answer: -1 not looked at yet
    // Scratch of the last interpolation, kept here so queries never allocate.
    int p0n = 0, p1n = 0, p2n = 0, p3n = 0;
    float i = 0;
    engine::Vector3 P0{}, P1{}, P2{}, P3{};
};

}  // namespace Vanta
