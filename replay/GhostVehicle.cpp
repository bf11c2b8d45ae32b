#include "replay/GhostVehicle.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleEmitter.h"
#include "race/ProgressTracker.h"
#include "race/Statistics.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

namespace Vanta {

void GhostVehicle::OnFirstFrame() {
    vehicle = VehicleController::Of(sceneObject());
    if (const auto* bike = Get<Motorbike_Controller>(); bike && bike->chassis) motorbikeChassis = &bike->chassis->transform();
    CurrentFrame_ = 0;
}

void GhostVehicle::OnPhysicsStep() {
    if (record) RecordStep();
    if (play) PlaybackStep();
}

void GhostVehicle::RecordStep() {
    if (!vehicle) return;
    vehicleState.push_back(RecordedFrame(transform(), *vehicle));
    if (motorbikeChassis) motorbikeChassisState.emplace_back(motorbikeChassis->localRotation());
}

void GhostVehicle::PlaybackStep() {
    ++CurrentFrame_;
    // Frame 0 and the last frame are never shown; the ghost goes when its lap is over.
    if (CurrentFrame_ >= static_cast<int>(vehicleState.size()) - 1) {
        play = false;
        engine::Destroy(&sceneObject());
        return;
    }
    const VehicleState& f = vehicleState[static_cast<size_t>(CurrentFrame_)];
    SetVehicleStateFromReplayFrame(Get<engine::RigidBody>(), f.Position, f.Rotation, f.Velocity,
                                   f.AngularVelocity, f.Throttle, f.Brake, f.Handbrake, f.Steer, true);
    if (motorbikeChassis && CurrentFrame_ < static_cast<int>(motorbikeChassisState.size()))
        motorbikeChassis->SetLocalRotation(motorbikeChassisState[static_cast<size_t>(CurrentFrame_)].chassisRot);
}

void GhostVehicle::CacheValues() { vehicleStateCache = vehicleState; }

void GhostVehicle::UseCachedValues() {
    // Without a best lap the ghost shows the lap just driven.
    if (!vehicleStateCache.empty()) vehicleState = vehicleStateCache;
}

void GhostVehicle::ClearValues() { vehicleState.clear(); }

void GhostVehicle::StartGhost() {
    record = false;
    play = true;
    std::vector<engine::SceneObject*> parts{&sceneObject()};
    std::vector<engine::Transform*> below;
    transform().GetDescendants(below);
    for (engine::Transform* t : below) parts.push_back(&t->sceneObject());
    for (engine::SceneObject* g : parts) {
        if (!g->activeInHierarchy()) continue;
        // No racer, no rank, silent, no wheel effects, no particles, no brake lights.
        if (auto* s = g->Get<Statistics>()) engine::Destroy(s);
        if (auto* p = g->Get<ProgressTracker>()) engine::Destroy(p);
        if (auto* a = g->Get<engine::AudioSource>()) a->mute = true;
        if (g->Get<engine::ParticleEmitter>()) g->SetActive(false);
        if (auto* w = g->Get<Wheels>()) w->SetEnabled(false);
        for (VehicleController* c : g->GetAll<VehicleController>()) {
            if (c->brakelightGroup) {
                engine::Destroy(c->brakelightGroup.get());
                c->brakelightGroup.reset();
            }
        }
    }
}

void GhostVehicle::SetVehicleStateFromReplayFrame(engine::RigidBody* rigid, const engine::Vector3& Pos,
                                                  const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                                  const engine::Vector3& aVel, float Throttle, float Brake,
                                                  float Handbrake, float Steer, bool normalSpeed) {
    ApplyRecordedBody(rigid, Pos, Rot, Vel, aVel, normalSpeed);
    // The ghost drives itself from the recording, race or no race.
    if (!vehicle) return;
    vehicle->controllable = true;
    vehicle->SetInputs(Throttle, Brake, Steer, Handbrake);
}

void GhostVehicle::SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot) {
    if (chassis) chassis->SetLocalRotation(rot);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::GhostVehicle)
