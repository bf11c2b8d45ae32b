#pragma once
// Where the player's vehicle is on its road, as a person at the wheel sees it: how far along
// the road from the start, which way the nose points against the way the road leaves the
// start, how fast it goes, and where the road ahead lies off the nose. A scripted player waits
// for these ("until at 120") and steers by the last, so that a walk drives by the road and not
// by counted frames, and stays right when the vehicles' tuning changes. In a level the road is
// the level's road points from the start to the finish; in a race it is the racing line the
// racer's progress is measured on.
namespace app {

struct PlayerRoad {
    float along = 0;    // metres along the road from the start
    float heading = 0;  // degrees from the road's way out of the start, positive to the right, -180..180
    float speed = 0;    // km/h
    // Degrees off the nose, positive to the right, of the point a driver looks at: the road a
    // second ahead (at least 10 m), `lane` metres right of its middle (negative: left).
    float bearing = 0;

    // False when no vehicle of the player's is on a road now (a menu, a replay).
    static bool Find(PlayerRoad& out, float lane = 0);
};

}  // namespace app
