// A new player's first session, headless and by clicks alone: the consent, the name, the race
// menu, a vehicle bought, a race, its reward, back on the track page, and the first level of
// the level mode won. Afterwards the store holds only the game's own keys, each of its type.
#include <cctype>
#include <map>

#include "platform/store/Store.h"
#include "control/PlayerControl.h"
#include "presentation/RaceUI.h"
#include "race/Statistics.h"
#include "shell/GamePlay.h"
#include "platform/input/Input.h"
#include "shell/MenuManager.h"
#include "tests/shell/ShellScene.h"

namespace vanta_test {
namespace {

using engine::Store;
using engine::StoreType;

class WalkThroughTest : public ShellScene {
protected:
    // The race's exit button a player sees on the results.
    void ClickShownExit() {
        for (auto* b : engine::Scene::FindAll<engine::Button>()) {
            for (const auto& c : b->clickCalls)
                if (c.method == "Exit" && b->IsInteractable() && b->sceneObject().activeWithParents()) {
                    ASSERT_TRUE(b->Click());
                    Frames(3);
                    return;
                }
        }
        FAIL() << "no exit button on the screen";
    }
};

TEST_F(WalkThroughTest, FirstRunToARaceAndBackAndTheFirstLevelWon) {
    engine::AdNetwork::settings().fillRate = 0.f;  // no ad covers the screens of this walk
    Open(engine::Scenes::NameAt(0));
    Click("Canvas/Dialog/AcceptButton");
    ASSERT_EQ(Active(), "Menu");
    Type("Canvas/PlayerNameBox/Playername", "Rider");
    Click("Canvas/PlayerNameBox/DoneButton");

    // The race menu: buy the second vehicle with the starting money, exactly its price.
    Click("Canvas/MainPanel/RaceButton");
    Click("Canvas/NextArrow");
    Click("Canvas/VehicleSelectPanel/BuyVehicleButton");
    Click("Canvas/PromptPanel/AcceptButton");
    EXPECT_EQ(Store::GetInt("Currency"), 0);
    Click("Canvas/VehicleSelectPanel/SelectVehicleButton");
    ASSERT_EQ(TextOf("Canvas/MenuState"), "TRACK SELECT");
    Click("Canvas/TrackSelectPanel/LapCountMinus");
    Click("Canvas/TrackSelectPanel/LapCountMinus");
    Click("Canvas/TrackSelectPanel/AiCountMinus");
    Click("Canvas/TrackSelectPanel/AiCountMinus");
    Click("Canvas/TrackSelectPanel/RaceStartButton");
    Frames(4);
    ASSERT_EQ(Active(), "Track1");
    EXPECT_EQ(Store::GetString("PlayerVehicle"), "BikeB");

    // The computer drives the player's bike; the race runs to its results.
    engine::Ref<Vanta::Statistics> player;
    for (int frame = 0; frame < 60 * 240; ++frame) {
        if (!player)
            if (auto* p = engine::Scene::FindByTag("Player")) player = p->Get<Vanta::Statistics>();
        if (player && player->Get<Vanta::PlayerControl>() && player->Get<Vanta::PlayerControl>()->enabled()) player->AIMode();
        Frames(1);
        if (player && player->finishedRace) break;
    }
    ASSERT_TRUE(player && player->finishedRace);
    Seconds(4);
    const int rank = player->rank;
    const int paid = Store::GetInt("Currency");
    EXPECT_EQ(paid > 0, Vanta::RaceManager::OnNextClick) << "rank " << rank;
    ClickShownExit();
    for (int i = 0; i < 600 && Active() != "Menu"; ++i) Frames(1);  // the screen may fade out first
    ASSERT_EQ(Active(), "Menu");
    Frames(1);
    auto* menu = Find("Menu_Manager")->Get<Vanta::MenuManager>();
    EXPECT_EQ(menu->state, Vanta::RaceManager::OnNextClick ? Vanta::MenuManager::State::TrackSelect
                                                           : Vanta::MenuManager::State::VehicleSelect);
    EXPECT_EQ(TextOf("Canvas/PlayerCurrency"), " $" + engine::FormatN0(paid));

    // Home, then the level mode: level 1 in the free vehicle, driven flat out.
    Click("Canvas/HomeButton");
    ASSERT_EQ(Active(), "Consent");
    Seconds(1.1f);
    ASSERT_EQ(Active(), "Menu");
    Click("Canvas/MainPanel/LevelsButton");
    Click("Canvas/LevelSelectPanel/Level1");
    ASSERT_EQ(Active(), "Shop");
    Click("ShopCanvas/PlayButton");
    Frames(3);
    ASSERT_EQ(Active(), "Level");
    auto& keys = engine::ScriptedInput::Install();
    keys.PressKey(engine::Key::UpArrow);  // the player holds accelerate, as on a keyboard
    Seconds(40);
    keys.ReleaseAll();
    EXPECT_TRUE(Shown("LevelCanvas/GameWinPanel"));
    EXPECT_EQ(Store::GetInt("Cash"), 100);
    Click("LevelCanvas/GameWinPanel/LevelsButton");
    ASSERT_EQ(Active(), "Menu");
    EXPECT_TRUE(Shown("Canvas/LevelSelectPanel"));
    EXPECT_FALSE(Shown("Canvas/LevelSelectPanel/Lock2"));

    // Only the game's own keys, each of its own type.
    const std::map<std::string, StoreType> fixed = {
        {"Currency", StoreType::Int}, {"OpenLevel", StoreType::Int}, {"levelno", StoreType::Int},
        {"Cash", StoreType::Int}, {"PlayerVehicle", StoreType::String}, {"RaceType", StoreType::String},
        {"AiDifficulty", StoreType::String}, {"Opponents", StoreType::Int}, {"Laps", StoreType::Int},
        {"RaceReward", StoreType::Int}, {"PlayerName1", StoreType::String}, {"PlayerName", StoreType::String},
        {"SelectedVehicle", StoreType::Int}, {"MasterVolume", StoreType::Float}, {"GraphicLevel", StoreType::Int},
        {"AutoAcceleration", StoreType::String}, {"MobileControlType", StoreType::String}, {"Unlock0", StoreType::Int},
        {"CarNo", StoreType::Int}, {"LevelChecker", StoreType::Int}, {"MainmenuMarketingIndex", StoreType::Int},
        {"PlayFirst", StoreType::Int}, {"PersonalAds", StoreType::Int}};
    std::vector<std::string> owned;  // vehicle and track names: their ownership keys
    for (const auto& v : menu ? std::vector<std::string>{"Vanta Sprint", "Vanta Torque", "Vanta GT", "Vanta Rally"}
                              : std::vector<std::string>{})
        owned.push_back(v);
    // The families of the game's own keys, by how a key begins (a number follows some of them).
    auto family = [](const std::string& key) -> std::string {
        for (const char* p : {"BestTimeFloat", "BestTime", "CurrentBodyColor", "CurrentRim", "BodyPaint", "RimPaint"})
            if (key.rfind(p, 0) == 0) return p;
        for (const std::string p : {"Unlock", "BodyColor", "VehicleRim"})
            if (key.rfind(p, 0) == 0 && key.size() > p.size() && std::isdigit(static_cast<unsigned char>(key[p.size()])))
                return p;
        return "";
    };
    for (const auto& e : Store::Current().Keys()) {
        SCOPED_TRACE(e.key);
        if (auto it = fixed.find(e.key); it != fixed.end()) {
            EXPECT_EQ(e.type(), it->second);
        } else if (std::find(owned.begin(), owned.end(), e.key) != owned.end()) {
            EXPECT_EQ(e.type(), StoreType::Int);
        } else {
            const std::string kind = family(e.key);
            ASSERT_FALSE(kind.empty()) << "a key that is not the game's";
            EXPECT_EQ(e.type(), kind == "BestTime" ? StoreType::String
                                : kind == "BestTimeFloat" ? StoreType::Float : StoreType::Int);
        }
    }
    for (const char* k : {"PlayFirst", "PersonalAds", "PlayerName1", "MainmenuMarketingIndex", "Currency", "Vanta Torque",
                          "SelectedVehicle", "PlayerVehicle", "RaceType", "Laps", "Opponents", "Unlock0", "CarNo",
                          "LevelChecker", "Cash", "OpenLevel"})
        EXPECT_TRUE(Store::Has(k)) << k;
}

}  // namespace
}  // namespace vanta_test
