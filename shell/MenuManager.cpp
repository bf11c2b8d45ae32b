/*
 * Drives the garage menu: browsing vehicles and tracks, buying, painting, upgrading, settings and
 * the start of a race. The member state names the open page, and UpdateUI redraws the widgets from
 * it, so most methods change fields first and refresh last. Purchases pass through Buy, which only
 * asks, and AcceptPrompt, which charges. Paint and rims are previewed on the model, with the old
 * look kept aside until they are applied or reverted. Choices persist in the store, which also
 * carries the race settings to the track scene and back.
 */
#include "shell/MenuManager.h"

#include <algorithm>

#include "platform/math/Maths.h"
#include "platform/store/Store.h"
#include "presentation/SoundManager.h"
#include "race/PlayerData.h"
#include "race/SavedKeys.h"
#include "shell/AdmobAdsCalling.h"
#include "presentation/RacerPaint.h"
#include "shell/UiWiring.h"

namespace Vanta {

namespace keys = SavedKeys;
using engine::Store;

namespace {
// An unset reference is skipped, so a scene may leave out any panel these helpers are given.
void Show(const engine::Ref<engine::SceneObject>& g, bool on) {
    if (g) g->SetActiveFlag(on);
}
// Switches the widget's whole scene object, and with it whatever else sits there. The padlock and
// the cart are also switched by SetEnabled, which acts on the widget itself.
template <class W>
void ShowWidget(const engine::Ref<W>& w, bool on) {
    if (w) w->sceneObject().SetActiveFlag(on);
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (t) t->text = s;
}
// The order must match the stats and bars arrays in LerpStats and the stats array in UpgradeCar,
// since one index is used for all of them.
const char* kStatNames[4] = {"speed", "acceleration", "handling", "braking"};
}  // namespace

// ---- creation ---------------------------------------------------------------------------------

void MenuManager::OnCreate() {
    // The currency is loaded first, because the page refreshes and the price tests work on
    // PlayerData's copy.
    PlayerData::LoadCurrency();
    if (Store::Has(keys::SelectedVehicle)) vehicleIndex = Store::GetInt(keys::SelectedVehicle);
    // A stored index past the list (a vehicle removed from the game) falls back to the first.
    if (vehicleIndex < 0 || vehicleIndex >= static_cast<int>(menuVehicles.size())) vehicleIndex = 0;
    // The controls take their stored values here, while their listeners are connected only in
    // OnFirstFrame, so restoring a setting does not run its handler.
    if (masterVolume) masterVolume->SetQuietly(Store::GetFloat(keys::MasterVolume, 1.f));
    if (Store::Has(keys::GraphicLevel)) SetGraphicsQuality(Store::GetInt(keys::GraphicLevel));
    if (Store::Has(keys::PlayerName) && playerName) playerName->SetTextWithoutNotify(Store::GetString(keys::PlayerName));
    // The switch is stored as text; anything but "True", a missing entry included, reads as off.
    if (mobileAutoAcceleration) mobileAutoAcceleration->SetIsOnWithoutNotify(Store::GetString(keys::AutoAcceleration) == "True");
    const std::string control = Store::GetString(keys::MobileControlType);
    if (mobileTouchSteer) mobileTouchSteer->SetIsOnWithoutNotify(control == "Touch");
    if (mobileTiltSteer) mobileTiltSteer->SetIsOnWithoutNotify(control == "Tilt");
    CheckForUnlockedVehiclesAndTracks();
    LoadCustomizations();
    LoadLastRaceSettings();
}

void MenuManager::LoadLastRaceSettings() {
    // The race settings the player picked for the last race started here are still stored
    // for the race; the card of that track shows them again instead of the track's own, and
    // the track page opens on it.
    if (!Store::Has(keys::levelno)) return;
    // The first track with the stored number wins and ends the search. If none has it, trackIndex
    // and the cards stay as they were.
    const int level = Store::GetInt(keys::levelno);
    for (int k = 0; k < static_cast<int>(menuTracks.size()); ++k) {
        MenuTrack& t = menuTracks[static_cast<size_t>(k)];
        if (t.levelNo != level) continue;
        if (Store::Has(keys::Laps)) t.laps = std::clamp(Store::GetInt(keys::Laps), 1, 10);
        // std::clamp needs a lower bound no greater than the upper one, so a negative maxOpponents
        // is raised to zero first. With a maximum of 5, a stored 9 becomes 5.
        if (Store::Has(keys::Opponents)) t.aiCount = std::clamp(Store::GetInt(keys::Opponents), 0, std::max(0, maxOpponents));
        RaceManager::RaceType type{};
        // The name is parsed into a local, so a text that matches no race type leaves the track's
        // own type in place. The difficulty below works the same way.
        if (engine::EnumFromName(Store::GetString(keys::RaceType), type)) t.raceType = type;
        OpponentControl::AiDifficulty difficulty{};
        if (engine::EnumFromName(Store::GetString(keys::AiDifficulty), difficulty)) t.aiDifficulty = difficulty;
        trackIndex = k;
        return;
    }
}

// Brings the unlocked flags and the store into agreement. The item's name is itself the key, so
// renaming a vehicle or a track loses its purchase.
void MenuManager::CheckForUnlockedVehiclesAndTracks() {
    for (MenuVehicle& v : menuVehicles) {
        // A vehicle unlocked in the scene is written to the store first; otherwise the next line
        // would lock it again. After that the store alone decides.
        if (v.unlocked) Store::SetInt(v.name, 1);
        v.unlocked = Store::GetInt(v.name) == 1;
    }
    // A track bought (alone or with all the others) stays bought: the purchase stored 1
    // under its name, and the currency paid for it is gone.
    for (MenuTrack& t : menuTracks)
        if (Store::GetInt(t.name) == 1) t.unlocked = true;
}

// Puts the stored paint and rims back on each vehicle. The stored numbers are list positions, not
// item IDs, so reordering bodyColors or rims changes what a saved vehicle wears.
void MenuManager::LoadCustomizations() {
    for (int i = 0; i < static_cast<int>(menuVehicles.size()); ++i) {
        const std::string& n = menuVehicles[static_cast<size_t>(i)].name;
        if (Store::Has(keys::CurrentBodyColor(n))) ApplyColorCustomization(Store::GetInt(keys::CurrentBodyColor(n)), i);
        if (Store::Has(keys::CurrentRim(n))) ApplyRimCustomization(Store::GetInt(keys::CurrentRim(n)), i);
    }
}

void MenuManager::OnFirstFrame() {
    if (engine::SceneObject* ads = engine::Scene::FindByName("Admob")) AdsScript = ads->Get<AdmobAdsCalling>();

    // The count is capped at 19 in the store itself, as the level screen does, so both screens
    // read the same number.
    if (Store::GetInt(keys::OpenLevel) >= 20) Store::SetInt(keys::OpenLevel, 19);
    const int open = Store::GetInt(keys::OpenLevel);
    // Starts at 1, so track 0 keeps its own flag. A stored 3 opens tracks 1, 2 and 3. This goes
    // into memory only; nothing is recorded as bought.
    for (int k = 1; k <= open && k < static_cast<int>(menuTracks.size()); ++k) menuTracks[static_cast<size_t>(k)].unlocked = true;

    // Each listener below captures this Ref and tests it before calling, in place of a bare this.
    engine::Ref<MenuManager> self(this);
    // The settings controls and the cart are set up on every start, also after a race that
    // opens the track page: otherwise an untouched cart would read as colour 0, rim 0 and
    // upgrade 0 selected, and the settings page would store nothing.
    if (RaceManager::OnNextClick) {
        state = State::TrackSelect;
        // The track page shows no vehicle, also when the menu opens on it after a race.
        for (MenuVehicle& v : menuVehicles)
            if (v.vehicle) v.vehicle->sceneObject().SetActiveFlag(false);
        // The refresh comes before the two hides. On the track page UpdateUI touches neither
        // widget, so they stay hidden until OnVehicleSelection shows them again.
        UpdateUI();
        ShowWidget(itemPrice, false);
        ShowWidget(locked, false);
    } else {
        state = State::VehicleSelect;
        // CycleVehicles also refreshes the page when it reaches the current vehicle, so no
        // separate UpdateUI is needed here.
        CycleVehicles();
    }
    if (masterVolume) masterVolume->changed.Connect([self](float) {
        if (self) self->SetMasterVolFromSlider();
    });
    if (playerName) playerName->onEndEdit.Connect([self](const std::string&) {
        if (self) self->SetPlayerNameFromInputField();
    });
    if (graphicLevel) {
        graphicLevel->changed.Connect([self](int) {
            if (self) self->GetGrahicLevelFromDropdown();
        });
        // Shows the quality level in force, which OnCreate may already have set from the store.
        graphicLevel->SetQuietly(engine::Quality::Level());
    }
    if (mobileAutoAcceleration) mobileAutoAcceleration->changed.Connect([self](bool) {
        if (self) self->ToggleAutoAccel();
    });
    if (mobileTouchSteer) mobileTouchSteer->changed.Connect([self](bool b) {
        if (self) self->ToggleTouchControl(b);
    });
    if (mobileTiltSteer) mobileTiltSteer->changed.Connect([self](bool b) {
        if (self) self->ToggleTiltControl(b);
    });
    // -1 means nothing is picked; 0 would be the first item of a list.
    selectedColorID = selectedRimID = selectedUpgradeID = -1;

    if (AdsScript) AdsScript->ShowInterstial();
}

// ---- every frame --------------------------------------------------------------------------------

void MenuManager::OnFrame() {
    // Only the upper bound is tested, which also covers an empty list. The assignments to
    // vehicleIndex in this code keep it from going negative.
    if (autoRotateVehicles && vehicleIndex < static_cast<int>(menuVehicles.size())) {
        if (engine::Transform* model = menuVehicles[static_cast<size_t>(vehicleIndex)].vehicle)
            model->Rotate({0.f, rotateSpeed * engine::Clock::frameDelta() * rotateDir, 0.f}, true);
    }
    LerpStats();
}

// Copies the shown vehicle's stored stats into its record and moves the bars toward them.
// UpgradeCar relies on this: it writes only to the store, and the new value arrives here.
void MenuManager::LerpStats() {
    if (vehicleIndex >= static_cast<int>(menuVehicles.size())) return;
    MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
    float* stats[4] = {&v.speed, &v.acceleration, &v.handling, &v.braking};
    engine::Ref<engine::Image>* bars[4] = {&speed, &accel, &handling, &braking};
    // The share of the remaining gap closed in this frame. At 0.02 seconds it is 0.06, so a bar at
    // 0.2 heading for 0.7 moves to 0.23; the steps shrink as it gets near.
    const float t = engine::Clock::frameDelta() * 3.f;
    for (int i = 0; i < 4; ++i) {
        *stats[i] = Store::GetFloat(keys::VehicleStat(v.name, kStatNames[i]), *stats[i]);
        // The fallback in the read above is the record's present value, so a vehicle never
        // upgraded keeps the stat set in the scene.
        if (engine::Image* bar = *bars[i]) bar->fill = engine::Lerp(bar->fill, *stats[i], t);
    }
}

// ---- refresh ------------------------------------------------------------------------------------

void MenuManager::ShowCurrency() { SetText(playerCurrency, " $" + engine::FormatN0(PlayerData::currency)); }

// Redraws the page from state and the current indices. It plays no sound and changes no page, so
// it can be called after any change; the one field it computes is the cart total.
void MenuManager::UpdateUI() {
    ShowCurrency();
    if (cart) cart->SetEnabled(state == State::Customize);
    const bool browsing = state == State::VehicleSelect || state == State::TrackSelect;
    ShowWidget(nextArrow, browsing);
    ShowWidget(prevArrow, browsing);
    Show(vehicleStats, state == State::VehicleSelect || state == State::Customize);

    // The order is tied to the numeric values of State: panel i is shown when i equals the state.
    // Moving an entry here or in the enum opens the wrong panel.
    const engine::Ref<engine::SceneObject> panels[6] = {mainPanel,      vehicleSelectPanel, trackSelectPanel,
                                                        customizePanel, settingsPanel,      loadingPanel};
    for (int i = 0; i < 6; ++i) Show(panels[i], i == static_cast<int>(state));

    switch (state) {
        case State::Main:
            SetText(itemPrice, "");
            SetText(menuState, "");  // the main page has its own title
            if (locked) locked->SetEnabled(false);
            break;
        case State::VehicleSelect: {
            // With no vehicle to show, the texts keep their last content. The track page does the
            // same.
            if (vehicleIndex >= static_cast<int>(menuVehicles.size())) break;
            const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
            SetText(vehicleName, v.name);
            SetText(itemPrice, v.unlocked ? "" : " " + engine::FormatN0(v.price));
            if (locked) locked->SetEnabled(!v.unlocked);
            ShowWidget(selectVehicleButton, v.unlocked);
            ShowWidget(customizeButton, v.unlocked);
            ShowWidget(buyVehicleButton, !v.unlocked);
            SetText(menuState, "VEHICLE SELECT");
            break;
        }
        case State::TrackSelect: {
            if (trackIndex >= static_cast<int>(menuTracks.size())) break;
            const MenuTrack& t = menuTracks[static_cast<size_t>(trackIndex)];
            SetText(trackName, t.name);
            // A track without a picture leaves the previous one in place.
            if (trackImage && !t.image.empty()) trackImage->sprite = t.image;
            SetText(raceType, engine::EnumName(t.raceType));
            SetText(lapCount, std::to_string(t.laps));
            SetText(aiCount, std::to_string(t.aiCount));
            SetText(raceRewardText, std::to_string(t.raceRewardText));
            SetText(aiDifficulty, engine::EnumName(t.aiDifficulty));
            ShowWidget(raceButton, t.unlocked);
            ShowWidget(buyTrackButton, !t.unlocked);
            Show(LockImage, !t.unlocked);
            // Best times are filed under the scene name, not the name on the card, so a track can
            // be retitled without losing its record.
            SetText(bestTime, Store::Has(keys::BestTime(t.sceneName)) ? Store::GetString(keys::BestTime(t.sceneName))
                                                                       : "--:--:--");
            SetText(menuState, "TRACK SELECT");
            break;
        }
        case State::Customize: {
            // The total is rebuilt from its three parts on each refresh. A colour at 300 and a rim
            // at 200 give 500; an item already owned adds 0.
            incartCr = bodyColPrice + rimPrice + upgradePrice;
            for (auto* list : {&bodyColors, &rims})
                for (VisualUpgrade& item : *list)
                    SetText(item.priceText, item.unlocked ? "Owned" : engine::FormatN0(item.price));
            Show(colorsPanel, true);
            // A total of zero can mean an empty cart or a cart of owned items. Apply is offered
            // only for the second, and buy only when something is to be paid.
            const bool anySelected = selectedColorID >= 0 || selectedRimID >= 0 || selectedUpgradeID >= 0;
            ShowWidget(apply, incartCr <= 0 && anySelected);
            ShowWidget(buy, incartCr > 0);
            SetText(itemPrice, " " + engine::FormatN0(incartCr));
            // Only an owned vehicle is customized: the padlock stays off this page.
            if (locked) locked->SetEnabled(false);
            SetText(menuState, "CUSTOMIZE");
            break;
        }
        case State::Settings: SetText(menuState, "SETTINGS"); break;
        case State::Loading: break;
    }
}

// ---- pages --------------------------------------------------------------------------------------

void MenuManager::PlayButtonSound() {
    // A scene without a SoundManager leaves the press silent.
    if (SoundManager* s = SoundManager::instance) s->PlaySound("Button", true);
}

// Changes the page without the button sound, so LoadTrack can use it when no button was pressed.
void MenuManager::SetPage(State page) {
    state = page;
    UpdateUI();
}

void MenuManager::VehicleSelect() {
    PlayButtonSound();
    SetPage(State::VehicleSelect);
}

void MenuManager::TrackSelect() {
    PlayButtonSound();
    SetPage(State::TrackSelect);
}

void MenuManager::Customize() {
    PlayButtonSound();
    state = State::Customize;
    // Ownership is looked up for this vehicle before the refresh, because UpdateUI writes "Owned"
    // or the price from those flags.
    CheckForUnlockedCustomizations();
    UpdateUI();
}

// Opens the settings, or closes them when they are already open.
void MenuManager::Settings() {
    PlayButtonSound();
    if (state == State::Settings) {
        state = previousState;
    } else {
        // Saved only on the way in. Saving it on a second press would make Settings its own
        // previous page and leave no way back.
        previousState = state;
        state = State::Settings;
        // The name field shows the player's name, given in the main menu's name box, until a
        // name of its own is typed here.
        if (playerName && !Store::Has(keys::PlayerName) && playerName->text.get().empty())
            playerName->SetTextWithoutNotify(Store::GetString(keys::PlayerName1));
    }
    UpdateUI();
}

// Steps back one page: vehicles and tracks lead to the main page, customizing to the vehicles,
// settings to the page they were opened from. AcceptPrompt and ApplyCustomizationChanges also end
// a customization through here.
void MenuManager::Back() {
    PlayButtonSound();
    switch (state) {
        case State::Main:
            // Leaving the game is asked first; without the question in the scene it quits.
            if (quitPanel) Show(quitPanel, true);
            else engine::App::Quit();
            break;
        case State::VehicleSelect:
            state = State::Main;
            // Vehicles that were merely looked at are dropped: the index returns to the one last
            // chosen, with the same range test as in OnCreate.
            vehicleIndex = Store::GetInt(keys::SelectedVehicle);
            if (vehicleIndex < 0 || vehicleIndex >= static_cast<int>(menuVehicles.size())) vehicleIndex = 0;
            CycleVehicles();
            break;
        case State::TrackSelect: state = State::Main; break;
        case State::Customize:
            // This runs before the page changes and while vehicleIndex still names the previewed
            // vehicle. After an apply the kept look is already cleared, so the new paint stays and
            // just the cart is emptied.
            RevertCustomizationChanges();
            state = State::VehicleSelect;
            break;
        case State::Settings: state = previousState; break;
        // A load under way cannot be left; the refresh below simply draws the loading page again.
        case State::Loading: break;
    }
    UpdateUI();
}

void MenuManager::onMainMenu() { engine::Scenes::Load(0); }

// Goes from the track page to the vehicles and undoes what was hidden there: the model, the price
// and the padlock.
void MenuManager::OnVehicleSelection() {
    PlayButtonSound();
    state = State::VehicleSelect;
    if (vehicleIndex < static_cast<int>(menuVehicles.size()))
        if (engine::Transform* model = menuVehicles[static_cast<size_t>(vehicleIndex)].vehicle)
            model->sceneObject().SetActiveFlag(true);
    // Cleared so that the next start of this menu opens on the vehicles; while it is set,
    // OnFirstFrame opens the track page.
    RaceManager::OnNextClick = false;
    ShowWidget(itemPrice, true);
    ShowWidget(locked, true);
    UpdateUI();
}

// ---- browsing -----------------------------------------------------------------------------------

void MenuManager::NextArrow() {
    PlayButtonSound();
    const int vehicles = static_cast<int>(menuVehicles.size());
    const int tracks = static_cast<int>(menuTracks.size());
    if (state == State::VehicleSelect && vehicles > 0) {
        // Remembered before the index moves, so CycleVehicles can copy the old model's angle to
        // the new one.
        prevVehicleIndex = vehicleIndex;
        // Wraps round: with 5 vehicles, index 4 goes to 0. A single vehicle stays at 0.
        vehicleIndex = vehicleIndex >= vehicles - 1 ? 0 : vehicleIndex + 1;
        CycleVehicles();
    }
    if (state == State::TrackSelect && tracks > 0) {
        trackIndex = trackIndex >= tracks - 1 ? 0 : trackIndex + 1;
        UpdateUI();
    }
}

void MenuManager::PreviousArrow() {
    PlayButtonSound();
    const int vehicles = static_cast<int>(menuVehicles.size());
    const int tracks = static_cast<int>(menuTracks.size());
    if (state == State::VehicleSelect && vehicles > 0) {
        prevVehicleIndex = vehicleIndex;
        // The same wrap the other way: with 5 vehicles, index 0 goes to 4.
        vehicleIndex = vehicleIndex <= 0 ? vehicles - 1 : vehicleIndex - 1;
        CycleVehicles();
    }
    if (state == State::TrackSelect && tracks > 0) {
        trackIndex = trackIndex <= 0 ? tracks - 1 : trackIndex - 1;
        UpdateUI();
    }
}

// Leaves the current vehicle's model active and switches the others off. The refresh sits inside
// the match, so an index that fits no vehicle redraws nothing.
void MenuManager::CycleVehicles() {
    for (int i = 0; i < static_cast<int>(menuVehicles.size()); ++i) {
        engine::Transform* model = menuVehicles[static_cast<size_t>(i)].vehicle;
        if (i == vehicleIndex) {
            // The turntable keeps its angle from one vehicle to the next.
            if (prevVehicleIndex >= 0 && prevVehicleIndex < static_cast<int>(menuVehicles.size()))
                if (engine::Transform* prev = menuVehicles[static_cast<size_t>(prevVehicleIndex)].vehicle; prev && model)
                    model->SetRotation(prev->rotation());
            if (model) model->sceneObject().SetActiveFlag(true);
            UpdateUI();
        } else if (model) {
            model->sceneObject().SetActiveFlag(false);
        }
    }
}

// Makes the shown vehicle the player's choice and moves on to the tracks.
void MenuManager::ChooseVehicle() {
    // Each animator plays its default state, or the state it is in when no default is named.
    for (engine::Animator* a : {trackboxAnim.get(), trackBoxTopAnim.get(), trackBoxBackAnim.get(), currencyAnim.get()})
        if (a) a->Play(a->defaultState.empty() ? a->GetCurrentStateName() : a->defaultState, -1, 0.f);
    Store::SetInt(keys::SelectedVehicle, vehicleIndex);
    PlayButtonSound();
    state = State::TrackSelect;
    UpdateUI();
    const int stored = Store::GetInt(keys::SelectedVehicle);
    // The track page shows no vehicle, so the chosen model is switched off; OnVehicleSelection
    // switches it on again.
    if (stored >= 0 && stored < static_cast<int>(menuVehicles.size()))
        if (engine::Transform* model = menuVehicles[static_cast<size_t>(stored)].vehicle) model->sceneObject().SetActiveFlag(false);
}

// ---- buying -------------------------------------------------------------------------------------

void MenuManager::Buy() {
    // Only prepares a question; nothing is charged here. The page decides the price and the two
    // texts, and a page with nothing to sell returns before any prompt is opened.
    PlayButtonSound();
    int price = 0;
    const char* what = nullptr;
    const char* ask = nullptr;
    switch (state) {
        case State::VehicleSelect:
            if (vehicleIndex >= static_cast<int>(menuVehicles.size())) return;
            price = menuVehicles[static_cast<size_t>(vehicleIndex)].price;
            what = "You do not have enough currency to buy this vehicle";
            ask = "Do you really want to purchase this vehicle?";
            break;
        case State::TrackSelect:
            if (trackIndex >= static_cast<int>(menuTracks.size())) return;
            price = menuTracks[static_cast<size_t>(trackIndex)].price;
            what = "You do not have enough currency to buy this track";
            ask = "Do you really want to purchase this track?";
            break;
        case State::Customize:
            price = incartCr;
            what = "You do not have enough currency to make this purchase";
            ask = "Do you really want to make this purchase?";
            break;
        default: return;
    }
    engine::Ref<MenuManager> self(this);
    // A balance equal to the price is enough: 500 buys an item at 500.
    if (PlayerData::currency < price) {
        if (accept) {
            // The same button serves both prompts. Without clearing it, an OK left over from an
            // earlier question would still run AcceptPrompt, and repeated prompts would stack
            // their calls.
            accept->clicked.RemoveAllListeners();
            accept->clicked.Connect([self] {
                if (self) self->ClosePromptPanel();
            });
        }
        // Hidden before the panel is built, because CreatePromptPanel looks at this button's
        // active flag to decide where OK goes.
        ShowWidget(cancel, false);
        CreatePromptPanel("NOT ENOUGH CURRENCY", what);
    } else {
        if (accept) {
            accept->clicked.RemoveAllListeners();
            accept->clicked.Connect([self] {
                if (self) self->AcceptPrompt();
            });
        }
        if (cancel) {
            // Shown again here, since an earlier shortage prompt may have hidden it.
            ShowWidget(cancel, true);
            cancel->clicked.RemoveAllListeners();
            cancel->clicked.Connect([self] {
                if (self) self->ClosePromptPanel();
            });
        }
        CreatePromptPanel("CONFIRM ACTION", ask);
    }
}

// Fills and shows the prompt. The caller must have set the buttons' listeners and the visibility
// of cancel beforehand.
void MenuManager::CreatePromptPanel(const std::string& title, const std::string& text) {
    SetText(promptTitle, title);
    SetText(promptText, text);
    Show(promptPanel, true);
    // A lone OK (nothing to cancel) sits in the middle; beside CANCEL it keeps its own place.
    if (accept) {
        // The button's own place is read once, before it is first moved. Read later, it could be
        // the 0 of a lone OK, and the way back to its place would be lost.
        if (!acceptPlaced) {
            acceptX = accept->position.x;
            acceptPlaced = true;
        }
        const bool alone = !cancel || !cancel->sceneObject().activeFlag();
        const float x = alone ? 0.f : acceptX;
        // The same x goes to each widget on the button's object and on its direct children, so the
        // label moves along with the button. Deeper descendants are not moved.
        for (const auto& c : accept->sceneObject().components())
            if (auto* w = dynamic_cast<engine::Widget*>(c.get())) w->position.x = x;
        for (int i = 0; i < accept->transform().childCount(); ++i)
            for (const auto& c : accept->transform().Child(i)->sceneObject().components())
                if (auto* w = dynamic_cast<engine::Widget*>(c.get())) w->position.x = x;
    }
}

// Carries out what Buy asked about. It works from the page and index again rather than from values
// kept by Buy, so neither may change while the question is open.
void MenuManager::AcceptPrompt() {
    switch (state) {
        case State::VehicleSelect:
            if (vehicleIndex < static_cast<int>(menuVehicles.size())) {
                MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
                PlayerData::DeductCurrency(v.price);
                v.unlocked = true;
                // This entry is what CheckForUnlockedVehiclesAndTracks reads at the next start;
                // the flag above serves the current page.
                Store::SetInt(v.name, 1);
            }
            break;
        case State::TrackSelect:
            if (trackIndex < static_cast<int>(menuTracks.size())) {
                MenuTrack& t = menuTracks[static_cast<size_t>(trackIndex)];
                PlayerData::DeductCurrency(t.price);
                t.unlocked = true;
                Store::SetInt(t.name, 1);
            }
            break;
        case State::Customize:
            // The order matters: the total is charged first, then the picks are applied, and Back
            // comes last because it clears both the total and the selection.
            PlayerData::DeductCurrency(incartCr);
            if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
            if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
            Back();
            break;
        default: break;
    }
    UpdateUI();
    ClosePromptPanel();
}

// Closing also empties the cart and takes the preview off the vehicle, so refusing a paint
// purchase puts the old look back. After an accepted one the kept look is gone and the new paint
// stays.
void MenuManager::ClosePromptPanel() {
    Show(promptPanel, false);
    RevertCustomizationChanges();
    UpdateUI();
}

void MenuManager::OnUnlockAllTracksDialog() { Show(AllTracksUnlock, true); }

// The shortage note is hidden as well, so it does not greet the player when the dialog is next
// opened.
void MenuManager::OnUnlockAllTracksDialogClose() {
    Show(AllTracksUnlock, false);
    Show(notEnoughCoinstxt, false);
}

// Sells all tracks for a flat 15000, whatever their single prices and however many are already
// open. It works on the track page only, and a balance of exactly 15000 is enough.
void MenuManager::UnlockingAllTracks() {
    if (state != State::TrackSelect) return;
    if (PlayerData::currency < 15000) {
        Show(notEnoughCoinstxt, true);
        return;
    }
    PlayerData::DeductCurrency(15000);
    PlayerData::SaveCurrency();
    Show(AllTracksUnlock, false);
    for (MenuTrack& t : menuTracks) {
        t.unlocked = true;
        Store::SetInt(t.name, 1);  // bought, like a track bought alone
    }
    UpdateUI();
}

// ---- paint, rims, upgrades ----------------------------------------------------------------------

void MenuManager::SelectColor(int c) {
    PlayButtonSound();
    if (vehicleIndex >= static_cast<int>(menuVehicles.size())) return;
    const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
    if (!v.vehicleBody) return;
    // The look is kept at the first pick only. Trying red and then blue must still go back to the
    // original, not to red.
    if (!lastColTexSet) {
        lastColTex = v.vehicleBody->texture;
        lastBodyColour = v.vehicleBody->color;
        lastColTexSet = true;
    }
    for (int i = 0; i < static_cast<int>(bodyColors.size()); ++i) {
        const VisualUpgrade& item = bodyColors[static_cast<size_t>(i)];
        // The button passes an item's ID, while selectedColorID stores its position in the list.
        // ApplyColorCustomization expects that position.
        if (item.ID != c) continue;
        selectedColorID = i;
        // An item owned for this vehicle is free to put on again, so it adds nothing to the cart.
        bodyColPrice = item.unlocked ? 0 : item.price;
        // The vehicle on the turntable shows the colour picked; a cart left unpaid puts it back.
        if (vehicleIndex < static_cast<int>(item.visualUpgrade.size()))
            v.vehicleBody->color = item.visualUpgrade[static_cast<size_t>(vehicleIndex)].texture;
    }
    UpdateUI();
}

// Works like SelectColor, with its own kept look and its own share of the cart, so a colour and a
// rim can be picked together.
void MenuManager::SelectRim(int r) {
    PlayButtonSound();
    if (vehicleIndex >= static_cast<int>(menuVehicles.size())) return;
    const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
    if (!v.VehicleRims) return;
    if (!lastRimTexSet) {
        lastRimTex = v.VehicleRims->texture;
        lastRimColour = v.VehicleRims->color;
        lastRimTexSet = true;
    }
    for (int i = 0; i < static_cast<int>(rims.size()); ++i) {
        const VisualUpgrade& item = rims[static_cast<size_t>(i)];
        if (item.ID != r) continue;
        selectedRimID = i;
        rimPrice = item.unlocked ? 0 : item.price;
        if (vehicleIndex < static_cast<int>(item.visualUpgrade.size())) {
            // An item holds one entry per vehicle, in the order of menuVehicles; what is assigned
            // here is a colour, although the field is called texture.
            v.VehicleRims->color = item.visualUpgrade[static_cast<size_t>(vehicleIndex)].texture;
        } else {
            engine::Log::Info(
                "You haven't properly configured rim customizations for this vehicle! Ensure you have assigned a "
                "material for your vehicle and the index [" +
                std::to_string(i) + "] of this customization exists or isn't null.");
        }
    }
    UpdateUI();
}

// The way out for a cart that costs nothing: UpdateUI offers apply only when the total is zero and
// something is picked. Back then clears the selection.
void MenuManager::ApplyCustomizationChanges() {
    if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
    if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
    Back();
}

// Makes a colour permanent on one vehicle. It serves both the start, when LoadCustomizations
// passes stored positions, and a purchase or a free change.
void MenuManager::ApplyColorCustomization(int bodyCol, int tovehicleIndex) {
    // The order of the tests matters: each list is indexed only after its bound has been checked,
    // and && stops at the first failure. A stale stored position therefore ends in the log
    // message.
    const bool ok = bodyCol >= 0 && bodyCol < static_cast<int>(bodyColors.size()) && tovehicleIndex >= 0 &&
                    tovehicleIndex < static_cast<int>(menuVehicles.size()) &&
                    tovehicleIndex < static_cast<int>(bodyColors[static_cast<size_t>(bodyCol)].visualUpgrade.size()) &&
                    menuVehicles[static_cast<size_t>(tovehicleIndex)].vehicleBody;
    if (ok) {
        VisualUpgrade& item = bodyColors[static_cast<size_t>(bodyCol)];
        MenuVehicle& v = menuVehicles[static_cast<size_t>(tovehicleIndex)];
        item.unlocked = true;
        // Ownership is filed by item ID and vehicle name, so a colour bought for one vehicle is
        // not owned on another. The line below files the colour being worn, by list position.
        if (!Store::Has(keys::BodyColor(item.ID, v.name))) Store::SetInt(keys::BodyColor(item.ID, v.name), 1);
        Store::SetInt(keys::CurrentBodyColor(v.name), bodyCol);
        v.vehicleBody->color = item.visualUpgrade[static_cast<size_t>(tovehicleIndex)].texture;
        // The colour is also stored as text under the resource name, the same name that Play hands
        // to the race as the player's vehicle.
        Store::SetString(keys::BodyPaint(v.resourceName), RacerPaint::ColourText(v.vehicleBody->color));
    } else {
        engine::Log::Error(
            "You haven't properly configured color customizations for this vehicle! Ensure you have assigned a "
            "material for your vehicle and the index [" +
            std::to_string(bodyCol) + "] of this customization exists or isn't null.");
    }
    // Dropping the kept look is what makes the change final: a later revert finds no flag set and
    // leaves the paint alone. The flag is cleared on the error path too.
    lastColTex.reset();
    lastColTexSet = false;
}

// The rim counterpart of ApplyColorCustomization, with the same tests and the same split between
// ownership by ID and the worn rim by position.
void MenuManager::ApplyRimCustomization(int rimIndex, int tovehicleIndex) {
    const bool ok = rimIndex >= 0 && rimIndex < static_cast<int>(rims.size()) && tovehicleIndex >= 0 &&
                    tovehicleIndex < static_cast<int>(menuVehicles.size()) &&
                    tovehicleIndex < static_cast<int>(rims[static_cast<size_t>(rimIndex)].visualUpgrade.size()) &&
                    menuVehicles[static_cast<size_t>(tovehicleIndex)].VehicleRims;
    if (ok) {
        VisualUpgrade& item = rims[static_cast<size_t>(rimIndex)];
        MenuVehicle& v = menuVehicles[static_cast<size_t>(tovehicleIndex)];
        item.unlocked = true;
        if (!Store::Has(keys::VehicleRim(item.ID, v.name))) Store::SetInt(keys::VehicleRim(item.ID, v.name), 1);
        Store::SetInt(keys::CurrentRim(v.name), rimIndex);
        v.VehicleRims->color = item.visualUpgrade[static_cast<size_t>(tovehicleIndex)].texture;
        Store::SetString(keys::RimPaint(v.resourceName), RacerPaint::ColourText(v.VehicleRims->color));
    } else {
        engine::Log::Error(
            "You haven't properly configured rim customizations for this vehicle! Ensure you have assigned a "
            "material for your vehicle and the index [" +
            std::to_string(rimIndex) + "] of this customization exists or isn't null.");
    }
    // Ends the rim preview in the same way, so the revert inside Back does not take the new rim
    // off.
    lastRimTex.reset();
    lastRimTexSet = false;
}

// Puts the kept look back on the current vehicle and empties the cart. It must run before
// vehicleIndex moves, or the look would land on another vehicle. With nothing kept it only resets
// the selection.
void MenuManager::RevertCustomizationChanges() {
    if (vehicleIndex < static_cast<int>(menuVehicles.size())) {
        const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
        // Whatever the preview changed goes back: the picture and the colour.
        if (lastColTexSet && v.vehicleBody) {
            v.vehicleBody->texture = lastColTex;
            v.vehicleBody->color = lastBodyColour;
        }
        if (lastRimTexSet && v.VehicleRims) {
            v.VehicleRims->texture = lastRimTex;
            v.VehicleRims->color = lastRimColour;
        }
    }
    // The parts are zeroed along with the total, since UpdateUI adds them up again at each refresh
    // of the page.
    incartCr = bodyColPrice = rimPrice = upgradePrice = 0;
    selectedColorID = selectedRimID = selectedUpgradeID = -1;
    lastColTex.reset();
    lastRimTex.reset();
    lastColTexSet = lastRimTexSet = false;
}

// The colour and rim lists are shared by all vehicles, so their unlocked flags hold for one
// vehicle at a time. Applying stored paint at the start also sets some of them, so they are
// rebuilt here.
void MenuManager::CheckForUnlockedCustomizations() {
    if (vehicleIndex >= static_cast<int>(menuVehicles.size())) return;
    const std::string& n = menuVehicles[static_cast<size_t>(vehicleIndex)].name;
    for (VisualUpgrade& c : bodyColors) c.unlocked = Store::GetInt(keys::BodyColor(c.ID, n)) == 1;
    for (VisualUpgrade& r : rims) r.unlocked = Store::GetInt(keys::VehicleRim(r.ID, n)) == 1;
}

// Sells one step of a stat for 500 without asking first. toolNumber 0 to 3 stands for speed,
// acceleration, handling and braking; other numbers change nothing.
void MenuManager::UpgradeCar(int toolNumber) {
    if (PlayerData::currency < 500) {
        engine::Ref<MenuManager> self(this);
        if (accept) {
            // Replaces any earlier listener, so this OK just closes the panel.
            accept->clicked.RemoveAllListeners();
            accept->clicked.Connect([self] {
                if (self) self->ClosePromptPanel();
            });
        }
        ShowWidget(cancel, false);
        CreatePromptPanel("NOT ENOUGH CURRENCY", "You do not have enough currency to upgrade this vehicle");
        return;
    }
    if (toolNumber >= 0 && toolNumber < 4 && vehicleIndex < static_cast<int>(menuVehicles.size())) {
        MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
        float* stats[4] = {&v.speed, &v.acceleration, &v.handling, &v.braking};
        const float stat = *stats[toolNumber];
        // A stat at 1 or above is neither raised nor charged. Below that, 0.5 is stored as 0.6 and
        // 500 is taken.
        if (stat < 1.f) {
            Store::SetFloat(keys::VehicleStat(v.name, kStatNames[toolNumber]), stat + 0.1f);
            PlayerData::DeductCurrency(500);
            ShowCurrency();
        }
    }
    // Reads the new value back into the record and starts the bar moving.
    LerpStats();
}

// ---- race settings and the start ----------------------------------------------------------------

void MenuManager::AdjustRaceType(int val) {
    if (trackIndex >= static_cast<int>(menuTracks.size())) return;
    // raceTypeIndex counts from 1 while the enum counts from 0. From 1, a step of +1 gives 2,
    // which selects enum value 1; a further step stops at raceTypes.
    raceTypeIndex = std::clamp(raceTypeIndex + val, 1, std::max(1, raceTypes));
    menuTracks[static_cast<size_t>(trackIndex)].raceType = static_cast<RaceManager::RaceType>(raceTypeIndex - 1);
    UpdateUI();
}

void MenuManager::AdjustLaps(int val) {
    if (trackIndex >= static_cast<int>(menuTracks.size())) return;
    MenuTrack& t = menuTracks[static_cast<size_t>(trackIndex)];
    // Stays within 1 to 10, the same range LoadLastRaceSettings applies to a stored value. A step
    // of -1 at 1 lap changes nothing.
    t.laps = std::clamp(t.laps + val, 1, 10);
    UpdateUI();
}

void MenuManager::AdjustAiCount(int val) {
    if (trackIndex >= static_cast<int>(menuTracks.size())) return;
    MenuTrack& t = menuTracks[static_cast<size_t>(trackIndex)];
    t.aiCount = std::clamp(t.aiCount + val, 0, maxOpponents);
    UpdateUI();
}

void MenuManager::AdjustAiDifficulty(int val) {
    if (trackIndex >= static_cast<int>(menuTracks.size())) return;
    // Counts 1 to 4 and is stored one lower: from 4, a step of +1 stays at 4 and gives enum value
    // 3.
    aiDiffIndex = std::clamp(aiDiffIndex + val, 1, 4);
    menuTracks[static_cast<size_t>(trackIndex)].aiDifficulty = static_cast<OpponentControl::AiDifficulty>(aiDiffIndex - 1);
    UpdateUI();
}

// Hands the race over to the track scene through the store, then starts the load. Both indices are
// tested before the page changes, so an empty list does not leave the player on the loading page.
void MenuManager::Play() {
    if (vehicleIndex >= static_cast<int>(menuVehicles.size()) || trackIndex >= static_cast<int>(menuTracks.size())) return;
    state = State::Loading;
    UpdateUI();
    const MenuVehicle& v = menuVehicles[static_cast<size_t>(vehicleIndex)];
    const MenuTrack& t = menuTracks[static_cast<size_t>(trackIndex)];
    // These entries must be written before the load starts. LoadLastRaceSettings reads the race
    // type, difficulty, opponents, laps and level number back when the menu is next created.
    Store::SetString(keys::PlayerVehicle, v.resourceName);
    Store::SetString(keys::RaceType, engine::EnumName(t.raceType));
    Store::SetString(keys::AiDifficulty, engine::EnumName(t.aiDifficulty));
    Store::SetInt(keys::Opponents, t.aiCount);
    Store::SetInt(keys::Laps, t.laps);
    Store::SetInt(keys::RaceReward, t.raceRewardText);
    Store::SetInt(keys::levelno, t.levelNo);
    StartRoutine(LoadTrack(t.sceneName));
}

// The name is taken by value: the routine is suspended between frames, and a reference could
// outlive the string it was given.
engine::Routine MenuManager::LoadTrack(std::string sceneName) {
    async = engine::Scenes::LoadAsync(sceneName);
    while (!async->isDone()) {
        if (loadingBar) loadingBar->fill = async->progress();
        co_await engine::NextFrame{};
    }
    // A track that could not be read leaves the player on the track page, not on a bar.
    if (async->failed()) SetPage(State::TrackSelect);
}

// ---- settings -----------------------------------------------------------------------------------

void MenuManager::SetMasterVolFromSlider() {
    if (!masterVolume) return;
    // Stored before the call below, because SetVolume is given no value.
    Store::SetFloat(keys::MasterVolume, masterVolume->value);
    if (SoundManager* s = SoundManager::instance) s->SetVolume();
}

void MenuManager::SetPlayerNameFromInputField() {
    if (!playerName) return;
    // This key holds the settings page's own name, stored even when empty. Once it exists,
    // Settings stops filling the field from the main menu's name.
    Store::SetString(keys::PlayerName, playerName->text);
    // The name the races show is the main menu's: a name changed here changes it too (an
    // empty field leaves it as it was, as the name box never stores an empty name either).
    if (!playerName->text.get().empty()) Store::SetString(keys::PlayerName1, playerName->text);
}

void MenuManager::GetGrahicLevelFromDropdown() {
    if (graphicLevel) SetGraphicsQuality(graphicLevel->value);
}

// Used for the stored level at the start and for the dropdown. In the first case it writes back
// the value it was just given.
void MenuManager::SetGraphicsQuality(int level) {
    engine::Quality::SetLevel(level, applyExpensiveGraphicChanges);
    Store::SetInt(keys::GraphicLevel, level);
}

// The two steering toggles act as a pair with exactly one on. The new value is ignored, so
// pressing the lit toggle keeps it lit; both are set without notice, or one handler would call the
// other.
void MenuManager::ToggleTouchControl(bool) {
    if (mobileTouchSteer) mobileTouchSteer->SetIsOnWithoutNotify(true);
    if (mobileTiltSteer) mobileTiltSteer->SetIsOnWithoutNotify(false);
    Store::SetString(keys::MobileControlType, "Touch");
}

// The mirror image: tilt goes on and touch goes off, whichever way the toggle was pressed.
void MenuManager::ToggleTiltControl(bool) {
    if (mobileTouchSteer) mobileTouchSteer->SetIsOnWithoutNotify(false);
    if (mobileTiltSteer) mobileTiltSteer->SetIsOnWithoutNotify(true);
    Store::SetString(keys::MobileControlType, "Tilt");
}

void MenuManager::ToggleAutoAccel() {
    if (mobileAutoAcceleration) Store::SetString(keys::AutoAcceleration, mobileAutoAcceleration->checked ? "True" : "False");
}

// ---- other games, free coins --------------------------------------------------------------------

void MenuManager::OnMoreGamesPanel() { Show(MoreGamesPanel, true); }
void MenuManager::OnCloseMoreGamesPanel() { Show(MoreGamesPanel, false); }
void MenuManager::OnOpenMoreGamesLinks(const std::string& gamelink) { engine::App::OpenLink(gamelink); }

void MenuManager::OnMoreCoins() {
    // Set before the video is asked for; the main menu's FreeGifts sets 2 in the same variable.
    AdmobAdsCalling::RewardedAdIndex = 1;
    if (AdsScript) AdsScript->UserChoseToWatchAd();
}

void MenuManager::ConfirmQuit() { engine::App::Quit(); }
void MenuManager::CancelQuit() { Show(quitPanel, false); }

// Pays 100 and redraws just the currency text, leaving the open page as it is.
void MenuManager::FreeGiftComplete() {
    PlayerData::AddCurrency(100);
    ShowCurrency();
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::MenuManager)

namespace {
using M = Vanta::MenuManager;
constexpr const char* C = "MenuManager";
// Runs while the program's statics are set up and ties action names to methods. The calls are
// joined with &&, so one that returns false keeps those after it from being registered. A new
// button action needs its own entry here.
[[maybe_unused]] const bool kActions =
    shell_wiring::On(C, "VehicleSelect", &M::VehicleSelect) && shell_wiring::On(C, "TrackSelect", &M::TrackSelect) &&
    shell_wiring::On(C, "Customize", &M::Customize) && shell_wiring::On(C, "Settings", &M::Settings) &&
    shell_wiring::On(C, "NextArrow", &M::NextArrow) && shell_wiring::On(C, "PreviousArrow", &M::PreviousArrow) &&
    shell_wiring::On(C, "ChooseVehicle", &M::ChooseVehicle) && shell_wiring::On(C, "Buy", &M::Buy) &&
    shell_wiring::On(C, "AcceptPrompt", &M::AcceptPrompt) && shell_wiring::On(C, "ClosePromptPanel", &M::ClosePromptPanel) &&
    shell_wiring::On(C, "SelectColor", &M::SelectColor) && shell_wiring::On(C, "SelectRim", &M::SelectRim) &&
    shell_wiring::On(C, "ApplyCustomizationChanges", &M::ApplyCustomizationChanges) &&
    shell_wiring::On(C, "UpgradeCar", &M::UpgradeCar) && shell_wiring::On(C, "AdjustRaceType", &M::AdjustRaceType) &&
    shell_wiring::On(C, "AdjustLaps", &M::AdjustLaps) && shell_wiring::On(C, "AdjustAiCount", &M::AdjustAiCount) &&
    shell_wiring::On(C, "AdjustAiDifficulty", &M::AdjustAiDifficulty) && shell_wiring::On(C, "Play", &M::Play) &&
    shell_wiring::On(C, "Back", &M::Back) && shell_wiring::On(C, "onMainMenu", &M::onMainMenu) &&
    shell_wiring::On(C, "OnVehicleSelection", &M::OnVehicleSelection) &&
    shell_wiring::On(C, "OnUnlockAllTracksDialog", &M::OnUnlockAllTracksDialog) &&
    shell_wiring::On(C, "OnUnlockAllTracksDialogClose", &M::OnUnlockAllTracksDialogClose) &&
    shell_wiring::On(C, "UnlockingAllTracks", &M::UnlockingAllTracks) &&
    shell_wiring::On(C, "ConfirmQuit", &M::ConfirmQuit) && shell_wiring::On(C, "CancelQuit", &M::CancelQuit) &&
    shell_wiring::On(C, "OnMoreGamesPanel", &M::OnMoreGamesPanel) &&
    shell_wiring::On(C, "OnCloseMoreGamesPanel", &M::OnCloseMoreGamesPanel) &&
    shell_wiring::On(C, "OnOpenMoreGamesLinks", &M::OnOpenMoreGamesLinks) &&
    shell_wiring::On(C, "OnMoreCoins", &M::OnMoreCoins);
}  // namespace
