#include "replay/GhostVehicle.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleEmitter.h"
#include "race/ProgressTracker.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

namespace Vanta {

void GhostVehicle::OnFirstFrame() {
    carController = Get<Car_Controller>();
    motorbikeController = Get<Motorbike_Controller>();
    if (motorbikeController && motorbikeController->chassis) motorbikeChassis = &motorbikeController->chassis->transform();
    CurrentFrame_ = 0;
}

void GhostVehicle::OnPhysicsStep() {
    if (record) RecordStep();
    if (play) PlaybackStep();
}

void GhostVehicle::RecordStep() {
    const engine::Transform& t = transform();
    auto sample = [&](const VehicleController& c, float handbrake) {
        const engine::RigidBody* body = c.Body();
        const engine::Vector3 v = body ? body->velocity() : engine::Vector3(0.f);
        const engine::Vector3 w = body ? body->angularVelocity() : engine::Vector3(0.f);
        vehicleState.emplace_back(t.position(), t.rotation(), v, w, c.motorInput, c.brakeInput, handbrake, c.steerInput);
    };
    if (Car_Controller* car = carController) sample(*car, car->handbrakeInput);
    if (Motorbike_Controller* bike = motorbikeController) {
        sample(*bike, 0.f);
        if (motorbikeChassis) motorbikeChassisState.emplace_back(motorbikeChassis->localRotation());
    }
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
    if (Car_Controller* car = carController) car->controllable = true;
    if (Motorbike_Controller* bike = motorbikeController) bike->controllable = true;
    ApplyRecordedInputs(carController, motorbikeController, Throttle, Brake, Handbrake, Steer);
}

void GhostVehicle::SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot) {
    if (chassis) chassis->SetLocalRotation(rot);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::GhostVehicle)
