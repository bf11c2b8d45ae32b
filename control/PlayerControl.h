#pragma once
// The player's driver: every frame it reads the player's controls (keyboard or game
// controller on a desktop, on-screen buttons or tilt on a phone) and writes throttle,
// brake, steering, handbrake and nitro into the vehicle controller. It also forwards
// the pause and respawn commands to the race.
//
// Race control switches a racer between this and OpponentControl by enabling one and
// disabling the other; while disabled this writes nothing and the vehicle keeps the last
// inputs it was given.
#include "platform/core/Core.h"

namespace Vanta {

class VehicleController;

class PlayerControl : public engine::Component {
public:
    enum class InputTypes { Desktop = 0, Mobile = 1, Automatic = 2 };  // Automatic acts as Mobile
    BOOST_DESCRIBE_NESTED_ENUM(InputTypes, Desktop, Mobile, Automatic)

    enum class MobileSteerType { TiltToSteer = 0, TouchSteer = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(MobileSteerType, TiltToSteer, TouchSteer)

    InputTypes inputType = InputTypes::Automatic;
    MobileSteerType mobileSteerType = MobileSteerType::TiltToSteer;  // set by MobileControlManager
    bool autoAcceleration = false;  // full throttle without pressing accelerate; read from the store at start
    engine::Ref<VehicleController> vehicle;  // the controller in charge, found on the object

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    // Writes one set of inputs to the vehicle; a pressed brake always cuts the throttle.
    void SendInputs(float accel, float brake, float steer, float handbrake, bool nitro);
    // Puts the racer back at its last passed path node with 3 s of ignored collisions.
    void Respawn();

    BOOST_DESCRIBE_CLASS(PlayerControl, (engine::Component),
                         (inputType, mobileSteerType, autoAcceleration, vehicle), (), ())

private:
    void DesktopControl();
    void MobileControl();
};

}  // namespace Vanta
