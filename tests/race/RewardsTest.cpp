// Paying for the finishing position, the currency in the store, and reading the race
// preferences the race menu stored.
#include "platform/store/Store.h"
#include "race/DataLoader.h"
#include "race/PlayerData.h"
#include "tests/race/RaceFixture.h"

namespace vanta_test {
namespace {

using engine::Store;
using Vanta::PlayerData;
using Vanta::RaceManager;

// Calls CalculateRaceRewards directly on a RaceManager built by hand, with no track and no racers,
// then reads the outcome from the store, the static flags, the three buttons and the log. Much of
// that state is static, so whatever a test relies on has to be set here or in the test itself.
class RewardsTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        // The balance is static and would otherwise carry over from whichever test ran before.
        PlayerData::currency = 0;
        // The result screen's buttons, hidden until the rewards show them.
        failText = engine::CreateSceneObject("LevelFail");
        menuButton = engine::CreateSceneObject("Menu");
        nextButton = engine::CreateSceneObject("Next");
        // Starting inactive lets a test read an active flag as the work of the call it made.
        for (engine::SceneObject* g : {failText, menuButton, nextButton}) g->SetActiveFlag(false);
        Vanta::RaceUI::LevelFailText = failText;
        Vanta::RaceUI::MenuBtn = menuButton;
        Vanta::RaceUI::NextBtn = nextButton;
        engine::SceneObject* host = engine::CreateSceneObject("RaceManager");
        // The host stays inactive while the component is added and its table filled, so activation
        // finds the rewards already in place.
        host->SetActiveFlag(false);
        race = host->Add<RaceManager>();
        // Entry 0 belongs to position 1: first pays 500, second 250, and third pays no currency
        // but unlocks "Quad" and "Desert". Position 4 is the first one past the table.
        race->raceRewards = {{500, "", ""}, {250, "", ""}, {0, "Quad", "Desert"}};
        host->SetActiveFlag(true);
    }
    RaceManager* race = nullptr;
    engine::SceneObject* failText = nullptr;
    engine::SceneObject* menuButton = nullptr;
    engine::SceneObject* nextButton = nullptr;
};

TEST_F(RewardsTest, FinishingOutsideThePaidPositionsFails) {
    // A balance stored beforehand shows that failing neither adds to it nor clears it.
    Store::SetInt("Currency", 1000);
    race->CalculateRaceRewards(4);
    EXPECT_TRUE(RaceManager::isPlayerFail);
    EXPECT_FALSE(RaceManager::OnNextClick);
    EXPECT_TRUE(failText->activeFlag());
    EXPECT_TRUE(menuButton->activeFlag());
    EXPECT_FALSE(nextButton->activeFlag());
    EXPECT_EQ(Store::GetInt("Currency"), 1000);
}

TEST_F(RewardsTest, NoRankAtTheFinishPaysNothingInsteadOfFailing) {
    // Positions count from 1, so 0 has no entry in the table. It is expected to end as a fail,
    // with a warning in the log.
    race->CalculateRaceRewards(0);
    EXPECT_TRUE(RaceManager::isPlayerFail);
    // The test stores no balance of its own, so a missing key means that not even a 0 was written.
    EXPECT_FALSE(Store::Has("Currency"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "The player finished without a rank: no reward is paid."));
}

TEST_F(RewardsTest, CurrencyPaysAndOpensTheNextTrack) {
    struct Case {
        int levelno, openLevel, expectOpen;
    };
    // The open level ends as the higher of the two numbers: 3 against 2 raises it to 3, 3 against
    // 3 leaves it, and 1 against 4 must not lower it, so replaying an early track closes nothing.
    for (const Case c : {Case{3, 2, 3}, Case{3, 3, 3}, Case{1, 4, 4}}) {
        // Put back each round, so that every case expects 1000 + 250 = 1250 instead of a growing
        // sum.
        Store::SetInt("Currency", 1000);
        Store::SetInt("levelno", c.levelno);
        Store::SetInt("OpenLevel", c.openLevel);
        // The flag is static and the round before left it true; without this only the first case
        // would prove anything.
        RaceManager::OnNextClick = false;
        race->CalculateRaceRewards(2);
        EXPECT_EQ(Store::GetInt("OpenLevel"), c.expectOpen) << c.levelno << " " << c.openLevel;
        EXPECT_EQ(Store::GetInt("Currency"), 1250);
        EXPECT_EQ(PlayerData::currency, 1250);
        EXPECT_TRUE(RaceManager::OnNextClick);
    }
    EXPECT_TRUE(nextButton->activeFlag());
    EXPECT_TRUE(log->Contains("Reward Currency : 250"));
    EXPECT_FALSE(RaceManager::isPlayerFail);
}

TEST_F(RewardsTest, ThousandsSeparatorInTheRewardText) {
    engine::SceneObject* display = engine::CreateSceneObject("RaceUI");
    display->SetActiveFlag(false);
    auto* hud = display->Add<Vanta::RaceUI>();
    hud->rewardTexts.rewardCurrency = engine::CreateSceneObject("Reward", &display->transform())->Add<engine::Text>();
    hud->fadeOnStart = false;
    display->SetActiveFlag(true);
    // Position 1 reads entry 0. The fixture's 500 is too short to need a separator, so a
    // five-digit sum takes its place.
    race->raceRewards[0].currency = 12500;
    race->CalculateRaceRewards(1);
    // Must stop the test here, since back() on an empty container is undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.find("12,500"), std::string::npos) << shown.back().text;
    // The log keeps the plain number; only the text on screen is grouped.
    EXPECT_TRUE(log->Contains("Reward Currency : 12500"));
}

TEST_F(RewardsTest, UnlocksWithoutCurrencyOpenNothingElse) {
    Store::SetInt("levelno", 5);
    Store::SetInt("OpenLevel", 1);
    race->CalculateRaceRewards(3);
    // An unlock is stored as 1 under the reward's own name.
    EXPECT_EQ(Store::GetInt("Quad"), 1);
    EXPECT_EQ(Store::GetInt("Desert"), 1);
    EXPECT_EQ(Store::GetInt("OpenLevel"), 1) << "no currency, no track progression";
    EXPECT_FALSE(nextButton->activeFlag());
    EXPECT_FALSE(Store::Has("Currency"));
    EXPECT_TRUE(log->Contains("Reward Vehicle : Quad"));
    EXPECT_TRUE(log->Contains("Reward Track : Desert"));
    // The player may go on after a reward without currency, although the next button stays hidden.
    EXPECT_TRUE(RaceManager::OnNextClick);

    // Already unlocked: not again, and nothing logged.
    log->Clear();
    // An unlock writes 1, so a 7 that survives shows the key was not written again.
    Store::SetInt("Quad", 7);
    // With only the track missing, one call has to skip the vehicle and still unlock the track:
    // the two are checked separately.
    Store::Delete("Desert");
    race->CalculateRaceRewards(3);
    EXPECT_EQ(Store::GetInt("Quad"), 7);
    EXPECT_FALSE(log->Contains("Reward Vehicle : Quad"));
    EXPECT_TRUE(log->Contains("Reward Track : Desert"));
}

TEST_F(RewardsTest, PlayerDataCurrency) {
    // Nothing is stored yet, so loading takes the new player's path and also writes the starting
    // balance back.
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 1000) << "a new player starts with 1000";
    EXPECT_EQ(Store::GetInt("Currency"), 1000);
    EXPECT_TRUE(log->Contains("Player data has been reset."));

    struct Case {
        int balance, price, expect;
    };
    // A balance of 0 stays at 0 whatever the price here, while 200 less 300 is carried below zero
    // to -100.
    for (const Case c : {Case{200, 300, -100}, Case{0, 300, 0}, Case{500, 300, 200}}) {
        // Taken from what the store holds at the moment of paying.
        Store::SetInt("Currency", c.balance);
        // Differs from the store on purpose: a price of 300 taken from memory would leave 699.
        PlayerData::currency = 999;
        PlayerData::DeductCurrency(c.price);
        EXPECT_EQ(PlayerData::currency, c.expect) << c.balance;
        EXPECT_EQ(Store::GetInt("Currency"), c.expect);
    }

    // Adding reads the stored balance first.
    Store::SetInt("Currency", 40);
    // Adding to this instead of the stored 40 would give 1009, not 50.
    PlayerData::currency = 999;
    PlayerData::AddCurrency(10);
    EXPECT_EQ(PlayerData::currency, 50);
    Store::Delete("Currency");
    // Memory still holds the 50 from the addition above, hence 55.
    PlayerData::AddCurrency(5);
    EXPECT_EQ(Store::GetInt("Currency"), 55) << "absent: the balance in memory is the start";
}

// --- preferences -------------------------------------------------------------------------

class PreferencesTest : public RaceFixture {
protected:
    // A race manager that reads the stored preferences through a DataLoader when created.
    RaceManager* Load(bool withLoader = true) {
        TestTrack track = BuildTrack();
        // The loader has to exist before MakeRace, because the race manager reads the preferences
        // as it is created.
        if (withLoader) engine::CreateSceneObject("DataLoader")->Add<Vanta::DataLoader>();
        // These settings are in place before the preferences are read, so a stored value wins over
        // them. Easy and SpeedTrap are also what remains when a stored text is ignored, and the
        // tests below count on that.
        return MakeRace(track, [](RaceManager& r) {
            r.loadRacePreferences = true;
            r.aiDifficulty = Vanta::OpponentControl::AiDifficulty::Easy;
            r._raceType = RaceManager::RaceType::SpeedTrap;
        });
    }
};

TEST_F(PreferencesTest, StoredValuesReplaceTheScenes) {
    Store::SetString("PlayerVehicle", "TestBike");
    Store::SetString("PlayerName1", "Mira");
    Store::SetInt("Laps", 5);
    Store::SetInt("Opponents", 3);
    Store::SetString("AiDifficulty", "Hard");
    Store::SetString("RaceType", "Elimination");
    RaceManager* race = Load();
    EXPECT_EQ(race->playerName, "Mira");
    EXPECT_EQ(race->totalLaps, 5);
    // The stored number leaves out the player: 3 opponents make 4 racers.
    EXPECT_EQ(race->totalRacers, 4);
    EXPECT_EQ(race->aiDifficulty, Vanta::OpponentControl::AiDifficulty::Hard);
    EXPECT_EQ(race->_raceType, RaceManager::RaceType::Elimination);
    // The stored vehicle name is looked up as a template under "PlayerVehicles/".
    EXPECT_EQ(race->playerCar.get(), Template("PlayerVehicles/TestBike"));
    for (const char* line : {"Loading Player Vehicle : TestBike", "Loading Player Name : Mira", "Loading Laps : 5",
                             "Loading Racers : 4", "Loading AI Difficulty : Hard", "Loading Race Type : Elimination"})
        EXPECT_TRUE(log->Contains(line)) << line;
    // The name reaches the racer's own record only once the racer is there, a frame later.
    Frames(1);
    EXPECT_EQ(Player()->racerDetails.racerName, "Mira");
}

TEST_F(PreferencesTest, DifficultyTextsAcceptedAndIgnored) {
    using D = Vanta::OpponentControl::AiDifficulty;
    struct Case {
        const char* text;
        D expect;
    };
    // Both spellings lead to the same value. Matching is exact, so "hard" in lower case is ignored
    // and Easy stays.
    for (const Case c : {Case{"Meduim", D::Meduim}, Case{"Medium", D::Meduim}, Case{"Easy", D::Easy},
                         Case{"Custom", D::Easy}, Case{"hard", D::Easy}, Case{"", D::Easy}}) {
        // Clears the previous round's loader and race manager, so each text is read in a scene of
        // its own.
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        Store::SetString("AiDifficulty", c.text);
        EXPECT_EQ(Load()->aiDifficulty, c.expect) << '"' << c.text << '"';
    }
    EXPECT_TRUE(log->Contains("Loading AI Difficulty : Meduim"));
}

TEST_F(PreferencesTest, RaceTypeTextsAcceptedAndIgnored) {
    using T = RaceManager::RaceType;
    struct Case {
        const char* text;
        T expect;
    };
    // None of the accepted texts means SpeedTrap, so that result can only be the scene's own
    // setting left alone.
    for (const Case c : {Case{"Circuit", T::Circuit}, Case{"LapKnockout", T::LapKnockout}, Case{"Drift", T::Drift},
                         Case{"circuit", T::SpeedTrap}, Case{"Sprint", T::SpeedTrap}, Case{"", T::SpeedTrap}}) {
        for (engine::SceneObject* root : engine::Scene::Roots()) engine::DestroyImmediate(root);
        Store::SetString("RaceType", c.text);
        EXPECT_EQ(Load()->_raceType, c.expect) << '"' << c.text << '"';
    }
    EXPECT_TRUE(log->Contains("Race type was not loaded"));
}

TEST_F(PreferencesTest, UnknownVehicleLeavesNoPlayerVehicle) {
    // A name without a template clears the vehicle the scene had, rather than falling back to it.
    Store::SetString("PlayerVehicle", "NoSuchBike");
    Store::SetString("PlayerName1", "");
    RaceManager* race = Load();
    EXPECT_FALSE(race->playerCar);
    EXPECT_EQ(race->playerName, "You") << "an empty stored name is not taken";
    // The bare prefix would match a line with any name, so this rules out every loaded name.
    EXPECT_FALSE(log->Contains("Loading Player Name : "));
    Frames(1);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Please add a player vehicle!"));
    // Without a player vehicle no racers appear at all, the opponents included.
    EXPECT_TRUE(RaceManager::AllRacers().empty());
}

TEST_F(PreferencesTest, NothingStoredChangesNothing) {
    RaceManager* race = Load();
    EXPECT_EQ(race->totalLaps, 3);
    // A missing key must not be read as 0: no opponents plus the player would make 1 racer instead
    // of 4.
    EXPECT_EQ(race->totalRacers, 4);
    EXPECT_EQ(race->_raceType, RaceManager::RaceType::SpeedTrap);
    EXPECT_TRUE(race->playerCar);
}

}  // namespace
}  // namespace vanta_test
