// Every menu screen reached and left without a mouse: with the keyboard alone (Tab and the
// arrows move the focus, Return presses, Escape goes back) and with a pad alone (its cross,
// A and B), headless through the scripted player; and QUIT asks first.
#include "tests/shell/ScriptedPlayer.h"

namespace vanta_test {
namespace {

class KeyboardAndPadTest : public ScriptedPlayer {};

// The screens from the main menu and back, in one walk; PRESS, BACK, UP, DOWN, LEFT, RIGHT and
// FIRST (the focus onto the first control) are put in as the device's own steps.
std::string Screens() {
    return "expect \"LEVEL MODE\"\n"
           // the race menu: vehicle page, track page, and back out
           "FIRST\nDOWN\nexpect \"RACE\"\nPRESS\nexpect \"VEHICLE SELECT\"\n"
           "BACK\nexpect \"FREE GIFT\"\n"
           // the level screen, the shop, and back out of both
           "FIRST\nDOWN\nDOWN\nPRESS\nexpect \"Pick a level\"\n"
           "RIGHT\nPRESS\nwait 20\nexpect \"VEHICLE SHOP\"\n"
           "BACK\nwait 20\nexpect \"Pick a level\"\nwait 200\n"  // the advertisement shown on the way back
           "BACK\nwait 90\nexpect \"FREE GIFT\"\nwait 200\n"
           // the settings and back
           "FIRST\nPRESS\nexpect \"MASTER VOLUME\"\nBACK\nexpect \"FREE GIFT\"\n"
           // QUIT asks, and going back from the question stays in the game
           "BACK\nexpect \"Quit the game?\"\nBACK\nexpect \"FREE GIFT\"\n";
}

std::string With(std::string walk, const std::vector<std::pair<std::string, std::string>>& device) {
    for (const auto& [word, step] : device)
        for (size_t at; (at = walk.find(word + "\n")) != std::string::npos;) walk.replace(at, word.size(), step);
    return walk;
}

TEST_F(KeyboardAndPadTest, EveryMenuScreenIsReachedAndLeftWithTheKeyboardAlone) {
    const std::string firstLaunch =
        "wait 5\nkey Tab\nkey Return\nwait 80\n"                    // consent: the first control is ACCEPT
        "key Tab\nkey Return\ntype \"Rider\"\nkey Return\n"  // the name field, typed into
        "key Tab\nkey Return\n";                              // DONE
    const ProgramOutput r = Play(firstLaunch + With(Screens(), {{"FIRST", "key Tab"},
                                                                {"PRESS", "key Return"},
                                                                {"BACK", "key Escape"},
                                                                {"UP", "key UpArrow"},
                                                                {"DOWN", "key DownArrow"},
                                                                {"LEFT", "key LeftArrow"},
                                                                {"RIGHT", "key RightArrow"}}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("PersonalAds"), "1");
    EXPECT_EQ(Stored("PlayerName1"), "Rider");
}

TEST_F(KeyboardAndPadTest, EveryMenuScreenIsReachedAndLeftWithAPadAlone) {
    SetStored("PlayerName1", "string", "Rider");  // a pad types no name
    const ProgramOutput r = Play("wait 5\npad Down\npad A\nwait 80\n" + With(Screens(), {{"FIRST", "pad Down"},
                                                                                          {"PRESS", "pad A"},
                                                                                          {"BACK", "pad B"},
                                                                                          {"UP", "pad Up"},
                                                                                          {"DOWN", "pad Down"},
                                                                                          {"LEFT", "pad Left"},
                                                                                          {"RIGHT", "pad Right"}}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("PersonalAds"), "1");
}

TEST_F(KeyboardAndPadTest, TheQuestionBeforeQuitLeavesOnlyWhenAnswered) {
    ProgramOutput r = Play(std::string(kFirstLaunch) + "click \"QUIT\"\nexpect \"Quit the game?\"\nclick \"CANCEL\"\nexpect \"FREE GIFT\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Answered: the game ends before the script does.
    std::filesystem::remove(store());
    r = Play(std::string(kFirstLaunch) + "click \"QUIT\"\nclick \"QUIT\"\nwait 5\nexpect \"never seen\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("finished after"), std::string::npos) << r.out;
}

TEST_F(KeyboardAndPadTest, ADialogTakesTheFocusAndAListIsPickedWithTheKeys) {
    // The graphics list opened, walked and taken with the keys alone.
    const ProgramOutput r = Play(std::string(kFirstLaunch) +
                                 "click \"SETTINGS\"\n"
                                 // the top bar's three buttons, the volume, the list
                                 "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Return\nexpect \"Medium\"\n"
                                 "key UpArrow\nkey UpArrow\nkey Return\nwait 2\nexpect \"Low\"\nkey Escape\nexpect \"FREE GIFT\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("GraphicLevel"), "0");
}

}  // namespace
}  // namespace vanta_test
