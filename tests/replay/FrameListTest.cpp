// The lists that hold a recorded race in memory: every value comes back within the step of
// its quantisation, the same whatever order the frames are read in; a cut list keeps its
// first frames and records on after them as if it had never held more; a frame costs a few
// bytes instead of a plain record's 68; and a frame read back is coded again to the same
// bits, so a race saved to a file reads back as it was kept.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/math/Maths.h"
#include "replay/FrameList.h"

#include <gtest/gtest.h>

namespace vanta_test {
namespace {

using Vanta::FrameList;
using Vanta::MotorbikeChassisState;
using Vanta::VehicleState;

// A racer weaving along at racing speed with a suspension's jitter, a spin halfway (the
// rotation's left-out part changes) and inputs that sit at rest, at full travel and between.
std::vector<VehicleState> Drive(int frames, unsigned seed = 3) {
    std::mt19937 noise(seed);
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    std::vector<VehicleState> out;
    engine::Vector3 pos(-2500.f, 40.f, 731.3f);
    float yaw = 10.f;
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) * 0.02f;
        yaw += f > frames / 2 && f < frames / 2 + 100 ? 7.f : 0.4f * std::sin(t);
        const engine::Quaternion rot = engine::Euler(jitter(noise) * 200.f, yaw, jitter(noise) * 200.f);
        const engine::Vector3 vel = rot * engine::Vector3(0, jitter(noise), 52.f);
        pos += vel * 0.02f;
        const float steer = std::clamp(std::sin(t * 0.9f) * 0.6f + jitter(noise), -1.f, 1.f);
        const float throttle = f % 300 < 200 ? 1.f : 0.37f;
        out.emplace_back(pos, rot, vel, engine::Vector3(jitter(noise), std::cos(t), 0), throttle, f % 300 > 280 ? 1.f : 0.f,
                         0.f, steer);
    }
    return out;
}

bool Same(const VehicleState& a, const VehicleState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class Frame>
std::vector<Frame> ReadForward(const FrameList<Frame>& list) {
    return std::vector<Frame>(list.begin(), list.end());
}

TEST(RecordedFrames, KeepsEveryValueWithinItsStepAndReadsTheSameInAnyOrder) {
    const std::vector<VehicleState> raw = Drive(1500);  // six blocks, the last one part full
    FrameList<VehicleState> list(raw.begin(), raw.end());
    ASSERT_EQ(list.size(), raw.size());

    float position = 0, rotation = 0, velocity = 0, input = 0;
    const std::vector<VehicleState> forward = ReadForward(list);
    for (size_t f = 0; f < raw.size(); ++f) {
        const VehicleState& x = raw[f];
        const VehicleState& y = forward[f];
        position = std::max(position, engine::Distance(x.Position, y.Position));
        rotation = std::max(rotation, engine::Angle(x.Rotation, y.Rotation));
        velocity = std::max({velocity, engine::Distance(x.Velocity, y.Velocity),
                             engine::Distance(x.AngularVelocity, y.AngularVelocity)});
        for (auto field : {&VehicleState::Throttle, &VehicleState::Brake, &VehicleState::Handbrake, &VehicleState::Steer})
            input = std::max(input, std::fabs(x.*field - y.*field));
        // Rest and full travel come back exactly: a released pedal is not a light touch.
        if (x.Throttle == 1.f) {
            EXPECT_EQ(y.Throttle, 1.f);
        }
        if (x.Brake == 0.f) {
            EXPECT_EQ(y.Brake, 0.f);
        }
    }
    EXPECT_LE(position, 0.007f);  // half of 1/128 m along each axis
    EXPECT_LE(rotation, 0.05f);
    EXPECT_LE(velocity, 0.014f);
    EXPECT_LE(input, 0.5f / 255.f + 1e-6f);

    // Backwards, by strides across blocks, and at random: the frames are the same.
    for (size_t f = raw.size(); f-- > 0;) ASSERT_TRUE(Same(list[f], forward[f])) << f;
    for (size_t f = 0; f < raw.size(); f += 97) ASSERT_TRUE(Same(list[f], forward[f])) << f;
    std::mt19937 pick(11);
    for (int i = 0; i < 300; ++i) {
        const size_t f = pick() % raw.size();
        ASSERT_TRUE(Same(list[f], forward[f])) << f;
    }
    EXPECT_TRUE(Same(list.back(), forward.back()));
    // A copy reads the same.
    const FrameList<VehicleState> copy = list;
    EXPECT_TRUE(Same(copy[777], forward[777]));
}

// Headings along an axis, where two parts of the rotation are within a step of each other:
// a racer sweeping slowly through 90 and 270 degrees of yaw, and through a nose-up pitch
// and a roll of 90 degrees, tilted by up to 3 degrees the while. Before the rotation's code
// was chosen to read back to itself, about one frame in fifty here was coded differently.
TEST(RecordedFrames, AFrameReadBackIsCodedAgainToTheSameBits) {
    std::mt19937 noise(17);
    std::uniform_real_distribution<float> tilt(-3.f, 3.f);
    std::vector<VehicleState> raw;
    for (const float centre : {90.f, 270.f}) {
        for (int i = 0; i < 2000; ++i) {
            const float a = centre - 0.2f + 0.0002f * static_cast<float>(i);
            const engine::Quaternion yawed = engine::Euler(tilt(noise), a, tilt(noise));
            const engine::Quaternion pitched = engine::Euler(a - 180.f, tilt(noise), tilt(noise));
            const engine::Quaternion rolled = engine::Euler(tilt(noise), tilt(noise), a);
            for (const engine::Quaternion& rot : {yawed, pitched, rolled})
                raw.emplace_back(engine::Vector3(10.f, 2.f, 3.f), rot, engine::Vector3(0, 0, 30.f),
                                 engine::Vector3(0, 0.5f, 0), 1.f, 0.f, 0.f, 0.1f);
        }
    }
    const FrameList<VehicleState> kept(raw.begin(), raw.end());
    const std::vector<VehicleState> read = ReadForward(kept);
    const FrameList<VehicleState> again(read.begin(), read.end());
    int differing = 0;
    for (size_t f = 0; f < read.size(); ++f) differing += Same(again[f], read[f]) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "of " << read.size() << " frames";
    float rotation = 0;
    for (size_t f = 0; f < raw.size(); ++f) rotation = std::max(rotation, engine::Angle(raw[f].Rotation, read[f].Rotation));
    EXPECT_LE(rotation, 0.05f);
}

TEST(RecordedFrames, ACutListKeepsItsFirstFramesAndRecordsOnAsIfItNeverHeldMore) {
    const std::vector<VehicleState> raw = Drive(900, 5);
    const std::vector<VehicleState> more = Drive(300, 9);
    const size_t block = FrameList<VehicleState>::kBlock;
    for (const size_t n : {size_t{0}, size_t{1}, block - 1, block, block + 1, size_t{700}, raw.size(), raw.size() + 5}) {
        SCOPED_TRACE(n);
        FrameList<VehicleState> list(raw.begin(), raw.end());
        (void)list[raw.size() - 1];  // a block read back before the cut
        list.truncate(n);
        const size_t kept = std::min(n, raw.size());
        ASSERT_EQ(list.size(), kept);
        for (const VehicleState& f : more) list.push_back(f);

        FrameList<VehicleState> fresh(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(kept));
        for (const VehicleState& f : more) fresh.push_back(f);
        ASSERT_EQ(list.size(), fresh.size());
        for (size_t f = 0; f < fresh.size(); ++f) ASSERT_TRUE(Same(list[f], fresh[f])) << f;
    }
    FrameList<VehicleState> list(raw.begin(), raw.end());
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(raw[4]);
    EXPECT_NEAR(list[0].Position.x, raw[4].Position.x, 0.004f);
}

TEST(RecordedFrames, AFrameCostsAFewBytesAndAReadFrameLeavesTheListAsItWas) {
    const std::vector<VehicleState> raw = Drive(15000);  // five minutes
    FrameList<VehicleState> list;
    FrameList<MotorbikeChassisState> lean;
    for (size_t f = 0; f < raw.size(); ++f) {
        list.push_back(raw[f]);
        lean.emplace_back(engine::Euler(0.f, 0.f, -raw[f].Steer * 35.f));
        // Reading the block still being recorded must not disturb what comes after.
        if (f % 1000 == 999) (void)list[f];
    }
    const double perFrame = static_cast<double>(list.memoryBytes() + lean.memoryBytes()) / static_cast<double>(raw.size());
    EXPECT_LE(perFrame, 20.0);
    RecordProperty("bytesPerFrame", std::to_string(perFrame));
    const FrameList<VehicleState> unread(raw.begin(), raw.end());
    for (size_t f = 0; f < raw.size(); f += 13) ASSERT_TRUE(Same(list[f], unread[f])) << f;
    EXPECT_LE(engine::Angle(lean[500].chassisRot, engine::Euler(0.f, 0.f, -raw[500].Steer * 35.f)), 0.05f);
}

}  // namespace
}  // namespace vanta_test
