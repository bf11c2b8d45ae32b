#pragma once
// The game clock. Frame time and game time are scaled by the global time scale; the
// physics clock advances in fixed steps of that scaled time; unscaled time ignores it.
// Inside a physics step frameDelta() reads the fixed step, as gameplay code expects.
#include <cstdint>

namespace engine {

class Clock {
public:
    static float frameDelta();      // scaled frame time (the fixed step inside physics steps)
    static float realFrameDelta();  // unscaled frame time
    static float stepDelta();       // the physics step (project setting, 0.02 s by default)
    static void SetStepDelta(float seconds);
    static float now();             // game time since start (scaled)
    static double nowPrecise();
    static float realNow();         // unscaled time since start, as of this frame
    static double realNowPrecise();
    static float stepTime();        // game time of the last physics step
    // How far the scaled clock has run past the last physics step, in steps (0..1): where
    // a frame drawn now sits between that step and the next.
    static float stepFraction();
    static float sinceLaunch();     // unscaled, read when asked; the headless clock is simulated
    static float scale();           // the global time scale
    static void SetScale(float scale);  // negative values clamp to 0
    static uint64_t frame();        // frames ticked since start
    static bool inPhysicsStep();
    static int maxStepsPerFrame();  // bound on physics steps per tick
    static void SetMaxStepsPerFrame(int steps);

private:
    friend class Engine;
};

}  // namespace engine
