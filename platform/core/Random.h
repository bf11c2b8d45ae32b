#pragma once
// The one random source of the game, seeded from --seed, so that a run depends only on
// its inputs. Integer ranges exclude the upper bound; float ranges include both ends.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);   // min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // 0..1, both ends included
    static uint64_t NextBits();
};

}  // namespace engine
