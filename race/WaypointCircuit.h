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

class WaypointCircuit : public engine::Component {
public:
    WaypointList waypointList;
    bool showPath = true;
    float pathSmoothness = 100;
    engine::Color pathColor = engine::Color::yellow;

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
    // Editing aid: takes the direct children, sorted by name, as the nodes.
    void AddWaypointsFromChildren();

    BOOST_DESCRIBE_CLASS(WaypointCircuit, (engine::Component), (waypointList, showPath, pathSmoothness, pathColor), (),
                         ())

private:
    int numPoints_ = 0;
    std::vector<engine::Vector3> points;
    float length_ = 0;
    // Scratch of the last interpolation, kept here so queries never allocate.
    int p0n = 0, p1n = 0, p2n = 0, p3n = 0;
    float i = 0;
    engine::Vector3 P0{}, P1{}, P2{}, P3{};
};

}  // namespace Vanta
