// The skidmark ring: intensities, the 1 m spacing, the chains' first segments, wrapping and
// clearing.
#include "platform/core/Mesh.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/Skidmark.h"

namespace vanta_test {
namespace {

using Vanta::Skidmark;
const engine::Vector3 kUp{0.f, 1.f, 0.f};

class SkidmarkTest : public EngineFixture {
protected:
    Skidmark* Make() { return engine::CreateSceneObject("Skidmarks")->Add<Skidmark>(); }
    // Vertices of ring slot i in the uploaded mesh.
    static float SegmentLength(const Skidmark& s, int i) {
        const auto& v = s.mesh()->vertices;
        return engine::Distance(v[static_cast<size_t>(i) * 4], v[static_cast<size_t>(i) * 4 + 2]);
    }
};

TEST_F(SkidmarkTest, IntensityIsClampedAndANegativeOneAddsNothing) {
    Skidmark* s = Make();
    struct Case {
        float intensity;
        int returned;
        int stored;
    };
    const Case cases[] = {{1.5f, 0, 255}, {0.5f, 1, 127}, {-0.1f, -1, -1}, {0.f, 2, 0}};
    for (const Case& c : cases) {
        const int got = s->AddSkidMark({0.f, 0.f, 0.f}, kUp, c.intensity, -1);
        EXPECT_EQ(got, c.returned) << c.intensity;
        if (got >= 0) {
            EXPECT_EQ(s->section(got).Intensity, c.stored) << c.intensity;
        }
    }
    EXPECT_EQ(s->markIndex, 3);
}

TEST_F(SkidmarkTest, ChainsStartEmptyThenZeroLengthThenFollowTheWheel) {
    Skidmark* s = Make();
    int last = s->AddSkidMark({0.f, 0.f, 0.f}, kUp, 1.f, -1);
    EXPECT_EQ(s->section(last).Pos.y, Skidmark::GROUND_OFFSET);
    // Less than a metre on: the same section comes back and nothing is added.
    EXPECT_EQ(s->AddSkidMark({0.f, 0.f, 0.9f}, kUp, 1.f, last), last);
    EXPECT_EQ(s->markIndex, 1);
    const int second = s->AddSkidMark({0.f, 0.f, 1.5f}, kUp, 1.f, last);
    const int third = s->AddSkidMark({0.f, 0.f, 3.f}, kUp, 1.f, second);
    Frames(1);  // uploaded after the frame
    EXPECT_FALSE(s->pendingUpload());
    EXPECT_NEAR(SegmentLength(*s, second), 0.f, 1e-6f);
    EXPECT_NEAR(SegmentLength(*s, third), 1.5f, 1e-5f);
    // Width across the track, with the vertex alpha of the section's intensity.
    const auto& v = s->mesh()->vertices;
    EXPECT_NEAR(engine::Distance(v[static_cast<size_t>(third) * 4 + 2], v[static_cast<size_t>(third) * 4 + 3]),
                Skidmark::MARK_WIDTH, 1e-5f);
    EXPECT_FLOAT_EQ(s->mesh()->colors[static_cast<size_t>(third) * 4].a, 1.f);
}

TEST_F(SkidmarkTest, TheRingWrapsOntoItsOldestSlotAndClearingKeepsThePlace) {
    Skidmark* s = Make();
    int last = -1;
    for (int i = 0; i < Skidmark::MAX_MARKS; ++i) last = s->AddSkidMark({0.f, 0.f, 2.f * i}, kUp, 1.f, last);
    EXPECT_EQ(last, Skidmark::MAX_MARKS - 1);
    EXPECT_EQ(s->AddSkidMark({0.f, 0.f, 5000.f}, kUp, 1.f, last), 0);

    Frames(1);
    s->ClearSkidmarks();
    Frames(1);
    EXPECT_TRUE(s->mesh()->vertices.empty());
    // The next point lands after the last slot used and may still join a section from before.
    EXPECT_EQ(s->AddSkidMark({0.f, 0.f, 5002.f}, kUp, 1.f, 0), 1);
    Frames(1);
    EXPECT_EQ(s->mesh()->vertices.size(), static_cast<size_t>(Skidmark::MAX_MARKS) * 4);
    EXPECT_NEAR(SegmentLength(*s, 1), 2.f, 1e-3f);
    EXPECT_NEAR(SegmentLength(*s, 2), 0.f, 1e-6f);  // the old segments are gone
}

}  // namespace
}  // namespace vanta_test
