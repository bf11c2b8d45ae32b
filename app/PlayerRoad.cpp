/*
 * Locates the player's vehicle on its road and measures distance along it, heading, speed and the
 * bearing to a point ahead. Find takes the road from a GamePlay level's points if that level has a
 * player vehicle, otherwise from the circuit of the racer tagged Player. Both branches fill the
 * same vehicle, body, start yaw, aim and way, and the shared tail turns these into the results.
 */
#include "app/PlayerRoad.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Core.h"
#include "platform/physics/RigidBody.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "shell/GamePlay.h"
#include "shell/LevelDriver.h"

namespace app {

namespace {

// Degrees from +z towards +x, height ignored: (1, 0, 0) gives 90.
float Yaw(const engine::Vector3& d) { return std::atan2(d.x, d.z) * 57.29578f; }

// Result lies in [-180, 180): 270 becomes -90 and 180 becomes -180. One turn of correction is
// enough because fmod leaves less than a full turn and keeps the sign.
float Wrapped(float degrees) {
    degrees = std::fmod(degrees, 360.f);
    return degrees >= 180.f ? degrees - 360.f : degrees < -180.f ? degrees + 360.f : degrees;
}

float FlatLength(const engine::Vector3& d) { return std::sqrt(d.x * d.x + d.z * d.z); }

// The level's road: its start, then the points the opponents drive through, then the finish.
bool LevelRoad(std::vector<engine::Vector3>& points) {
    points.clear();
    if (auto* start = engine::Scene::FindByName("PlayerPosition")) points.push_back(start->transform().position());
    auto* driver = engine::Scene::FindFirst<LevelDriver>();
    if (!driver) return false;
    for (const auto& p : driver->waypoints)
        if (p) points.push_back(p->position());
    if (driver->target) points.push_back(driver->target->position());
    // Find reads road[0] and road[1] for the starting direction, so a single point is no road.
    return points.size() >= 2;
}

// Metres along the road's points to the place on them nearest `at`.
float Along(const std::vector<engine::Vector3>& road, const engine::Vector3& at) {
    float best = -1, bestAlong = 0, before = 0;
    for (size_t i = 0; i + 1 < road.size(); ++i) {
        const engine::Vector3 seg = road[i + 1] - road[i], to = at - road[i];
        const float len = FlatLength(seg);
        if (len <= 0.f) continue;
        // The clamp keeps the nearest place within the segment. For a segment from (0, 0) to (0,
        // 10) in x, z and a vehicle at (3, 4), t is 0.4, off is 9 and the distance is before + 4.
        const float t = std::clamp((to.x * seg.x + to.z * seg.z) / (len * len), 0.f, 1.f);
        const float dx = to.x - seg.x * t, dz = to.z - seg.z * t;
        const float off = dx * dx + dz * dz;
        if (best < 0 || off < best) {
            best = off;
            bestAlong = before + t * len;
        }
        before += len;
    }
    return bestAlong;
}

// The place `along` metres down the road's points and the way the road goes there; past the
// last point the road goes on straight.
void PointAt(const std::vector<engine::Vector3>& road, float along, engine::Vector3& at, engine::Vector3& way) {
    float before = 0;
    for (size_t i = 0; i + 1 < road.size(); ++i) {
        const engine::Vector3 seg = road[i + 1] - road[i];
        const float len = FlatLength(seg);
        if (len <= 0.f) continue;
        way = seg / len;
        // Set before the range test, so the last segment's line carries on when the road runs out:
        // with lengths 10 and 20, along 35 lands 5 m past the end.
        at = road[i] + way * (along - before);
        if (along <= before + len) return;
        before += len;
    }
}

}  // namespace

// Each failing return comes before the first write to out, so false leaves it as it was.
bool PlayerRoad::Find(PlayerRoad& out, float lane) {
    engine::SceneObject* vehicle = nullptr;
    float roadYaw = 0;
    engine::Vector3 aim{0, 0, 0}, way{0, 0, 1};
    const auto* body = static_cast<const engine::RigidBody*>(nullptr);
    float lookAhead = 10;
    if (auto* level = engine::Scene::FindFirst<GamePlay>(); level && level->playerVehicle()) {
        static thread_local std::vector<engine::Vector3> road;
        if (!LevelRoad(road)) return false;
        vehicle = level->playerVehicle();
        body = vehicle->Get<engine::RigidBody>();
        out.along = Along(road, vehicle->transform().position());
        roadYaw = Yaw(road[1] - road[0]);
        // Metres per second used as metres looks one second ahead, but never less than 10 m, so a
        // standing vehicle still has a point to aim at.
        if (body) lookAhead = std::max(lookAhead, FlatLength(body->velocity()));
        PointAt(road, out.along + lookAhead, aim, way);
    } else if (engine::SceneObject* racer = Vanta::RaceManager::instance ? engine::Scene::FindByTag("Player") : nullptr) {
        // The racer spawned for the player carries the tag (the race's playerCar is its template).
        auto* progress = racer->Get<Vanta::ProgressTracker>();
        if (!progress || !progress->circuit()) return false;
        vehicle = racer;
        body = vehicle->Get<engine::RigidBody>();
        out.along = progress->progressDistance;
        roadYaw = Yaw(progress->circuit()->GetRoutePoint(0).direction);
        if (body) lookAhead = std::max(lookAhead, FlatLength(body->velocity()));
        const Vanta::RoutePoint p = progress->circuit()->GetRoutePoint(out.along + lookAhead);
        aim = p.position;
        way = p.direction;
    }
    if (!vehicle) return false;
    const float yaw = Yaw(vehicle->transform().forward());
    out.heading = Wrapped(yaw - roadYaw);
    out.speed = body ? FlatLength(body->velocity()) * 3.6f : 0.f;
    // The lane: to the right of the road's way, on the ground.
    const float side = FlatLength(way);
    // (way.z, 0, -way.x) points right: way (0, 0, 1) with lane 2 moves aim by +2 in x. Dividing by
    // side keeps lane in metres whatever the length of way.
    if (side > 0.f) aim += engine::Vector3(way.z, 0, -way.x) * (lane / side);
    // Wrapped again because two yaws can differ by more than half a turn: -170 minus 170 is -340,
    // which is 20 to the right.
    out.bearing = Wrapped(Yaw(aim - vehicle->transform().position()) - yaw);
    return true;
}

}  // namespace app
