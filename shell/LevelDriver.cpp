#include "shell/LevelDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/RigidBody.h"
#include "vehicles/VehicleController.h"

void LevelDriver::OnFrame() {
    auto* vehicle = Get<Vanta::VehicleController>();
    if (!vehicle) return;
    auto* body = Get<engine::RigidBody>();
    const bool held = body && body->isKinematic;
    vehicle->controllable = !held;
    if (held || !target) {
        vehicle->motorInput = 0.f;
        vehicle->steerInput = 0.f;
        return;
    }
    // The target's bearing in the vehicle's own frame: positive to the right.
    const engine::Vector3 to = transform().InverseTransformPoint(target->position());
    const float bearing = std::atan2(to.x, to.z) * 57.29578f;
    vehicle->steerInput = std::clamp(bearing / fullSteerAngle, -1.f, 1.f);
    vehicle->motorInput = to.z > 0.f ? throttle : 0.f;
    vehicle->brakeInput = to.z > 0.f ? 0.f : 1.f;
}

ENGINE_REGISTER_COMPONENT(LevelDriver)
