// The race menu as a player works it: buying with too little and with exactly enough,
// browsing round the turntable, paint and rims, upgrades, race settings, the race start and
// the level progression that opens tracks.
#include <set>

#include "platform/store/Store.h"
#include "shell/MenuManager.h"
#include "shell/TrackPreview.h"
#include "tests/shell/ShellScene.h"

namespace vanta_test {
namespace {

using engine::Store;
using Vanta::MenuManager;

// Works the race menu by clicking its widgets by path, then compares the labels, the menu's own
// state and the store. OpenMenu loads the menu scene afresh with a chosen balance and stops on the
// vehicle page, from where the tests go on to customizing, the track card or a race. The store is
// what lasts between menu starts, so calling OpenMenu again stands for the next launch. The menu
// pointer belongs to the scene loaded last and has to be fetched again after any other load.
class RaceMenuTest : public ShellScene {
protected:
    void OpenMenu(int currency = -1) {  // -1: the currency stored
        // The balance is written before the scene opens. Without an argument the stored one stays,
        // which lets a test restart the menu with the money it has left.
        if (currency >= 0) Store::SetInt("Currency", currency);
        Store::SetString("PlayerName1", "Rider");
        Open("Menu");
        menu = Find("Menu_Manager")->Get<MenuManager>();
        Click("Canvas/MainPanel/RaceButton");
        ASSERT_EQ(menu->state, MenuManager::State::VehicleSelect);
    }
    // Valid only for the menu scene loaded last. Tests that load the menu without OpenMenu fetch
    // it again themselves.
    MenuManager* menu = nullptr;
};

TEST_F(RaceMenuTest, ThePlayerLandsOnTheMainMenuAndBackStepsOutToIt) {
    Open("Menu");
    menu = Find("Menu_Manager")->Get<MenuManager>();
    EXPECT_EQ(menu->state, MenuManager::State::Main);
    EXPECT_TRUE(Shown("Canvas/MainPanel"));
    Click("Canvas/MainPanel/RaceButton");
    EXPECT_EQ(TextOf("Canvas/MenuState"), "VEHICLE SELECT");
    EXPECT_FALSE(Shown("Canvas/MainPanel"));
    Click("Canvas/SettingsButton");
    EXPECT_EQ(TextOf("Canvas/MenuState"), "SETTINGS");
    Click("Canvas/SettingsPanel/CloseButton");
    // Closing the settings goes back to the page they were opened from, here the vehicle page and
    // not the main one.
    EXPECT_EQ(menu->state, MenuManager::State::VehicleSelect);
    Click("Canvas/VehicleSelectPanel/BackButton");
    EXPECT_EQ(menu->state, MenuManager::State::Main);
    // QUIT asks first: CANCEL stays, QUIT leaves.
    Click("Canvas/MainPanel/QuitButton");
    EXPECT_FALSE(engine::App::quitRequested());
    EXPECT_TRUE(Shown("Canvas/QuitPanel"));
    Click("Canvas/QuitPanel/CloseButton");
    EXPECT_FALSE(Shown("Canvas/QuitPanel"));
    EXPECT_FALSE(engine::App::quitRequested());
    Click("Canvas/MainPanel/QuitButton");
    Click("Canvas/QuitPanel/QuitButton");
    EXPECT_TRUE(engine::App::quitRequested());
    // The request is held by the App and not by the scene, so it is taken back before other tests
    // run.
    engine::App::ClearQuit();
}

TEST_F(RaceMenuTest, TooLittleCurrencyOnlyExplainsAndExactlyEnoughBuys) {
    OpenMenu(0);
    Click("Canvas/NextArrow");  // the second vehicle, 1,000
    EXPECT_EQ(TextOf("Canvas/ItemPrice"), " 1,000");
    EXPECT_TRUE(Shown("Canvas/VehicleSelectPanel/BuyVehicleButton"));
    EXPECT_FALSE(Shown("Canvas/VehicleSelectPanel/SelectVehicleButton"));
    Click("Canvas/VehicleSelectPanel/BuyVehicleButton");
    EXPECT_TRUE(Shown("Canvas/PromptPanel"));
    EXPECT_EQ(TextOf("Canvas/PromptPanel/PromptTitle"), "NOT ENOUGH CURRENCY");
    EXPECT_EQ(TextOf("Canvas/PromptPanel/PromptText"), "You do not have enough currency to buy this vehicle");
    // This dialog only informs, so it has a single button; the one that asks for a purchase has
    // CANCEL as well.
    EXPECT_FALSE(Shown("Canvas/PromptPanel/CancelButton"));
    Click("Canvas/PromptPanel/AcceptButton");
    EXPECT_FALSE(Shown("Canvas/PromptPanel"));
    EXPECT_EQ(Store::GetInt("Currency"), 0);
    // No key may be written at all. A vehicle's ownership is kept under its own name.
    EXPECT_FALSE(Store::Has("Vanta Torque"));

    // Exactly the price: 1000 less 1000 leaves 0, so a balance equal to the price is enough.
    OpenMenu(1000);
    Click("Canvas/NextArrow");
    Click("Canvas/VehicleSelectPanel/BuyVehicleButton");
    EXPECT_EQ(TextOf("Canvas/PromptPanel/PromptTitle"), "CONFIRM ACTION");
    EXPECT_EQ(TextOf("Canvas/PromptPanel/PromptText"), "Do you really want to purchase this vehicle?");
    // Cancelling first changes nothing.
    Click("Canvas/PromptPanel/CancelButton");
    EXPECT_EQ(Store::GetInt("Currency"), 1000);
    Click("Canvas/VehicleSelectPanel/BuyVehicleButton");
    Click("Canvas/PromptPanel/AcceptButton");
    EXPECT_EQ(Store::GetInt("Currency"), 0);
    EXPECT_EQ(Store::GetInt("Vanta Torque"), 1);
    EXPECT_EQ(TextOf("Canvas/PlayerCurrency"), " $0");
    EXPECT_TRUE(Shown("Canvas/VehicleSelectPanel/SelectVehicleButton"));
    // An owned vehicle has no price, so the label is emptied.
    EXPECT_EQ(TextOf("Canvas/ItemPrice"), "");
}

TEST_F(RaceMenuTest, BrowsingWrapsRoundAndTheTurntableKeepsItsAngle) {
    OpenMenu(0);
    const int count = static_cast<int>(menu->menuVehicles.size());
    ASSERT_GE(count, 2);
    Seconds(2);  // the turntable turns the shown model
    // The angle is noted before the step, because the next model must take it over instead of
    // starting from its own.
    const engine::Quaternion angle = menu->menuVehicles[0].vehicle->rotation();
    Click("Canvas/PrevArrow");
    // A step back from the first vehicle lands on the last, and the step forward below returns
    // from the last to the first.
    EXPECT_EQ(menu->shownVehicle(), count - 1);
    EXPECT_TRUE(menu->menuVehicles[static_cast<size_t>(count - 1)].vehicle->sceneObject().activeFlag());
    EXPECT_FALSE(menu->menuVehicles[0].vehicle->sceneObject().activeFlag());
    const engine::Quaternion carried = menu->menuVehicles[static_cast<size_t>(count - 1)].vehicle->rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value. The product
    // is the cosine of half the angle between the two, so 2e-4 allows about 0.04 radians, a little
    // over two degrees.
    EXPECT_NEAR(std::abs(glm::dot(angle, carried)), 1.0, 2e-4);  // at most a frame's turn apart
    Click("Canvas/NextArrow");
    EXPECT_EQ(menu->shownVehicle(), 0);
    EXPECT_EQ(TextOf("Canvas/VehicleSelectPanel/VehicleName"), menu->menuVehicles[0].name);
}

TEST_F(RaceMenuTest, PaintIsBoughtPerVehicleAndUpgradesStopAtTheTop) {
    OpenMenu(1000);
    Click("Canvas/VehicleSelectPanel/CustomizeButton");
    EXPECT_EQ(TextOf("Canvas/MenuState"), "CUSTOMIZE");
    EXPECT_EQ(TextOf("Canvas/CustomizePanel/ColorsPanel/PaintBlue/Price"), "250");
    Click("Canvas/CustomizePanel/ColorsPanel/PaintBlue");
    Click("Canvas/CustomizePanel/ColorsPanel/RimsGold");
    // The cart adds up one choice of each kind: 250 for the paint and 400 for the rims. Out of
    // 1000 that leaves 350.
    EXPECT_EQ(menu->cartTotal(), 650);
    EXPECT_EQ(TextOf("Canvas/ItemPrice"), " 650");
    // A cart with something to pay for shows BUY. One with only owned items shows APPLY, as with
    // the red paint below.
    EXPECT_TRUE(Shown("Canvas/CustomizePanel/BuyButton"));
    EXPECT_FALSE(Shown("Canvas/CustomizePanel/ApplyButton"));
    Click("Canvas/CustomizePanel/BuyButton");
    EXPECT_EQ(TextOf("Canvas/PromptPanel/PromptText"), "Do you really want to make this purchase?");
    Click("Canvas/PromptPanel/AcceptButton");
    EXPECT_EQ(Store::GetInt("Currency"), 350);
    // Two kinds of key are written for each kind of item. One ends its item number with the
    // vehicle's name and marks that item as owned; the other, starting with Current, holds the
    // number of the item worn. Both carry the vehicle's name, so paint bought for one vehicle is
    // not owned for another.
    EXPECT_EQ(Store::GetInt("BodyColor1Vanta Sprint"), 1);
    EXPECT_EQ(Store::GetInt("CurrentBodyColor" "Vanta Sprint"), 1);
    EXPECT_EQ(Store::GetInt("VehicleRim1Vanta Sprint"), 1);
    EXPECT_EQ(Store::GetInt("CurrentRim" "Vanta Sprint"), 1);
    EXPECT_EQ(menu->state, MenuManager::State::VehicleSelect);
    // The model on the turntable wears the paint at once, from the same index 1 that was stored.
    EXPECT_EQ(menu->menuVehicles[0].vehicleBody->color, menu->bodyColors[1].visualUpgrade[0].texture);

    // Owned paint shows as owned and applies for free.
    Click("Canvas/VehicleSelectPanel/CustomizeButton");
    EXPECT_EQ(TextOf("Canvas/CustomizePanel/ColorsPanel/PaintBlue/Price"), "Owned");
    Click("Canvas/CustomizePanel/ColorsPanel/PaintRed");
    EXPECT_TRUE(Shown("Canvas/CustomizePanel/ApplyButton"));
    Click("Canvas/CustomizePanel/ApplyButton");
    // Red is item 0. Applying it changes only what is worn, and the balance stays at 350.
    EXPECT_EQ(Store::GetInt("CurrentBodyColor" "Vanta Sprint"), 0);
    EXPECT_EQ(Store::GetInt("Currency"), 350);

    // Too little for an upgrade: the dialog; at the top of a bar: nothing charged.
    Click("Canvas/VehicleStats/UpgradeSpeed");
    EXPECT_EQ(TextOf("Canvas/PromptPanel/PromptText"), "You do not have enough currency to upgrade this vehicle");
    Click("Canvas/PromptPanel/AcceptButton");
    // The key is the vehicle's name and the stat's name joined without a space. 1.0 is a full bar.
    Store::SetFloat("Vanta Sprintspeed", 1.0f);
    // 350 and 650 make 1000, enough for an upgrade, so only the full bar can be what stops the
    // next purchase.
    Vanta::PlayerData::AddCurrency(650);
    Frames(1);
    Click("Canvas/VehicleStats/UpgradeSpeed");
    EXPECT_EQ(Store::GetInt("Currency"), 1000);
    Click("Canvas/VehicleStats/UpgradeBraking");
    // The braking bar was not full, so this one is charged: 1000 less 500.
    EXPECT_EQ(Store::GetInt("Currency"), 500);
    // The value stored and the one the menu shows for the vehicle must stay the same, here 0.7
    // after one step.
    EXPECT_NEAR(Store::GetFloat("Vanta Sprintbraking"), menu->menuVehicles[0].braking, 1e-6);
    EXPECT_NEAR(Store::GetFloat("Vanta Sprintbraking"), 0.7f, 1e-5);
}

TEST_F(RaceMenuTest, TheTrackCardStartsARaceWithItsSettings) {
    OpenMenu(0);
    Click("Canvas/VehicleSelectPanel/SelectVehicleButton");
    EXPECT_EQ(TextOf("Canvas/MenuState"), "TRACK SELECT");
    EXPECT_EQ(Store::GetInt("SelectedVehicle"), 0);
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/BestTime"), "--:--:--");
    // The pickers start from the first race type and difficulty, whatever the card shows.
    Click("Canvas/TrackSelectPanel/RaceTypePlus");
    // One step on from Circuit. Of the two steps back that follow, the first returns to Circuit
    // and the second changes nothing: the list stops at its start and does not wrap round.
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/RaceType"), "LapKnockout");
    Click("Canvas/TrackSelectPanel/RaceTypeMinus");
    Click("Canvas/TrackSelectPanel/RaceTypeMinus");
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/RaceType"), "Circuit");
    Click("Canvas/TrackSelectPanel/AiDifficultyPlus");
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/AiDifficulty"), "Easy");
    Click("Canvas/TrackSelectPanel/AiDifficultyPlus");
    // This spelling is the text that is shown and stored, and the race's own value is named the
    // same way, so it has to match letter for letter.
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/AiDifficulty"), "Meduim");
    // More presses than there is room for: the laps stop at 10, and the opponents below stop at 5.
    for (int i = 0; i < 12; ++i) Widget<engine::Button>("Canvas/TrackSelectPanel/LapCountPlus")->Click();
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/LapCount"), "10");
    for (int i = 0; i < 9; ++i) Widget<engine::Button>("Canvas/TrackSelectPanel/AiCountPlus")->Click();
    EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/AiCount"), "5");
    Click("Canvas/TrackSelectPanel/RaceStartButton");
    // The race is told the vehicle by the name it spawns under, not by the name on the card: the
    // menu's Vanta Sprint is BikeA here.
    EXPECT_EQ(Store::GetString("PlayerVehicle"), "BikeA");
    EXPECT_EQ(Store::GetString("RaceType"), "Circuit");
    EXPECT_EQ(Store::GetString("AiDifficulty"), "Meduim");
    EXPECT_EQ(Store::GetInt("Laps"), 10);
    EXPECT_EQ(Store::GetInt("Opponents"), 5);
    // The race settings and the reward reach the race through the store, so all of them have to be
    // written before the track loads.
    EXPECT_EQ(Store::GetInt("RaceReward"), menu->menuTracks[0].raceRewardText);
    EXPECT_TRUE(Store::Has("levelno"));
    EXPECT_TRUE(Shown("Canvas/LoadingPanel"));
    Frames(4);
    EXPECT_EQ(Active(), menu ? "Track1" : "");
    auto* race = Vanta::RaceManager::instance;
    ASSERT_NE(race, nullptr);
    // What was stored as text has arrived in the race as its own type and difficulty.
    EXPECT_EQ(race->_raceType, Vanta::RaceManager::RaceType::Circuit);
    EXPECT_EQ(race->totalLaps, 10);
    for (auto* o : engine::Scene::FindAllByTag("Opponent")) {
        // Opponents without an OpponentControl have no difficulty to check and are passed over.
        if (auto* ai = o->Get<Vanta::OpponentControl>()) {
            EXPECT_EQ(ai->difficulty, Vanta::OpponentControl::AiDifficulty::Meduim);
        }
    }
}

TEST_F(RaceMenuTest, TheLevelProgressionOpensTracksAndIsCappedAt19) {
    Store::SetInt("OpenLevel", 25);
    OpenMenu(0);
    // The menu writes the capped value back to the store, and at 19 every track is open.
    EXPECT_EQ(Store::GetInt("OpenLevel"), 19);
    for (const auto& t : menu->menuTracks) EXPECT_TRUE(t.unlocked) << t.name;

    // Without the progression the tracks beyond the first are locked; bought all at once,
    // they stay bought at the next start, with the currency paid for them gone.
    Store::SetInt("OpenLevel", 0);
    OpenMenu(100000);
    // Tracks that were open only through the progression are locked again once it is back at 0:
    // reaching a track is not stored as buying it.
    for (size_t k = 1; k < menu->menuTracks.size(); ++k) EXPECT_FALSE(menu->menuTracks[k].unlocked);
    Click("Canvas/VehicleSelectPanel/SelectVehicleButton");
    Click("Canvas/TrackSelectPanel/AllTracksButton");
    Click("Canvas/AllTracksUnlock/BuyAllButton");
    // All tracks together cost 15000, taken from the 100000 set above.
    EXPECT_EQ(Store::GetInt("Currency"), 85000);
    for (const auto& t : menu->menuTracks) EXPECT_TRUE(t.unlocked);
    // Called without a balance on purpose, so this start finds the 85000 left over and must
    // neither charge again nor give anything back.
    OpenMenu();
    EXPECT_EQ(Store::GetInt("Currency"), 85000);
    for (const auto& t : menu->menuTracks) EXPECT_TRUE(t.unlocked) << t.name << " is locked again";
}

TEST_F(RaceMenuTest, AfterARewardedRaceTheMenuOpensOnTheTrackPage) {
    // This flag is static, so it outlives the race scene and tells the next menu start which page
    // to open.
    Vanta::RaceManager::OnNextClick = true;
    Store::SetString("PlayerName1", "Rider");
    engine::Scenes::LoadNow("Track1");
    // LoadNow has switched the scene by the time it returns, while Load takes effect in the frames
    // that follow, so a few have to run before the menu is looked up.
    engine::Scenes::Load("Menu");
    Frames(2);
    ASSERT_EQ(Active(), "Menu");
    menu = Find("Menu_Manager")->Get<MenuManager>();
    EXPECT_EQ(menu->state, MenuManager::State::TrackSelect);
    EXPECT_EQ(TextOf("Canvas/MenuState"), "TRACK SELECT");
    Click("Canvas/TrackSelectPanel/ChangeVehicleButton");
    // Leaving the track page for the vehicles clears the flag, so a later menu start is not sent
    // to the track page again.
    EXPECT_FALSE(Vanta::RaceManager::OnNextClick);
    EXPECT_EQ(menu->state, MenuManager::State::VehicleSelect);
}

// The card's picture is each track's own layout, drawn inside the picture as the player
// steps through the tracks; a layout that cannot be read leaves the plain ground.
TEST_F(RaceMenuTest, TheTrackCardShowsEachTracksLayout) {
    OpenMenu(0);
    Click("Canvas/VehicleSelectPanel/SelectVehicleButton");
    // The picture and the preview sit on the same object: one is the ground, the other draws the
    // pieces on it.
    auto* ground = Widget<engine::Image>("Canvas/TrackSelectPanel/TrackImage");
    auto* preview = Widget<TrackPreview>("Canvas/TrackSelectPanel/TrackImage");
    ASSERT_TRUE(ground && preview);
    const engine::Vector4 box = ground->ScreenRect();
    // A layout's name with its number of pieces identifies a picture. A set keeps equal pairs
    // once, so its size falls short of the number of tracks if two cards show the same.
    std::set<std::pair<std::string, int>> seen;
    for (const auto& t : menu->menuTracks) {
        EXPECT_EQ(preview->shownLayout(), "Tracks/" + t.sceneName + "Layout") << t.name;
        EXPECT_GT(preview->pieceCount(), 100) << t.name;
        seen.insert({preview->shownLayout(), preview->pieceCount()});
        int shown = 0;
        for (engine::Image* piece : engine::Scene::FindAll<engine::Image>()) {
            // The ground itself is not a piece, and pieces that are switched off do not show.
            if (&piece->sceneObject() == &ground->sceneObject() || !piece->sceneObject().activeWithParents()) continue;
            bool under = false;
            // Climbs through all the parents, as a piece need not be a direct child of the ground.
            // Once the ground is met, the flag stays true.
            for (engine::Transform* p = piece->transform().parent(); p; p = p->parent()) under |= p == &ground->transform();
            if (!under) continue;
            ++shown;
            const engine::Vector4 r = piece->ScreenRect();
            // A rectangle holds its corner in x and y and its size in z and w. Only the centre of
            // a piece must lie inside the picture, so one at the edge may reach over it by half
            // its size.
            const float cx = r.x + r.z * 0.5f, cy = r.y + r.w * 0.5f;
            EXPECT_TRUE(cx > box.x && cx < box.x + box.z && cy > box.y && cy < box.y + box.w) << t.name << " drawn off its picture";
        }
        // The images counted on the screen must match the preview's own number; a piece left over
        // from the track before would make the count too high.
        EXPECT_EQ(shown, preview->pieceCount()) << t.name << ": another track's pieces still show";
        // Steps on after each track, so the loop ends one step past the last and the card is back
        // on the first.
        Click("Canvas/NextArrow");
    }
    EXPECT_EQ(seen.size(), menu->menuTracks.size()) << "two tracks show the same picture";
    EXPECT_EQ(preview->shownLayout(), "Tracks/" + menu->menuTracks[0].sceneName + "Layout") << "back to the first";

    // Changing the picture's name is enough: the preview notices it by the next frame and, finding
    // no such layout, takes its pieces away.
    ground->sprite = "Tracks/NoSuchLayout";
    Frames(1);
    EXPECT_EQ(preview->pieceCount(), 0);
    // A line that does not hold two finite numbers is skipped and the rest is kept: the second
    // text has six lines, loses three and still gives 3 points. Two points alone give none.
    for (const auto& [text, points] : std::vector<std::pair<std::string, size_t>>{
             {"0 0\n10 0\n10 10\n", 3}, {"0 0\nhalf a line\n10 0\nnan 4\n10 10\n5\n", 3}, {"0 0\n10 0\n", 0}, {"", 0}})
        EXPECT_EQ(TrackPreview::ParseLayout(text).size(), points) << text;
}

// The race settings picked on a track's card are still on it after the race: the card of the
// track raced shows them (and the page opens on it), whichever way the menu starts again.
TEST_F(RaceMenuTest, TheTrackCardKeepsThePlayersSettingsAfterARace) {
    // The second race starts from what the first kept.
    for (bool rewarded : {false, true}) {
        SCOPED_TRACE(rewarded ? "a race won" : "a race lost");
        // Harbour Lights is not the first track, and tracks beyond the first are locked without
        // progression. 2 is enough to start a race on it.
        Store::SetInt("OpenLevel", 2);
        OpenMenu(0);
        Click("Canvas/VehicleSelectPanel/SelectVehicleButton");
        // The number of steps is limited, so a missing track ends in the check below instead of an
        // endless search.
        for (int i = 0; i < 4 && TextOf("Canvas/TrackSelectPanel/TrackName") != "Harbour Lights"; ++i) Click("Canvas/NextArrow");
        ASSERT_EQ(TextOf("Canvas/TrackSelectPanel/TrackName"), "Harbour Lights");
        // Read from the card and not written as fixed numbers, because the second round starts
        // from what the first one changed.
        const int laps = std::stoi(TextOf("Canvas/TrackSelectPanel/LapCount"));
        const int opponents = std::stoi(TextOf("Canvas/TrackSelectPanel/AiCount"));
        Click("Canvas/TrackSelectPanel/LapCountPlus");
        Click("Canvas/TrackSelectPanel/AiCountMinus");
        Click("Canvas/TrackSelectPanel/AiCountMinus");
        Click("Canvas/TrackSelectPanel/RaceTypePlus");
        Click("Canvas/TrackSelectPanel/RaceStartButton");
        Frames(4);
        ASSERT_EQ(Active(), "Harbour");
        // Set after the race has loaded and before the menu does, as the menu start goes by it.
        Vanta::RaceManager::OnNextClick = rewarded;
        engine::Scenes::Load("Menu");
        Frames(2);
        ASSERT_EQ(Active(), "Menu");
        menu = Find("Menu_Manager")->Get<MenuManager>();
        // Only a rewarded race opens the menu on the track page. After the other one the player is
        // on the vehicle page and has to go on from there.
        if (!rewarded) Click("Canvas/VehicleSelectPanel/SelectVehicleButton");  // back on the vehicle page
        for (const auto& v : menu->menuVehicles) EXPECT_FALSE(v.vehicle->sceneObject().activeWithParents()) << v.name << " shows on the track page";
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/TrackName"), "Harbour Lights");
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/LapCount"), std::to_string(laps + 1));
        // Two presses of minus take two opponents off, but never below none: from 3 the first
        // round leaves 1 and the second 0.
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/AiCount"), std::to_string(std::max(0, opponents - 2)));
        // The same in both rounds, although PLUS was pressed in each: the picker starts from the
        // first race type every time, not from the one on the card.
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/RaceType"), "LapKnockout");
        Click("Canvas/NextArrow");
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/LapCount"), "3") << "another track keeps its own";
    }
    // What is stored is read as the card's buttons would allow it; a level no track has, or a
    // name no race type has, changes nothing.
    struct Case {
        // The first four fields are written to the store, and the last three are what the card
        // must make of them.
        int level, laps, opponents;
        const char* type;
        const char* shownLaps;
        const char* shownOpponents;
        const char* shownType;
    };
    // Laps are held between 1 and 10 and opponents between 0 and 5: 50 laps become 10, none become
    // 1, -3 opponents become 0 and 9 become 5. A valid value is still taken when the one beside it
    // is not: the unknown type of the first case leaves Circuit, but its laps count.
    for (const Case& c : {Case{1, 50, -3, "Sprint", "10", "0", "Circuit"}, Case{1, 0, 9, "Elimination", "1", "5", "Elimination"},
                          Case{77, 5, 1, "Drift", "3", "3", "Circuit"}}) {
        Store::SetInt("levelno", c.level);
        Store::SetInt("Laps", c.laps);
        Store::SetInt("Opponents", c.opponents);
        Store::SetString("RaceType", c.type);
        OpenMenu(0);
        Click("Canvas/VehicleSelectPanel/SelectVehicleButton");
        // Level 77 belongs to no track, so the page opens on the first one with its own 3 laps and
        // 3 opponents.
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/TrackName"), "Lakeside Circuit");
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/LapCount"), c.shownLaps) << c.level << " " << c.laps;
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/AiCount"), c.shownOpponents) << c.opponents;
        EXPECT_EQ(TextOf("Canvas/TrackSelectPanel/RaceType"), c.shownType) << c.type;
    }
}

// The padlock beside the price is on exactly while a vehicle not owned is shown.
TEST_F(RaceMenuTest, ThePadlockShowsOnlyOnAVehicleNotOwned) {
    OpenMenu(0);
    // Looks the image up on each call and asks for what the player sees: the image has to be
    // enabled and every object above it active.
    auto padlock = [&] {
        auto* img = Widget<engine::Image>("Canvas/Locked");
        return img && img->enabled() && img->sceneObject().activeWithParents();
    };
    EXPECT_FALSE(padlock()) << "the free vehicle";
    Click("Canvas/NextArrow");
    EXPECT_TRUE(padlock()) << "a vehicle for sale";
    Click("Canvas/PrevArrow");
    Click("Canvas/VehicleSelectPanel/CustomizeButton");
    EXPECT_EQ(TextOf("Canvas/MenuState"), "CUSTOMIZE");
    EXPECT_FALSE(padlock()) << "customizing the vehicle owned";
    // Paint waiting in the cart is not owned either, but the padlock speaks for the vehicle alone.
    Click("Canvas/CustomizePanel/ColorsPanel/PaintBlue");
    EXPECT_FALSE(padlock()) << "with paint in the cart";
    // Left without buying, so the next step starts from the vehicle page again.
    Click("Canvas/CustomizePanel/BackButton");
    Click("Canvas/NextArrow");
    EXPECT_TRUE(padlock());
}

TEST_F(RaceMenuTest, SettingsAreStoredAsTheyChange) {
    OpenMenu(0);
    Click("Canvas/SettingsButton");
    Widget<engine::Slider>("Canvas/SettingsPanel/MasterVolume")->Drag(0.25f);
    EXPECT_FLOAT_EQ(Store::GetFloat("MasterVolume"), 0.25f);
    // The next of the three levels, going from 2 back to 0, so the choice differs from the current
    // one and a change can be seen.
    const int level = (engine::Quality::Level() + 1) % 3;
    Widget<engine::Dropdown>("Canvas/SettingsPanel/GraphicLevel")->Select(level);
    EXPECT_EQ(Store::GetInt("GraphicLevel"), level);
    // The level is applied at once and not only stored for the next start.
    EXPECT_EQ(engine::Quality::Level(), level);
    Type("Canvas/SettingsPanel/PlayerName", "Menu Name");
    EXPECT_EQ(Store::GetString("PlayerName"), "Menu Name");
    // The two steering toggles act as a pair over one stored value: switching one on switches the
    // other off.
    Widget<engine::Toggle>("Canvas/SettingsPanel/TiltSteer")->Tap();
    EXPECT_EQ(Store::GetString("MobileControlType"), "Tilt");
    EXPECT_FALSE(Widget<engine::Toggle>("Canvas/SettingsPanel/TouchSteer")->checked);
    Widget<engine::Toggle>("Canvas/SettingsPanel/TouchSteer")->Tap();
    EXPECT_EQ(Store::GetString("MobileControlType"), "Touch");
    EXPECT_FALSE(Widget<engine::Toggle>("Canvas/SettingsPanel/TiltSteer")->checked);
    Widget<engine::Toggle>("Canvas/SettingsPanel/AutoAcceleration")->Tap();
    // Stored as the text True, not as a number.
    EXPECT_EQ(Store::GetString("AutoAcceleration"), "True");

    // The next start shows what was stored.
    OpenMenu(0);
    Click("Canvas/SettingsButton");
    EXPECT_FLOAT_EQ(Widget<engine::Slider>("Canvas/SettingsPanel/MasterVolume")->value, 0.25f);
    // OpenMenu has just written Rider under PlayerName1, yet the field must show the name stored
    // under PlayerName.
    EXPECT_EQ(Widget<engine::InputField>("Canvas/SettingsPanel/PlayerName")->text.get(), "Menu Name");
    EXPECT_TRUE(Widget<engine::Toggle>("Canvas/SettingsPanel/AutoAcceleration")->checked);
    EXPECT_TRUE(Widget<engine::Toggle>("Canvas/SettingsPanel/TouchSteer")->checked);
}

TEST_F(RaceMenuTest, FreeCoinsPayTheRaceMenuAndTheMenuStartShowsAnInterstitial) {
    // Shorter than the second that follows, so an interstitial has loaded by the time the menu
    // starts again.
    engine::AdNetwork::settings().loadLatency = 0.5f;
    OpenMenu(0);
    Seconds(1);
    auto* ads = Find("Admob")->Get<AdmobAdsCalling>();
    // Taken as a base, because the first menu start has already asked for ads. The count carries
    // on across menu starts, so the next one adds exactly one.
    const int asked = ads->interstitialRequests();
    // A second menu start shows the loaded interstitial and asks for the next one.
    Open("Menu");
    EXPECT_TRUE(engine::AdNetwork::showing());
    EXPECT_EQ(ads->interstitialRequests(), asked + 1);
    Seconds(4);
    // The scene was opened without OpenMenu, so the pointer is fetched again for the new menu.
    menu = Find("Menu_Manager")->Get<MenuManager>();
    Click("Canvas/MainPanel/RaceButton");
    // The reward is checked as a difference, so the test does not depend on the balance it starts
    // from.
    const int before = Vanta::PlayerData::currency;
    Click("Canvas/MoreCoinsButton");
    // The index is set by the click itself, before the ad has run; the 100 are paid only after it.
    EXPECT_EQ(AdmobAdsCalling::RewardedAdIndex, 1);
    Seconds(3.2f);
    EXPECT_EQ(Vanta::PlayerData::currency, before + 100);
    // The label has to follow the payment without a new menu start, written with a leading space
    // and the same grouping of thousands as the prices.
    EXPECT_EQ(TextOf("Canvas/PlayerCurrency"), " $" + engine::FormatN0(before + 100));
}

}  // namespace
}  // namespace vanta_test
