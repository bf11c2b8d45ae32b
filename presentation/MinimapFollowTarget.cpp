/*
 * Looks up the tagged player while it has no target, then after each frame copies the target's yaw
 * and its drawn x and z, each behind its own flag.
 */
#include "presentation/MinimapFollowTarget.h"

#include "platform/render/DrawnPose.h"

namespace Vanta {

void MinimapFollowTarget::OnFrame() {
    if (target) return;
    if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) target = &p->transform();
}

void MinimapFollowTarget::OnAfterFrame() {
    if (!target) return;
    if (followRotation) {
        const engine::Vector3 own = transform().worldEulerDegrees();
        // Its own pitch and roll stay, so the map's tilt is unchanged.
        transform().SetWorldEulerDegrees({own.x, target->worldEulerDegrees().y, own.z});
    }
    if (followPosition) {
        const engine::Vector3 p = engine::DrawnPose::Position(*target);
        transform().SetPosition({p.x, height, p.z});
    }
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::MinimapFollowTarget)
