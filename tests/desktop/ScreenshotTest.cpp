// The game in a window, under a virtual display: each picture a player would see, written
// by `vanta play --screenshot` and looked at here for the things that must be on it. Without
// xvfb-run (or when it cannot start a display) the tests say so and skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Png.h"
#include "tests/support/Program.h"

namespace vanta_test {
namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The mean colour of a box given in fractions of the picture (top left origin).
    std::array<double, 3> Mean(double x0, double y0, double x1, double y1) const {
        std::array<double, 3> sum{0, 0, 0};
        int n = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                for (int c = 0; c < 3; ++c) sum[c] += rgba[i + c];
                ++n;
            }
        for (double& s : sum) s /= n > 0 ? n : 1;
        return sum;
    }
    // Pixels in the box that are near white (text, lines).
    double BrightShare(double x0, double y0, double x1, double y1) const {
        int bright = 0, n = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                bright += rgba[i] > 215 && rgba[i + 1] > 215 && rgba[i + 2] > 215;
                ++n;
            }
        return n ? static_cast<double>(bright) / n : 0;
    }
};

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (RunProgram("command -v xvfb-run >/dev/null 2>&1 && echo yes").out.find("yes") == std::string::npos)
            GTEST_SKIP() << "no xvfb-run here: install the xvfb and xauth packages to run the window's screenshot tests";
        dir_ = fs::path(VANTA_TEST_OUTPUT_DIR) / "screenshots";
        fs::create_directories(dir_);
    }
    // Plays until `frames`, writes the picture and reads it back.
    Picture Shoot(const std::string& name, const std::string& options, int frames) {
        const fs::path png = dir_ / (name + ".png");
        fs::remove(png);
        const fs::path store = dir_ / (name + ".db");
        fs::remove(store);
        // Under the sanitizers the leak check stays off here: the software OpenGL driver keeps
        // memory to the end and is unloaded before the check, so its leaks cannot even be named.
        // The game's own code is leak-checked by every headless test.
        const std::string leaks = "ASAN_OPTIONS=detect_leaks=0 ";
        const std::string cmd = leaks + "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(VANTA_EXECUTABLE) +
                                " play --no-sound --seed 7 --store " + store.string() + " " + options +
                                " --screenshot " + png.string() + " --frames " + std::to_string(frames) + " 2>&1";
        const ProgramOutput run = RunProgram(cmd);
        lastOut_ = run.out;
        Picture p;
        if (run.out.find("no display") != std::string::npos || run.out.find("xvfb-run: error") != std::string::npos) {
            skipped_ = true;
            return p;
        }
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_TRUE(engine::ReadPng(png.string(), p.width, p.height, p.rgba)) << png << "\n" << run.out;
        return p;
    }
    bool skipped_ = false;
    std::string lastOut_;  // what the last Shoot printed
    fs::path dir_;
};

// Sky above, road below, readable white HUD text in its corners.
void ExpectARaceView(const Picture& p, const std::string& what) {
    ASSERT_EQ(p.width, 1280) << what;
    ASSERT_EQ(p.height, 720) << what;
    const auto sky = p.Mean(0.3, 0.0, 0.7, 0.08);
    EXPECT_GT(sky[2], sky[0] + 25) << what << ": the top of the picture is sky blue";
    EXPECT_GT(p.BrightShare(0.0, 0.0, 0.25, 0.16), 0.01) << what << ": position and lap are written top left";
    EXPECT_GT(p.BrightShare(0.75, 0.0, 1.0, 0.22), 0.01) << what << ": the lap times are written top right";
}

TEST_F(ScreenshotTest, GridCountdownAndRaceWithTheHud) {
    struct Case {
        const char* name;
        const char* options;
        int frames;
    };
    const Case cases[] = {{"countdown", "--track Track1", 200}, {"race", "--autopilot", 1500}, {"race-car", "--autopilot --vehicle CarA", 1500}};
    for (const Case& c : cases) {
        const Picture p = Shoot(c.name, c.options, c.frames);
        if (skipped_) GTEST_SKIP() << "xvfb-run could not make a display here";
        ExpectARaceView(p, c.name);
        // The minimap sits at the right, drawn from above: mostly green grass with grey road.
        const auto map = p.Mean(0.81, 0.35, 0.97, 0.63);
        EXPECT_GT(map[1], map[0] + 20) << c.name << ": the minimap shows grass";
    }
}

TEST_F(ScreenshotTest, TheWindowRacesTheRaceTheHeadlessRunnerRuns) {
    // The same options and seed, the same frame: the window and `vanta race` end in the same
    // place to the bit, a drift race (scored in the window as headless) and a circuit alike.
    for (const std::string options : {"--type Drift --vehicle CarA --laps 1", "--opponents 3 --laps 1"}) {
        SCOPED_TRACE(options);
        Shoot("same-race", "--autopilot " + options, 900);
        if (skipped_) GTEST_SKIP() << "xvfb-run could not make a display here";
        const std::string tag = "race pose hash ";
        const size_t at = lastOut_.find(tag);
        ASSERT_NE(at, std::string::npos) << lastOut_;
        const std::string windowHash = lastOut_.substr(at + tag.size(), 16);
        const fs::path store = dir_ / "same-race-headless.db";
        fs::remove(store);
        const ProgramOutput headless = RunProgram(std::string(VANTA_EXECUTABLE) + " race --headless --json --seed 7 --max-seconds 15 --store " +
                                                  store.string() + " " + options + " 2>/dev/null");
        const size_t h = headless.out.find("\"poseHash\": \"");
        ASSERT_NE(h, std::string::npos) << headless.out;
        EXPECT_EQ(headless.out.substr(h + 13, 16), windowHash);
    }
}

TEST_F(ScreenshotTest, StartingGridListsTheFieldUnderItsTitle) {
    const Picture p = Shoot("starting-grid", "--starting-grid", 240);
    if (skipped_) GTEST_SKIP() << "xvfb-run could not make a display here";
    ASSERT_EQ(p.width, 1280);
    EXPECT_GT(p.BrightShare(0.3, 0.06, 0.7, 0.18), 0.02) << "the title";
    EXPECT_GT(p.BrightShare(0.2, 0.25, 0.8, 0.6), 0.01) << "the rows of racers";
    EXPECT_GT(p.BrightShare(0.35, 0.8, 0.65, 0.95), 0.005) << "the start button's label";
}

TEST_F(ScreenshotTest, EveryViewOfThePlayerCameraAndTheTracksideCamera) {
    for (const char* view : {"chase", "first-person", "fixed", "cinematic"}) {
        const Picture p = Shoot(std::string("view-") + view, std::string("--autopilot --vehicle CarA --view ") + view, 900);
        if (skipped_) GTEST_SKIP() << "xvfb-run could not make a display here";
        ExpectARaceView(p, view);
    }
}

TEST_F(ScreenshotTest, OnScreenControlsShowWithTouch) {
    const Picture p = Shoot("touch", "--touch", 300);
    if (skipped_) GTEST_SKIP() << "xvfb-run could not make a display here";
    ExpectARaceView(p, "touch");
    // The steering buttons' labels are drawn bottom left.
    EXPECT_GT(p.BrightShare(0.02, 0.62, 0.3, 0.95), 0.002);
}

TEST_F(ScreenshotTest, TheResultsScreenAfterAOneLapRace) {
    const Picture p = Shoot("results", "--autopilot --laps 1 --opponents 3", 9000);
    if (skipped_) GTEST_SKIP() << "xvfb-run could not make a display here";
    ASSERT_EQ(p.width, 1280);
    // The results title and the table's rows: a lot of white text in the middle.
    EXPECT_GT(p.BrightShare(0.15, 0.05, 0.85, 0.75), 0.01);
}

}  // namespace
}  // namespace vanta_test
