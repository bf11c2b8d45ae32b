#include "shell/LevelDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/RigidBody.h"
#include "vehicles/VehicleController.h"

void LevelDriver::OnFrame() {
    auto* vehicle = Vanta::VehicleController::Of(sceneObject());
    if (!vehicle) return;
    auto* body = Get<engine::RigidBody>();
    const bool held = body && body->kinematic;
    vehicle->controllable = !held;
    if (held || !target) {
        vehicle->SetInputs(0.f, vehicle->brakeInput, 0.f, 0.f);  // the brake stays as it was
        return;
    }
    // The next road point not yet passed, then the target.
    while (next_ < waypoints.size()) {
        const engine::Transform* p = waypoints[next_].get();
        if (!p) {
            ++next_;
            continue;
        }
        const engine::Vector3 d = p->position() - transform().position();
        if (d.x * d.x + d.z * d.z > reach * reach && transform().ToLocal(p->position()).z > 0.f) break;
        ++next_;
    }
    const engine::Transform& aim = next_ < waypoints.size() ? *waypoints[next_] : *target;
    // The aim's bearing in the vehicle's own frame: positive to the right.
    const engine::Vector3 to = transform().ToLocal(aim.position());
    const float bearing = std::atan2(to.x, to.z) * 57.29578f;
    const bool ahead = to.z > 0.f;
    vehicle->SetInputs(ahead ? throttle : 0.f, ahead ? 0.f : 1.f, std::clamp(bearing / fullSteerAngle, -1.f, 1.f), 0.f);
}

ENGINE_REGISTER_COMPONENT(LevelDriver)
