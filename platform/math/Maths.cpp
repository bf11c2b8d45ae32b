/*
 * Plain functions for scalars, noise, vectors, colours and rotations, plus number text for
 * display. Larger operations are built from small ones: angle code wraps through Repeat, clamped
 * blends pass through ClampUnit, and RotateTowards is a Slerp whose share comes from Angle.
 * Results depend on the arguments alone, except in the number formats, which read the culture last
 * stored by SetNumberCulture. SpringToward also writes its velocity back, so a caller keeps one
 * velocity per spring and passes it again at the next step. Degenerate input such as a zero axis
 * or direction gets a defined answer instead of a division by zero.
 */
#include "platform/math/Maths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/core/World.h"

namespace engine {

// ---- scalars ------------------------------------------------------------------------------

float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
float ClampUnit(float value) { return Clamp(value, 0.f, 1.f); }
float Sign(float value) { return value >= 0.f ? 1.f : -1.f; }

bool NearlyEqual(float a, float b) {
    // Relative for large numbers, a few ulps of the smallest normal near zero.
    float scale = std::max(std::fabs(a), std::fabs(b));
    // The tolerance grows with the larger operand: 1000 and 1000.0005 match within 0.001, while 0
    // and 1e-9 differ because their tolerance is only 1e-15. The second term lets 0 equal 0, since
    // the comparison is strict.
    return std::fabs(b - a) < std::max(1e-6f * scale, Epsilon * 8.f);
}

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, ClampUnit(t)); }

float Fraction(float a, float b, float value) {
    if (a == b) return 0.f;
    // Numerator and denominator change sign together, so a descending range works too: a = 10, b =
    // 0, value = 2.5 gives -7.5 / -10 = 0.75.
    return ClampUnit((value - a) / (b - a));
}

float Repeat(float t, float length) {
    // fmod-free so that negative t wraps upward; the clamp guards float round-off at the ends.
    float r = Clamp(t - std::floor(t / length) * length, 0.f, length);
    // A tiny negative t, such as -1e-9 with length 360, rounds up to exactly 360; returning 0
    // keeps the upper end excluded.
    return r >= length ? 0.f : r;
}

float Bounce(float t, float length) {
    // One period is a rise and a fall, hence twice the length: t = 7 with length 5 stays 7, and 5
    // - |7 - 5| gives 3 on the way down.
    t = Repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}

float AngleDifference(float current, float target) {
    // Repeat first yields a turn in [0, 360), and the upper half is then folded to negative: 350
    // to 10 gives 20, 10 to 350 gives 340 and so -20. Exactly 180 stays positive.
    float delta = Repeat(target - current, 360.f);
    if (delta > 180.f) delta -= 360.f;
    return delta;
}

// The result is not wrapped: going from 350 to 10 ends at 370, the same direction as 10.
float LerpAngle(float a, float b, float t) { return a + AngleDifference(a, b) * ClampUnit(t); }

float StepToward(float current, float target, float maxDelta) {
    // Landing on the target here prevents overshoot. A negative maxDelta never passes this test
    // and moves the value away from the target instead.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float StepTowardAngle(float current, float target, float maxDelta) {
    float delta = AngleDifference(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // The target is re-expressed next to current so the step crosses 360 the short way: 350 toward
    // 10 by 5 steps toward 370 and gives 355. Like LerpAngle, this can return angles outside [0,
    // 360).
    return StepToward(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
    t = ClampUnit(t);
    // The cubic 3t² - 2t³ has zero slope at both ends; t = 0.25 becomes 0.15625, so a move from 0
    // to 10 has reached 1.5625.
    t = -2.f * t * t * t + 3.f * t * t;
    return to * t + from * (1.f - t);
}

float SpringToward(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // Critically damped spring, exp(-omega*dt) approximated by a rational polynomial.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Speed is limited by shortening the distance the spring sees, to at most maxSpeed *
    // smoothTime. The target is moved to match, which is why the real one was saved for the
    // overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.f) == (output > originalTarget)) {
        // Both sides of the test agree once the output has passed the real target, or when current
        // already sat on it and the output is not above it. The spring then rests there with
        // velocity 0; the deltaTime check avoids 0 / 0 on a zero step.
        output = originalTarget;
        velocity = deltaTime > 0.f ? (output - originalTarget) / deltaTime : 0.f;
    }
    return output;
}

float Round(float value) {
    float lower = std::floor(value);
    float diff = value - lower;
    if (diff < 0.5f) return lower;
    if (diff > 0.5f) return lower + 1.f;
    // Only exact halves get here, and the even neighbour wins: 2.5 has lower 2 and stays 2, 3.5
    // has lower 3 and becomes 4, -1.5 has lower -2 and becomes -2.
    float result = std::fmod(lower, 2.f) == 0.f ? lower : lower + 1.f;
    return result == 0.f ? 0.f : result;  // never -0
}

// The rounded value must fit an int, here and in the two functions below; C++ leaves the cast
// undefined for anything larger and for NaN.
int RoundToInt(float value) { return static_cast<int>(Round(value)); }
int FloorToInt(float value) { return static_cast<int>(std::floor(value)); }
int CeilToInt(float value) { return static_cast<int>(std::ceil(value)); }

namespace {

// A fixed shuffle of 0..255, repeated once so corner lookups never wrap.
const std::array<uint8_t, 512>& Permutation() {
    static const std::array<uint8_t, 512> table = [] {
        std::array<uint8_t, 256> p{};
        for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
        // The fixed starting state makes the shuffle, and so the noise, identical on every run. It
        // must not be zero, because the shifts and xors below would then produce zeros for ever.
        uint32_t state = 0x9E3779B9u;
        for (int i = 255; i > 0; --i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::swap(p[i], p[state % static_cast<uint32_t>(i + 1)]);
        }
        std::array<uint8_t, 512> twice{};
        // The largest index GradientNoise forms is 255 + 255 + 1 = 511, the last entry of the
        // doubled table.
        for (int i = 0; i < 512; ++i) twice[i] = p[i & 255];
        return twice;
    }();
    return table;
}

// Slope and curvature are both zero at 0 and 1, so neighbouring noise cells join without a visible
// crease.
float Fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }

// Dot product of the corner's gradient with the offset to the point.
float Gradient(uint8_t hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

}  // namespace

float GradientNoise(float x, float y) {
    const auto& p = Permutation();
    float fx = std::floor(x), fy = std::floor(y);
    // Masking wraps the cell number into 0..255, negative cells included (-1 becomes 255), so the
    // pattern repeats every 256 units along each axis.
    int xi = static_cast<int>(static_cast<int64_t>(fx) & 255);
    int yi = static_cast<int>(static_cast<int64_t>(fy) & 255);
    float dx = x - fx, dy = y - fy;
    float u = Fade(dx), v = Fade(dy);
    // Hashing x first and adding y before the second lookup gives each cell corner its own table
    // entry. Adjacent cells compute the same hash for a shared corner, which keeps the noise
    // continuous.
    uint8_t aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
    uint8_t ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    float bottom = LerpUnclamped(Gradient(aa, dx, dy), Gradient(ba, dx - 1.f, dy), u);
    float top = LerpUnclamped(Gradient(ab, dx, dy - 1.f), Gradient(bb, dx - 1.f, dy - 1.f), u);
    float n = LerpUnclamped(bottom, top, v);  // within [-1, 1] for these gradients
    // Maps [-1, 1] to [0, 1]. At whole-number coordinates the offset is zero, so n is 0 and the
    // result is 0.5.
    return ClampUnit((n + 1.f) * 0.5f);
}

// ---- vectors ------------------------------------------------------------------------------

Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sqr = SqrMagnitude(onNormal);
    if (sqr < Epsilon) return Vector3(0.f);
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (0,
    // 2, 0) is 8 / 4 = 2 times it, (0, 4, 0).
    return onNormal * (Dot(v, onNormal) / sqr);
}

// A zero normal projects to zero, so v comes back unchanged.
Vector3 AlongPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }

Vector3 ClampLength(const Vector3& v, float maxLength) {
    float sqr = SqrMagnitude(v);
    if (sqr > maxLength * maxLength) return v * (maxLength / std::sqrt(sqr));
    return v;
}

Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, ClampUnit(t)); }

Vector3 StepToward(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 delta = target - current;
    float distance = Magnitude(delta);
    // The zero-distance test matters when maxDistance is negative, where the first test fails and
    // the division below would be by zero.
    if (distance <= maxDistance || distance == 0.f) return target;
    return current + delta / distance * maxDistance;
}

float AngleBetween(const Vector3& a, const Vector3& b) {
    // atan2 of sine and cosine keeps precision for nearly parallel vectors, where acos does not.
    if (SqrMagnitude(a) < 1e-15f || SqrMagnitude(b) < 1e-15f) return 0.f;
    return std::atan2(Magnitude(Cross(a, b)), Dot(a, b)) * kDegreesPerRadian;
}

float AngleAbout(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // Positive when the turn follows the axis: forward to right about up is +90. Sign gives +1 for
    // zero, so parallel or opposite vectors never read as negative.
    return AngleBetween(from, to) * Sign(Dot(axis, Cross(from, to)));
}

float Magnitude(const Vector2& v) { return glm::length(v); }

Vector2 Normalized(const Vector2& v) {
    float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector2(0.f);
}

Color Lerp(const Color& a, const Color& b, float t) {
    t = ClampUnit(t);
    return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
            LerpUnclamped(a.a, b.a, t)};
}

// ---- rotations ----------------------------------------------------------------------------

Quaternion RotationAbout(float degrees, const Vector3& axis) {
    Vector3 n = Normalized(axis);
    // Normalized returns zero for axes of length 1e-5 or less; angleAxis needs a unit axis, so
    // those mean no rotation.
    if (n == Vector3(0.f)) return QuaternionIdentity;
    return glm::angleAxis(degrees * kRadiansPerDegree, n);
}

Quaternion Euler(float x, float y, float z) {
    return RotationAbout(y, Vec3::up) * RotationAbout(x, Vec3::right) * RotationAbout(z, Vec3::forward);
}

Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

Vector3 ToEuler(const Quaternion& q) {
    // R = Ry * Rx * Rz has, by rows: R12 = -sin x, R02 = sin y cos x, R22 = cos y cos x,
    // R10 = cos x sin z, R11 = cos x cos z. GLM indexes m[column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the matrix entry slightly past 1, where asin would return NaN.
    float sx = Clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sx), y, z;
    // Within about 0.06 degrees of vertical, cos x is nearly zero and the terms used for yaw and
    // roll are mostly rounding noise. YawOf repeats this threshold, so change both together.
    if (std::fabs(sx) < 0.9999995f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {Repeat(x * kDegreesPerRadian, 360.f), Repeat(y * kDegreesPerRadian, 360.f), Repeat(z * kDegreesPerRadian, 360.f)};
}

float YawOf(const Quaternion& q) {
    // The same steps as ToEuler's for y, so the two agree to the bit.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sx = Clamp(-m[2][1], -1.f, 1.f);
    const float y = std::fabs(sx) < 0.9999995f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
    return Repeat(y * kDegreesPerRadian, 360.f);
}

float PitchOf(const Quaternion& q) {
    // The same steps as ToEuler's for x.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = Clamp(-m[2][1], -1.f, 1.f);
    return Repeat(std::asin(sx) * kDegreesPerRadian, 360.f);
}

Quaternion RotationFacing(const Vector3& forward, const Vector3& up) {
    Vector3 z = Normalized(forward);
    if (z == Vector3(0.f)) return QuaternionIdentity;
    Vector3 x = Cross(up, z);
    // Also catches a zero up vector. The replacement is chosen by how steep z is, so it can't be
    // parallel to z and the cross product stays usable.
    if (SqrMagnitude(x) < 1e-12f) {
        // Forward along up: any right-hand side will do; pick one that is stable.
        x = Cross(std::fabs(z.y) < 0.9f ? Vec3::up : Vec3::forward, z);
    }
    x = Normalized(x);
    // The up direction is recomputed from the other two, so the caller's up need not be
    // perpendicular to forward. As matrix columns, x, y and z are where right, up and forward end
    // up.
    Vector3 y = Cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quaternion RotationBetween(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalized(from), b = Normalized(to);
    if (a == Vector3(0.f) || b == Vector3(0.f)) return QuaternionIdentity;
    float d = Dot(a, b);
    if (d >= 1.f - 1e-6f) return QuaternionIdentity;
    if (d <= -1.f + 1e-6f) {
        // Opposite: half a turn about any axis perpendicular to `from`.
        Vector3 axis = Cross(Vec3::right, a);
        // When a lies along right, the first cross product vanishes and up serves instead.
        if (SqrMagnitude(axis) < 1e-6f) axis = Cross(Vec3::up, a);
        return glm::angleAxis(PI, Normalized(axis));
    }
    Vector3 c = Cross(a, b);
    // s is twice the cosine of the half angle, which gives the quaternion without trigonometry:
    // for a right angle d = 0, s = 1.414 and w = 0.707. It nears zero for opposite vectors, hence
    // the branch above.
    float s = std::sqrt((1.f + d) * 2.f);
    return glm::normalize(Quaternion(s * 0.5f, c.x / s, c.y / s, c.z / s));
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::normalize(glm::slerp(a, b, ClampUnit(t)));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = ClampUnit(t);
    // q and -q are the same rotation; flipping b when the dot product is negative blends along the
    // shorter arc.
    Quaternion target = glm::dot(a, b) < 0.f ? -b : b;
    Quaternion q(LerpUnclamped(a.w, target.w, t), LerpUnclamped(a.x, target.x, t),
                 LerpUnclamped(a.y, target.y, t), LerpUnclamped(a.z, target.z, t));
    return glm::normalize(q);
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    // The cutoff treats orientations less than about 0.16 degrees apart as equal, where acos is
    // imprecise. RotateTowards then returns its target outright, which also avoids dividing by
    // zero.
    return d > 1.f - 1e-6f ? 0.f : 2.f * std::acos(d) * kDegreesPerRadian;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.f) return to;
    // The allowed turn becomes a share of the whole: 30 of 90 degrees is t = 1/3. Slerp clamps a
    // negative share to 0, so a negative maxDegrees stays at from.
    return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

// ---- number formats -----------------------------------------------------------------------

namespace {

struct Culture {
    std::string name = "en-US";
    std::string group = ",";
    std::string decimal = ".";
};

Culture& CurrentCulture() {
    return World::Current().Part<Culture, struct CulturePart>();
}

// Digits of |value| rounded half away from zero to `decimals` places, as "1234.50".
std::string Digits(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 15);
    double scale = std::pow(10.0, decimals);
    // Rounding before printing matters because printf usually takes exact ties to even: 2.5 with
    // no decimals would print 2, here it prints 3.
    double rounded = std::round(std::fabs(value) * scale) / scale;
    // The largest double has 309 digits before the point, and at most 15 follow it, so the buffer
    // is large enough.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    return text;
}

bool IsZeroText(const std::string& digits) {
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0' || c == '.'; });
}

std::string Format(double value, int decimals, bool grouped) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const Culture& culture = CurrentCulture();
    std::string digits = Digits(value, decimals);
    auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    // The sign is decided from the rounded digits, so -0.004 with two decimals shows 0.00 and not
    // -0.00.
    std::string out = (value < 0 && !IsZeroText(digits)) ? "-" : "";
    for (size_t i = 0; i < whole.size(); ++i) {
        // Counts the digits still to come: 1234567 gets a mark before index 1 (6 left) and index 4
        // (3 left), giving 1,234,567.
        if (grouped && i > 0 && (whole.size() - i) % 3 == 0) out += culture.group;
        out += whole[i];
    }
    if (point != std::string::npos) out += culture.decimal + digits.substr(point + 1);
    return out;
}

}  // namespace

void SetNumberCulture(const std::string& culture) {
    // Grouping and decimal marks by culture; anything unknown reads like en-US.
    static const Culture known[] = {
        {"de-DE", ".", ","}, {"it-IT", ".", ","}, {"pt-BR", ".", ","}, {"fr-FR", "\u202F", ","}};
    // An unknown name is stored as given, so NumberCulture returns it even though the en-US marks
    // apply.
    Culture chosen{culture, ",", "."};
    for (const Culture& c : known)
        if (c.name == culture) chosen = c;
    CurrentCulture() = chosen;
}

const std::string& NumberCulture() { return CurrentCulture().name; }

std::string FormatN(double value, int decimals) { return Format(value, decimals, true); }
std::string FormatN0(double value) { return Format(value, 0, true); }
std::string FormatFixed(double value, int decimals) { return Format(value, decimals, false); }

}  // namespace engine
