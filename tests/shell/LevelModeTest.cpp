// The level mode: the level screen's padlocks and pick, the cash shop, and a level's start,
// finish, time limit, win and game-over panels with their cash.
#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/render/MeshDrawer.h"
#include "platform/store/Store.h"
#include "shell/CollisionDetection.h"
#include "presentation/RacerPaint.h"
#include "shell/GamePlay.h"
#include "shell/LevelDriver.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/VehicleController.h"
#include "platform/input/Input.h"
#include "shell/TimerJeep.h"
#include "shell/VehicleSelection.h"
#include "tests/shell/ShellScene.h"

namespace vanta_test {
namespace {

using engine::Store;

// Plays the level mode through its scenes and reads the outcome back from the store, the labels
// and the shown panels. OpenLevel puts a level number into the shared LevelController, opens the
// level and refreshes the two pointers that the tests work with, so it has to run before Arrive or
// any use of the player's vehicle. Arrive hands a vehicle's shape straight to the finish, so a
// test sets the order of arrival by the order of its calls. Other tests let the clock run, with
// the controls idle or accelerate held.
class LevelModeTest : public ShellScene {
protected:
    void OpenLevel(int n) {
        // The number has to be in place before the scene opens, because the level spawned follows
        // from it: number 1 gives an object named Level1(Clone).
        LevelController::Instance().CurrentLevel = std::make_shared<LevelController>();
        LevelController::Instance().CurrentLevel->currentlevelNumber = n;
        Open("Level");
        game = Find("GamePlayManager")->Get<GamePlay>();
        finish = engine::Scene::FindFirst<CollisionDetection>();
        ASSERT_NE(finish, nullptr);
    }
    // A vehicle's body crossing the finish.
    void Arrive(engine::SceneObject* vehicle) {
        // A gtest ASSERT returns from the function it stands in, so a helper using one has to
        // return void.
        ASSERT_NE(vehicle, nullptr);
        // No physics step is involved: the trigger handler runs inside this call, and the place
        // given to a vehicle depends only on how many came before it.
        finish->OnEnterTrigger(*vehicle->Get<engine::BoxShape>());
    }
    std::vector<engine::SceneObject*> Opponents() { return engine::Scene::FindAllByTag("Opponent"); }

    // Both pointers belong to the scene OpenLevel opened last. A test that moves on to another
    // level has to call OpenLevel again before using them.
    GamePlay* game = nullptr;
    CollisionDetection* finish = nullptr;
};

TEST_F(LevelModeTest, TheLevelScreenOpensReachedLevelsAndPicksOne) {
    Store::SetString("PlayerName1", "Rider");
    // stored is the progression before the menu starts and kept is what the menu leaves of it. A
    // stored 3 opens levels 1 to 4, one past the furthest reached; 20 and 25 are both cut to 19,
    // and then all eight buttons are open.
    struct Case {
        int stored, kept, unlockedButtons;
    } cases[] = {{0, 0, 1}, {3, 3, 4}, {20, 19, 8}, {25, 19, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store::SetInt("OpenLevel", c.stored);
        Open("Menu");
        Click("Canvas/MainPanel/LevelsButton");
        EXPECT_EQ(Store::GetInt("OpenLevel"), c.kept);
        // Level 1 has no padlock to look for, so the count starts at 1 and each hidden padlock
        // from 2 to 8 adds one. With 3 stored, the padlocks of 2, 3 and 4 are gone, which makes 4.
        int open = 1;
        for (int level = 2; level <= 8; ++level) open += Shown("Canvas/LevelSelectPanel/Lock" + std::to_string(level)) ? 0 : 1;
        EXPECT_EQ(open, c.unlockedButtons);
    }
    // The last case left the progression at 19, so level 3 is open and takes the click.
    Click("Canvas/LevelSelectPanel/Level3");
    EXPECT_EQ(Active(), "Shop");
    EXPECT_EQ(Store::GetInt("LevelChecker"), 3);
    ASSERT_TRUE(LevelController::Instance().CurrentLevel);
    EXPECT_EQ(LevelController::Instance().CurrentLevel->currentlevelNumber, 3);
}

TEST_F(LevelModeTest, TheShopSellsForCashAndStartsTheLevelPastNinePercent) {
    Open("Shop");
    auto* shop = Find("ShopManager")->Get<VehicleSelection>();
    // A fresh game owns vehicle 0 and nothing else.
    EXPECT_EQ(Store::GetInt("Unlock0"), 1);
    EXPECT_TRUE(Shown("ShopCanvas/PlayButton"));
    EXPECT_FALSE(Shown("ShopCanvas/BuyButton"));
    // Vehicle 0 is the first, so there is nothing further to the left.
    EXPECT_FALSE(Widget<engine::Button>("ShopCanvas/LeftButton")->interactable);
    Click("ShopCanvas/RightButton");
    EXPECT_TRUE(Shown("ShopCanvas/BuyButton"));
    EXPECT_FALSE(Shown("ShopCanvas/PlayButton"));
    // The price list starts at the first vehicle for sale: price[0] belongs to vehicle 1, as
    // vehicle 0 is owned from the start.
    EXPECT_EQ(TextOf("ShopCanvas/PriceTag/Price"), std::to_string(shop->price[0]));

    // Too little cash: only the note and its animation.
    EXPECT_FALSE(Shown("ShopCanvas/EnoughCoin"));
    Click("ShopCanvas/BuyButton");
    ASSERT_TRUE(Shown("ShopCanvas/EnoughCoin"));
    EXPECT_TRUE(Find("ShopCanvas/EnoughCoin")->Get<engine::Animator>()->IsInState("TextAnimation"));
    EXPECT_EQ(Store::GetInt("Unlock1"), 0);
    // The note goes away by itself, with no click, within this time.
    Seconds(1.6f);
    EXPECT_FALSE(Shown("ShopCanvas/EnoughCoin"));

    // Exactly enough buys.
    Store::SetInt("Cash", shop->price[0]);
    Click("ShopCanvas/BuyButton");
    EXPECT_EQ(Store::GetInt("Unlock1"), 1);
    EXPECT_EQ(Store::GetInt("Cash"), 0);
    EXPECT_EQ(TextOf("ShopCanvas/CashBar/CashText"), "0");
    EXPECT_TRUE(Shown("ShopCanvas/PlayButton"));
    EXPECT_FALSE(Shown("ShopCanvas/PriceTag"));

    // The browse buttons stop at the ends.
    for (int i = 0; i < 3; ++i) Click("ShopCanvas/RightButton");
    EXPECT_EQ(shop->vehicleNo, 4);
    EXPECT_FALSE(Widget<engine::Button>("ShopCanvas/RightButton")->interactable);
    for (int i = 0; i < 3; ++i) Click("ShopCanvas/LeftButton");
    EXPECT_EQ(shop->vehicleNo, 1);
    EXPECT_TRUE(Shown("ShopCanvas/PlayButton"));

    // The level screen normally sets the level on the way to the shop. This test opened the shop
    // directly, so it sets one itself before PLAY loads the level.
    LevelController::Instance().CurrentLevel = std::make_shared<LevelController>();
    LevelController::Instance().CurrentLevel->currentlevelNumber = 1;
    Click("ShopCanvas/PlayButton");
    EXPECT_EQ(Store::GetInt("CarNo"), 1);
    EXPECT_TRUE(Shown("ShopCanvas/LoadingImage"));
    Frames(3);
    EXPECT_EQ(Active(), "Level");
}

TEST_F(LevelModeTest, TheFinishPaysByLevelAndPlaceAndLosesWhenEveryoneIsIn) {
    // In the winning cases the cash is 100 times the level whatever the place: level 3 pays 300
    // for second and for third. The place is the number of opponents already in plus one.
    // OpenLevel becomes the level won only when that is higher: 2 becomes 3 after level 3, while 5
    // stays 5.
    struct Case {
        int level;
        int openBefore;
        int opponentsFirst;  // -1: every opponent arrives first
        const char* position;
        int cash;
        int openAfter;
    } cases[] = {
        {1, 0, 0, " 1", 100, 1},   // the furthest level raises the progression
        {3, 2, 1, " 2", 300, 3},
        {3, 5, 2, " 3", 300, 5},   // an earlier level leaves it alone
        {5, 4, -1, "", 0, 4},      // everyone in before the player: lost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // gtest sets the fixture up once per test, not per case, so each case rebuilds it by hand.
        // The store is emptied too, as cash left from the case before would add to the sum checked
        // below, and the progression is written only after that.
        TearDown();
        SetUp();
        Store::DeleteAll();
        Store::SetInt("OpenLevel", c.openBefore);
        OpenLevel(c.level);
        Seconds(5.1f);  // past the intro and the countdown
        auto opponents = Opponents();
        ASSERT_EQ(static_cast<int>(opponents.size()), finish->TotalOpponents);
        // At least one opponent must still be on the road when the player arrives, or a case meant
        // as a win would turn into a loss. The -1 of the losing case passes this check by itself.
        ASSERT_GT(finish->TotalOpponents, c.opponentsFirst);
        const int first = c.opponentsFirst < 0 ? finish->TotalOpponents : c.opponentsFirst;
        for (int k = 0; k < first; ++k) Arrive(opponents[static_cast<size_t>(k)]);
        Arrive(game->playerVehicle());
        Seconds(3.1f);
        if (c.opponentsFirst < 0) {
            EXPECT_TRUE(Shown("LevelCanvas/GameOverPanel"));
            // A loss also takes the view away from the follow camera and back to the intro camera.
            EXPECT_FALSE(Shown("Cameras/FollowCamera"));
            EXPECT_TRUE(Shown("CameraParent/IntroCamera"));
            EXPECT_FALSE(Shown("LevelCanvas/GameWinPanel"));
        } else {
            EXPECT_TRUE(Shown("LevelCanvas/GameWinPanel"));
            // The leading space is part of the label's text, here and in the cash below.
            EXPECT_EQ(TextOf("LevelCanvas/GameWinPanel/ReachCount"), c.position);
            EXPECT_EQ(TextOf("LevelCanvas/GameWinPanel/CashText"), " " + std::to_string(c.cash));
        }
        // Win and loss alike slow the clock to a thousandth instead of stopping it.
        EXPECT_NEAR(engine::Clock::scale(), 0.001f, 1e-6);
        EXPECT_EQ(Store::GetInt("Cash"), c.cash);
        EXPECT_EQ(Store::GetInt("OpenLevel"), c.openAfter);
    }
}

TEST_F(LevelModeTest, TheLastLevelHasNoNextLevelAndNextLevelPlaysOn) {
    OpenLevel(8);
    Arrive(game->playerVehicle());
    EXPECT_FALSE(Shown("LevelCanvas/GameWinPanel/NextLevelButton"));

    OpenLevel(2);
    // Written after the level has opened but before the arrival, so the finish raises 1 to 2 from
    // what the store holds at that moment.
    Store::SetInt("OpenLevel", 1);
    Arrive(game->playerVehicle());
    Click("LevelCanvas/GameWinPanel/NextLevelButton");
    EXPECT_EQ(Active(), "Level");
    // The level being played is now 3 while the stored progression stays at 2, the furthest level
    // won; it moves on only with the next win.
    EXPECT_EQ(LevelController::Instance().CurrentLevel->currentlevelNumber, 3);
    EXPECT_NE(engine::Scene::FindByName("Level3(Clone)"), nullptr);
    EXPECT_EQ(Store::GetInt("OpenLevel"), 2);
    EXPECT_FLOAT_EQ(engine::Clock::scale(), 1.f);  // the timer starts the clock again
}

TEST_F(LevelModeTest, TheStartHoldsEveryoneForFiveSecondsAndPauseSlowsTime) {
    // The vehicle number is read as the level opens: 2 brings out PlayerCar2.
    Store::SetInt("CarNo", 2);
    OpenLevel(1);
    engine::SceneObject* player = game->playerVehicle();
    ASSERT_EQ(player, Find("Cars/PlayerCar2"));
    EXPECT_TRUE(player->activeFlag());
    const auto start = Find("Level1(Clone)/PlayerPosition")->transform().position();
    EXPECT_NEAR(engine::Distance(player->transform().position(), start), 0.f, 0.01f);
    // A kinematic body is not moved by forces, which keeps the vehicle on its start position.
    EXPECT_TRUE(player->Get<engine::RigidBody>()->kinematic);
    // At 4.1 seconds the count is at its second-last picture and everyone is still held. One
    // second more, at 5.1, lets go of the player and the opponents together, and by 6.2 the last
    // picture is gone.
    Seconds(4.1f);
    EXPECT_TRUE(Shown("LevelCanvas/Countdown/Start2"));
    EXPECT_FALSE(Shown("LevelCanvas/Countdown/Start1"));
    EXPECT_TRUE(player->Get<engine::RigidBody>()->kinematic);
    EXPECT_FALSE(Vanta::VehicleController::Of(*player)->controllable) << "deaf to its controls before \"1\"";
    Seconds(1.f);
    EXPECT_FALSE(player->Get<engine::RigidBody>()->kinematic);
    EXPECT_TRUE(Vanta::VehicleController::Of(*player)->controllable) << "the countdown hands control to the player";
    for (auto* o : Opponents()) EXPECT_FALSE(o->Get<engine::RigidBody>()->kinematic);
    EXPECT_TRUE(Shown("LevelCanvas/Countdown/Start1"));
    Seconds(1.1f);
    for (const char* n : {"Start3", "Start2", "Start1"})
        EXPECT_FALSE(Shown(std::string("LevelCanvas/Countdown/") + n)) << n << " still hangs over the road";

    Click("LevelCanvas/PauseButton");
    EXPECT_NEAR(engine::Clock::scale(), 0.001f, 1e-6);
    Click("LevelCanvas/PausePanel/ResumeButton");
    EXPECT_FLOAT_EQ(engine::Clock::scale(), 1.f);
}

TEST_F(LevelModeTest, APlayerHoldingAccelerateWinsTheFirstLevel) {
    // The player's own controls, as a keyboard gives them: accelerate held from the start.
    engine::ScriptedInput::Install().PressKey(engine::Key::UpArrow);
    OpenLevel(1);
    // About five of these seconds go to the start's hold, which leaves some 35 for driving.
    Seconds(40.f);
    EXPECT_TRUE(Shown("LevelCanvas/GameWinPanel"));
    EXPECT_EQ(TextOf("LevelCanvas/GameWinPanel/ReachCount"), " 1");
    EXPECT_EQ(Store::GetInt("Cash"), 100);
    EXPECT_EQ(Store::GetInt("OpenLevel"), 1);
}

// The shop's five vehicles are five vehicles: each one bought drives as its own, in its own paint.
TEST_F(LevelModeTest, EachOfTheFiveShopVehiclesIsItsOwnVehicle) {
    // Each vehicle is boiled down to one line of text: its name, the colour of its first painted
    // part and, for a car, the engine torque. Two vehicles may share some of these, but not the
    // whole line.
    std::vector<std::string> seen;
    for (int carNo = 0; carNo < 5; ++carNo) {
        Store::SetInt("CarNo", carNo);
        OpenLevel(1);
        Frames(2);
        engine::SceneObject* player = game->playerVehicle();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player, Find("Cars/PlayerCar" + std::to_string(carNo)));
        auto* paint = player->Get<Vanta::RacerPaint>();
        ASSERT_NE(paint, nullptr);
        const engine::Color c = paint->paintedParts.front()->material()->color;
        std::string what = paint->vehicle + " " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
        // A vehicle without a Car_Controller has no torque to add, so its name and colour alone
        // must set it apart.
        if (auto* car = player->Get<Vanta::Car_Controller>()) what += " " + std::to_string(car->engineTorque);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), what), 0) << "vehicle " << carNo << " is a copy: " << what;
        seen.push_back(what);
    }
}

TEST_F(LevelModeTest, TheTimerCountsDownAndEndsTheLevelOnce) {
    struct Case {
        float left;
        const char* shown;
    } cases[] = {{125.4f, "2 : 05"}, {59.9f, "00 : 59"}, {600.f, "10 : 00"}, {9.5f, "00 : 09"}};
    // Seconds are cut down, not rounded: 125.4 is 2 minutes and 5 seconds, and 59.9 still shows
    // 59. Seconds have two digits; minutes show as 00 below one minute, but as a plain 2 above it.
    for (const Case& c : cases) EXPECT_EQ(TimerJeep::Format(c.left), c.shown) << c.left;

    OpenLevel(1);
    auto* timer = Find("GamePlayManager")->Get<TimerJeep>();
    // Shortened after the level has opened, so the time is up within the next second.
    timer->totalTime = 0.5f;
    Seconds(1.f);
    EXPECT_EQ(log->Count("entered"), 1);
    // Three more seconds with the time already up must not log the end a second time.
    Seconds(3.f);
    EXPECT_EQ(log->Count("entered"), 1);
    EXPECT_TRUE(Shown("LevelCanvas/GameOverPanel"));
}

}  // namespace
}  // namespace vanta_test
