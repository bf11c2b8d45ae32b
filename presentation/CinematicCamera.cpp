/*
 * Gathers the active trackside spots once, looks up the tagged player while it has no target, and
 * after each frame moves to the spot nearest the target, faces it and eases the field of view.
 * Without a target or spots the camera stays as it is.
 */
#include "presentation/CinematicCamera.h"

#include "platform/render/Camera.h"
#include "platform/render/DrawnPose.h"

namespace Vanta {

void CinematicCamera::OnFirstFrame() {
    if (!CameraPositionsParent) return;
    std::vector<engine::Transform*> below;
    CameraPositionsParent->GetDescendants(below);
    for (engine::Transform* t : below)
        if (t->sceneObject().activeWithParents()) cameraPositions.emplace_back(t);
}

void CinematicCamera::OnFrame() {
    if (target) return;
    if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) target = &p->transform();
}

void CinematicCamera::OnAfterFrame() {
    if (!target || cameraPositions.empty()) return;
    engine::Transform* spot = GetClosestCameraPosition();
    if (!spot) return;
    const engine::Vector3 aim = engine::DrawnPose::Position(*target);
    transform().SetPosition(spot->position());
    transform().Face(aim);
    if (auto* cam = Get<engine::Camera>()) {
        const float d = engine::Distance(aim, transform().position());
        // The goal narrows as the player nears: 52.5 at distance 120, 45 at 60 and 30 at 30. A
        // zero distance takes 30 without dividing.
        const float goal = engine::Lerp(60.f, 30.f, d > 0.f ? 30.f / d : 1.f);
        cam->fieldOfView = engine::Lerp(cam->fieldOfView, goal, engine::Clock::realFrameDelta());
    }
}

engine::Transform* CinematicCamera::GetClosestCameraPosition() {
    if (!target) return nullptr;
    const engine::Vector3 p = target->position();
    engine::Transform* best = nullptr;
    float bestSq = 0.f;
    for (const auto& ref : cameraPositions) {
        engine::Transform* t = ref.get();
        if (!t) continue;
        const float sq = engine::SqrMagnitude(t->position() - p);
        // Squared distances sort like real ones and spare the root; on a tie the earlier spot
        // stays.
        if (!best || sq < bestSq) {
            best = t;
            bestSq = sq;
        }
    }
    closestPosition = best;
    return best;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::CinematicCamera)
