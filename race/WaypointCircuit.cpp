#include "race/WaypointCircuit.h"

#include <algorithm>
#include <cmath>

namespace Vanta {

using engine::Vector3;

void WaypointCircuit::OnCreate() {
    // The cache is taken once: nodes that move later are not followed.
    if (waypointList.items.size() >= 2) CachePositionsAndDistances();
    numPoints_ = static_cast<int>(waypointList.items.size());
}

void WaypointCircuit::CachePositionsAndDistances() {
    const size_t n = waypointList.items.size();
    points.assign(n + 1, Vector3(0, 0, 0));
    distances.assign(n + 1, 0.f);
    if (n == 0) return;
    float accumulate = 0;
    for (size_t k = 0; k <= n; ++k) {
        engine::Transform* a = waypointList.items[k % n];
        engine::Transform* b = waypointList.items[(k + 1) % n];
        if (a && b) {
            const Vector3 pa = a->position();
            points[k] = pa;
            distances[k] = accumulate;
            accumulate += engine::Distance(pa, b->position());
        }
    }
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    // A circuit with fewer than two nodes is never cached and has no line to answer with.
    if (distances.size() < 3) return points.empty() ? transform().position() : points.front();
    if (length_ == 0) length_ = distances.back();
    if (length_ <= 0) return points.front();

    dist = dist - std::floor(dist / length_) * length_;

    const int n = numPoints_;
    int k = 0;
    const int last = static_cast<int>(distances.size()) - 1;
    while (k < last && distances[k] < dist) ++k;

    p1n = ((k - 1) + n) % n;
    p2n = k % n;
    p0n = ((k - 2) + n) % n;
    p3n = (k + 1) % n;

    // At k = 0 the segment runs from the last node into node 0 and i comes out 1: node 0 itself.
    i = engine::InverseLerp(distances[p1n], distances[k], dist);

    P0 = points[p0n];
    P1 = points[p1n];
    P2 = points[p2n];
    P3 = points[p3n];
    return CatmullRom(P0, P1, P2, P3, i);
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    RoutePoint rp;
    rp.position = GetRoutePosition(dist);
    const Vector3 ahead = GetRoutePosition(dist + 0.1f);
    rp.direction = engine::Normalized(ahead - rp.position);
    return rp;
}

Vector3 WaypointCircuit::CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                    float i) {
    const float i2 = i * i;
    const float i3 = i2 * i;
    return 0.5f * ((2.f * p1) + (p2 - p0) * i + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * i2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * i3);
}

void WaypointCircuit::AddWaypointsFromChildren() {
    std::vector<engine::Transform*> children = transform().children();
    std::stable_sort(children.begin(), children.end(), [](engine::Transform* a, engine::Transform* b) {
        return a->sceneObject().name < b->sceneObject().name;
    });
    waypointList.items.clear();
    for (engine::Transform* c : children) waypointList.items.emplace_back(c);
    waypointList.circuit = this;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::WaypointCircuit)
