#pragma once
// The main loop. One tick, one line of Engine::Tick per phase:
//   the frame starts (frame count, real clock)
//   → pending OnFirstFrame calls
//   → physics steps due (each: every OnPhysicsStep, then the physics world steps, then
//     trigger and collision callbacks), after which the frame clock moves on
//   → input refresh → pending OnFirstFrame calls → every OnFrame → delayed calls and timed
//     routines resumed → animation, the inverse-kinematics pass and its solve → every OnAfterFrame
//   → drawing (OnBeforeDraw, then the renderer and the audio) → end-of-frame routines
//   → deferred destroys → the frame finishes (lists tidied, a requested scene change).
// Within each list components run in creation order (a scene file's objects depth first,
// parents before children, components in file order).
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// The physics layer plugs in here; the core knows nothing of bodies.
class PhysicsHook {
public:
    virtual ~PhysicsHook() = default;
    // Advances the world by dt and delivers trigger and collision callbacks.
    virtual void Step(float dt) = 0;
    // Forgets everything (scene change, shutdown).
    virtual void Clear() {}
};

// Animation poses the figures before every OnIkPass; IkSolve applies the goals set there.
enum class EnginePhase { InputRefresh, Animation, Render, AudioUpdate, AfterTick, IkSolve };

struct EngineConfig {
    std::string contentPath;      // empty: $VANTA_CONTENT, else the sources' content folder
    std::string dataPath;         // persistent data folder; empty: the store's folder
    uint64_t seed = 1;
    bool headless = true;
    float frameTime = 1.f / 60.f;  // headless frames advance exactly this much
    float stepDelta = 0.02f;
    int maxStepsPerFrame = 8;
};

class Engine {
public:
    static void Init(const EngineConfig& config);
    // Destroys every object (persistent ones too) and resets the clocks.
    static void Shutdown();
    static bool initialized();
    static const EngineConfig& config();

    // One frame. Headless: advances config().frameTime; a desktop loop passes its own dt.
    static void Tick();
    static void Tick(float unscaledFrameTime);
    // Ticks until `seconds` of unscaled frame time have passed (whole frames).
    static void RunFor(float seconds);
    static void RunFrames(int frames);

    static void SetPhysics(PhysicsHook* physics);
    static PhysicsHook* physics();
    // Backends hook into fixed moments of the tick; returns an id for removal.
    static int AddPhaseHook(EnginePhase phase, std::function<void()> hook);
    static void RemovePhaseHook(int id);

    // Engine modules (physics, the headless backends...) register once at program start
    // and are set up by every Init and torn down by every Shutdown, lowest order first.
    static bool RegisterModule(std::string name, int order, std::function<void()> init,
                               std::function<void()> shutdown);

    // Physics steps taken by the last tick (for tests and benchmarks).
    static int lastTickPhysicsSteps();
};

}  // namespace engine
