/*
 * Scores slides as a chain of points and time that is later banked or lost. OnFrame grows the
 * chain or runs the pause counter, SuccessfulDrift moves the points into the total, and OnContact
 * can discard them through FailedDrift. Both endings go through ResetChain, so the next chain
 * starts from zero at multiplier 1. Two flags keep a chain from being banked twice, one for the
 * pause and one for the finish.
 */
#include "race/DriftPointController.h"

#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace Vanta {

namespace {
constexpr float kMph = 2.237f;  // miles per hour in one metre per second
}

// ---- when enabled -----------------------------------------------------------------------

void DriftPointController::OnEnabled() {
    // Bikes do not drift for points.
    if (Get<Motorbike_Controller>()) SetEnabled(false);
}

// ---- before the first frame ---------------------------------------------------------------

void DriftPointController::OnFirstFrame() {
    controller = Get<Car_Controller>();
    stats = Get<Statistics>();
    rigid = Get<engine::RigidBody>();
    countedLastDrift = true;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

// ---- every frame --------------------------------------------------------------------------

void DriftPointController::OnFrame() {
    RaceManager* race = RaceManager::instance;
    if (!race || race->_raceState != RaceManager::RaceState::Racing) return;
    const float dt = engine::Clock::frameDelta();
    // Without a rigid body the speed is 0, which is not above a minDriftSpeed of 10, so nothing
    // scores.
    const float speed = rigid ? engine::Magnitude(rigid->velocity()) * kMph : 0.f;
    const bool wrongWay = stats && stats->goingWrongway;

    // A slide that is too slow or goes the wrong way falls through to the branches below and
    // counts as a pause.
    if (drifting && speed > minDriftSpeed && !wrongWay) {
        // A slide across a penalty surface earns nothing, and neither keeps nor breaks the chain.
        if (controller && controller->onPenaltySurface) return;
        countedLastDrift = false;
        // Points depend on sliding time, not frame rate: 2 s of sliding gives 1000 points before
        // the multiplier.
        currentDriftPoints += kPointsPerSecond * dt;
        currentDriftTime += dt;
        driftSuccessCounter = 0;
        CountDriftMultiplier();
    } else if (driftSuccessCounter >= driftSuccessTime) {
        // The counter stays at its limit until the next slide, so this branch is reached again
        // every frame; the flag lets only the first one bank.
        if (countedLastDrift) return;
        countedLastDrift = true;
        SuccessfulDrift();
    } else {
        driftSuccessCounter += dt;
    }

    // The chain running at the finish counts once (the finish line normally banks it
    // already, through BankFinalChain).
    if (stats && stats->finishedRace && currentDriftPoints > 0 && !countedFinalDrift) {
        countedFinalDrift = true;
        SuccessfulDrift();
    }
}

void DriftPointController::CountDriftMultiplier() {
    // With a rate of 5 the multiplier becomes 2 just past 5 s, 3 past 10 s, and so on up to
    // maxMultiply. Each call adds at most one step.
    if (driftMultiplier < maxMultiply && currentDriftTime > lastMultiply) {
        ++driftMultiplier;
        lastMultiply += multiplyRate;
    }
}

// ---- banking and losing a chain -----------------------------------------------------------

void DriftPointController::SuccessfulDrift() {
    const float p = currentDriftPoints, t = currentDriftTime;
    const int m = driftMultiplier;
    // A chain already lost to a collision arrives here with no points and shows no message.
    if (p <= 0) return;
    if (t > longestDrift) longestDrift = t;
    const float shown = p * static_cast<float>(m);
    if (shown > bestDrift) bestDrift = shown;
    ShowStatus("+ " + engine::FormatN0(shown), engine::Color::green);
    // The fraction is dropped before multiplying: 1234.6 points at multiplier 2 add 2468 to the
    // total.
    totalDriftPoints += static_cast<float>(m) * std::trunc(p);
    ResetChain();
}

int DriftPointController::BankFinalChain() {
    if (!countedFinalDrift && currentDriftPoints > 0) {
        // Both flags are set first, so OnFrame does not bank this chain again after the line.
        countedFinalDrift = true;
        countedLastDrift = true;
        SuccessfulDrift();
    }
    return RaceManager::instance ? Medal(totalDriftPoints, *RaceManager::instance) : 4;
}

// Reaching a threshold exactly earns its medal. Testing from gold down relies on the thresholds
// falling in that order.
int DriftPointController::Medal(float points, const RaceManager& race) {
    if (points >= race.goldDriftPoints) return 1;
    if (points >= race.silverDriftPoints) return 2;
    if (points >= race.bronzeDriftPoints) return 3;
    return 4;
}

void DriftPointController::FailedDrift() {
    ShowStatus("Drift Failed!", engine::Color::red);
    ResetChain();
}

void DriftPointController::ResetChain() {
    currentDriftPoints = 0;
    currentDriftTime = 0;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

void DriftPointController::ShowStatus(const std::string& text, const engine::Color& colour) {
    // The message routine belongs to this component, so it ends with the car.
    if (RaceUI::instance && sceneObject().activeWithParents()) StartRoutine(RaceUI::instance->ShowDriftRaceInfo(text, colour));
}

// ---- collisions ---------------------------------------------------------------------------

void DriftPointController::OnContact(const engine::Contact& col) {
    const float now = engine::Clock::now();
    if (now <= lastcrash) return;
    // Any contact starts the cooldown, even a light one: after a touch at 10 s, contacts up to 11
    // s are skipped. Repeated contacts from one crash are therefore judged once.
    lastcrash = now + kCrashCooldown;
    if (currentDriftTime > 0 && engine::Magnitude(col.relativeVelocity) >= kFailSpeed) FailedDrift();
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::DriftPointController)
