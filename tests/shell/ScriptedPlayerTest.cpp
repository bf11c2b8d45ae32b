// The scripted player itself: what it refuses, how a failed step is told, and the first
// launch walked through in the window and headless alike.
#include "tests/shell/ScriptedPlayer.h"

namespace vanta_test {
namespace {

// Empty on purpose: it gives these tests a suite name of their own, which SetUp makes part of the
// directory name, so their scripts and stores stay apart from those of other suites on the same
// fixture.
class ScriptedPlayerTest : public ScriptedPlayer {};

TEST_F(ScriptedPlayerTest, ALineThatIsNoStepIsRefusedWithItsLineBeforeAnythingRuns) {
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"jump 3", "unknown step 'jump'"},
        {"wait", "wait takes a number of frames"},
        {"wait -2", "wait takes a number of frames"},
        {"click ACCEPT", "click takes one text in double quotes"},
        {"click \"ACCEPT", "click takes one text in double quotes"},
        {"key Hyperspace", "key takes a key name"},
        {"key Return for 0", "key takes a key name"},
        {"key UpArrow+Warp", "key takes a key name"},
        {"key A+B+C+D+E", "key takes a key name"},
        {"pad Z", "pad takes A B X Y"},
        {"touch 0.5", "touch takes two fractions"},
        {"touch 1.5 0.5", "touch takes two fractions"},
        {"screenshot", "screenshot takes a file name"},
        {"wait until", "wait takes a number of frames or a condition"},
        {"wait 5 until soon", "wait takes a number of frames or a condition"},
        {"key UpArrow until \"\"", "key takes a key name"},
        {"key UpArrow until heading 200", "key takes a key name"},
        {"key UpArrow until at 10 until at 20", "key takes a key name"},
        {"pad RT until speed", "pad takes A B X Y"},
        {"steer left", "steer may take a lane"},
        {"steer ahead until at 5", "steer may take a lane"},
    };
    // The checks are EXPECTs, so one bad case does not hide the rest; each prints the step it was
    // about. Play numbers its script files, so every case leaves its own walkN.txt behind.
    for (const Case& c : cases) {
        const ProgramOutput r = Play(std::string("# first a comment\n\nwait 1\n") + c.line + "\n");
        // Exit code 2 is a script refused as written; a well-formed step that fails while running
        // gives 1, as the next test expects.
        EXPECT_EQ(r.exitCode, 2) << c.line;
        EXPECT_NE(r.out.find(".txt:4: "), std::string::npos) << c.line << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.line << "\n" << r.out;
    }
}

TEST_F(ScriptedPlayerTest, AFailedStepStopsTheRunWithItsLineAndWhatIsOnTheScreen) {
    // START is not on the consent screen, so step 3 fails. The ACCEPT after it would work, which
    // makes it the probe for whether the run really stopped.
    ProgramOutput r = Play("wait 5\nexpect \"YOUR PRIVACY\"\nclick \"START\"\nclick \"ACCEPT\"\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(".txt:3: click: no shown text \"START\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"ACCEPT\", \"NO, THANKS\""), std::string::npos) << r.out;
    // Stored gives "" for a missing key; had ACCEPT been clicked, the value would be "1", as after
    // a full first launch.
    EXPECT_EQ(Stored("PersonalAds"), "") << "the steps after a failed one never run";

    // The walks from here on reuse the same store. Consent was never given in it, so each starts
    // at the privacy screen again.
    r = Play("wait 5\nexpect \"nowhere\"\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(".txt:2: expect: no shown text has \"nowhere\""), std::string::npos) << r.out;

    // A condition that does not come within its frames tells what there is instead.
    r = Play("wait 5\nwait 3 until \"START\"\n");
    EXPECT_EQ(r.exitCode, 1);
    // The expected text ends inside the quoted list, so whatever is shown after YOUR PRIVACY does
    // not matter.
    EXPECT_NE(r.out.find(".txt:2: until: not so after 3 frames; no shown text has \"START\"; shown: \"VANTA\", \"YOUR PRIVACY"), std::string::npos) << r.out;
    // Here `for 2` sets the frame limit that the message repeats.
    r = Play("wait 5\nkey UpArrow for 2 until at 10\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(".txt:2: until: not so after 2 frames; no vehicle of the player's is on a road"), std::string::npos) << r.out;

    r = Play("wait 5\ntype \"Rider\"\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(".txt:2: type: no text field is being edited"), std::string::npos) << r.out;
}


TEST_F(ScriptedPlayerTest, TheFirstLaunchToTheMainMenuByClicksAndTyping) {
    for (bool window : {false, true}) {
        // Leaves out only this pass, so the headless one still counts where there is no virtual
        // display.
        if (window && !HaveVirtualDisplay()) {
            std::cout << "no xvfb-run here: the walk in the window is skipped\n";
            continue;
        }
        // SetUp runs once per test, not per pass: without this the window's walk would find the
        // consent and name of the headless one and be no first launch.
        std::filesystem::remove(store());
        const std::string shot = Path(window ? "menu-window.png" : "menu-headless.png");
        const ProgramOutput r =
            Play(std::string(kFirstLaunch) + "expect \"LEVEL MODE\"\nscreenshot " + shot + "\nclick \"RACE\"\nexpect \"VEHICLE SELECT\"\n",
                 "", window);
        EXPECT_EQ(r.exitCode, 0) << (window ? "window" : "headless") << "\n" << r.out;
        EXPECT_NE(r.out.find("finished after"), std::string::npos) << r.out;
        EXPECT_EQ(Stored("PlayerName1"), "Rider");
        EXPECT_EQ(Stored("PersonalAds"), "1");
        // Headless, the screenshot step must still succeed (exit code 0) yet leave no file. The
        // two passes use different file names, so neither can satisfy the other's check.
        EXPECT_EQ(std::filesystem::exists(shot), window) << "only the window draws a picture";
    }
}

}  // namespace
}  // namespace vanta_test
