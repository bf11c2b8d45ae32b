// Every menu screen reached and left without a mouse: with the keyboard alone (Tab and the
// arrows move the focus, Return presses, Escape goes back) and with a pad alone (its cross,
// A and B), headless through the scripted player; and QUIT asks first.
#include "tests/shell/ScriptedPlayer.h"

namespace vanta_test {
namespace {

class KeyboardAndPadTest : public ScriptedPlayer {};

// The screens from the main menu and back, in one walk; PRESS, BACK, UP, DOWN, LEFT, RIGHT and
// FIRST (the focus onto the screen's first control: RACE on the main menu, not the top bar) are
// put in as the device's own steps.
std::string Screens() {
    return "expect \"LEVEL MODE\"\n"
           // the race menu: vehicle page, track page, and back out
           "FIRST\nPRESS\nexpect \"VEHICLE SELECT\"\n"
           "BACK\nexpect \"FREE GIFT\"\n"
           // the level screen, the shop, and back out of both
           "FIRST\nDOWN\nPRESS\nexpect \"Pick a level\"\n"
           "RIGHT\nPRESS\nwait 20\nexpect \"VEHICLE SHOP\"\n"
           "BACK\nwait 20\nexpect \"Pick a level\"\nwait 200\n"  // the advertisement shown on the way back
           "BACK\nwait 90\nexpect \"FREE GIFT\"\nwait 200\n"
           // the settings, up in the top bar, and back
           "FIRST\nUP\nLEFT\nPRESS\nexpect \"MASTER VOLUME\"\nBACK\nexpect \"FREE GIFT\"\n"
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

// The focus starts at the main menu's RACE, Tab goes on in reading order (the column, the row
// along the bottom, then round to the top bar), and a held arrow, cross or stick moves once
// and then repeats. What each walk ends on is told by the screen its last press opens.
TEST_F(KeyboardAndPadTest, TheFocusStartsAtTheMainControlAndMovesInReadingOrder) {
    const std::string tab = "key Tab\n";
    auto times = [](const std::string& step, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += step;
        return out;
    };
    struct Case {
        std::string moves, press, opens;
    } cases[] = {
        {tab, "key Return", "VEHICLE SELECT"},
        {times(tab, 2), "key Return", "Pick a level"},
        {times(tab, 4), "key Return", "SAVED REPLAYS"},
        {times(tab, 8), "key Return", "Vanta Drift Club"},  // MORE GAMES, third along the bottom
        {times(tab, 10), "key Return", "MASTER VOLUME"},    // round to the top bar's SETTINGS
        {"pad Down\npad StickDown\n", "pad A", "Pick a level"},
        {"pad Down\npad StickDown for 40\n", "pad A", "Quit the game?"},  // held: once, then three repeats
        {"key Tab\nkey DownArrow for 40\n", "key Return", "Quit the game?"},
        {"pad StickRight\npad StickUp\npad StickLeft\n", "pad A", "MASTER VOLUME"},  // RACE, HOME, SETTINGS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        std::filesystem::remove(store());
        const ProgramOutput r = Play(std::string(kFirstLaunch) + c.moves + c.press + "\nwait 5\nexpect \"" + c.opens + "\"\n");
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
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
                                 // the volume first, then the list
                                 "key Tab\nkey Tab\nkey Return\nexpect \"Medium\"\n"
                                 "key UpArrow\nkey UpArrow\nkey Return\nwait 2\nexpect \"Low\"\nkey Escape\nexpect \"FREE GIFT\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stored("GraphicLevel"), "0");
}

}  // namespace
}  // namespace vanta_test
