// The first scene's consent dialog, the main menu's name box, visits and free gift, and the
// typed mission text.
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/WidgetInput.h"
#include "shell/TypingScript.h"
#include "tests/shell/ShellScene.h"

namespace vanta_test {
namespace {

using engine::Store;

class ConsentAndMainMenuTest : public ShellScene {};

TEST_F(ConsentAndMainMenuTest, TheFirstRunAsksOnceAndStoresTheAnswer) {
    struct Case {
        const char* button;
        int personalAds;
    } cases[] = {{"Canvas/Dialog/AcceptButton", 1}, {"Canvas/Dialog/DeclineButton", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Store::DeleteAll();
        Open("Consent");
        EXPECT_TRUE(Shown("Canvas/Dialog"));
        Seconds(3);  // the dialog waits for an answer
        EXPECT_EQ(Active(), "Consent");
        Click(c.button);
        EXPECT_EQ(Active(), engine::Scenes::NameAt(1));
        EXPECT_EQ(Store::GetInt("PlayFirst"), 1);
        EXPECT_EQ(Store::GetInt("PersonalAds"), c.personalAds);
    }

    // Later runs skip the dialog and move on after one second.
    Open("Consent");
    EXPECT_FALSE(Shown("Canvas/Dialog"));
    Seconds(0.9f);
    EXPECT_EQ(Active(), "Consent");
    Seconds(0.2f);
    EXPECT_EQ(Active(), engine::Scenes::NameAt(1));

    Store::DeleteAll();
    Open("Consent");
    Click("Canvas/Dialog/PolicyButton");
    EXPECT_EQ(engine::App::openedLinks().back(), engine::Scenes::BuildSetting("privacyPolicyLink"));
}

TEST_F(ConsentAndMainMenuTest, TheNameIsAskedUntilOneIsGivenAndOnlyFairNamesAreKept) {
    Open("Menu");
    EXPECT_TRUE(Shown("Canvas/PlayerNameBox"));

    // Closing without a name keeps the box up and warns.
    Type("Canvas/PlayerNameBox/Playername", "");
    Click("Canvas/PlayerNameBox/DoneButton");
    EXPECT_TRUE(Shown("Canvas/PlayerNameBox"));
    EXPECT_TRUE(Shown("Canvas/PlayerNameBox/Warningtxt"));

    struct Case {
        std::string typed;
        std::string stored;  // what "PlayerName1" holds afterwards
    } cases[] = {
        {"   ", ""},             // only blanks: ignored
        {"      ", ""},          // six blanks: ignored
        {"      Ann", ""},       // pushed right by six blanks: ignored
        {"  Jo", "  Jo"},        // two leading blanks are kept as typed
        {" Max", " Max"},
        {"Rider", "Rider"},
        {"     ", "Rider"},      // five blanks never overwrite a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.typed + "'");
        Type("Canvas/PlayerNameBox/Playername", c.typed);
        EXPECT_EQ(Store::GetString("PlayerName1"), c.stored);
    }
    Click("Canvas/PlayerNameBox/DoneButton");
    EXPECT_FALSE(Shown("Canvas/PlayerNameBox"));

    // A named player is not asked again.
    Open("Menu");
    EXPECT_FALSE(Shown("Canvas/PlayerNameBox"));
}

// The window's text box: characters typed during a tick reach the field being edited while
// the widgets are drawn, after the player's keys of that tick were read.
class TypingWindow : public engine::UiBackend {
public:
    explicit TypingWindow(std::string* typed) : typed_(typed) {}
    void Draw() override {
        if (engine::WidgetInput::editing()) engine::WidgetInput::Type(*typed_);
        typed_->clear();
    }

private:
    std::string* typed_;
};

// Fast typing or a paste: the name and Return come in one tick, and the whole name is kept.
TEST_F(ConsentAndMainMenuTest, ANameTypedWithReturnInOneTickIsKeptWhole) {
    std::string typed;
    engine::Ui::SetBackend(std::make_unique<TypingWindow>(&typed));
    engine::ScriptedInput& in = engine::ScriptedInput::Install();
    Open("Menu");
    auto* field = Widget<engine::InputField>("Canvas/PlayerNameBox/Playername");
    ASSERT_NE(field, nullptr);
    const engine::Vector4 r = field->ScreenRect();
    in.SetMouse({r.x + r.z * 0.5f, r.y + r.w * 0.5f, 0});
    in.SetMouseButton(0, true);
    Frames(1);
    in.SetMouseButton(0, false);
    Frames(1);
    ASSERT_EQ(engine::WidgetInput::editing(), field);

    typed = "Rider";
    in.PressKey(engine::Key::Return);
    Frames(1);
    in.ReleaseKey(engine::Key::Return);
    Frames(1);
    EXPECT_EQ(engine::WidgetInput::editing(), nullptr);
    EXPECT_EQ(field->text.get(), "Rider");
    EXPECT_EQ(Store::GetString("PlayerName1"), "Rider");
    engine::Ui::SetBackend(nullptr);
}

TEST_F(ConsentAndMainMenuTest, EveryMainMenuStartCountsAVisit) {
    for (int visit = 1; visit <= 3; ++visit) {
        Open("Menu");
        EXPECT_EQ(Store::GetInt("MainmenuMarketingIndex"), visit);
    }
}

TEST_F(ConsentAndMainMenuTest, TheFreeGiftPaysThroughTheMainMenuOnlyForAWatchedVideo) {
    engine::AdNetwork::settings().loadLatency = 1.f;
    engine::AdNetwork::settings().showSeconds = 3.f;
    Open("Menu");
    Type("Canvas/PlayerNameBox/Playername", "Rider");
    Click("Canvas/PlayerNameBox/DoneButton");
    const int before = Store::GetInt("Currency");

    // No video is loaded yet: nothing is shown or paid, and one is asked for.
    Click("Canvas/MainPanel/FreeGiftButton");
    Seconds(4);
    EXPECT_EQ(Store::GetInt("Currency"), before);

    // The race menu asked last; the main menu's gift still goes to the main menu.
    AdmobAdsCalling::RewardedAdIndex = 1;
    Click("Canvas/MainPanel/FreeGiftButton");
    EXPECT_EQ(AdmobAdsCalling::RewardedAdIndex, 2);
    EXPECT_TRUE(engine::AdNetwork::showing());
    EXPECT_TRUE(log->Contains("HandleRewardBasedVideoOpened event received"));
    Seconds(3.1f);
    EXPECT_FALSE(engine::AdNetwork::showing());
    EXPECT_TRUE(log->Contains("HandleRewardBasedVideoRewarded event received for 1 Reward"));
    EXPECT_TRUE(log->Contains("HandleRewardBasedVideoClosed event received"));
    EXPECT_EQ(Store::GetInt("Currency"), before + 100);
}

TEST_F(ConsentAndMainMenuTest, TheMissionIsTypedInSevenAndAHalfSeconds) {
    engine::SceneObject* g = engine::CreateSceneObject("Mission");
    auto* label = g->Add<engine::Text>();
    label->text = "old";
    auto* typing = g->Add<TypingScript>();
    Frames(1);
    EXPECT_EQ(label->text, "");
    Seconds(1.0f);
    EXPECT_EQ(typing->typed(), 10);
    Seconds(6.6f);
    EXPECT_EQ(label->text, "Avoid From Damages to Reach 0% Within Given Time, Stay Away From Police Car");
    Seconds(2);
    EXPECT_EQ(typing->typed(), 75);
}

}  // namespace
}  // namespace vanta_test
