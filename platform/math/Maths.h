#pragma once
// The game's math on top of GLM. Y is up, Z is forward, X is right; a positive yaw turns
// forward toward right. Angles are degrees everywhere in the game; Euler angles apply Z (roll)
// first, then X (pitch), then Y (yaw): q = qY * qX * qZ, and read back each in [0, 360).
// Quaternions rotate vectors with GLM's own `q * v`.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

constexpr float PI = 3.14159265358979323846f;
constexpr float kRadiansPerDegree = PI / 180.f;
constexpr float kDegreesPerRadian = 180.f / PI;
constexpr float Epsilon = 1.17549435e-38f;  // smallest normal float

// Direction constants: Vec3::forward, Vec3::up, ...
namespace Vec3 {
inline const Vector3 zero{0.f, 0.f, 0.f};
inline const Vector3 one{1.f, 1.f, 1.f};
inline const Vector3 up{0.f, 1.f, 0.f};
inline const Vector3 down{0.f, -1.f, 0.f};
inline const Vector3 forward{0.f, 0.f, 1.f};
inline const Vector3 back{0.f, 0.f, -1.f};
inline const Vector3 right{1.f, 0.f, 0.f};
inline const Vector3 left{-1.f, 0.f, 0.f};
}  // namespace Vec3

inline const Quaternion QuaternionIdentity{1.f, 0.f, 0.f, 0.f};  // (w, x, y, z) in GLM's constructor

struct Color {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;

    static const Color white, black, red, green, blue, yellow, cyan, magenta, gray, grey, clear;

    bool operator==(const Color&) const = default;
    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Vector4 ToVector4() const { return {r, g, b, a}; }
};

inline const Color Color::white{1.f, 1.f, 1.f, 1.f};
inline const Color Color::black{0.f, 0.f, 0.f, 1.f};
inline const Color Color::red{1.f, 0.f, 0.f, 1.f};
inline const Color Color::green{0.f, 1.f, 0.f, 1.f};
inline const Color Color::blue{0.f, 0.f, 1.f, 1.f};
inline const Color Color::yellow{1.f, 0.92156863f, 0.015686275f, 1.f};
inline const Color Color::cyan{0.f, 1.f, 1.f, 1.f};
inline const Color Color::magenta{1.f, 0.f, 1.f, 1.f};
inline const Color Color::gray{0.5f, 0.5f, 0.5f, 1.f};
inline const Color Color::grey{0.5f, 0.5f, 0.5f, 1.f};
inline const Color Color::clear{0.f, 0.f, 0.f, 0.f};

// ---- scalars ------------------------------------------------------------------------------
float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float ClampUnit(float value);
float Sign(float value);  // +1 for zero, as the game's formulas expect
bool NearlyEqual(float a, float b);

float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
float Fraction(float a, float b, float value);  // clamped to [0, 1]; 0 when a == b
float LerpAngle(float a, float b, float t);        // the short way round, across 360
float StepToward(float current, float target, float maxDelta);
float StepTowardAngle(float current, float target, float maxDelta);
float Repeat(float t, float length);    // t wrapped into [0, length)
float Bounce(float t, float length);  // 0 → length → 0 ...
float AngleDifference(float current, float target);  // shortest difference, in (-180, 180]
float SmoothStep(float from, float to, float t);
// Critically damped spring toward target; `velocity` carries state between calls.
float SpringToward(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

float Round(float value);       // halves go to the even neighbour: 0.5 → 0, 1.5 → 2, 2.5 → 2
int RoundToInt(float value);    // likewise
int FloorToInt(float value);
int CeilToInt(float value);

// 2D gradient noise, smooth, in [0, 1]; the same for the same inputs on every run.
float GradientNoise(float x, float y);

// ---- vectors ------------------------------------------------------------------------------
// The few that every step calls by the thousand are defined here, where callers inline them.
inline float Magnitude(const Vector3& v) { return glm::length(v); }
inline float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
inline Vector3 Normalized(const Vector3& v) {  // zero stays zero
    const float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector3(0.f);
}
inline float Distance(const Vector3& a, const Vector3& b) { return Magnitude(a - b); }
inline float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
Vector3 Project(const Vector3& v, const Vector3& onNormal);
Vector3 AlongPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 ClampLength(const Vector3& v, float maxLength);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
Vector3 StepToward(const Vector3& current, const Vector3& target, float maxDistance);
float AngleBetween(const Vector3& a, const Vector3& b);  // degrees in [0, 180]
float AngleAbout(const Vector3& from, const Vector3& to, const Vector3& axis);
float Magnitude(const Vector2& v);
Vector2 Normalized(const Vector2& v);
Color Lerp(const Color& a, const Color& b, float t);

// ---- rotations ----------------------------------------------------------------------------
Quaternion Euler(float x, float y, float z);
Quaternion Euler(const Vector3& degrees);
Vector3 ToEuler(const Quaternion& q);  // each angle in [0, 360)
float YawOf(const Quaternion& q);       // ToEuler(q).y to the bit, without the other two
float PitchOf(const Quaternion& q);     // ToEuler(q).x to the bit, likewise
Quaternion RotationAbout(float degrees, const Vector3& axis);
Quaternion RotationFacing(const Vector3& forward, const Vector3& up = Vec3::up);
Quaternion RotationBetween(const Vector3& from, const Vector3& to);
Quaternion Inverse(const Quaternion& q);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped, short way
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);   // normalised, short way
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);  // degrees between two orientations

// ---- number formats -----------------------------------------------------------------------
// The number culture decides the separators of shown numbers: "en-US" (default) "1,234.5",
// "de-DE" "1.234,5", "fr-FR" "1 234,5" (narrow no-break space). Unknown names act as en-US.
void SetNumberCulture(const std::string& culture);
const std::string& NumberCulture();
// Thousands separators and `decimals` digits after the point; halves round away from zero.
std::string FormatN(double value, int decimals);
std::string FormatN0(double value);
// No thousands separators, culture's decimal point ("F2" style).
std::string FormatFixed(double value, int decimals);

}  // namespace engine
