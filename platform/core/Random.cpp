#include "platform/core/Random.h"

#include "platform/core/World.h"

namespace engine {

namespace {
// xoshiro256**: small, fast and the same on every machine.
struct Xoshiro {
    uint64_t s[4] = {1, 2, 3, 4};
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t Next() {
        const uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
    void Seed(uint64_t seed) {
        for (auto& v : s) {  // splitmix64 spreads the seed over the state
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            v = z ^ (z >> 31);
        }
    }
};
// Each world draws from its own generator, seeded 1 until the engine seeds it.
struct Generator {
    Xoshiro x;
    Generator() { x.Seed(1); }
};
Xoshiro& Gen() { return World::Current().Part<Generator>().x; }
}  // namespace

void Random::InitState(uint64_t seed) { Gen().Seed(seed); }

uint64_t Random::NextBits() { return Gen().Next(); }

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty or reversed range returns before drawing, so it does not advance the sequence.
    if (maxExclusive <= minInclusive) return minInclusive;
    // The subtraction is done in 64 bits because a wide int range overflows int: from -2000000000
    // to 2000000000 the span is 4000000000. Range(3, 7) has span 4 and gives 3 to 6.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Gen().Next() % span));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
    return static_cast<float>(Gen().Next() >> 40) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace engine
