/*
 * Only clears the kinematic flag after the delay, so the body must already start kinematic.
 */
#include "shell/opponentcarsatStart1.h"

#include "platform/physics/RigidBody.h"

void opponentcarsatStart1::OnFirstFrame() {
    CallAfter(
        [this] {
            if (auto* body = Get<engine::RigidBody>()) body->SetKinematic(false);
        },
        5.f);
}

ENGINE_REGISTER_COMPONENT(opponentcarsatStart1)
