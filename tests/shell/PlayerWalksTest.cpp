// A player's walks through the real screens, headless, by the scripted player: the level mode
// won with the player's own controls, a padlock that holds, the graphics list, the free gift.
#include "tests/shell/ScriptedPlayer.h"

namespace vanta_test {
namespace {

class PlayerWalksTest : public ScriptedPlayer {
protected:
    // What the first session bought, painted and won, read from the store after it.
    void ExpectPurchasesKept() {
        EXPECT_EQ(Stored("Vanta Torque"), "1");
        EXPECT_EQ(Stored("Harbour Lights"), "1");
        EXPECT_EQ(Stored("BodyPaintBikeB"), "0.95 0.75 0.1 1") << "the yellow the racer wears";
        EXPECT_EQ(Stored("RimPaintBikeB"), "0.85 0.65 0.15 1");
        const int paid = 30000 - 1000 - 650 - 3500;
        EXPECT_GT(std::stoi("0" + Stored("Currency")), paid) << "a won race pays on top of what was left";
    }
};

const std::string kToLevelOne = std::string(kFirstLaunch) +
                                "click \"LEVEL MODE\"\n"
                                "click \"LEVEL 1\"\n"
                                "wait 10\n"
                                "click \"PLAY\"\n"
                                "wait 30\n"
                                "expect \" : \"\n";  // the level's clock

TEST_F(PlayerWalksTest, LevelOneIsWonByHoldingAccelerateAndByAutoAccelerationAlone) {
    struct Case {
        const char* how;
        const char* steps;
        bool autoAcceleration;
    } cases[] = {{"holding accelerate", "key UpArrow for 2400\n", false},
                 {"a pad's trigger held", "pad RT for 2400\n", false},
                 {"auto-acceleration alone", "wait 2400\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::filesystem::remove(store());
        if (c.autoAcceleration) SetStored("AutoAcceleration", "string", "True");
        const ProgramOutput r = Play(kToLevelOne + c.steps +
                                     "expect \"LEVEL COMPLETE!\"\n"
                                     "expect \"NEXT LEVEL\"\n");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(Stored("Cash"), "100");
        EXPECT_EQ(Stored("OpenLevel"), "1");
    }
}

// Escape or the pad's Start pauses a level, and the same key goes back to it.
TEST_F(PlayerWalksTest, ALevelIsPausedAndResumedWithTheKeysOrThePad) {
    for (const char* press : {"key Escape", "pad Start"}) {
        SCOPED_TRACE(press);
        std::filesystem::remove(store());
        const std::string back = std::string(press) == "pad Start" ? "pad B" : "key Escape";
        const ProgramOutput r = Play(kToLevelOne + press + "\nwait 2\nexpect \"RESUME\"\n" + back +
                                     "\nwait 2\nkey UpArrow until \"LEVEL COMPLETE!\"\n");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(Stored("Cash"), "100");
    }
}

// The win panel's NEXT LEVEL is where the keys' focus starts, and it plays the next level (the
// level's pause button shows again); it sat under the panel's shade, which kept it from focus.
TEST_F(PlayerWalksTest, TheKeysPlayTheNextLevelFromTheWinPanel) {
    const ProgramOutput r = Play(kToLevelOne + "key UpArrow until \"LEVEL COMPLETE!\"\nwait 200\nkey Tab\nkey Return\nwait 60\nexpect \"II\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("OpenLevel"), "1");
}

// A first session: a vehicle and a track bought, the vehicle painted, a race driven by the
// computer, and back on the race menu with the winnings, the track still open and the paint
// kept. `shots` names the pictures taken on the way ("" for none).
std::string FirstSession(const std::string& shots) {
    auto shot = [&](const char* name) { return shots.empty() ? std::string() : "screenshot " + shots + name + ".png\n"; };
    return std::string(kFirstLaunch) + shot("menu") +
           "click \"RACE\"\nclick \">\"\nexpect \"Vanta Torque\"\n" + shot("vehicle") + "click \"BUY\"\nclick \"OK\"\n" +
           "click \"CUSTOMIZE\"\nclick \"YELLOW\"\nclick \"GOLD\"\nexpect \"650\"\n" + shot("paint") + "click \"BUY\"\nclick \"OK\"\n" +
           "click \"SELECT\"\nclick \">\"\nclick \">\"\nexpect \"Harbour Lights\"\nclick \"BUY TRACK\"\nclick \"OK\"\n" +
           // one lap against one opponent: the laps' and the opponents' minus, twice each
           "touch 0.52 0.653\ntouch 0.52 0.653\ntouch 0.52 0.708\ntouch 0.52 0.708\n" + shot("track") +
           "click \"RACE!\"\nwait 600\n" + shot("race") + "wait 7200 until \"RESULTS\"\nwait 30\n" + shot("results") +
           "click \"NEXT\"\nwait 300\n"
           // back on the track raced, its lap and opponent still as picked
           "expect \"TRACK SELECT\"\nexpect \"Harbour Lights\"\nexpect \"RACE!\"\n" + shot("back");
}

TEST_F(PlayerWalksTest, PurchasesAndPaintLastThroughARaceAndBack) {
    SetStored("Currency", "int", "30000");
    const ProgramOutput r = Play(FirstSession(""), "--scene Consent --autopilot");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ExpectPurchasesKept();
}

// The same session in the window, under a virtual display, with its pictures. Its frames are a
// twentieth of a second, so that the software drawing of a whole race takes a third as long;
// under the sanitizers it is left to the headless walk, as it tells nothing more about the
// game's own code there.
TEST_F(PlayerWalksTest, PurchasesAndPaintLastThroughARaceAndBackInTheWindow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the window's walk runs in the release build; the headless one runs here";
#endif
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "no xvfb-run here: install the xvfb and xauth packages to walk in the window";
    SetStored("Currency", "int", "30000");
    const ProgramOutput r = Play(FirstSession(Path("window-")), "--scene Consent --autopilot --fps 20", true);
    if (r.out.find("no display") != std::string::npos || r.out.find("xvfb-run: error") != std::string::npos)
        GTEST_SKIP() << "the virtual display did not start:\n" << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ExpectPurchasesKept();
    for (const char* name : {"menu", "vehicle", "paint", "track", "race", "results", "back"})
        EXPECT_TRUE(std::filesystem::exists(Path(std::string("window-") + name + ".png"))) << name;
}

// A race's replay saved from the results (once, however often it is pressed), found in the
// saved replays screen with its track, vehicle, date and time, and watched from there.
TEST_F(PlayerWalksTest, ASavedReplayIsListedAndWatched) {
    std::filesystem::create_directories(Path("replays"));
    std::ofstream(Path("replays/Track1-20260101-120000.replay")) << "not a replay";  // left off the list
    const ProgramOutput r = Play(std::string(kFirstLaunch) +
                                 "click \"RACE\"\nclick \"SELECT\"\n"
                                 "touch 0.52 0.653\ntouch 0.52 0.653\ntouch 0.52 0.708\ntouch 0.52 0.708\ntouch 0.52 0.708\n"
                                 "click \"RACE!\"\nwait 5700\nclick \"SAVE REPLAY\"\nexpect \"Replay saved\"\nclick \"Replay saved\"\n"
                                 "click \"NEXT\"\nwait 300\nclick \"HOME\"\nwait 300\nclick \"REPLAYS\"\n"
                                 "expect \"SAVED REPLAYS\"\nexpect \"Lakeside Circuit    Vanta Sprint    20\"\nclick \"WATCH\"\nwait 120\n"
                                 "expect \"CAM\"\nclick \"X\"\nwait 60\nexpect \"RESULTS\"\n",
                                 "--scene Consent --autopilot");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("left off the list"), std::string::npos) << "the damaged file is told in the log";
    int saved = 0;
    for (const auto& f : std::filesystem::directory_iterator(Path("replays"))) saved += f.path().filename().string().rfind("Track1-2026", 0) != 0;
    EXPECT_EQ(saved, 1) << "a second press wrote a second file";
}

// From level 2 on the road bends: accelerate alone ends against a barrier while the others finish.
TEST_F(PlayerWalksTest, FromLevelThreeOnTheRoadMustBeSteered) {
    SetStored("OpenLevel", "int", "2");
    const ProgramOutput r = Play(std::string(kFirstLaunch) + "click \"LEVEL MODE\"\nclick \"LEVEL 3\"\nwait 10\nclick \"PLAY\"\nwait 30\n"
                                 "key UpArrow for 3000\nexpect \"TRY AGAIN\"\n");
    EXPECT_EQ(r.exitCode, 0) << "level 3 was won without steering\n" << r.out;
    EXPECT_EQ(Stored("Cash"), "");
    EXPECT_EQ(Stored("OpenLevel"), "2");
}

// A player who watches the road and steers with the arrow keys wins level 3 in each of the
// five shop vehicles, each tuned its own way: the walk steers by where the road goes, not by
// counted frames, so it holds when a vehicle's tuning changes.
TEST_F(PlayerWalksTest, LevelThreeIsWonByAPlayerSteeringWithTheKeyboardInEveryVehicle) {
    for (int car = 0; car < 5; ++car) {
        SCOPED_TRACE("vehicle " + std::to_string(car));
        std::filesystem::remove(store());
        SetStored("OpenLevel", "int", "2");
        for (int v = 1; v < 5; ++v) SetStored("Unlock" + std::to_string(v), "int", "1");
        std::string browse;
        for (int i = 0; i < car; ++i) browse += "click \">\"\n";
        const ProgramOutput r = Play(std::string(kFirstLaunch) + "click \"LEVEL MODE\"\nclick \"LEVEL 3\"\nwait 10\n" + browse +
                                     "click \"PLAY\"\nkey UpArrow until at 20\nsteer until \"LEVEL COMPLETE!\"\nexpect \"NEXT LEVEL\"\n");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(Stored("CarNo"), std::to_string(car));
        EXPECT_EQ(Stored("Cash"), "300");
        EXPECT_EQ(Stored("OpenLevel"), "3");
    }
}

// In a race the road is the racing line: a player steering with the keys drives a lap of
// Lakeside against one opponent and is paid for it.
TEST_F(PlayerWalksTest, ARaceIsDrivenByAPlayerSteeringWithTheKeyboard) {
    const ProgramOutput r = Play(std::string(kFirstLaunch) +
                                 "click \"RACE\"\nclick \"SELECT\"\n"
                                 "touch 0.52 0.653\ntouch 0.52 0.653\ntouch 0.52 0.708\ntouch 0.52 0.708\n"
                                 "click \"RACE!\"\nkey UpArrow until at 40\nsteer until \"RESULTS\" for 9000\nexpect \"You won\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GT(std::stoi("0" + Stored("Currency")), 1000);
}

TEST_F(PlayerWalksTest, TheShopNamesItsVehicles) {
    SetStored("Cash", "int", "5000");
    const ProgramOutput r = Play(std::string(kFirstLaunch) +
                                 "click \"LEVEL MODE\"\nclick \"LEVEL 1\"\nwait 10\nexpect \"Vanta GT\"\nexpect \"rear-wheel drive\"\n"
                                 "click \">\"\nclick \">\"\nclick \">\"\nclick \">\"\nexpect \"Vanta GT Turbo\"\nclick \"BUY\"\nclick \"PLAY\"\nwait 30\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("CarNo"), "4");
    EXPECT_EQ(Stored("Unlock4"), "1");
}

TEST_F(PlayerWalksTest, APadlockedLevelTakesTheClickItself) {
    const ProgramOutput r = Play(std::string(kFirstLaunch) +
                                 "click \"LEVEL MODE\"\n"
                                 "click \"LEVEL 2\"\n"
                                 "wait 30\n"
                                 "expect \"Pick a level\"\n"
                                 "expect \"LOCKED\"\n");
    EXPECT_EQ(r.exitCode, 0) << "the locked level opened the shop\n" << r.out;
    EXPECT_EQ(Stored("LevelChecker"), "") << "the level button under the padlock was pressed";
}

TEST_F(PlayerWalksTest, TheGraphicsSettingPickedFromTheListIsStoredAndShown) {
    for (const char* pick : {"Low", "Medium"}) {
        SCOPED_TRACE(pick);
        std::filesystem::remove(store());
        const ProgramOutput r = Play(std::string(kFirstLaunch) + "click \"SETTINGS\"\nclick \"High\"\nexpect \"Medium\"\nclick \"" +
                                     pick + "\"\nwait 2\nexpect \"" + pick + "\"\nclick \"DONE\"\n");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(Stored("GraphicLevel"), std::string(pick) == "Low" ? "0" : "1");
    }
    // A press beside the open list closes it and picks nothing.
    std::filesystem::remove(store());
    const ProgramOutput r = Play(std::string(kFirstLaunch) + "click \"SETTINGS\"\nclick \"High\"\ntouch 0.1 0.9\nwait 2\nexpect \"High\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("GraphicLevel"), "");
}

// The settings' name field shows the name given at the first launch, and a name changed there
// is the one the races show.
TEST_F(PlayerWalksTest, TheSettingsShowAndChangeThePlayersName) {
    const ProgramOutput r = Play(std::string(kFirstLaunch) + "click \"SETTINGS\"\nexpect \"Rider\"\nclick \"Rider\"\ntype \"X\"\n"
                                 "key Return\nclick \"DONE\"\nclick \"SETTINGS\"\nexpect \"RiderX\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("PlayerName1"), "RiderX");
    EXPECT_EQ(Stored("PlayerName"), "RiderX");
}

TEST_F(PlayerWalksTest, TheFreeGiftShowsInTheTopBarAtOnce) {
    const ProgramOutput r = Play(std::string(kFirstLaunch) + "expect \"$1,000\"\nclick \"FREE GIFT\"\nwait 300\nexpect \"$1,100\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("Currency"), "1100");
}

}  // namespace
}  // namespace vanta_test
