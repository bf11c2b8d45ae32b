#include "vehicles/VehicleController.h"

#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/audio/AudioSource.h"
#include "presentation/SoundManager.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

namespace Vanta {

using engine::Vector3;

engine::RigidBody* VehicleController::Body() const { return rigid.get(); }

VehicleController* VehicleController::Of(const engine::SceneObject& vehicle) {
    if (auto* bike = vehicle.Get<Motorbike_Controller>()) return bike;
    return vehicle.Get<Car_Controller>();
}

void VehicleController::SetInputs(float motor, float brake, float steer, float handbrake) {
    motorInput = motor;
    brakeInput = brake;
    steerInput = steer;
    handbrakeInput = HasHandbrake() ? handbrake : 0.f;
}

// ---- set-up --------------------------------------------------------------------------

void VehicleController::OnFirstFrame() {
    rigid = Get<engine::RigidBody>();
    if (rigid) {
        rigid->SetCenterOfMass(centerOfMass);
        rigid->drag = 0.01f;
        rigid->angularDamping = 0.f;
        SetupBody();
    }
    ready_ = SetupWheels();
    if (!ready_) return;
    SetupGears();
    SetupAudio();
    SetupMisc();
}

bool VehicleController::TakeWheels(std::initializer_list<engine::Ref<engine::Transform>> visible,
                                   std::initializer_list<engine::Ref<engine::WheelCollider>> colliders, float mass,
                                   float spring, float damper, const std::string& missing) {
    wheeltransformList.clear();
    wheelcolliderList.clear();
    wheelsComponent.clear();
    drivenWheels.clear();
    bool found = static_cast<bool>(rigid) && visible.size() == colliders.size();
    std::vector<Wheels*> wheels;
    auto shown = visible.begin();
    for (const engine::Ref<engine::WheelCollider>& collider : colliders) {
        Wheels* w = collider ? collider->Get<Wheels>() : nullptr;
        if (shown == visible.end() || !*shown || !w) found = false;
        wheels.push_back(w);
        if (shown != visible.end()) ++shown;
    }
    if (!found) {
        engine::Log::Error(sceneObject().name + ": " + missing);
        return false;
    }
    wheeltransformList.assign(visible);
    wheelcolliderList.assign(colliders);
    for (Wheels* w : wheels) {
        wheelsComponent.emplace_back(w);
        w->SetupWheelCollider(mass, spring, damper);
    }
    return true;
}

void VehicleController::SetupGears() {
    // One slot per gear; the last one sits far above the top speed so that the top gear
    // can never shift into a slot that does not exist.
    if (numberOfGears < 2) {
        engine::Log::Warning(sceneObject().name + ": numberOfGears must be at least 2 (was " +
                                  std::to_string(numberOfGears) + "); using 2");
        numberOfGears = 2;
    }
    gearSpeeds.assign(static_cast<size_t>(numberOfGears), 0.f);
    for (int i = 0; i < numberOfGears; ++i)
        gearSpeeds[static_cast<size_t>(i)] =
            engine::Lerp(0.f, topSpeed, static_cast<float>(i) / static_cast<float>(numberOfGears));
    gearSpeeds.back() = topSpeed + 60.f;
    currentGear = 1;
}

void VehicleController::SetupAudio() {
    if (engineAudioSource) {
        engine::AudioSource& a = *engineAudioSource;
        a.clip = engineSound;
        a.loop = true;
        a.positional = 1.f;
        a.minDistance = 3.f;
        a.Play();
    }
    if (nitroAudioSource) {
        engine::AudioSource& a = *nitroAudioSource;
        a.clip = nitroSound;
        a.loop = true;
        a.positional = 1.f;
        a.minDistance = 3.f;
        a.Stop();
    }
}

void VehicleController::SetupMisc() {
    topspeedCache = speedLimit = topSpeed;
    nitroTopSpeed = topSpeed + nitroAddedSpeed;
    if (brakelightGroup) brakelightGroup->SetActiveFlag(false);
    nitroEmitters.clear();
    if (nitroGroup) {
        nitroGroup->SetActiveFlag(true);
        // The flames are emitted by hand while nitro burns.
        for (engine::Transform* child : nitroGroup->transform().children())
            for (engine::ParticleEmitter* e : child->sceneObject().GetAll<engine::ParticleEmitter>()) {
                e->emit = false;
                nitroEmitters.emplace_back(e);
            }
    }
    // In a race the race manager hands over control when the countdown ends.
    if (controllable && RaceManager::instance) controllable = false;
}

// ---- every frame ---------------------------------------------------------------------

void VehicleController::ShiftGears(float upshiftWheelRpm) {
    const int last = static_cast<int>(gearSpeeds.size()) - 1;
    if (last < 1) return;
    currentGear = engine::Clamp(currentGear, 1, last);
    // Up needs the wheel turning forward, so a sliding bike with a locked wheel keeps its gear.
    // The top gear (numberOfGears - 1) reads the last slot, which sits far above the top speed;
    // should the speed ever get there anyway, the gear still stays inside the slots.
    if (currentSpeed >= gearSpeeds[static_cast<size_t>(currentGear)] && upshiftWheelRpm > 0.f &&
        currentGear < last)
        ++currentGear;
    if (currentGear > 1 && currentSpeed < gearSpeeds[static_cast<size_t>(currentGear - 1)]) --currentGear;
    EngineSound();
}

void VehicleController::EngineSound() {
    if (!engineAudioSource) return;
    const float gearTop = gearSpeeds[static_cast<size_t>(currentGear)];
    const float pitchTarget = gearTop > 0.f ? currentSpeed / gearTop + 1.f : 1.f;
    // Per-frame steps, as the engine note has always moved.
    engine::AudioSource& a = *engineAudioSource;
    a.pitch = engine::StepToward(a.pitch, pitchTarget, 0.05f);
    a.volume = engine::StepToward(a.volume, std::fabs(motorInput) + 0.75f, 0.05f);
}

void VehicleController::CheckWheelSlip() {
    float lastSideways = 0.f;
    for (size_t i = 0; i < wheelcolliderList.size(); ++i) {
        const engine::WheelContact* hit = wheelcolliderList[i]->groundContact();
        const float fwd = hit ? hit->forwardSlip : 0.f;
        const float side = hit ? hit->sidewaysSlip : 0.f;
        if (wheelsComponent[i])
            wheelsComponent[i]->shouldEmit =
                std::fabs(fwd) >= forwardSlipLimit || std::fabs(side) >= sidewaySlipLimit;
        lastSideways = side;
    }
    SetDrifting(std::fabs(lastSideways) >= 0.2f);
}

void VehicleController::SetDrifting(bool drifting) {
    if (auto* points = Get<DriftPointController>()) points->drifting = drifting;
}

void VehicleController::RefreshSpeed() {
    if (!rigid) return;
    currentSpeed = std::fabs(engine::Round(engine::Magnitude(rigid->velocity()) * speedUnitFactor()));
}

// ---- inside the physics-step drive ---------------------------------------------------

float VehicleController::SpeedSensitiveSteer(float topSpeedShare) const {
    // Full lock at rest, falling linearly to half lock at topSpeedShare × topSpeed.
    const float t = topSpeed > 0.f ? currentSpeed / (topSpeed * topSpeedShare) : 1.f;
    return engine::Lerp(maxSteerAngle, maxSteerAngle * 0.5f, t);
}

void VehicleController::SteerHelp(float factor) {
    // Only with every wheel on the ground: in the air the velocity is left alone.
    for (auto& wc : wheelcolliderList)
        if (!wc->onGround()) return;
    const float yaw = engine::YawOf(transform().rotation());
    // A wrap from 359 to 0 reads as a large change and gets no help in that step.
    if (std::fabs(currentRotation - yaw) < 10.f) {
        const engine::Quaternion turn = engine::RotationAbout((yaw - currentRotation) * factor, engine::Vec3::up);
        rigid->SetVelocity(turn * rigid->velocity());
    }
    currentRotation = yaw;
}

void VehicleController::SetSidewaysStiffness(engine::WheelCollider& wheel, const engine::WheelFrictionCurve& from) {
    engine::WheelFrictionCurve curve = from;
    curve.stiffness = traction + 1.f;
    wheel.sidewaysFriction = curve;
}

void VehicleController::CoastingDragAndBrakelights() {
    // Engine braking: a constant pull toward standstill with both pedals up.
    if (motorInput == 0.f && brakeInput == 0.f && engine::Magnitude(rigid->velocity()) > 1.f) {
        const float sign = velocityDir.z >= 0.01f ? -1.f : 1.f;
        rigid->ApplyForce(transform().forward() * (250.f * sign));
    }
    if (brakelightGroup) {
        const bool on = brakeInput > 0.3f;
        if (brakelightGroup->activeFlag() != on) brakelightGroup->SetActiveFlag(on);
    }
}

void VehicleController::Reverse(float reverseLimit) {
    // velocityDir is from the end of the previous step: stopped or already rolling back.
    if (brakeInput > 0.f && velocityDir.z <= 0.01f) {
        reversing = true;
        speedLimit = reverseLimit;
    } else {
        reversing = false;
        speedLimit = topSpeed;
    }
}

void VehicleController::Boost() {
    if (currentSpeed < speedLimit && motorInput > 0.f) rigid->ApplyForce(transform().forward() * boost);
}

void VehicleController::Slipstream() {
    // Too slow or off the throttle, nothing ahead could pull: save the ray (it is the
    // controller's one ray of every physics step).
    if (!(currentSpeed > 40.f && motorInput > 0.f)) return;
    const Vector3 origin = transform().position() + Vector3(0.f, slipstreamRayHeight, 0.f);
    const Vector3 forward = transform().forward();
    // Only a racer ahead pulls: with no other body near the ray, nothing it could meet would.
    if (!engine::Physics::RayMayMeetBody(origin, forward, slipstreamRayLength, rigid.get())) return;
    engine::RayHit hit;
    Vector3 lo, hi;
    engine::RayFan::SegmentsBox(origin, {origin + forward * slipstreamRayLength}, lo, hi);
    slipstreamRay.Gather(lo, hi);
    if (!slipstreamRay.CastRay(origin, forward, hit, slipstreamRayLength)) return;
    if (!hit.sceneObject || hit.layer == engine::Layers::kIgnoreCollision) return;
    engine::Transform& root = hit.sceneObject->transform().root();
    // The ray starts inside our own body: a hit on ourselves is no racer ahead.
    if (&root == &transform().root()) return;
    if (!IsRacer(root.sceneObject())) return;
    rigid->Accelerate(transform().forward() * slipstreamStrength);
}

bool VehicleController::IsRacer(const engine::SceneObject& root) {
    return root.Get<Statistics>() != nullptr;
}

void VehicleController::Nitro() {
    const float dt = engine::Clock::frameDelta();
    if (usingNitro && nitroCapacity > 0.f && motorInput > 0.f) {
        topSpeed = nitroTopSpeed;
        nitroCapacity = engine::StepToward(nitroCapacity, 0.f, nitroDepletionRate * dt);
        rigid->Accelerate(transform().forward() * nitroStrength);
        if (nitroAudioSource) {
            engine::AudioSource& a = *nitroAudioSource;
            if (!a.playing()) a.Play();
            a.volume = engine::Lerp(a.volume, 1.f, 2.f * dt);
            a.pitch = engine::Lerp(a.pitch, 1.5f, 2.f * dt);
        }
        for (auto& e : nitroEmitters)
            if (e) e->Emit(1);
        return;
    }
    // The nitro source keeps playing, fading to silence.
    if (nitroAudioSource) {
        engine::AudioSource& a = *nitroAudioSource;
        a.volume = engine::Lerp(a.volume, 0.f, 2.f * dt);
        a.pitch = engine::Lerp(a.pitch, 1.f, 2.f * dt);
    }
    topSpeed = topspeedCache;
    // A request that cannot burn (empty tank, no throttle) does not refill the tank either.
    if (!usingNitro && nitroRegenerationRate > 0.f)
        nitroCapacity = engine::StepToward(nitroCapacity, 1.f, nitroRegenerationRate * dt);
}

// ---- physics step, outside the drive -------------------------------------------------

void VehicleController::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    rigid->SetVelocity(engine::Normalized(rigid->velocity()) * (speedLimit / speedUnitFactor()));
    for (auto& wc : drivenWheels) wc->driveTorque = 0.f;
}

void VehicleController::Downforce() {
    rigid->ApplyForce(-transform().up() * (downforce * engine::Magnitude(rigid->velocity())));
}

// No hill lifts a racer faster than about 4 m/s (the steepest climb at full speed), but a
// hit from behind in a brake zone, or a barrier met while thrown up, did: 7 m/s and more,
// enough to carry a car over the barrier and out of the track. The rise is held below that.
void VehicleController::LimitRise() {
    constexpr float kMaxRiseSpeed = 5.f;  // m/s
    Vector3 v = rigid->velocity();
    if (v.y <= kMaxRiseSpeed) return;
    v.y = kMaxRiseSpeed;
    rigid->SetVelocity(v);
}

void VehicleController::RefreshVelocityDir() { velocityDir = transform().ToLocalDirection(rigid->velocity()); }

// ---- collisions ----------------------------------------------------------------------

void VehicleController::OnContact(const engine::Contact& collision) {
    if (engine::Magnitude(collision.relativeVelocity) < 5.f) return;
    const float volume = engine::Fraction(5.f, 100.f, currentSpeed);
    for (const engine::ContactPoint& contact : collision.contacts) {
        if (!SoundManager::instance || crashSounds.empty()) continue;
        const auto& clip = crashSounds[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(crashSounds.size())))];
        SoundManager::instance->PlayClip(clip, contact.point, volume, 1.f);
    }
}

}  // namespace Vanta
