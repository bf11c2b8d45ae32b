/*
 * Makes the rigid body of an entering "Opponent" kinematic; shapes without a body are ignored.
 */
#include "shell/carstop.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"

void carstop::OnEnterTrigger(engine::Shape& other) {
    engine::RigidBody* body = other.attachedRigidBody();
    if (body && body->sceneObject().HasTag("Opponent")) body->SetKinematic(true);
}

ENGINE_REGISTER_COMPONENT(carstop)
