/*
 * Runs a four-wheeled vehicle in two loops. The frame loop shifts gears, poses the visible wheels
 * and refreshes the slip, drift, penalty and speed state; the physics loop turns the inputs into
 * wheel torques, steer angles and body forces. SetupWheels chooses the driven axle, and Drive and
 * Brakes share that choice through drivenWheels. Both loops return at once until ready_ is set,
 * because the code below them uses the wheel colliders without null checks.
 */
#include "vehicles/Car_Controller.h"

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/rules/RaceRules.h"
#include "vehicles/Wheels.h"

ENGINE_REGISTER_COMPONENT(Vanta::Car_Controller)

namespace Vanta {

using engine::Vector3;

Car_Controller::Car_Controller() {
    // Where the car's feel differs from the motorbike's.
    engineTorque = 800.f;
    brakeTorque = 2000.f;
    boost = 100.f;
    brakeForce = 15000.f;
    downforce = 50.f;
    steerHelper = 0.8f;
}

// ---- before the first frame ----------------------------------------------------------

bool Car_Controller::SetupWheels() {
    // Both lists must keep the order FL, FR, RL, RR: AlignWheels pairs colliders with visible
    // wheels by index, and CheckForPenalty takes index 3 as the rear right.
    if (!TakeWheels({FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel},
                    {FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider}, 50.f, 25000.f, 2000.f,
                    "Car_Controller needs a RigidBody and all four wheels (FL, FR, RL, RR): "
                    "a visible wheel and a wheel collider with a Wheels for each; the car stays switched off"))
        return false;

    // Drifting wants a loose, rear-driven car.
    if (RaceManager::instance && RaceRules::Of(*RaceManager::instance).ScoredByDrifting()) {
        steerHelper = 0.f;
        traction = 0.f;
        // Must run before drivenWheels is filled below, or a front-driven car would keep its front
        // axle driven in a drift race.
        if (_propulsion == Propulsion::FWD) {
            _propulsion = Propulsion::RWD;
            engine::Log::Info("Setting propulsion to RWD for the drift race");
        }
    }
    if (_propulsion == Propulsion::RWD) drivenWheels = {RL_WheelCollider, RR_WheelCollider};
    else drivenWheels = {FL_WheelCollider, FR_WheelCollider};
    return true;
}

bool Car_Controller::CheckForPenalty() const {
    return wheelsComponent.size() == 4 && wheelsComponent[3] && wheelsComponent[3]->wheelOnPenaltySurface;
}

// ---- every frame ---------------------------------------------------------------------

void Car_Controller::OnFrame() {
    if (!ready_) return;
    ShiftGears(FL_WheelCollider->rpm());
    AlignWheels();
    CheckWheelSlip();
    // A car drifts when its rear slides past the slip limit.
    if (Get<DriftPointController>()) {
        const engine::WheelContact* hit = RL_WheelCollider->groundContact();
        // Only the rear left wheel is sampled. In the air it has no contact, so the car isn't
        // drifting; the absolute value lets slides to either side count.
        SetDrifting(hit && std::fabs(hit->sidewaysSlip) > sidewaySlipLimit);
    }
    onPenaltySurface = CheckForPenalty();
    RefreshSpeed();
}

void Car_Controller::AlignWheels() {
    if (!engine::Display::shown()) return;  // the wheel meshes are only seen
    for (size_t i = 0; i < 4; ++i) {
        Vector3 pos;
        engine::Quaternion rot;
        wheelcolliderList[i]->Pose(pos, rot);
        wheeltransformList[i]->SetPositionAndRotation(pos, rot);
    }
}

// ---- every physics step --------------------------------------------------------------

void Car_Controller::OnPhysicsStep() {
    if (!ready_) return;
    Drive();
    SpeedLimiter();
    Downforce();
    AntiRoll();
    LimitRise();
    RefreshVelocityDir();
}

void Car_Controller::Drive() {
    // Without control, torques, brakes and steer angles keep their last values, while the other
    // physics steps still run.
    if (!controllable) return;
    // Above the limit the torque isn't rewritten here; SpeedLimiter follows in the same physics
    // step.
    if (currentSpeed <= speedLimit) {
        // In reverse the brake pedal is the throttle: with engineTorque 800 and brakeInput 0.5,
        // each driven wheel gets -400. The torque isn't split between the wheels.
        const float torque = reversing ? -(engineTorque * brakeInput) : engineTorque * motorInput;
        for (auto& wc : drivenWheels) wc->driveTorque = torque;
    }

    // Comes after the engine torque is written, because braking sets it back to zero on the driven
    // wheels.
    Brakes();
    SteerHelp(steerHelper * 0.5f);
    // Both curves are copied before any wheel is changed, so the right wheel of an axle starts
    // from the same curve as the left.
    const engine::WheelFrictionCurve rear = RL_WheelCollider->sidewaysFriction;
    const engine::WheelFrictionCurve front = FL_WheelCollider->sidewaysFriction;
    SetSidewaysStiffness(*RL_WheelCollider, rear);
    SetSidewaysStiffness(*RR_WheelCollider, rear);
    SetSidewaysStiffness(*FL_WheelCollider, front);
    SetSidewaysStiffness(*FR_WheelCollider, front);

    currentSteerAngle = SpeedSensitiveSteer(2.f);
    const float steer = engine::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);
    FL_WheelCollider->steerDegrees = steer;
    FR_WheelCollider->steerDegrees = steer;

    Reverse(maxReverseSpeed);
    SteeringWheel();
    Boost();
    if (enableSlipstream) Slipstream();
    if (enableNitro) Nitro();
}

void Car_Controller::Brakes() {
    // The handbrake (from 0.1) takes over from the service brake.
    if (!reversing && brakeInput > 0.f && handbrakeInput < 0.1f) {
        rigid->ApplyForce(-transform().forward() * brakeForce);
        for (auto& wc : wheelcolliderList) wc->brakeTorque = 0.f;  // the undriven axle stays free
        for (auto& wc : drivenWheels) {
            wc->brakeTorque = brakeInput * brakeTorque;
            wc->driveTorque = 0.f;
        }
    } else {
        for (auto& wc : wheelcolliderList) wc->brakeTorque = 0.f;
    }
    // Has to follow the branch above, which resets the brake torques. The values here replace the
    // service brake's on the rear wheels: half handbrake gives 0.5 × 6000 = 3000 each.
    if (handbrakeInput > 0.f) {
        RL_WheelCollider->brakeTorque = handbrakeInput * handbrakeTourque;
        RR_WheelCollider->brakeTorque = handbrakeInput * handbrakeTourque;
    }
    CoastingDragAndBrakelights();
}

void Car_Controller::SteeringWheel() {
    if (!steeringWheel) return;
    // The wheel model leans back 10 degrees and turns twice the road wheels, the other way.
    const engine::Quaternion target =
        transform().rotation() * engine::Euler(10.f, 0.f, -2.f * FL_WheelCollider->steerDegrees);
    // Eases toward the target: a delta of 0.02 s closes 10% of the remaining turn.
    steeringWheel->SetRotation(engine::Lerp(steeringWheel->rotation(), target, 5.f * engine::Clock::frameDelta()));
}

// Anti-roll bars run whether or not the car is controllable.
void Car_Controller::AntiRoll() {
    AntiRollPair(*FL_WheelCollider, *FR_WheelCollider);
    AntiRollPair(*RL_WheelCollider, *RR_WheelCollider);
    // Yaw assist: turns the car into the steer direction while accelerating.
    if (RL_WheelCollider->onGround() && currentSpeed > 5.f)
        rigid->ApplyLocalTorque(Vector3(0.f, 5000.f * steerInput * motorInput, 0.f));
}

void Car_Controller::AntiRollPair(engine::WheelCollider& left, engine::WheelCollider& right) {
    // Travel 0 fully compressed .. 1 fully extended (or in the air).
    auto travel = [](const engine::WheelCollider& wc, bool& grounded) {
        const engine::WheelContact* hit = wc.groundContact();
        grounded = hit != nullptr;
        // A suspension without travel counts as extended, which avoids dividing by zero.
        if (!grounded || wc.suspensionTravel <= 0.f) return 1.f;
        const float y = wc.transform().ToLocal(hit->point).y;
        // A contact 0.5 below the collider's origin with radius 0.35 and travel 0.3 gives (0.5 -
        // 0.35) / 0.3 = 0.5.
        return (-y - wc.radius) / wc.suspensionTravel;
    };
    bool leftGrounded = false, rightGrounded = false;
    const float travelL = travel(left, leftGrounded);
    const float travelR = travel(right, rightGrounded);
    // With travel 0.25 left and 0.75 right the force is -4000: the compressed left side is pushed
    // up and the right side down, against the roll. A wheel in the air gets no force.
    const float force = (travelL - travelR) * antiRollAmount;
    if (leftGrounded) rigid->ApplyForceAt(left.transform().up() * -force, left.transform().position());
    if (rightGrounded) rigid->ApplyForceAt(right.transform().up() * force, right.transform().position());
}

}  // namespace Vanta
