#pragma once
// Where a moving body is drawn. Physics moves bodies in fixed steps, a window draws at its
// own rate; drawing the latest step as it is would make motion stutter. While switched on
// (the desktop window switches it on), every moving body's pose is remembered at the end of
// each tick's physics steps, and a frame is drawn between the previous step and the latest
// one, at Clock::stepFraction(). Nothing here feeds back into the simulation: headless runs
// leave it off and read the plain transforms.
#include "platform/core/Core.h"

namespace engine {

class DrawnPose {
public:
    static void SetEnabled(bool on);
    static bool enabled();

    // Moves a world matrix of something inside `object`'s hierarchy from where the physics
    // left it to where it is drawn (unchanged when the root is not a moving body).
    static Matrix4 Correction(const SceneObject& object);
    // The drawn position and rotation of a transform (a camera following a racer uses these
    // so that racer and camera move together).
    static Vector3 Position(const Transform& t);
    static Quaternion Rotation(const Transform& t);

    // Called in the input refresh, after the physics steps of a tick.
    static void Remember();
    // Switches off and forgets every body (engine shutdown).
    static void Forget();
};

}  // namespace engine
