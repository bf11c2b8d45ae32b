#include "presentation/RacerPointer.h"

#include <cmath>

#include "platform/core/App.h"

namespace Vanta {

void RacerPointer::OnFirstFrame() {
    // The pointer may be made before its racer is known; it then hovers at `height`.
    wantedHeight_ = (target ? target->position().y : 0.f) + height;
}

void RacerPointer::OnFrame() {
    // The marker over a racer is only seen (on the minimap and in the chase view).
    if (!target || !engine::Display::shown()) return;
    const engine::Vector3 p = target->position();
    transform().SetPosition({p.x, wantedHeight_, p.z});
    // Keep the heading, drop pitch and roll.
    const engine::Quaternion q = target->rotation();
    engine::Quaternion yawOnly(q.w, 0.f, q.y, 0.f);
    const float len = std::sqrt(yawOnly.w * yawOnly.w + yawOnly.y * yawOnly.y);
    transform().SetRotation(len > 0.f ? engine::Quaternion(yawOnly.w / len, 0.f, yawOnly.y / len, 0.f)
                                      : engine::QuaternionIdentity);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RacerPointer)
