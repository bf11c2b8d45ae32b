#pragma once
// The game clock. Frame time and game time are scaled by the global time scale; the
// physics clock advances in fixed steps of that scaled time; unscaled time ignores it.
// Inside a physics step deltaTime() reads the fixed step, as gameplay code expects.
#include <cstdint>

namespace engine {

class Time {
public:
    static float deltaTime();          // scaled frame time (the fixed step inside physics steps)
    static float unscaledDeltaTime();
    static float fixedDeltaTime();     // the physics step (project setting, 0.02 s by default)
    static void SetFixedDeltaTime(float seconds);
    static float time();               // game time since start (scaled)
    static double timeAsDouble();
    static float unscaledTime();
    static double unscaledTimeAsDouble();
    static float fixedTime();          // game time of the last physics step
    static float realtimeSinceStartup();  // unscaled; the headless clock is simulated
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values clamp to 0
    static uint64_t frameCount();
    static bool inFixedTimeStep();
    static int maximumStepsPerFrame();     // bound on physics steps per tick
    static void SetMaximumStepsPerFrame(int steps);

private:
    friend class Engine;
};

}  // namespace engine
