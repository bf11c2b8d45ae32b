#include "platform/math/PortableMath.h"

#include <cmath>
#include <cstdint>

// Everything here must round the same in every build: the build compiles this file without
// fused multiply-adds (-ffp-contract=off).

namespace engine::portable {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kQuarterPi = 7.85398163397448279000e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// π/2 in three parts whose leading ones have trailing zero bits, so that k × part is exact
// for the quadrant counts a float angle reaches.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;

// sin and cos of r in [-π/4, π/4] by their series, to within 1e-14 of the result: far
// finer than a float can tell.
double SinSeries(double r) {
    const double z = r * r;
    return r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                   z * (1.0 / 6227020800.0))))));
}

double CosSeries(double r) {
    const double z = r * r;
    return 1.0 + z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 +
                   z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0)))))));
}

// x = quadrant × π/2 + r with r in about [-π/4, π/4]; x finite.
double Reduce(double x, int& quadrant) {
    if (std::fabs(x) <= kQuarterPi) {
        quadrant = 0;
        return x;
    }
    if (std::fabs(x) < 1.0e6) {
        const double k = std::nearbyint(x * kTwoOverPi);
        quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
        return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    }
    // Far out a float angle has no fractional part worth a turn; fmod is exact everywhere.
    const double r = std::fmod(x, 2.0 * kPi);
    return Reduce(r, quadrant);
}

// atan(n / d) for 0 ≤ n ≤ d, d > 0 and finite. The angle is split at the nearest multiple of
// π/16, atan(t) = kπ/16 + atan((t - c) / (1 + t c)) with c = tan(kπ/16), which leaves a
// remainder below tan(π/32) ≈ 0.0985 for a short series, in one division.
double AtanOfRatio(double n, double d) {
    static constexpr double kTangents[5] = {0.0, 0.198912367379658, 0.41421356237309503, 0.6681786379192989,
                                            0.9999999999999999};
    static constexpr double kAngles[5] = {0.0, 0.19634954084936207, 0.39269908169872414, 0.5890486225480862,
                                          0.7853981633974483};
    // tan((2k + 1)π/32): where the nearest multiple changes.
    static constexpr double kSplits[4] = {0.09849140335716425, 0.3033466836073424, 0.5345111359507916,
                                          0.8206787908286602};
    int k = 0;
    while (k < 4 && n > kSplits[k] * d) ++k;
    const double t = (n - kTangents[k] * d) / (d + kTangents[k] * n);
    const double z = t * t;
    const double series = t * (1.0 + z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 +
                                   z * (1.0 / 13)))))));
    return kAngles[k] + series;
}

// atan of a ≥ 0, finite or infinite.
double AtanNonNegative(double a) {
    if (std::isinf(a)) return kHalfPi;
    return a <= 1.0 ? AtanOfRatio(a, 1.0) : kHalfPi - AtanOfRatio(1.0, a);
}

double Atan2Double(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0.0) return (x > 0.0 || (x == 0.0 && !std::signbit(x))) ? y : std::copysign(kPi, y);
    if (x == 0.0) return std::copysign(kHalfPi, y);
    if (std::isinf(x)) {
        if (std::isinf(y)) return std::copysign(x > 0.0 ? kQuarterPi : 3.0 * kQuarterPi, y);
        return std::copysign(x > 0.0 ? 0.0 : kPi, y);
    }
    if (std::isinf(y)) return std::copysign(kHalfPi, y);
    const double ay = std::fabs(y), ax = std::fabs(x);
    const double angle = ay <= ax ? AtanOfRatio(ay, ax) : kHalfPi - AtanOfRatio(ax, ay);
    return std::copysign(x > 0.0 ? angle : kPi - angle, y);
}

}  // namespace

void SinCos(float x, float* sine, float* cosine) {
    if (!std::isfinite(x)) {
        *sine = *cosine = x - x;
        return;
    }
    if (x == 0.f) {  // keeps the sign of a zero
        *sine = x;
        *cosine = 1.f;
        return;
    }
    int quadrant = 0;
    const double r = Reduce(static_cast<double>(x), quadrant);
    const double s = SinSeries(r), c = CosSeries(r);
    const double sines[4] = {s, c, -s, -c}, cosines[4] = {c, -s, -c, s};
    *sine = static_cast<float>(sines[quadrant]);
    *cosine = static_cast<float>(cosines[quadrant]);
}

float Sin(float x) {
    if (!std::isfinite(x)) return x - x;
    if (x == 0.f) return x;
    int quadrant = 0;
    const double r = Reduce(static_cast<double>(x), quadrant);
    const double v = (quadrant & 1) ? CosSeries(r) : SinSeries(r);
    return static_cast<float>(quadrant & 2 ? -v : v);
}

float Cos(float x) {
    if (!std::isfinite(x)) return x - x;
    int quadrant = 0;
    const double r = Reduce(static_cast<double>(x), quadrant);
    const double v = (quadrant & 1) ? SinSeries(r) : CosSeries(r);
    return static_cast<float>((quadrant + 1) & 2 ? -v : v);
}

float Tan(float x) {
    if (!std::isfinite(x)) return x - x;
    if (x == 0.f) return x;
    int quadrant = 0;
    const double r = Reduce(static_cast<double>(x), quadrant);
    const double s = SinSeries(r), c = CosSeries(r);
    return static_cast<float>((quadrant & 1) ? -c / s : s / c);
}

float Atan(float x) {
    if (std::isnan(x)) return x;
    const double a = AtanNonNegative(std::fabs(static_cast<double>(x)));
    return static_cast<float>(std::copysign(a, static_cast<double>(x)));
}

float Atan2(float y, float x) { return static_cast<float>(Atan2Double(static_cast<double>(y), static_cast<double>(x))); }

float Asin(float x) {
    const double d = static_cast<double>(x);
    if (!(std::fabs(d) <= 1.0)) return std::nanf("");
    return static_cast<float>(Atan2Double(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float Acos(float x) {
    const double d = static_cast<double>(x);
    if (!(std::fabs(d) <= 1.0)) return std::nanf("");
    return static_cast<float>(Atan2Double(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

}  // namespace engine::portable

// The program's own definitions come before the C library's, in the program and in the
// shared libraries it loads, so every float sine and arc tangent of a race is one of these.
extern "C" {
float sinf(float x) { return engine::portable::Sin(x); }
float cosf(float x) { return engine::portable::Cos(x); }
void sincosf(float x, float* s, float* c) { engine::portable::SinCos(x, s, c); }
float tanf(float x) { return engine::portable::Tan(x); }
float asinf(float x) { return engine::portable::Asin(x); }
float acosf(float x) { return engine::portable::Acos(x); }
float atanf(float x) { return engine::portable::Atan(x); }
float atan2f(float y, float x) { return engine::portable::Atan2(y, x); }
}
