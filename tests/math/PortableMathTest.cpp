#include "platform/math/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace engine::portable;

namespace {

int64_t Ordered(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? -static_cast<int64_t>(i & 0x7fffffff) : i;
}

// Units in the last place between a float result and the double-precision true value.
int64_t UlpsFrom(float got, double truth) { return std::llabs(Ordered(got) - Ordered(static_cast<float>(truth))); }

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Every result within one unit in the last place of the true value rounded to float, over the
// ranges a race feeds in (angles of a few turns, far-out angles, ratios near 0 and near ±1).
TEST(PortableMathTest, ResultsStayWithinOneUnitInTheLastPlace) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-50.f, 50.f), far(-1.0e6f, 1.0e6f), unit(-1.f, 1.f),
        wide(-1.0e4f, 1.0e4f), small(-1.0e-3f, 1.0e-3f);
    int64_t worst[7] = {};
    for (int i = 0; i < 300000; ++i) {
        const float a = i % 3 ? angle(random) : far(random);
        const float u = unit(random), y = i % 2 ? wide(random) : small(random), x = i % 5 ? wide(random) : small(random);
        const double da = a, du = u, dy = y, dx = x;
        const int64_t ulps[7] = {
            UlpsFrom(Sin(a), std::sin(da)),   UlpsFrom(Cos(a), std::cos(da)),      UlpsFrom(Tan(a), std::tan(da)),
            UlpsFrom(Asin(u), std::asin(du)), UlpsFrom(Acos(u), std::acos(du)),    UlpsFrom(Atan(y), std::atan(dy)),
            UlpsFrom(Atan2(y, x), std::atan2(dy, dx)),
        };
        for (int f = 0; f < 7; ++f) worst[f] = std::max(worst[f], ulps[f]);
    }
    const char* names[7] = {"sin", "cos", "tan", "asin", "acos", "atan", "atan2"};
    for (int f = 0; f < 7; ++f) EXPECT_LE(worst[f], 1) << names[f];
}

TEST(PortableMathTest, EdgesAreTheUsualOnes) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = static_cast<float>(M_PI), half = static_cast<float>(M_PI / 2);
    EXPECT_EQ(Bits(Sin(-0.f)), Bits(-0.f));
    EXPECT_EQ(Cos(0.f), 1.f);
    EXPECT_TRUE(std::isnan(Sin(inf)) && std::isnan(Cos(-inf)) && std::isnan(Tan(nan)));
    EXPECT_TRUE(std::isnan(Asin(1.0001f)) && std::isnan(Acos(-2.f)) && std::isnan(Atan2(nan, 1.f)));
    EXPECT_EQ(Asin(1.f), half);
    EXPECT_EQ(Acos(-1.f), pi);
    EXPECT_EQ(Acos(1.f), 0.f);
    EXPECT_EQ(Atan(inf), half);
    struct Quadrant {
        float y, x, expected;
    } quadrants[] = {
        {0.f, 1.f, 0.f},       {0.f, -1.f, pi},       {-0.f, -1.f, -pi},     {1.f, 0.f, half},
        {-1.f, 0.f, -half},    {1.f, 1.f, pi / 4},    {1.f, -1.f, 3 * pi / 4}, {-1.f, -1.f, -3 * pi / 4},
        {inf, inf, pi / 4},    {-inf, -inf, -3 * pi / 4}, {1.f, inf, 0.f},   {1.f, -inf, pi},
    };
    for (const Quadrant& q : quadrants) EXPECT_FLOAT_EQ(Atan2(q.y, q.x), q.expected) << q.y << ", " << q.x;
    EXPECT_EQ(Bits(Atan2(-0.f, 1.f)), Bits(-0.f));
}

// The C library's names reach these in the whole program, and the results are pinned: a build
// that computes any of them differently (another compiler, a browser) fails here first.
TEST(PortableMathTest, TheProgramsTrigonometryIsThisAndTheSameInEveryBuild) {
    float (*volatile sine)(float) = &::sinf;
    float (*volatile arcTangent2)(float, float) = &::atan2f;
    for (float a : {0.3f, -2.5f, 101.f}) {
        EXPECT_EQ(Bits(sine(a)), Bits(Sin(a)));
        EXPECT_EQ(Bits(arcTangent2(a, 0.7f)), Bits(Atan2(a, 0.7f)));
    }
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](float f) { hash = (hash ^ Bits(f)) * 1099511628211ull; };
    for (int i = -2000; i <= 2000; ++i) {
        const float a = static_cast<float>(i) * 0.0137f, u = static_cast<float>(i) / 2000.f;
        float s, c;
        SinCos(a, &s, &c);
        mix(s), mix(c), mix(Tan(a)), mix(Asin(u)), mix(Acos(u)), mix(Atan(a)), mix(Atan2(a, u));
    }
    EXPECT_EQ(hash, 0xbe476ebbde9eb471ull) << std::hex << "new value: 0x" << hash;
}
