/*
 * Looks up the tagged player while it has no target, then advances a yaw angle and places itself
 * around the target at that angle, facing it.
 */
#include "presentation/OrbitAroundCamera.h"

namespace Vanta {

void OrbitAroundCamera::OnFrame() {
    if (target) return;
    if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) target = &p->transform();
}

void OrbitAroundCamera::OnAfterFrame() {
    if (!target) return;
    x += engine::Clock::realFrameDelta() * rotateSpeed;
    const engine::Quaternion r = engine::Euler(0.f, x, 0.f);
    transform().SetRotation(r);
    // With the defaults, yaw 0 gives the offset (0, 1, -7).
    transform().SetPosition(target->position() + r * engine::Vector3(0.f, height, -distance));
    transform().Face(*target);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::OrbitAroundCamera)
