#pragma once
// The main menu: asks once for the name the races show for the player, counts the visits,
// offers a free gift of 100 currency for a watched video, opens the store and privacy pages,
// and loads the next scene behind a loading bar. It sits on the object "MainMenuManager",
// where the ads wrapper delivers the gift.
#include <memory>

#include "platform/core/Core.h"
#include "platform/core/Scenes.h"
#include "platform/ui/UI.h"

class AdmobAdsCalling;

class MainMenuManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> PlayerNameBox;
    engine::Ref<engine::InputField> Playername;
    engine::Ref<engine::Text> Warningtxt;
    engine::Ref<engine::SceneObject> loading;
    engine::Ref<engine::Image> loadingBar;

    void OnFirstFrame() override;

    void OnPlay();
    void OnClosePlayerName();
    void SetplayerNameFromInputField();
    void FreeGifts();
    void FreeGiftComplete();
    void OnRateUs();
    void OnMoreGames();
    void PrivacyPolicyLink();
    void onSettings() {}
    void onNo() {}

    BOOST_DESCRIBE_CLASS(MainMenuManager, (engine::Component), (PlayerNameBox, Playername, Warningtxt, loading, loadingBar),
                         (), ())

private:
    engine::Routine LoadingScreen();

    engine::Ref<AdmobAdsCalling> AdsScript;
    std::shared_ptr<engine::SceneLoad> async;
};
