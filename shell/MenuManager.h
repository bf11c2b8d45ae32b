#pragma once
// The race menu: a turntable of vehicles to choose, buy, paint and upgrade, a card per track
// with its race settings, the game settings, and the race start behind a loading bar. It sits
// on the object "Menu_Manager" (where the ads wrapper delivers the free coins), and the
// scene's buttons call its operations. Money is the race mode's currency (PlayerData).
#include <memory>
#include <string>
#include <vector>

#include "control/OpponentControl.h"
#include "platform/animation/Animator.h"
#include "platform/core/Core.h"
#include "platform/core/Scenes.h"
#include "platform/render/Material.h"
#include "platform/ui/UI.h"
#include "race/RaceManager.h"

class AdmobAdsCalling;

namespace Vanta {

// The race menu's panels, labels and controls, set in the scene (kept apart from the menu's
// lists and settings only because one description holds a limited number of fields).
class MenuManagerWidgets : public engine::Component {
public:
    engine::Ref<engine::SceneObject> mainPanel, vehicleSelectPanel, trackSelectPanel, customizePanel, settingsPanel,
        loadingPanel;
    engine::Ref<engine::SceneObject> vehicleStats;
    engine::Ref<engine::SceneObject> promptPanel;
    engine::Ref<engine::SceneObject> quitPanel;  // asks before QUIT leaves the game
    engine::Ref<engine::Text> promptTitle, promptText;
    engine::Ref<engine::Button> accept, cancel;
    engine::Ref<engine::SceneObject> MoreGamesPanel;
    engine::Ref<engine::SceneObject> AllTracksUnlock, notEnoughCoinstxt;
    engine::Ref<engine::Text> playerCurrency, menuState, vehicleName, itemPrice;
    engine::Ref<engine::Button> selectVehicleButton, buyVehicleButton, customizeButton, raceButton, buyTrackButton, apply,
        buy, nextArrow, prevArrow;
    engine::Ref<engine::Image> speed, accel, handling, braking;
    engine::Ref<engine::Image> trackImage;
    engine::Ref<engine::Text> trackName, raceType, lapCount, aiCount, aiDifficulty, bestTime, raceRewardText;
    engine::Ref<engine::SceneObject> LockImage;
    engine::Ref<engine::Image> locked, cart;
    engine::Ref<engine::SceneObject> colorsPanel;
    engine::Ref<engine::InputField> playerName;
    engine::Ref<engine::Slider> masterVolume;
    engine::Ref<engine::Dropdown> graphicLevel;
    engine::Ref<engine::Toggle> mobileTouchSteer, mobileTiltSteer, mobileAutoAcceleration;

    BOOST_DESCRIBE_CLASS(MenuManagerWidgets, (engine::Component),
                         (mainPanel, vehicleSelectPanel, trackSelectPanel, customizePanel, settingsPanel, loadingPanel,
                          vehicleStats, promptPanel, quitPanel, promptTitle, promptText, accept, cancel, MoreGamesPanel,
                          AllTracksUnlock, notEnoughCoinstxt, playerCurrency, menuState, vehicleName, itemPrice,
                          selectVehicleButton, buyVehicleButton, customizeButton, raceButton, buyTrackButton, apply, buy,
                          nextArrow, prevArrow, speed, accel, handling, braking, trackImage, trackName, raceType,
                          lapCount, aiCount, aiDifficulty, bestTime, raceRewardText, LockImage, locked, cart,
                          colorsPanel, playerName, masterVolume, graphicLevel, mobileTouchSteer, mobileTiltSteer,
                          mobileAutoAcceleration),
                         (), ())
};

class MenuManager : public MenuManagerWidgets {
public:
    enum class State { Main = 0, VehicleSelect = 1, TrackSelect = 2, Customize = 3, Settings = 4, Loading = 5 };
    BOOST_DESCRIBE_NESTED_ENUM(State, Main, VehicleSelect, TrackSelect, Customize, Settings, Loading)

    struct MenuVehicle {
        std::string name;          // shown, and the vehicle's ownership key and stat-key prefix
        std::string resourceName;  // template below "PlayerVehicles/"
        engine::Ref<engine::Transform> vehicle;  // the model on the turntable
        int price = 0;
        bool unlocked = false;  // true in the scene: free (and then stored as owned)
        std::shared_ptr<engine::Material> vehicleBody;
        std::shared_ptr<engine::Material> VehicleRims;
        float speed = 0, acceleration = 0, handling = 0, braking = 0;  // bar fills, 0..1
        BOOST_DESCRIBE_CLASS(MenuVehicle, (), (name, resourceName, vehicle, price, unlocked, vehicleBody, VehicleRims,
                                               speed, acceleration, handling, braking),
                             (), ())
    };

    struct MenuTrack {
        std::string name;  // shown, and the track's ownership key
        std::string trackLength;
        std::string sceneName;  // loaded to race; suffix of its best-time key
        std::string image;      // preview sprite
        RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
        OpponentControl::AiDifficulty aiDifficulty = OpponentControl::AiDifficulty::Meduim;
        int laps = 3;
        int aiCount = 3;
        int price = 0;
        int raceRewardText = 0;
        int levelNo = 0;
        bool unlocked = false;
        BOOST_DESCRIBE_CLASS(MenuTrack, (), (name, trackLength, sceneName, image, raceType, aiDifficulty, laps, aiCount,
                                             price, raceRewardText, levelNo, unlocked),
                             (), ())
    };

    struct BodyColorAndRims {
        std::string vehicle_name;  // label only
        engine::Color texture = engine::Color::white;  // the colour this item gives that vehicle
        BOOST_DESCRIBE_CLASS(BodyColorAndRims, (), (vehicle_name, texture), (), ())
    };

    struct CustomizeItem {
        std::string name;
        int ID = 0;
        int price = 0;
        engine::Ref<engine::Text> priceText;
        bool unlocked = false;  // owned for the vehicle shown now
        BOOST_DESCRIBE_CLASS(CustomizeItem, (), (name, ID, price, priceText, unlocked), (), ())
    };

    struct VisualUpgrade : CustomizeItem {
        std::vector<BodyColorAndRims> visualUpgrade;  // one per vehicle, in menuVehicles order
        BOOST_DESCRIBE_CLASS(VisualUpgrade, (CustomizeItem), (visualUpgrade), (), ())
    };

    State state = State::Main;
    std::vector<MenuVehicle> menuVehicles;
    std::vector<MenuTrack> menuTracks;
    std::vector<VisualUpgrade> bodyColors;
    std::vector<VisualUpgrade> rims;

    bool applyExpensiveGraphicChanges = false;
    engine::Ref<engine::Image> loadingBar;
    engine::Ref<engine::Animator> trackboxAnim, trackBoxTopAnim, trackBoxBackAnim, currencyAnim;
    bool autoRotateVehicles = true;
    bool rotateVehicleByDrag = true;
    float rotateSpeed = 5.f;
    int maxOpponents = 5;
    int raceTypes = 6;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    // Pages.
    void VehicleSelect();
    void TrackSelect();
    void Customize();
    void Settings();
    void Back();
    void onMainMenu();
    void OnVehicleSelection();
    void UpdateUI();

    // Browsing and choosing.
    void NextArrow();
    void PreviousArrow();
    void CycleVehicles();
    void ChooseVehicle();

    // Buying.
    void Buy();
    void AcceptPrompt();
    void ClosePromptPanel();
    void CreatePromptPanel(const std::string& title, const std::string& text);
    void OnUnlockAllTracksDialog();
    void OnUnlockAllTracksDialogClose();
    void UnlockingAllTracks();

    // Paint, rims and upgrades.
    void SelectColor(int c);
    void SelectRim(int r);
    void ApplyCustomizationChanges();
    void ApplyColorCustomization(int bodyCol, int tovehicleIndex);
    void ApplyRimCustomization(int rimIndex, int tovehicleIndex);
    void RevertCustomizationChanges();
    void CheckForUnlockedCustomizations();
    void LoadCustomizations();
    void LoadLastRaceSettings();
    void UpgradeCar(int toolNumber);
    void LerpStats();

    // Race settings of the shown track.
    void AdjustRaceType(int val);
    void AdjustLaps(int val);
    void AdjustAiCount(int val);
    void AdjustAiDifficulty(int val);
    void Play();

    // Settings.
    void SetMasterVolFromSlider();
    void SetPlayerNameFromInputField();
    void GetGrahicLevelFromDropdown();
    void SetGraphicsQuality(int level);
    void ToggleTouchControl(bool b);
    void ToggleTiltControl(bool b);
    void ToggleAutoAccel();

    // Other games and free coins.
    void OnMoreGamesPanel();
    void OnCloseMoreGamesPanel();
    void OnOpenMoreGamesLinks(const std::string& gamelink);
    void OnMoreCoins();
    void FreeGiftComplete();
    void ConfirmQuit();
    void CancelQuit();

    void CheckForUnlockedVehiclesAndTracks();

    // Read-only views for tests and the window.
    int shownVehicle() const { return vehicleIndex; }
    int shownTrack() const { return trackIndex; }
    int cartTotal() const { return incartCr; }

    BOOST_DESCRIBE_CLASS(MenuManager, (MenuManagerWidgets),
                         (state, menuVehicles, menuTracks, bodyColors, rims, applyExpensiveGraphicChanges, loadingBar,
                          trackboxAnim, trackBoxTopAnim, trackBoxBackAnim, currencyAnim, autoRotateVehicles,
                          rotateVehicleByDrag, rotateSpeed, maxOpponents, raceTypes),
                         (), ())

    // The top bar's currency, from PlayerData.
    void ShowCurrency();

private:
    void PlayButtonSound();
    void SetPage(State page);
    engine::Routine LoadTrack(std::string sceneName);

    float rotateDir = 1.f;
    int vehicleIndex = 0, prevVehicleIndex = 0, trackIndex = 0;
    int raceTypeIndex = 1, aiDiffIndex = 1;
    int incartCr = 0;
    int bodyColPrice = 0, rimPrice = 0, upgradePrice = 0;
    int selectedColorID = 0, selectedRimID = 0, selectedUpgradeID = 0;
    bool lastColTexSet = false, lastRimTexSet = false;
    std::shared_ptr<engine::Texture> lastColTex, lastRimTex;
    engine::Color lastBodyColour, lastRimColour;
    float acceptX = 0;  // the OK button's own place beside CANCEL
    bool acceptPlaced = false;
    State previousState = State::Main;
    std::shared_ptr<engine::SceneLoad> async;
    engine::Ref<AdmobAdsCalling> AdsScript;
};

}  // namespace Vanta
