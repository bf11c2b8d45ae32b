#include "control/OpponentControl.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Shape.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/TrackMarkers.h"
#include "vehicles/VehicleController.h"

namespace Vanta {

using engine::Vector3;

namespace {
constexpr float kRadToDeg = 57.29577951308232f;
constexpr float kStuckSpeed = 3.f;        // display units at or below which the racer counts as stopped
constexpr float kStuckReverseAfter = 3.f; // s stopped with something ahead before backing out
constexpr float kReverseDuration = 3.f;   // s of backing out
constexpr float kRespawnGrace = 3.f;      // s of ignored collisions after a respawn
constexpr float kNitroDuration = 5.f;     // s of nitro fired at a nitro spot
constexpr float kSweepDelay = 1.f;        // s after start before the first sensor sweep
constexpr float kSweepInterval = 0.1f;    // s between sweeps
// The share of each bend's speed the easier drivers hold: the throttle and brake responses
// alone hardly change a lap, the corners do.
constexpr float kEasyCornerSpeed = 0.88f;
constexpr float kMeduimCornerSpeed = 0.95f;

// Sign(atan2(p.x, p.z)): which side of the nose a point lies, +1 to the right. The arc
// tangent is worked out only where its sign is not plain from the two values: on the axis,
// and so far out to the left that the angle would round to a negative zero.
float SideOf(const Vector3& p) {
    if (p.x > 0.f) return 1.f;
    if (p.x < 0.f && (p.z <= 0.f || -p.x > p.z * 1e-30f)) return -1.f;
    return engine::Sign(std::atan2(p.x, p.z));
}

// Which side of a right angle AngleBetween(a, b) falls: +1 over, -1 under, 0 where the
// dot product is too near zero (or the vectors too short) to tell, and the angle decides.
int RightAngleSide(const Vector3& a, const Vector3& b) {
    const float aa = engine::Dot(a, a), bb = engine::Dot(b, b);
    if (!(aa >= 1e-6f && bb >= 1e-6f)) return 0;
    const float dot = engine::Dot(a, b), margin = 1e-3f * std::sqrt(aa * bb);
    return dot < -margin ? 1 : dot > margin ? -1 : 0;
}
bool AngleBetweenExceeds90(const Vector3& a, const Vector3& b) {
    const int side = RightAngleSide(a, b);
    return side != 0 ? side > 0 : engine::AngleBetween(a, b) > 90.f;
}
bool AngleBetweenUnder90(const Vector3& a, const Vector3& b) {
    const int side = RightAngleSide(a, b);
    return side != 0 ? side < 0 : engine::AngleBetween(a, b) < 90.f;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void OpponentControl::OnCreate() {
    stats = Get<Statistics>();
    vehicle = VehicleController::Of(sceneObject());
    body = Get<engine::RigidBody>();
    randomValue = engine::Random::value() * 100.f;
}

void OpponentControl::OnFirstFrame() {
    SetDifficulty(difficulty);
    RandomizeAIBehaviour();
    CallEvery([this] { Sensors(); }, kSweepDelay, kSweepInterval, "Sensors");
}

void OpponentControl::SetDifficulty(AiDifficulty newDifficulty) {
    using engine::Random;
    switch (newDifficulty) {
        case AiDifficulty::Custom:
            return;  // the scene's own tuning stays, and so does `difficulty`
        case AiDifficulty::Easy:
            accelerationSensitivity = 0.5f;
            brakeSensitivity = 0.5f;
            accelerationWander = Random::Range(0.5f, 0.75f);
            nitroProbability = Random::Range(0.f, 0.25f);
            cornerSpeedFactor = kEasyCornerSpeed;
            break;
        case AiDifficulty::Meduim:
            accelerationSensitivity = 0.8f;
            brakeSensitivity = 0.8f;
            accelerationWander = Random::Range(0.1f, 0.25f);
            nitroProbability = Random::Range(0.25f, 0.75f);
            cornerSpeedFactor = kMeduimCornerSpeed;
            break;
        case AiDifficulty::Hard:
            accelerationSensitivity = 1.f;
            brakeSensitivity = 1.f;
            accelerationWander = 0.f;
            nitroProbability = Random::Range(0.5f, 1.f);
            cornerSpeedFactor = 1.f;
            break;
    }
    difficulty = newDifficulty;
}

void OpponentControl::RandomizeAIBehaviour() {
    if (!randomBehaviour) return;
    wanderRate = engine::Random::Range(0.01f, 0.25f);
    accelerationFluctationRate = engine::Random::Range(0.1f, 1.f);
}

// ---------------------------------------------------------------------------------------------
// Physics step: speed goal and steering

void OpponentControl::OnPhysicsStep() {
    const Statistics* racer = stats.get();
    if (!racer) return;
    const VehicleController* v = vehicle.get();
    currentSpeed = v ? v->currentSpeed : 0.f;
    // The vehicle's topSpeed already carries a burning nitro's extra speed.
    if (racer->knockedOut) topSpeed = brakeSpeed;
    else if (brakezone) topSpeed = brakeSpeed * cornerSpeedFactor;
    else topSpeed = v ? v->topSpeed : 0.f;
    NavigateAI();
}

void OpponentControl::NavigateAI() {
    const Statistics* racer = stats.get();
    target = racer ? racer->target : engine::Ref<engine::Transform>{};
    // Each reference looked up once: this runs for every racer every step.
    const engine::Transform* point = target.get();
    if (!point) return;  // no path point yet: nothing to steer toward
    engine::Transform& self = transform();

    // Caution: slow down when the path bends away from the nose or the vehicle spins.
    aproachingAngle = engine::AngleBetween(point->forward(), self.forward());
    const engine::RigidBody* rb = body.get();
    spinningAngle = rb ? engine::Magnitude(rb->angularVelocity()) * cautionAmount : 0.f;
    cautionRequired = engine::Fraction(0.f, cautionAngle, std::max(spinningAngle, aproachingAngle));
    requiredSpeed = engine::Lerp(topSpeed, topSpeed * cautionSpeed, cautionRequired);

    const float time = engine::Clock::now();
    float lateral;
    if (aiState == AiState::Overtaking) {
        lateral = avoidOffset;
    } else {
        lateral = maxWanderDistance * (2.f * engine::GradientNoise(time * wanderRate, randomValue) - 1.f);
    }
    offsetTargetPos = point->position() + point->right() * lateral;

    throttleSensitvity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
    throttle = engine::Clamp((requiredSpeed - currentSpeed) * throttleSensitvity, -1.f, 1.f);
    // The fluctuation only ever scales the throttle down, by at most accelerationWander.
    const float fluctuation = engine::GradientNoise(time * accelerationFluctationRate, randomValue);
    throttle *= 1.f - accelerationWander + fluctuation * accelerationWander;

    steerVector = self.ToLocal(offsetTargetPos);
    targetAngle = std::atan2(steerVector.x, steerVector.z) * kRadToDeg;
    newSteer = engine::Clamp(targetAngle * steerSensitivity, -1.f, 1.f) * engine::Sign(currentSpeed);

    FeedInput(throttle, throttle, newSteer);
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
    if (!reverse) {
        motor = engine::Clamp(motor, 0.f, 1.f);
        brake = -engine::Clamp(brake, -1.f, 0.f);  // the negative part of the throttle brakes
    } else {
        // Backing out: the brake doubles as reverse throttle, and steering mirrors.
        motor = 0.f;
        brake = 1.f;
        steer = -steer;
    }
    steer += 2.f * avoidanceSteer;

    if (VehicleController* v = vehicle.get()) v->SetInputs(motor, brake, steer, 0.f);  // the computer never pulls the handbrake
}

// ---------------------------------------------------------------------------------------------
// Sensor sweep, ten times a second

bool OpponentControl::IsRacer(const engine::SceneObject& hit) const {
    static const int ignoreLayer = engine::Layers::Index("IgnoreCollision");
    if (hit.layer() == ignoreLayer) return false;
    return hit.transform().root().sceneObject().Get<Statistics>() != nullptr;
}

bool OpponentControl::CastSensor(const Vector3& origin, const Vector3& direction, float length,
                                 engine::SceneObject*& hitObject) {
    engine::RayHit hit;
    hitObject = nullptr;
    if (!sensorRays.CastRay(origin, direction, hit, length)) return false;
    hitObject = hit.sceneObject.get();
    return hitObject != nullptr;
}

void OpponentControl::SideSensor(const Vector3& origin, const Vector3& direction, float length, bool& flag,
                                 float avoidance) {
    engine::SceneObject* hit = nullptr;
    if (!CastSensor(origin, direction, length, hit)) return;
    flag = true;
    if (IsRacer(*hit)) avoidanceSteer = avoidance;
}

void OpponentControl::Sensors() {
    avoidanceSteer = 0.f;
    somethingFront = somethingLeft = somethingRight = false;

    engine::Transform& self = transform();
    const Vector3 origin = self.position() + engine::Vec3::up * sensorHeight;
    const Vector3 forward = self.forward();
    const Vector3 right = self.right();
    const Vector3 up = self.up();
    const Vector3 rightAngled = engine::RotationAbout(30.f, up) * forward, leftAngled = engine::RotationAbout(-30.f, up) * forward;
    const Vector3 rightSide = engine::RotationAbout(90.f, up) * forward, leftSide = engine::RotationAbout(-90.f, up) * forward;
    // One query for the sweep, for the box its seven rays span.
    {
        const Vector3 lateral = right * forwardLateralDistance, ahead = forward * forwardDistance;
        Vector3 lo, hi;
        engine::RayFan::SegmentsBox(origin,
                                    {origin + ahead, origin + lateral, origin + lateral + ahead, origin - lateral,
                                     origin - lateral + ahead, origin + rightAngled * angleDistance,
                                     origin + leftAngled * angleDistance, origin + rightSide * sidewayDistance,
                                     origin + leftSide * sidewayDistance},
                                    lo, hi);
        sensorRays.Gather(lo, hi);
    }

    // Centre ray: a racer ahead is a reason to overtake.
    engine::SceneObject* hit = nullptr;
    if (CastSensor(origin, forward, forwardDistance, hit)) {
        somethingFront = true;
        if (IsRacer(*hit)) StartOvertakeOf(hit->transform().root());
    }
    // The outer forward rays only tell that the way is blocked.
    if (CastSensor(origin + right * forwardLateralDistance, forward, forwardDistance, hit)) somethingFront = true;
    if (CastSensor(origin - right * forwardLateralDistance, forward, forwardDistance, hit)) somethingFront = true;

    // Angled and side rays push away from racers beside the vehicle; the last one hit decides.
    const float push = 0.5f * avoidanceSensitivity;
    SideSensor(origin, rightAngled, angleDistance, somethingRight, -push);
    SideSensor(origin, leftAngled, angleDistance, somethingLeft, push);
    SideSensor(origin, rightSide, sidewayDistance, somethingRight, -push);
    SideSensor(origin, leftSide, sidewayDistance, somethingLeft, push);
}

// ---------------------------------------------------------------------------------------------
// Overtaking

void OpponentControl::StartOvertakeOf(engine::Transform& other) {
    overtakeTarget = &other;
    if (aiState != AiState::Overtaking) StartRoutine(AttemptOvertake());
}

engine::Routine OpponentControl::AttemptOvertake() {
    aiState = AiState::Overtaking;
    overtakeNow = true;
    while (overtakeNow) {
        overtakeCounter += engine::Clock::frameDelta();
        if (overtakeCounter > maxOvertakeTime) {
            overtakeNow = false;
            EndOvertake();
        } else if (overtakeTarget) {
            // Pass a racer that is dead ahead or on the right on its left, one on the left on its right.
            const Vector3 p = transform().ToLocal(overtakeTarget->position());
            avoidOffset = -overtakeStrength * SideOf(p);
        }
        if (overtakeTarget) {
            const Vector3 toTarget = overtakeTarget->position() - transform().position();
            const float distance = engine::Magnitude(toTarget);
            if (AngleBetweenExceeds90(transform().forward(), toTarget) && distance > 5.f) {
                overtakeNow = false;  // left behind
                EndOvertake();
            }
            if (distance > 20.f) {
                overtakeNow = false;  // too far away to matter
                EndOvertake();
            }
        }
        co_await engine::NextFrame();
    }
}

void OpponentControl::EndOvertake() {
    aiState = AiState::FollowingPath;
    overtakeCounter = 0.f;
}

void OpponentControl::OnContact(const engine::Contact& collision) {
    engine::SceneObject* other = collision.sceneObject.get();
    if (!other) return;
    engine::Transform& root = other->transform().root();
    if (!root.sceneObject().Get<Statistics>()) return;
    const Vector3 toOther = root.position() - transform().position();
    if (AngleBetweenUnder90(transform().forward(), toOther)) StartOvertakeOf(root);
}

// ---------------------------------------------------------------------------------------------
// Every frame: stuck handling

void OpponentControl::OnFrame() { CheckIfStuck(); }

void OpponentControl::CheckIfStuck() {
    RaceManager* race = RaceManager::instance;
    const Statistics* racer = stats.get();
    if (!race || !race->raceStarted || !racer || racer->finishedRace || racer->knockedOut) return;

    if (currentSpeed <= kStuckSpeed) {
        stuckTimer += engine::Clock::frameDelta();
        if (stuckTimer >= kStuckReverseAfter && !reverse && somethingFront) StartRoutine(Reverse());
    } else {
        stuckTimer = 0.f;
    }
    if (stuckTimer >= respawnTime) RespawnRacer();
}

engine::Routine OpponentControl::Reverse() {
    reverse = true;
    while (reverse) {
        if (reverseTimer < kReverseDuration) {
            reverseTimer += engine::Clock::frameDelta();
        } else {
            reverse = false;
            reverseTimer = 0.f;
        }
        co_await engine::NextFrame();
    }
}

void OpponentControl::RespawnRacer() {
    stuckTimer = 0.f;
    if (RaceManager* race = RaceManager::instance; race && stats)
        race->RespawnRacer(&transform(), stats->lastPassedNode, kRespawnGrace);
}

float OpponentControl::PositionDifference(const Vector3& lastPos, const Vector3& currPos) {
    return engine::Distance(lastPos, currPos);
}

// ---------------------------------------------------------------------------------------------
// Trigger volumes: nitro spots and brake zones

void OpponentControl::OnEnterTrigger(engine::Shape& other) {
    if (!other.sceneObject().HasTag("NitroTrigger")) return;
    if (engine::Random::value() <= nitroProbability) StartRoutine(UseNitro(kNitroDuration));
}

void OpponentControl::OnInsideTrigger(engine::Shape& other) {
    if (Brakezone* zone = other.sceneObject().Get<Brakezone>()) {
        brakezone = true;
        brakeSpeed = zone->targetSpeed;
    }
}

void OpponentControl::OnLeaveTrigger(engine::Shape& other) {
    if (other.sceneObject().Get<Brakezone>()) brakezone = false;  // brakeSpeed keeps its value
}

engine::Routine OpponentControl::UseNitro(float time) {
    if (!enabled() || (stats && stats->knockedOut) || !vehicle || vehicle->usingNitro) co_return;
    // A car (the vehicle with a handbrake) holds back with something ahead; a bike fires
    // whatever is ahead.
    const bool car = vehicle->HasHandbrake();
    vehicle->usingNitro = car ? !somethingFront : true;
    co_await engine::WaitSeconds{time};
    if (vehicle) vehicle->usingNitro = false;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::OpponentControl)
