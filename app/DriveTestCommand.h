#pragma once
// `vanta drive-test`: a vehicle alone on a flat test pad, driven by a fixed script, and the
// figures a tuner reads off it.
#include <string>
#include <vector>

namespace app {

struct DriveFigures {
    std::string vehicle;
    int wheels = 0;                   // its wheel colliders (2: a motorbike)
    double zeroTo100Seconds = 0;      // s from standstill at full throttle (-1: never)
    double topSpeedKph = 0;           // true speed, km/h
    double shownTopSpeed = 0;         // the speedometer's highest reading, display units
    double brake100To0Metres = 0;     // m from 100 km/h to a stop on the service brake
    double brakeMeanG = 0;            // mean deceleration of that stop, g
    double brakePeakG = 0;            // highest deceleration over 0.1 s, g
    double lateralGripG = 0;          // steady lateral acceleration before the tyres let go, g
    double letGoSteer = 0;            // steer input at which they let go (1: never)
    double yawAfter20sDegrees = 0;    // heading change over 20 s at speed with zero steer
    double parkedDriftMetres = 0;     // distance moved in 20 s parked with no input
    double parkedAngularRms = 0;      // rad/s over those 20 s
    double launchSlipPastPeakShare = 0;  // share of launch steps (after 0.5 s) with a driven wheel past its peak slip
};

// A steady circle at one speed: the steer rises slowly until the tyres let go.
struct SkidPadFigures {
    double lateralGripG = 0;  // steady lateral acceleration before they let go, g
    double letGoSteer = 0;    // steer input at which they let go (1: never)
};
SkidPadFigures SkidPad(const std::string& vehicle, float speed);  // speed in m/s

// A steer held for `seconds` at one speed, the throttle holding the speed.
struct SteadyTurn {
    bool reached = false;     // the vehicle reached the speed on the straight
    bool spun = false;        // it slid past 12° off its heading, or its heading ran away from its path
    float slideDegrees = 0;   // the most it slid off its heading
    float lateralG = 0;       // its lateral acceleration at the end
};
SteadyTurn HoldSteer(const std::string& vehicle, float speed, float steer, float seconds);

// The shipped player vehicles the pad knows.
std::vector<std::string> DriveTestVehicles();
// Runs the script on one vehicle (its template under Vehicles/). The engine must not be running.
DriveFigures RunDriveTest(const std::string& vehicle);

// args are the words after "drive-test". Returns the process exit code.
int RunDriveTestCommand(const std::vector<std::string>& args);

}  // namespace app
