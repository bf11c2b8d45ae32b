#pragma once
// The computer driver of a racer. Every physics step it steers toward the progress
// tracker's look-ahead point (shifted sideways by a slow wander, or by an overtaking
// offset) and sets throttle and brake so the vehicle approaches a required speed that
// drops in bends and while the vehicle spins. Ten times a second it sweeps the space
// around the vehicle with seven rays to start overtakes and to steer away from racers
// beside it. It backs out when stuck behind something, asks for a respawn when it stays
// stuck, fires nitro at nitro spots and slows down inside brake zones.
//
// It sits on the racer's root beside the vehicle controller, Statistics and the
// ProgressTracker. Race control also adds it to the player's vehicle to drive on after
// the finish, so a freshly added one must work with the defaults below.
#include "platform/core/Core.h"
#include "platform/physics/RayFan.h"

namespace engine {
class RigidBody;
}

namespace Vanta {

class Statistics;
class VehicleController;

class OpponentControl : public engine::Component {
public:
    enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };
    BOOST_DESCRIBE_NESTED_ENUM(AiDifficulty, Custom, Easy, Meduim, Hard)

    enum class AiState { FollowingPath = 0, Overtaking = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(AiState, FollowingPath, Overtaking)

    // --- settings (the difficulty presets overwrite the first four and cornerSpeedFactor) ---
    AiDifficulty difficulty = AiDifficulty::Meduim;  // preset applied before the first frame
    float accelerationSensitivity = 1.f;    // throttle per display unit of missing speed
    float accelerationWander = 0.1f;        // depth of the random throttle fluctuation, 0..1
    float brakeSensitivity = 1.f;           // brake per display unit of excess speed
    float steerSensitivity = 0.01f;         // steer input per degree of heading error
    float avoidanceSensitivity = 0.1f;      // strength of sideways avoidance steering
    float maxWanderDistance = 3.f;          // largest sideways wander from the path point, m
    float wanderRate = 0.1f;                // speed of the wander noise
    float cautionSpeed = 0.3f;              // fraction of the top speed kept at full caution
    float overtakeStrength = 1.5f;          // sideways offset of the path point while overtaking, m
    float nitroProbability = 0.5f;          // chance to fire nitro at a nitro spot
    float cautionAngle = 45.f;              // heading error or spin value of full caution, degrees
    float cautionAmount = 30.f;             // spin rate (rad/s) to spin value
    float maxOvertakeTime = 5.f;            // longest overtake, s
    bool randomBehaviour = true;            // randomise wander and fluctuation rates at start
    float forwardDistance = 18.f;           // length of the three forward rays, m
    float forwardLateralDistance = 1.5f;    // sideways spacing of the outer forward rays, m
    float sidewayDistance = 2.5f;           // length of the two side rays, m
    float angleDistance = 8.f;              // length of the two angled rays, m
    float sensorHeight = 0.f;               // height of the ray origins above the vehicle origin, m
    float respawnTime = 10.f;               // stuck time before asking for a respawn, s
    // Share of a brake zone's speed the driver holds through the bend: how hard it takes the
    // corners. The difficulty presets set it, for a bend's speed is what tells the levels apart.
    float cornerSpeedFactor = 1.f;

    // --- lifecycle ---
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnEnterTrigger(engine::Shape& other) override;
    void OnInsideTrigger(engine::Shape& other) override;
    void OnLeaveTrigger(engine::Shape& other) override;
    void OnContact(const engine::Contact& collision) override;
    void OnFrame() override;

    // --- operations ---
    // Applies a difficulty preset; Custom leaves everything, `difficulty` included, alone.
    void SetDifficulty(AiDifficulty newDifficulty);
    void RandomizeAIBehaviour();
    void NavigateAI();
    void FeedInput(float motor, float brake, float steer);
    void Sensors();
    void CheckIfStuck();
    void EndOvertake();
    void RespawnRacer();
    static float PositionDifference(const engine::Vector3& lastPos, const engine::Vector3& currPos);

    // Timed routines.
    engine::Routine AttemptOvertake();
    engine::Routine Reverse();
    engine::Routine UseNitro(float time);

    BOOST_DESCRIBE_CLASS(OpponentControl, (engine::Component),
                         (difficulty, accelerationSensitivity, accelerationWander, brakeSensitivity,
                          steerSensitivity, avoidanceSensitivity, maxWanderDistance, wanderRate,
                          cautionSpeed, overtakeStrength, nitroProbability, cautionAngle, cautionAmount,
                          maxOvertakeTime, randomBehaviour, forwardDistance, forwardLateralDistance,
                          sidewayDistance, angleDistance, sensorHeight, respawnTime, cornerSpeedFactor),
                         (), ())

private:
    friend struct OpponentControlProbe;  // tests read the driver's state through this

    bool IsRacer(const engine::SceneObject& hit) const;
    void StartOvertakeOf(engine::Transform& other);
    bool CastSensor(const engine::Vector3& origin, const engine::Vector3& direction, float length,
                    engine::SceneObject*& hitObject);
    void SideSensor(const engine::Vector3& origin, const engine::Vector3& direction, float length,
                    bool& flag, float avoidance);

    engine::RayFan sensorRays;  // what lies around, gathered once per sweep
    float accelerationFluctationRate = 0.5f;  // speed of the throttle fluctuation noise

    AiState aiState = AiState::FollowingPath;
    engine::Ref<Statistics> stats;
    engine::Ref<VehicleController> vehicle;        // the controller in charge
    engine::Ref<engine::RigidBody> body;           // for the spin rate
    engine::Ref<engine::Transform> target;          // the progress tracker's look-ahead point
    engine::Ref<engine::Transform> overtakeTarget;  // the racer being overtaken
    engine::Vector3 offsetTargetPos{0.f};           // the steering goal, world position
    engine::Vector3 steerVector{0.f};               // the goal in the vehicle's own axes
    float newSteer = 0.f;
    float avoidanceSteer = 0.f;
    float avoidOffset = 0.f;
    float randomValue = 0.f;  // row of the noise field this driver samples, 0..100
    float requiredSpeed = 0.f;
    float aproachingAngle = 0.f;
    float spinningAngle = 0.f;
    float cautionRequired = 0.f;
    float throttleSensitvity = 0.f;
    float throttle = 0.f;
    float targetAngle = 0.f;
    float stuckTimer = 0.f;
    float reverseTimer = 0.f;
    float overtakeCounter = 0.f;
    float topSpeed = 0.f;       // display units, copied from the vehicle
    float currentSpeed = 0.f;   // display units, copied from the vehicle
    float brakeSpeed = 50.f;    // display units: top speed inside a brake zone or once knocked out
    bool overtakeNow = false;
    bool reverse = false;
    bool somethingFront = false;
    bool somethingLeft = false;
    bool somethingRight = false;
    bool brakezone = false;
};

}  // namespace Vanta
