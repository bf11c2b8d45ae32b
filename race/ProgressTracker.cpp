#include "race/ProgressTracker.h"

#include <algorithm>
#include <cmath>

#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Vanta {

namespace {
constexpr float kUnfinishedCompletionCap = 99.99f;
}  // namespace

using engine::Vector3;

void ProgressTracker::OnCreate() {
    engine::SceneObject* point = engine::CreateSceneObject("pt");
    target = &point->transform();
    circuit_ = engine::Scene::FindFirst<WaypointCircuit>();
    _statistics = Get<Statistics>();
    if (_statistics) _statistics->target = target;
    lastPosition = transform().position();
}

void ProgressTracker::OnFirstFrame() {
    if (target && _statistics) target->sceneObject().name = _statistics->racerDetails.racerName + " Progress Tracker";
}

void ProgressTracker::OnFrame() {
    RaceManager* race = RaceManager::instance;
    if (!race || !circuit_ || !target) return;
    WaypointCircuit& line = *circuit_;
    engine::Transform& self = transform();
    const Vector3 position = self.position();

    // The first time, the progress starts from the nearest part of the line: chased from
    // node 0, it could settle beside a racer that stands far back on a long grid, on a part
    // of the line that only passes near it.
    if (!placed_) {
        placed_ = true;
        const float length = line.Length() > 0 ? line.Length() : (line.distances.empty() ? 0.f : line.distances.back());
        // The copy of that place nearest the progress so far: behind node 0 on the grid it
        // is negative.
        const float d = line.NearestDistance(position);
        if (length > 0) progressDistance = std::round((progressDistance - d) / length) * length + d;
    }
    const float dt = engine::Clock::frameDelta();
    if (dt > 0) speed = engine::Lerp(speed, engine::Distance(lastPosition, position) / dt, dt);

    engine::Transform& point = *target;
    point.SetPosition(line.GetRoutePosition(progressDistance + lookAheadForTargetOffset + lookAheadForTargetFactor * speed));
    const RoutePoint heading =
        line.GetRoutePoint(progressDistance + lookAheadForSpeedOffset + lookAheadForSpeedFactor * speed);
    point.SetRotation(engine::RotationFacing(heading.direction, engine::Vec3::up));

    // The progress point chases the racer: it steps forward while it lies behind the racer
    // and back while it runs more than 5 m ahead along the line.
    progressPoint = line.GetRoutePoint(progressDistance);
    const Vector3 delta = progressPoint.position - position;
    const float g = engine::Dot(delta, progressPoint.direction);
    if (g < 0) progressDistance += engine::Magnitude(delta) * 0.5f;
    if (g > 5) progressDistance -= engine::Magnitude(delta) * 0.5f;

    lastPosition = position;

    if (_statistics && _statistics->finishedRace) {
        raceCompletion = 100;
    } else if (_statistics && _statistics->knockedOut) {
        // frozen at the moment of the knockout
    } else {
        const float raceLength = line.Length() * static_cast<float>(race->totalLaps);
        const float value = raceLength > 0 ? progressDistance / raceLength * 100.f : 0.f;
        // A racer still driving stays below the finishers: one that missed a node runs its
        // progress past the race length without finishing, and would otherwise rank first.
        raceCompletion = std::min(engine::Round(value * 100.f) / 100.f, kUnfinishedCompletionCap);
    }
}

void ProgressTracker::ResetToNode(const engine::Transform& node) {
    WaypointCircuit* line = circuit_;
    if (!line || line->Length() <= 0) return;
    const auto& nodes = line->Waypoints();
    for (size_t i = 0; i < nodes.size() && i < line->distances.size(); ++i) {
        if (nodes[i].get() != &node) continue;
        const float length = line->Length();
        const float d = line->distances[i];
        // The node's place in the lap the racer is on: the copy of it nearest the progress.
        // The node is often a few metres ahead of a progress point that trails the racer,
        // and taking the copy below would throw a whole lap away.
        progressDistance = std::round((progressDistance - d) / length) * length + d;
        break;
    }
    lastPosition = transform().position();
    speed = 0;
}

void ProgressTracker::OnDestroyed() {
    if (target) engine::Destroy(&target->sceneObject());
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::ProgressTracker)
