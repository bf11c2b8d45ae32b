/*
 * Each frame this decides whether the arrow should show, then eases its heading toward the current
 * path node of the Statistics on this object.
 */
#include "presentation/WaypointArrow.h"

#include "platform/render/Camera.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Vanta {

void WaypointArrow::OnFirstFrame() {
    _stats = Get<Statistics>();
    if (engine::SceneObject* a = engine::Scene::FindByName("WaypointArrow")) waypointArrow = &a->transform();
}

void WaypointArrow::OnFrame() {
    if (!waypointArrow || !_stats || _stats->path.empty()) return;
    const RaceManager* rm = RaceManager::instance;
    // An arrow carried by a camera is for that camera's view: from the trackside camera it
    // would hang in the air beside the road.
    const engine::Transform* holder = waypointArrow->parent();
    const engine::Camera* carrier = holder ? holder->sceneObject().Get<engine::Camera>() : nullptr;
    // An arrow not held directly by a camera counts as seen.
    const bool seen = !carrier || carrier->enabled();
    const bool running = show && rm && rm->raceStarted && !rm->raceCompleted && seen;
    waypointArrow->sceneObject().SetActiveFlag(running);
    if (!running) return;
    const size_t n = _stats->path.size();
    // The remainder wraps the node number round the path: with 10 nodes, number 10 means node 0.
    const engine::Transform* node = _stats->path[static_cast<size_t>(_stats->currentNodeNumber) % n].get();
    if (!node) return;
    const engine::Vector3 to = node->position() - waypointArrow->position();
    // Almost on top of the node there is no usable direction, so the heading stays.
    if (engine::SqrMagnitude(to) < 1e-8f) return;
    const engine::Quaternion wanted = engine::RotationFacing(to);
    // At speed 2 a 0.02 s frame covers 0.04 of the turn; the clamp prevents overshoot on long
    // frames.
    const float t = engine::ClampUnit(engine::Clock::frameDelta() * rotateSpeed);
    const engine::Quaternion blended = engine::Lerp(waypointArrow->rotation(), wanted, t);
    // Only the yaw is kept, so a node above or below never tilts the arrow.
    waypointArrow->SetWorldEulerDegrees({0.f, engine::ToEuler(blended).y, 0.f});
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::WaypointArrow)
