#pragma once
// What every vehicle controller of the game offers to the rest of it, and the driving work
// the motorbike and the car do the same way.
//
// Drivers (player control, the computer driver, replay and ghost playback) never touch the
// physics: they write the input fields below, and the controller turns them into wheel
// torques and body forces every physics step. The display, the race rules and the computer
// driver read speed, gear, nitro and top speed back from here.
//
// Every speed field (topSpeed, currentSpeed, the gear speeds, nitroAddedSpeed) is in the
// vehicle's own display unit (`_speedUnit`); raw body speeds stay in metres per second.
//
// Everything outside the vehicles reaches a racer's controller through Of() and feeds it
// through SetInputs(), whatever the kind of vehicle.
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/physics/RayFan.h"

namespace engine {
class RigidBody;
class WheelCollider;
struct WheelFrictionCurve;
class AudioSource;
class AudioClip;
class ParticleEmitter;
struct Contact;
}  // namespace engine

namespace Vanta {

class Wheels;

class VehicleController : public engine::Component {
public:
    enum class SpeedUnit { MPH = 0, KPH = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(SpeedUnit, MPH, KPH)

    // Display units per metre per second.
    static float SpeedUnitFactor(SpeedUnit unit) { return unit == SpeedUnit::MPH ? 2.237f : 3.6f; }
    float speedUnitFactor() const { return SpeedUnitFactor(_speedUnit); }

    // ---- settings (scene values; defaults are the motorbike's, the car sets its own) ----
    SpeedUnit _speedUnit = SpeedUnit::MPH;  // unit of every speed field and of the display
    float forwardSlipLimit = 0.4f;          // |forward slip| at or above which a wheel slips
    float sidewaySlipLimit = 0.35f;         // |sideways slip| at or above which a wheel slips
    float engineTorque = 1000.f;            // motor torque per driven wheel at full throttle, N·m
    float brakeTorque = 1000.f;             // brake torque per braked wheel at full brake, N·m
    float maxSteerAngle = 30.f;             // front-wheel steer limit at rest, degrees
    float topSpeed = 150.f;                 // display units; raised while nitro burns
    float boost = 2000.f;                   // extra forward force below the speed limit, N
    float brakeForce = 8000.f;              // backward force while braking, N (not scaled)
    int numberOfGears = 6;                  // gear-speed slots; the last is never reached
    engine::Vector3 centerOfMass{0, 0, 0};  // body space, before scaling
    float downforce = 100.f;                // N per m/s of speed
    float steerHelper = 0.5f;               // share of each yaw change given to the velocity
    float traction = 0.5f;                  // sideways stiffness is traction + 1
    engine::Ref<engine::AudioSource> engineAudioSource;  // looping engine sound
    engine::Ref<engine::AudioSource> nitroAudioSource;   // looping nitro sound
    std::shared_ptr<engine::AudioClip> engineSound;
    std::shared_ptr<engine::AudioClip> nitroSound;
    std::vector<std::shared_ptr<engine::AudioClip>> crashSounds;  // one per contact point
    bool enableSlipstream = false;
    bool enableNitro = false;
    engine::Ref<engine::SceneObject> brakelightGroup;  // shown while braking
    engine::Ref<engine::SceneObject> nitroGroup;       // its direct children carry the flames
    float slipstreamRayHeight = 0.f;    // m above the vehicle origin
    float slipstreamRayLength = 20.f;   // m
    float slipstreamStrength = 2.5f;    // m/s², behind another racer
    float nitroStrength = 5.f;          // m/s² while nitro burns
    float nitroRegenerationRate = 0.1f; // tank share regained per second without a request
    float nitroDepletionRate = 0.25f;   // tank share burnt per second
    float nitroCapacity = 1.f;          // current charge, 0..1
    float nitroAddedSpeed = 20.f;       // display units added to topSpeed while burning
    bool controllable = false;          // driving forces act only while set

    // ---- inputs, written by whoever drives ----
    float motorInput = 0.f;      // throttle 0..1
    float brakeInput = 0.f;      // brake 0..1; reverse throttle when stopped or rolling back
    float steerInput = 0.f;      // -1 full left .. +1 full right (beyond is clamped by the steer limit)
    float handbrakeInput = 0.f;  // 0..1; stays 0 on a vehicle without a handbrake
    bool usingNitro = false;     // nitro requested

    // ---- state the controller keeps current ----
    float currentSpeed = 0.f;       // display units, whole, never negative (every frame)
    int currentGear = 1;            // 1 .. numberOfGears - 1 (every frame)
    bool reversing = false;         // driving backwards under brake input
    bool onPenaltySurface = false;  // a wheel stands on a penalty surface (the car keeps it current)
    float topspeedCache = 0.f;      // the configured top speed, restored after nitro

    // The controller in charge of a vehicle: its motorbike controller, else its car
    // controller; null when it has neither.
    static VehicleController* Of(const engine::SceneObject& vehicle);

    // The one way drivers hand over pedals and steering (player control, the computer
    // driver, replay and ghost playback). A vehicle without a handbrake keeps that input at
    // 0, so recordings of it hold 0 too. Nitro is a request of its own (usingNitro).
    void SetInputs(float motor, float brake, float steer, float handbrake);
    virtual bool HasHandbrake() const { return false; }

    // Gear-speed slots in display units (for the display and tests).
    const std::vector<float>& GearSpeeds() const { return gearSpeeds; }
    // The current speed limit in display units: topSpeed, or the reverse limit.
    float SpeedLimit() const { return speedLimit; }
    // The body's velocity in the vehicle's own axes at the end of the last physics step.
    const engine::Vector3& VelocityDir() const { return velocityDir; }
    // The speed-sensitive steer limit of the last physics step, degrees.
    float CurrentSteerAngle() const { return currentSteerAngle; }
    engine::RigidBody* Body() const;

    void OnContact(const engine::Contact& collision) override;

    BOOST_DESCRIBE_CLASS(VehicleController, (engine::Component),
                         (_speedUnit, forwardSlipLimit, sidewaySlipLimit, engineTorque, brakeTorque,
                          maxSteerAngle, topSpeed, boost, brakeForce, numberOfGears, centerOfMass, downforce,
                          steerHelper, traction, engineAudioSource, nitroAudioSource, engineSound, nitroSound,
                          crashSounds, enableSlipstream, enableNitro, brakelightGroup, nitroGroup,
                          slipstreamRayHeight, slipstreamRayLength, slipstreamStrength, nitroStrength,
                          nitroRegenerationRate, nitroDepletionRate, nitroCapacity, nitroAddedSpeed,
                          controllable),
                         (), ())

    // Before the first frame, both vehicles alike: the body's settings, the vehicle's own
    // wheels, then gears, audio and the rest once the wheels are there.
    void OnFirstFrame() override;

protected:
    // The vehicle's own steps of that set-up: settings its body adds to the shared ones, and
    // its wheels (through TakeWheels); false when a wheel is missing.
    virtual void SetupBody() {}
    virtual bool SetupWheels() { return false; }
    // Takes the wheels in the controller's order, each a visible wheel and a wheel collider
    // with a Wheels, and gives their suspensions `mass` (kg), `spring` (N/m) and `damper`
    // (N·s/m). False, with "<object>: <missing>" in the log, when the body or a wheel's part
    // is missing: the vehicle then stays switched off.
    bool TakeWheels(std::initializer_list<engine::Ref<engine::Transform>> visible,
                    std::initializer_list<engine::Ref<engine::WheelCollider>> colliders, float mass, float spring,
                    float damper, const std::string& missing);
    bool ready_ = false;  // the body, the wheels and their Wheels were found

    // Set-up steps shared by both vehicles, in the order OnFirstFrame runs them.
    void SetupGears();
    void SetupAudio();
    void SetupMisc();

    // Every frame.
    void ShiftGears(float upshiftWheelRpm);  // ends with the engine sound
    void EngineSound();
    void CheckWheelSlip();  // every wheel's shouldEmit; drifting from the last wheel
    void SetDrifting(bool drifting);
    void RefreshSpeed();

    // Inside the physics-step drive, shared pieces.
    float SpeedSensitiveSteer(float topSpeedShare) const;
    void SteerHelp(float factor);
    void SetSidewaysStiffness(engine::WheelCollider& wheel, const engine::WheelFrictionCurve& from);
    void CoastingDragAndBrakelights();
    void Reverse(float reverseLimit);
    void Boost();
    void Slipstream();
    void Nitro();
    static bool IsRacer(const engine::SceneObject& root);

    // Physics step, outside the drive.
    void SpeedLimiter();
    void Downforce();
    void LimitRise();
    void RefreshVelocityDir();

    // Wheels in the controller's order (motorbike: front, rear; car: FL, FR, RL, RR).
    std::vector<engine::Ref<engine::Transform>> wheeltransformList;
    std::vector<engine::Ref<engine::WheelCollider>> wheelcolliderList;
    std::vector<engine::Ref<Wheels>> wheelsComponent;
    // The wheels whose motor torque the speed limiter clears.
    std::vector<engine::Ref<engine::WheelCollider>> drivenWheels;

    engine::Ref<engine::RigidBody> rigid;
    std::vector<float> gearSpeeds;
    float speedLimit = 0.f;
    engine::Vector3 velocityDir{0, 0, 0};
    float currentRotation = 0.f;
    float currentSteerAngle = 0.f;
    float nitroTopSpeed = 0.f;
    // Particle emitters under nitroGroup, gathered once at set-up.
    std::vector<engine::Ref<engine::ParticleEmitter>> nitroEmitters;
    engine::RayFan slipstreamRay;  // what lies ahead, gathered for the one ray
};

}  // namespace Vanta
