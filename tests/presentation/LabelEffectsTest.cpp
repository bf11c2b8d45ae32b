// The blinking label and the frame-rate label.
#include "platform/store/Store.h"
#include "platform/ui/Widget.h"
#include "presentation/FramerateCounter.h"
#include "presentation/TextAlpha.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::FramerateCounter;
using Vanta::TextAlpha;

TEST(TextAlphaWave, ClimbsAndFallsOncePerSecondAtTheDefaultSpeed) {
    struct Case {
        float seconds, alpha;
    };
    for (Case c : {Case{0.f, 0.f}, Case{0.25f, 0.5f}, Case{0.5f, 1.f}, Case{0.75f, 0.5f}, Case{1.f, 0.f}, Case{1.25f, 0.5f}})
        EXPECT_NEAR(TextAlpha::AlphaAt(c.seconds, 2.f), c.alpha, 1e-5f) << c.seconds;
}

class FramerateTest : public EngineFixture {};

TEST_F(FramerateTest, ShowsTheAverageRateColouredBySmoothness) {
    struct Case {
        float fps;
        const char* text;
        engine::Color color;
    };
    engine::SceneObject* g = engine::CreateSceneObject("Fps");
    auto* label = g->Add<engine::Text>();
    label->color = engine::Color::white;
    g->Add<FramerateCounter>();
    // 30 exactly keeps the colour before it (yellow, from 25), and so does 20 (red, from 12).
    const Case cases[] = {{60.f, "60 FPS", engine::Color::green},
                          {25.f, "25 FPS", engine::Color::yellow},
                          {30.f, "30 FPS", engine::Color::yellow},
                          {12.f, "12 FPS", engine::Color::red},
                          {20.f, "20 FPS", engine::Color::red}};
    for (const Case& c : cases) {
        // Two intervals at the rate: the second shows only frames at that rate.
        for (int i = 0; i < static_cast<int>(c.fps); ++i) engine::Engine::Tick(1.f / c.fps);
        EXPECT_EQ(label->text, c.text);
        EXPECT_EQ(label->color, c.color) << c.fps;
    }
}

// The counter is a tool for the curious: drawn only when the stored setting or the command
// line asks for it, and then within one update interval.
TEST_F(FramerateTest, IsDrawnOnlyWhenAskedFor) {
    engine::SceneObject* g = engine::CreateSceneObject("Fps");
    auto* label = g->Add<engine::Text>();
    g->Add<FramerateCounter>();
    Frames(1);
    EXPECT_FALSE(label->enabled());
    engine::Store::SetInt("FpsCounter", 1);
    Seconds(0.6f);
    EXPECT_TRUE(label->enabled());
    engine::Store::SetInt("FpsCounter", 0);
    Seconds(0.6f);
    EXPECT_FALSE(label->enabled());
    FramerateCounter::alwaysShown = true;
    Seconds(0.6f);
    EXPECT_TRUE(label->enabled());
    FramerateCounter::alwaysShown = false;
}

}  // namespace
}  // namespace vanta_test
