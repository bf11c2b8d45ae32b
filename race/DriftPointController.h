#pragma once
// Drift scoring on the player's car in a drift race: slides score points, a long chain
// raises the multiplier, a chain is banked once the car stops sliding for a while and is
// thrown away on a hard hit. The banked total decides the medal (the rank manager writes
// it as the player's rank); the display shows the total, the running chain and the
// multiplier.
//
// Chain: idle → sliding (points and time grow) → pause (the success counter runs) →
// banked after driftSuccessTime of pause, back to sliding, or failed by a collision.
// Scoring runs on the frame clock and only while the race is being raced.
#include "platform/core/Core.h"

namespace engine {
class RigidBody;
struct Contact;
}  // namespace engine

namespace Vanta {

class Car_Controller;
class RaceManager;
class Statistics;

class DriftPointController : public engine::Component {
public:
    bool drifting = false;         // written by the car controller from the rear wheels' slip
    float minDriftSpeed = 10;      // mph
    float driftSuccessTime = 3;    // s without sliding that bank a chain
    float multiplyRate = 5;        // s of chain time per multiplier step
    int maxMultiply = 10;
    int driftMultiplier = 1;
    float totalDriftPoints = 0;    // banked points of the race
    float currentDriftPoints = 0;  // running chain, before the multiplier
    float currentDriftTime = 0;    // s of sliding in the running chain
    float bestDrift = 0;           // best banked chain, multiplier applied
    float longestDrift = 0;        // longest banked chain, s

    static constexpr float kPointsPerSecond = 500;
    static constexpr float kFailSpeed = 5;      // m/s of relative speed that fails a chain
    static constexpr float kCrashCooldown = 1;  // s after a looked-at collision that are ignored

    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnContact(const engine::Contact& col) override;

    void SuccessfulDrift();
    void FailedDrift();
    void CountDriftMultiplier();
    // At the finish line: banks the chain still running (once) and returns the medal the
    // total now earns, so the reward paid at the line is the one for the final score.
    int BankFinalChain();
    // The medal (the drift racer's rank) that a total earns: 1 gold, 2 silver, 3 bronze, 4 none.
    static int Medal(float points, const RaceManager& race);

    BOOST_DESCRIBE_CLASS(DriftPointController, (engine::Component),
                         (drifting, minDriftSpeed, driftSuccessTime, multiplyRate, maxMultiply, driftMultiplier,
                          totalDriftPoints, currentDriftPoints, currentDriftTime, bestDrift, longestDrift),
                         (), ())

private:
    void ResetChain();
    void ShowStatus(const std::string& text, const engine::Color& colour);

    float lastMultiply = 5;         // chain time at which the next multiplier step comes
    float driftSuccessCounter = 0;  // s since the car last slid
    float lastcrash = 0;            // game time before which collisions are not looked at
    bool countedLastDrift = true;   // the running chain has been banked already
    bool countedFinalDrift = false;
    engine::Ref<Statistics> stats;
    engine::Ref<Car_Controller> controller;
    engine::Ref<engine::RigidBody> rigid;
};

}  // namespace Vanta
