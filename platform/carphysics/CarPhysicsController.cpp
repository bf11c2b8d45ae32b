/*
 * Registers the car controller component, which is defined entirely in its header.
 */
#include "platform/carphysics/CarPhysicsController.h"

ENGINE_REGISTER_COMPONENT(engine::CarPhysicsController)
