#pragma once
// The computer at the wheel of the player's vehicle (headless races, --autopilot, and a race
// that carries on after the finish).

namespace Vanta {
class OpponentControl;
}

namespace app {

// The track's computer opponents drive a vehicle with their own settings (ray heights, how
// much speed they keep at full caution); the computer driving the player's vehicle takes the
// settings of the opponent built on that vehicle, so that the player's seat is not driven
// worse than the rest of the field. Without such an opponent the driver keeps its defaults.
// The race's difficulty is the opponents' and only theirs: the player's driver then applies
// its own preset (Meduim, as a freshly added driver has), so that at Easy the player's seat
// races easier opponents instead of being one more of them in whatever vehicle it was given.
void DriveAsItsOpponentDoes(Vanta::OpponentControl& driver);

}  // namespace app
