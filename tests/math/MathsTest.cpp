/*
 * Pins down the conventions the math functions must keep: the order and range of Euler angles, the
 * short way round for rotations and angles, rounding, wrapping, noise and number formatting. Most
 * tests run a table of hand-worked cases or a seeded random sweep, and compare vectors and
 * rotations through two small helpers. The tests share no data of their own, but the number
 * culture is program-wide state, so the formatting test sets it before each use and ends on en-US.
 */
#include "platform/math/Maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace engine;

namespace {

// The tolerance applies to each component separately, not to the distance between the two vectors.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same orientation (q and -q are one rotation).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float degrees = 0.01f) {
    EXPECT_LT(Angle(a, b), degrees) << "a=(" << a.w << "," << a.x << "," << a.y << "," << a.z << ")";
}

}  // namespace

TEST(EulerTest, AxesTurnTheGameWay) {
    // Example of a case that catches a wrong order: with {90, 90, 0}, pitching first turns forward
    // to down, which a yaw cannot move. Yawing first would give right, which the pitch then leaves
    // alone.
    struct Case {
        Vector3 euler;
        Vector3 vector;
        Vector3 expected;
    } cases[] = {
        {{0, 90, 0}, Vec3::forward, Vec3::right},   // positive yaw turns forward toward right
        {{0, -90, 0}, Vec3::forward, Vec3::left},
        {{90, 0, 0}, Vec3::forward, Vec3::down},    // positive pitch noses down
        {{0, 0, 90}, Vec3::right, Vec3::up},        // positive roll lifts the right side
        // Z first, then X, then Y: each of these tells a wrong order apart.
        {{90, 90, 0}, Vec3::forward, Vec3::down},   // pitch first, so the yaw cannot move it
        {{0, 90, 90}, Vec3::up, Vec3::forward},     // roll to the left, then yaw that to forward
        {{90, 0, 90}, Vec3::up, Vec3::left},        // roll before pitch: the pitch keeps it left
    };
    for (const auto& c : cases) {
        // The checks sit in a shared helper, so without this trace a failure would not say which
        // case it came from.
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(Euler(c.euler) * c.vector, c.expected);
    }
}

TEST(EulerTest, RoundTripReportsEachAngleInRange) {
    std::mt19937 rng(7);
    // Pitch stops short of 90 because past it the same rotation has a second reading: pitch 100
    // equals pitch 80 with yaw and roll each turned by 180. Yaw and roll span several turns so
    // that wrapping is exercised.
    std::uniform_real_distribution<float> any(-720.f, 720.f), pitch(-89.f, 89.f);
    for (int i = 0; i < 500; ++i) {
        Vector3 in{pitch(rng), any(rng), any(rng)};
        Vector3 out = ToEuler(Euler(in));
        // This comparison is exact, so a change to how one of the two computes the heading has to
        // be made in the other as well.
        EXPECT_EQ(YawOf(Euler(in)), out.y);  // the heading alone, to the bit
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(out[axis], 0.f);
            EXPECT_LT(out[axis], 360.f);
            // Away from the poles the angles themselves come back, not just the rotation.
            EXPECT_NEAR(AngleDifference(out[axis], in[axis]), 0.f, 0.01f) << "axis " << axis;
        }
        ExpectSameRotation(Euler(out), Euler(in));
    }
}

// At a pitch of 90 or -90, yaw and roll turn about the same line, so many pairs describe one
// rotation. The angles are therefore checked only for range, and the rotation itself is compared,
// with a looser tolerance.
TEST(EulerTest, StraightUpOrDownStillGivesTheSameRotation) {
    for (Vector3 in : {Vector3{90, 30, 0}, Vector3{-90, 200, 45}, Vector3{270, 10, 10}}) {
        Vector3 out = ToEuler(Euler(in));
        EXPECT_EQ(YawOf(Euler(in)), out.y);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FALSE(std::isnan(out[axis]));
            EXPECT_GE(out[axis], 0.f);
            EXPECT_LT(out[axis], 360.f);
        }
        ExpectSameRotation(Euler(out), Euler(in), 0.1f);
    }
    // A hair below zero must read as just under 360, never as 360 itself.
    Vector3 small = ToEuler(Euler(0.f, -1e-5f, 0.f));
    // Floats just below 360 are about 3e-5 apart, so simply adding 360 to -1e-5 rounds to 360
    // exactly, outside the half-open range.
    EXPECT_LT(small.y, 360.f);
}

TEST(RotationTest, LookRotationFacesTheDirectionWithYawFromAtan2) {
    for (Vector3 dir : {Vector3{1, 0, 0}, Vector3{-3, 0, 4}, Vector3{0, 0, -1}, Vector3{2, 1, 2}}) {
        Quaternion q = RotationFacing(dir);
        ExpectNear(q * Vec3::forward, Normalized(dir));
        // Facing a direction leaves the roll free; this rules out an answer that looks the right
        // way upside down.
        EXPECT_GT(Dot(q * Vec3::up, Vec3::up), 0.f);  // stays upright
        // x comes first because yaw 0 looks along +z. For {-3, 0, 4} this gives about -36.9 while
        // ToEuler reports about 323.1, hence the comparison through AngleDifference.
        float yaw = std::atan2(dir.x, dir.z) * kDegreesPerRadian;
        EXPECT_NEAR(AngleDifference(ToEuler(q).y, yaw), 0.f, 0.01f);
    }
    ExpectSameRotation(RotationFacing(Vec3::forward), QuaternionIdentity);
    // A zero direction has nothing to face and must give identity, not NaN.
    ExpectSameRotation(RotationFacing(Vec3::zero), QuaternionIdentity);
    // Looking straight along up has no unique answer, but it must still look there.
    ExpectNear(RotationFacing(Vec3::up) * Vec3::forward, Vec3::up);
}

TEST(RotationTest, FromToAndInterpolation) {
    // Opposite directions have a zero cross product and so no natural turning axis; three of the
    // pairs cover that. The last pair is not unit length, so the inputs need no normalizing.
    for (auto [from, to] : {std::pair{Vec3::forward, Vec3::right}, std::pair{Vec3::forward, Vec3::back},
                            std::pair{Vec3::right, Vec3::left}, std::pair{Vec3::up, Vec3::down},
                            std::pair{Vector3{1, 2, 3}, Vector3{-2, 0.5f, 1}}}) {
        ExpectNear(RotationBetween(from, to) * Normalized(from), Normalized(to));
    }
    Quaternion a = Euler(0, 10, 0), b = Euler(0, 350, 0);
    // Both go the short way, through 0, and stay unit length.
    for (auto lerp : {&Slerp, static_cast<Quaternion (*)(const Quaternion&, const Quaternion&, float)>(&Lerp)}) {
        // b and -b are one rotation, so the sign passed in must not pick the path: going the long
        // way, through 340 degrees, would put the midpoint at 180.
        Quaternion mid = lerp(a, -b, 0.5f);
        // A plain average of these two quaternions has length cos 5°, about 0.996, so a blend that
        // skips normalizing fails here.
        EXPECT_NEAR(glm::length(mid), 1.f, 1e-5f);
        ExpectSameRotation(mid, QuaternionIdentity, 0.05f);
        ExpectSameRotation(lerp(a, b, 2.f), b);  // t is clamped
    }
    ExpectSameRotation(Inverse(Euler(10, 20, 30)) * Euler(10, 20, 30), QuaternionIdentity);
    ExpectSameRotation(RotateTowards(Euler(0, 0, 0), Euler(0, 90, 0), 30.f), Euler(0, 30, 0));
}

TEST(VectorTest, AnglesAndHelpers) {
    EXPECT_NEAR(AngleBetween(Vec3::forward, Vec3::right), 90.f, 1e-4f);
    EXPECT_NEAR(AngleBetween(Vector3(1, 2, 3), Vector3(-1, -2, -3)), 180.f, 1e-3f);
    // The cosine of so small an angle rounds to 1 in float, so an arccosine of it would read 0
    // instead of about 0.0057 degrees.
    EXPECT_NEAR(AngleBetween(Vector3(1, 0, 0), Vector3(1, 1e-4f, 0)), 1e-4f * kDegreesPerRadian, 1e-5f);
    EXPECT_EQ(AngleBetween(Vec3::zero, Vec3::forward), 0.f);
    EXPECT_NEAR(AngleAbout(Vec3::forward, Vec3::right, Vec3::up), 90.f, 1e-4f);
    EXPECT_NEAR(AngleAbout(Vec3::forward, Vec3::left, Vec3::up), -90.f, 1e-4f);

    EXPECT_EQ(Normalized(Vec3::zero), Vec3::zero);
    ExpectNear(ClampLength(Vector3(3, 0, 4), 1.f), Vector3(0.6f, 0, 0.8f));
    ExpectNear(ClampLength(Vector3(0.3f, 0, 0), 1.f), Vector3(0.3f, 0, 0));
    // The normal has length 2 on purpose: leaving out the division by its squared length would
    // give y = -15 instead of 0.
    ExpectNear(AlongPlane(Vector3(1, 5, 2), Vector3(0, 2, 0)), Vector3(1, 0, 2));
    ExpectNear(StepToward(Vec3::zero, Vector3(10, 0, 0), 3.f), Vector3(3, 0, 0));
    ExpectNear(StepToward(Vec3::zero, Vector3(1, 0, 0), 3.f), Vector3(1, 0, 0));
}

TEST(ScalarTest, RoundsHalvesToEven) {
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; rounding halves away from
    // zero would fail on 0.5 and 2.5.
    struct Case {
        float in;
        int out;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2},
                 {0.49f, 0}, {0.51f, 1}, {-0.51f, -1}, {7.f, 7}, {-7.f, -7}, {1e6f + 0.5f, 1000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
        EXPECT_EQ(Round(c.in), static_cast<float>(c.out)) << c.in;
    }
    // -0 compares equal to 0, so the table above cannot catch it; only the sign bit shows it.
    EXPECT_FALSE(std::signbit(Round(-0.5f)));  // no "-0" reaching a display
}

TEST(ScalarTest, WrappingAndAngles) {
    // LerpAngle does not wrap its result: 0 to 270 gives -45 halfway, and 350 to 10 is passed
    // through Repeat before comparing. Bounce runs up to the length and back, so with length 2
    // both 3 and 5 land on 1.
    struct Case {
        float got, expected;
        const char* what;
    } cases[] = {
        {Repeat(5.f, 3.f), 2.f, "Repeat past length"},
        {Repeat(-1.f, 3.f), 2.f, "Repeat of negative"},
        {Repeat(3.f, 3.f), 0.f, "Repeat at length"},
        {Repeat(-3.f, 3.f), 0.f, "Repeat at minus length"},
        {Repeat(370.f, 360.f), 10.f, "Repeat of angle"},
        {Bounce(3.f, 2.f), 1.f, "Bounce coming back"},
        {Bounce(5.f, 2.f), 1.f, "Bounce second round"},
        {AngleDifference(350.f, 10.f), 20.f, "AngleDifference across 360"},
        {AngleDifference(10.f, 350.f), -20.f, "AngleDifference backwards"},
        {AngleDifference(0.f, 180.f), 180.f, "AngleDifference half turn"},
        {LerpAngle(10.f, 350.f, 0.5f), 0.f, "LerpAngle down across 0"},
        {LerpAngle(0.f, 270.f, 0.5f), -45.f, "LerpAngle takes the short way"},
        {LerpAngle(0.f, 90.f, 2.f), 90.f, "LerpAngle clamps t"},
        {Repeat(LerpAngle(350.f, 10.f, 0.5f), 360.f), 0.f, "LerpAngle up across 360"},
        {Lerp(0.f, 10.f, 1.5f), 10.f, "Lerp clamps t"},
        {Lerp(0.f, 10.f, -1.f), 0.f, "Lerp clamps negative t"},
        {LerpUnclamped(0.f, 10.f, 1.5f), 15.f, "LerpUnclamped does not"},
        {Fraction(0.f, 10.f, 5.f), 0.5f, "Fraction inside"},
        {Fraction(0.f, 10.f, -5.f), 0.f, "Fraction below"},
        {Fraction(0.f, 10.f, 15.f), 1.f, "Fraction above"},
        {Fraction(10.f, 0.f, 2.f), 0.8f, "Fraction reversed"},
        {Fraction(3.f, 3.f, 3.f), 0.f, "Fraction empty range"},
        {StepToward(0.f, 10.f, 3.f), 3.f, "StepToward step"},
        {StepToward(0.f, 10.f, 20.f), 10.f, "StepToward no overshoot"},
        {StepToward(10.f, 0.f, 3.f), 7.f, "StepToward down"},
        {StepTowardAngle(350.f, 10.f, 5.f), 355.f, "StepTowardAngle across 360"},
        {StepTowardAngle(350.f, 10.f, 30.f), 10.f, "StepTowardAngle arrives"},
        {Sign(0.f), 1.f, "Sign of zero"},
        {Sign(-0.f), 1.f, "Sign of minus zero"},
        {Sign(-2.f), -1.f, "Sign of negative"},
        {ClampUnit(7.f), 1.f, "ClampUnit"},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-4f) << c.what;
    // A tiny negative input must not round up to the length itself.
    float r = Repeat(-1e-5f, 360.f);
    EXPECT_GE(r, 0.f);
    EXPECT_LT(r, 360.f);
}

TEST(ScalarTest, SmoothDampArrivesWithoutOvershoot) {
    // The velocity carries over from step to step and is updated by the call; resetting it inside
    // the loop would break the motion.
    float value = 0.f, velocity = 0.f;
    float highest = 0.f;
    for (int i = 0; i < 600; ++i) {
        value = SpringToward(value, 10.f, velocity, 0.3f, 1000.f, 1.f / 60.f);
        highest = std::max(highest, value);
    }
    EXPECT_NEAR(value, 10.f, 1e-3f);
    // No tolerance here: even a slight overshoot on one of the 600 steps fails.
    EXPECT_LE(highest, 10.f);
}

TEST(NoiseTest, SmoothDeterministicAndInRange) {
    float lowest = 1.f, highest = 0.f;
    // Fractional steps sample many places between whole coordinates, where gradient noise usually
    // has the same value everywhere.
    for (float x = -50.f; x < 50.f; x += 0.37f) {
        for (float y = -50.f; y < 50.f; y += 0.41f) {
            float n = GradientNoise(x, y);
            // An assert stops at the first bad sample instead of reporting up to some 66,000 of
            // them.
            ASSERT_GE(n, 0.f);
            ASSERT_LE(n, 1.f);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
            // Gradient noise is continuous: a tiny step gives a tiny change.
            ASSERT_NEAR(GradientNoise(x + 1e-3f, y), n, 0.01f);
        }
    }
    EXPECT_LT(lowest, 0.25f);   // it really varies...
    EXPECT_GT(highest, 0.75f);  // ...over most of its range
    EXPECT_EQ(GradientNoise(3.3f, -7.1f), GradientNoise(3.3f, -7.1f));
}

TEST(FormatTest, ThousandsSeparatorsFollowTheCulture) {
    // Halves round away from zero here, so 2.5 prints as 3 although RoundToInt gives 2. A value
    // that rounds to zero loses its minus, and the unknown culture xx-XX formats like en-US.
    struct Case {
        const char* culture;
        double value;
        const char* expected;
    } cases[] = {
        {"en-US", 0, "0"},           {"en-US", 999, "999"},         {"en-US", 1000, "1,000"},
        {"en-US", 1234567, "1,234,567"}, {"en-US", -1234.4, "-1,234"}, {"en-US", 2.5, "3"},
        {"en-US", -0.4, "0"},        {"en-US", 100000, "100,000"},  {"de-DE", 1000, "1.000"},
        {"de-DE", 1234567.8, "1.234.568"}, {"fr-FR", 1000, "1\u202F000"}, {"xx-XX", 1000, "1,000"},
    };
    for (const auto& c : cases) {
        SetNumberCulture(c.culture);
        EXPECT_EQ(FormatN0(c.value), c.expected) << c.culture << " " << c.value;
    }
    SetNumberCulture("de-DE");
    EXPECT_EQ(FormatN(1234.5, 2), "1.234,50");
    // The fixed format leaves out the thousands separator but still uses the culture's decimal
    // mark.
    EXPECT_EQ(FormatFixed(1234.5, 1), "1234,5");
    // Failed expectations do not end the test, so this line still runs after one and German
    // formatting does not leak into later tests.
    SetNumberCulture("en-US");
    EXPECT_EQ(FormatN(1234.5, 2), "1,234.50");
    EXPECT_EQ(NumberCulture(), "en-US");
}
