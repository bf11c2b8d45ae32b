#include "vehicles/Motorbike_Controller.h"

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "vehicles/Wheels.h"

ENGINE_REGISTER_COMPONENT(Vanta::Motorbike_Controller)

namespace Vanta {

using engine::Vector3;

// ---- before the first frame ----------------------------------------------------------

void Motorbike_Controller::SetupBody() {
    // The body never rolls: only the chassis leans.
    rigid->constraints |= engine::BodyLocks::LockRotationZ;
    rigid->maxAngularVelocity = 2.f;
}

bool Motorbike_Controller::SetupWheels() {
    if (!TakeWheels({frontWheelTransform, rearWheelTransform}, {frontWheelCollider, rearWheelCollider}, 150.f,
                    60000.f, 4500.f,
                    "Motorbike_Controller needs a RigidBody, frontWheelTransform, rearWheelTransform, "
                    "frontWheelCollider and rearWheelCollider, each wheel collider with a Wheels; "
                    "the motorbike stays switched off"))
        return false;
    drivenWheels = {rearWheelCollider};
    return true;
}

// ---- every frame ---------------------------------------------------------------------

void Motorbike_Controller::OnFrame() {
    if (!ready_) return;
    ShiftGears(rearWheelCollider->rpm());
    CheckWheelSlip();
    AlignWheels(engine::Clock::frameDelta());
    RefreshSpeed();
}

void Motorbike_Controller::AlignWheels(float dt) {
    if (!engine::Display::shown()) return;  // the wheel meshes and handlebars are only seen
    for (size_t i = 0; i < wheeltransformList.size(); ++i) {
        // rpm / 60 × 360 degrees per second.
        wheeltransformList[i]->Rotate(Vector3(wheelcolliderList[i]->rpm() * 6.f * dt, 0.f, 0.f));
    }
    // Steer the front wheel; subtracting Z keeps the yaw right when the spin flips the
    // Euler reading past 90 degrees of pitch.
    const Vector3 e = frontWheelTransform->localEulerDegrees();
    frontWheelTransform->SetLocalEulerDegrees(Vector3(e.x, frontWheelCollider->steerDegrees - e.z, e.z));
    if (handlebars) {
        // Bars mounted on the chassis lean with it, as the rider's hands on them do, and
        // turn in its frame; bars on the upright body turn in the front wheel's.
        engine::Transform& bars = handlebars->transform();
        const bool leaning = chassis && bars.IsChildOf(chassis->transform());
        const engine::Quaternion frame =
            leaning ? chassis->transform().rotation() : frontWheelCollider->transform().rotation();
        bars.SetRotation(frame * engine::Euler(0.f, frontWheelCollider->steerDegrees, 0.f));
    }
}

// ---- every physics step --------------------------------------------------------------

void Motorbike_Controller::OnPhysicsStep() {
    if (!ready_) return;
    Ride();
    SpeedLimiter();
    AlignWheels(engine::Clock::frameDelta());
    Downforce();
    Lean();
    LimitRise();
    RefreshVelocityDir();
}

void Motorbike_Controller::Ride() {
    if (!controllable) return;
    // Above the limit the torque stays as it was; the speed limiter clears it.
    if (currentSpeed <= speedLimit)
        rearWheelCollider->driveTorque = reversing ? -(engineTorque * brakeInput) : engineTorque * motorInput;

    currentSteerAngle = SpeedSensitiveSteer(3.f);
    frontWheelCollider->steerDegrees =
        engine::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);

    Brakes();
    SteerHelp(steerHelper);
    SetSidewaysStiffness(*rearWheelCollider, rearWheelCollider->sidewaysFriction);
    Reverse(10.f);
    Boost();
    if (enableSlipstream) Slipstream();
    if (enableNitro) Nitro();
}

void Motorbike_Controller::Brakes() {
    // The whole brake force acts at any pedal pressure; only the wheel torque follows it.
    // The front wheel never brakes.
    if (!reversing && brakeInput > 0.f) {
        rigid->ApplyForce(-transform().forward() * brakeForce);
        rearWheelCollider->brakeTorque = brakeInput * brakeTorque;
        rearWheelCollider->driveTorque = 0.f;
    } else {
        rearWheelCollider->brakeTorque = 0.f;
        frontWheelCollider->brakeTorque = 0.f;
    }
    CoastingDragAndBrakelights();
}

void Motorbike_Controller::Lean() {
    if (!chassis) return;
    // During playback the recorded chassis rotation is shown instead.
    if (ReplayManager::instance && ReplayManager::instance->replayState == ReplayManager::ReplayState::Playing) return;
    if (auto* ghost = Get<GhostVehicle>(); ghost && ghost->play) return;
    const float dt = engine::Clock::frameDelta();
    const Vector3 v = transform().ToLocalDirection(rigid->velocity());
    const Vector3 w = transform().ToLocalDirection(rigid->angularVelocity());
    const float s = v.z > 0.f ? -1.f : 1.f;
    const float target = leanAmount * s * w.y;
    lean = engine::Clamp(engine::Lerp(lean, target, dt * leanDamping), -maxLeanAngle, maxLeanAngle);

    engine::Transform& c = chassis->transform();
    c.SetLocalRotation(engine::Euler(0.f, engine::YawOf(c.localRotation()), lean));

    // The physical body stays upright.
    const engine::Quaternion pose = transform().rotation();
    transform().SetWorldEulerDegrees(Vector3(engine::PitchOf(pose), engine::YawOf(pose), 0.f));
    rigid->SetCenterOfMass(centerOfMass * transform().localScale());
}

}  // namespace Vanta
