/*
 * Runs the main menu, from the name box to the load of scene 1. The first frame decides from the
 * store whether the name box is shown and ties the end of typing to the method that stores the
 * name. Closing the box then looks at the store and not at the field, so a refused name keeps it
 * open. The gift is in two halves: one method asks for the video, another pays.
 */
#include "shell/MainMenuManager.h"

#include "platform/store/Store.h"
#include "race/PlayerData.h"
#include "race/SavedKeys.h"
#include "shell/AdmobAdsCalling.h"
#include "shell/MenuManager.h"
#include "shell/UiWiring.h"

namespace keys = Vanta::SavedKeys;

void MainMenuManager::OnFirstFrame() {
    if (engine::SceneObject* ads = engine::Scene::FindByName("Admob")) AdsScript = ads->Get<AdmobAdsCalling>();
    if (PlayerNameBox) PlayerNameBox->SetActiveFlag(engine::Store::GetString(keys::PlayerName1).empty());
    if (Playername) {
        // The listener holds a Ref and tests it before the call, so it does not rely on a bare
        // pointer to this menu.
        engine::Ref<MainMenuManager> self(this);
        Playername->onEndEdit.Connect([self](const std::string&) {
            if (self) self->SetplayerNameFromInputField();
        });
    }
    engine::Store::AddInt(keys::MainmenuMarketingIndex, 1);
}

// ---- buttons --------------------------------------------------------------------------------

void MainMenuManager::OnPlay() {
    if (loading) loading->SetActiveFlag(true);
    StartRoutine(LoadingScreen());
}

engine::Routine MainMenuManager::LoadingScreen() {
    async = engine::Scenes::LoadAsync(1);
    // One look per frame: the bar takes the load's progress, then the routine yields so that the
    // frame can be drawn.
    while (!async->isDone()) {
        if (loadingBar) loadingBar->fill = async->progress();
        co_await engine::NextFrame{};
    }
}

void MainMenuManager::OnClosePlayerName() {
    const std::string stored = engine::Store::GetString(keys::PlayerName1);
    if (!stored.empty()) {
        if (PlayerNameBox) PlayerNameBox->SetActiveFlag(false);
        return;
    }
    engine::Log::Info(stored);
    if (Warningtxt) Warningtxt->sceneObject().SetActiveFlag(true);
}

// Refuses a name by leaving the store untouched, which OnClosePlayerName then notices.
void MainMenuManager::SetplayerNameFromInputField() {
    if (!Playername) return;
    const std::string text = Playername->text;
    // Only blanks is no name; nor is a name pushed right by more than five spaces.
    if (!text.empty() && text.size() <= 5 && text.find_first_not_of(' ') == std::string::npos) return;
    // Five spaces and a letter pass and are stored with the spaces; six leading spaces are
    // refused, which also covers longer runs of blanks.
    size_t leading = 0;
    while (leading < text.size() && text[leading] == ' ') ++leading;
    if (leading > 5) return;
    engine::Store::SetString(keys::PlayerName1, text);
}

void MainMenuManager::FreeGifts() {
    // The index is set before the video is asked for; MenuManager::OnMoreCoins sets 1 in the same
    // variable.
    AdmobAdsCalling::RewardedAdIndex = 2;
    if (AdsScript) AdsScript->UserChoseToWatchAd();
}

void MainMenuManager::FreeGiftComplete() {
    Vanta::PlayerData::AddCurrency(100);
    // The top bar shows the gift at once, not at the next screen that refreshes it.
    if (auto* menu = engine::Scene::FindFirst<Vanta::MenuManager>()) menu->ShowCurrency();
}

void MainMenuManager::OnRateUs() { engine::App::OpenLink(engine::Scenes::BuildSetting("gameStoreLink")); }
void MainMenuManager::OnMoreGames() { engine::App::OpenLink(engine::Scenes::BuildSetting("developerStoreLink")); }
void MainMenuManager::PrivacyPolicyLink() { engine::App::OpenLink(engine::Scenes::BuildSetting("privacyPolicyLink")); }

ENGINE_REGISTER_COMPONENT(MainMenuManager)


namespace {
using M = MainMenuManager;
// Joined with &&, so a registration that returns false keeps the later ones from running.
[[maybe_unused]] const bool kActions =
    shell_wiring::On("MainMenuManager", "OnPlay", &M::OnPlay) &&
    shell_wiring::On("MainMenuManager", "OnClosePlayerName", &M::OnClosePlayerName) &&
    shell_wiring::On("MainMenuManager", "SetplayerNameFromInputField", &M::SetplayerNameFromInputField) &&
    shell_wiring::On("MainMenuManager", "FreeGifts", &M::FreeGifts) &&
    shell_wiring::On("MainMenuManager", "OnRateUs", &M::OnRateUs) &&
    shell_wiring::On("MainMenuManager", "OnMoreGames", &M::OnMoreGames) &&
    shell_wiring::On("MainMenuManager", "PrivacyPolicyLink", &M::PrivacyPolicyLink) &&
    shell_wiring::On("MainMenuManager", "onSettings", &M::onSettings) &&
    shell_wiring::On("MainMenuManager", "onNo", &M::onNo);
}  // namespace
