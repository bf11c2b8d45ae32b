#pragma once
// Drift scoring on the player's car in a drift race: slides score points, a long chain
// raises the multiplier, a chain is banked once the car stops sliding for a while and is
// thrown away on a hard hit. The banked total decides the medal (the rank manager writes
// it as the player's rank). Only its fields live here so far; the scoring itself is not
// in the game yet.
#include "platform/core/Core.h"

namespace Vanta {

class DriftPointController : public engine::Component {
public:
    bool drifting = false;         // written every physics step by the car controller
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

    BOOST_DESCRIBE_CLASS(DriftPointController, (engine::Component),
                         (drifting, minDriftSpeed, driftSuccessTime, multiplyRate, maxMultiply, driftMultiplier,
                          totalDriftPoints, currentDriftPoints, currentDriftTime, bestDrift, longestDrift),
                         (), ())
};

}  // namespace Vanta
