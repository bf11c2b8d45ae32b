/*
 * Turns a closed loop of nodes into a line that can be asked by distance travelled. OnCreate
 * caches node positions and running distances, and the queries read that cache instead of the
 * nodes. One query gives a smoothed position and direction, one the track widths, and one goes the
 * other way, from a position to a distance. Distances wrap around the loop.
 */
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
    // The extra entry closes the loop: points[n] repeats node 0 and distances[n] is the full
    // length. Nodes 40, 30 and 30 apart give 0, 40, 70, 100.
    points.assign(n + 1, Vector3(0, 0, 0));
    distances.assign(n + 1, 0.f);
    ascending_ = -1;
    if (n == 0) return;
    float accumulate = 0;
    for (size_t k = 0; k <= n; ++k) {
        engine::Transform* a = waypointList.items[k % n];
        engine::Transform* b = waypointList.items[(k + 1) % n];
        // A null node leaves its own entry and the one before it at zero, so the distances may
        // stop ascending.
        if (a && b) {
            const Vector3 pa = a->position();
            points[k] = pa;
            distances[k] = accumulate;
            accumulate += engine::Distance(pa, b->position());
        }
    }
}

// Binary search needs ascending distances; otherwise the callers scan linearly. The answer is kept
// until the cache is rebuilt. The closing entry is left out because the searches never test it.
bool WaypointCircuit::DistancesGrow() const {
    if (ascending_ < 0) ascending_ = std::is_sorted(distances.begin(), distances.end() - 1) ? 1 : 0;
    return ascending_ == 1;
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    // A circuit with fewer than two nodes is never cached and has no line to answer with.
    if (distances.size() < 3) return points.empty() ? transform().position() : points.front();
    if (length_ == 0) length_ = distances.back();
    if (length_ <= 0) return points.front();

    // floor also wraps negative distances: -10 on a loop of 100 becomes 90.
    dist = dist - std::floor(dist / length_) * length_;

    const int n = numPoints_;
    // The first node at or past the distance.
    const int last = static_cast<int>(distances.size()) - 1;
    int k = 0;
    if (DistancesGrow()) {
        k = static_cast<int>(std::lower_bound(distances.begin(), distances.begin() + last, dist) - distances.begin());
    } else {
        while (k < last && distances[k] < dist) ++k;
    }

    // Adding n keeps the indices non-negative at k = 0 and 1. With nodes at 0, 40, 70 and length
    // 100, distance 90 gives k = 3, so the segment runs from node 2 to node 0 and i is 2/3.
    p1n = ((k - 1) + n) % n;
    p2n = k % n;
    p0n = ((k - 2) + n) % n;
    p3n = (k + 1) % n;

    // At k = 0 the segment runs from the last node into node 0 and i comes out 1: node 0 itself.
    i = engine::Fraction(distances[p1n], distances[k], dist);

    P0 = points[p0n];
    P1 = points[p1n];
    P2 = points[p2n];
    P3 = points[p3n];
    return CatmullRom(P0, P1, P2, P3, i);
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    RoutePoint rp;
    rp.position = GetRoutePosition(dist);
    // The direction is the chord to a point 0.1 further on. This second call overwrites the p and
    // P members and i.
    const Vector3 ahead = GetRoutePosition(dist + 0.1f);
    rp.direction = engine::Normalized(ahead - rp.position);
    return rp;
}

// Returns false and leaves `out` untouched unless there is one span per node and a cached length.
// A distance exactly on a node belongs to the segment starting there.
bool WaypointCircuit::SpanAt(float dist, TrackSpan& out) const {
    const int n = numPoints_;
    if (n < 2 || spans.size() != static_cast<size_t>(n) || distances.size() != static_cast<size_t>(n) + 1) return false;
    const float length = distances.back();
    if (length <= 0) return false;
    dist -= std::floor(dist / length) * length;
    int k = 0;  // the segment from node k to node k + 1: the last node at or before the distance
    if (DistancesGrow()) {
        k = static_cast<int>(std::upper_bound(distances.begin() + 1, distances.begin() + n, dist) - distances.begin()) - 1;
    } else {
        while (k + 1 < n && distances[k + 1] <= dist) ++k;
    }
    const float t = std::clamp(engine::Fraction(distances[k], distances[k + 1], dist), 0.f, 1.f);
    const TrackSpan& a = spans[k];
    const TrackSpan& b = spans[(k + 1) % n];
    out.barrierLeft = engine::Lerp(a.barrierLeft, b.barrierLeft, t);
    out.roadLeft = engine::Lerp(a.roadLeft, b.roadLeft, t);
    out.roadRight = engine::Lerp(a.roadRight, b.roadRight, t);
    out.barrierRight = engine::Lerp(a.barrierRight, b.barrierRight, t);
    return true;
}

// Measures in the horizontal plane, against straight segments rather than the curve; height is
// ignored. Returns 0 without a cache.
float WaypointCircuit::NearestDistance(const Vector3& position) const {
    const int n = numPoints_;
    if (n < 2 || distances.size() != static_cast<size_t>(n) + 1) return 0;
    float best = 0, bestSq = -1;
    for (int k = 0; k < n; ++k) {
        const Vector3 a = points[k], b = points[(k + 1) % n];
        const float ax = b.x - a.x, az = b.z - a.z;
        const float len2 = ax * ax + az * az;
        // Nodes that coincide in plan would divide by zero, so the segment's start is used.
        const float t = len2 > 0 ? std::clamp(((position.x - a.x) * ax + (position.z - a.z) * az) / len2, 0.f, 1.f) : 0.f;
        const float dx = position.x - (a.x + ax * t), dz = position.z - (a.z + az * t);
        const float dSq = dx * dx + dz * dz;
        if (bestSq < 0 || dSq < bestSq) {
            bestSq = dSq;
            best = distances[k] + (distances[k + 1] - distances[k]) * t;
        }
    }
    const float length = distances.back();
    // The end of the last segment is node 0 again, reported as 0.
    return length > 0 && best >= length ? best - length : best;
}

// Passes through p1 at i = 0 and p2 at i = 1; p0 and p3 only shape the bend.
Vector3 WaypointCircuit::CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                    float i) {
    const float i2 = i * i;
    const float i3 = i2 * i;
    return 0.5f * ((2.f * p1) + (p2 - p0) * i + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * i2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * i3);
}

void WaypointCircuit::AddWaypointsFromChildren() {
    std::vector<engine::Transform*> children = transform().children();
    // Names compare as text, so "Node10" sorts before "Node2"; equal names keep their hierarchy
    // order.
    std::stable_sort(children.begin(), children.end(), [](engine::Transform* a, engine::Transform* b) {
        return a->sceneObject().name < b->sceneObject().name;
    });
    waypointList.items.clear();
    for (engine::Transform* c : children) waypointList.items.emplace_back(c);
    waypointList.circuit = this;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::WaypointCircuit)
