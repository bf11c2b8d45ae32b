/*
 * Shows one vehicle model at a time and lets the player step through them, buy and play. vehicleNo
 * is the shared state: the arrows swap the models around a change of it, then unlock() reads the
 * stored ownership flag and sets the texts and which of the price, buy and play controls are
 * visible. Cash, ownership and the chosen vehicle are kept in Store, and a choice is stored before
 * the level starts to load.
 */
#include "shell/VehicleSelection.h"

#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/core/Clock.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"
#include "shell/UiWiring.h"

namespace keys = Vanta::SavedKeys;
using engine::Store;

namespace {
// An unset reference is skipped, so callers need not test the scene's links themselves.
void Show(const engine::Ref<engine::SceneObject>& g, bool on) {
    if (g) g->SetActiveFlag(on);
}
}  // namespace

void VehicleSelection::OnFirstFrame() {
    // The inner max keeps the upper bound at 0 when Cars is empty, since clamp needs a range that
    // is not reversed.
    vehicleNo = std::clamp(vehicleNo, 0, std::max(0, static_cast<int>(Cars.size()) - 1));
    ShowModel(vehicleNo, true);
    Show(V_Price, false);
    Show(BuyButton, false);
    if (LeftButton) LeftButton->interactable = false;
    ShowCash();
    // The first vehicle is owned from the start. This must come before unlock(), which reads the
    // flag.
    Store::SetInt(keys::Unlock(0), 1);
    unlock();
}

void VehicleSelection::OnFrame() {
    engine::Clock::SetScale(1.f);
    if (vehicleNo >= 0 && vehicleNo < static_cast<int>(Cars.size()) && Cars[static_cast<size_t>(vehicleNo)])
        Cars[static_cast<size_t>(vehicleNo)]->transform().Rotate({0.f, 60.f * engine::Clock::frameDelta(), 0.f});
}

// ---- the shown vehicle --------------------------------------------------------------------------

void VehicleSelection::ShowModel(int index, bool on) {
    if (index >= 0 && index < static_cast<int>(Cars.size()) && Cars[static_cast<size_t>(index)])
        Cars[static_cast<size_t>(index)]->SetActiveFlag(on);
}

void VehicleSelection::SetPriceText() {
    if (!V_Price || V_Price->transform().childCount() == 0) return;
    // Vehicle 0 has no price, so the list is one step behind: vehicle 3 reads price[2]. Without a
    // matching price the label keeps its old text.
    const int k = vehicleNo - 1;
    if (k < 0 || k >= static_cast<int>(price.size())) return;
    if (auto* label = V_Price->transform().Child(0)->sceneObject().Get<engine::Text>())
        label->text = std::to_string(price[static_cast<size_t>(k)]);
}

void VehicleSelection::ShowCash() {
    if (CashText) CashText->text = std::to_string(Store::GetInt(keys::Cash));
}

// Grants nothing itself: it only brings the screen into line with what Store says of vehicleNo, so
// it is called after each change of the vehicle or its ownership.
void VehicleSelection::unlock() {
    const size_t i = static_cast<size_t>(std::max(0, vehicleNo));
    // A list shorter than Cars gives an empty text, not the previous vehicle's.
    if (nameText) nameText->text = i < names.size() ? names[i] : "";
    if (detailText) detailText->text = i < details.size() ? details[i] : "";
    if (Store::GetInt(keys::Unlock(vehicleNo)) != 0) {
        Show(V_Price, false);
        Show(BuyButton, false);
        Show(PlayButton, true);
    } else {
        Show(V_Price, true);
        Show(BuyButton, true);
        Show(PlayButton, false);
        SetPriceText();
    }
}

// ---- buttons ------------------------------------------------------------------------------------

void VehicleSelection::onRight() {
    if (vehicleNo >= static_cast<int>(Cars.size()) - 1) return;  // the end button is off; a stray call does nothing
    if (LeftButton) LeftButton->interactable = true;
    // Hide the old model before the number changes; afterwards its index would be lost and both
    // models would stay visible.
    ShowModel(vehicleNo, false);
    vehicleNo += 1;
    ShowModel(vehicleNo, true);
    Show(BuyButton, true);
    Show(PlayButton, false);
    if (vehicleNo == static_cast<int>(Cars.size()) - 1 && RightButton) RightButton->interactable = false;
    // Has the last word on the buy and play buttons set above: a vehicle already owned gets its
    // play button back.
    unlock();
}

void VehicleSelection::onLeft() {
    if (vehicleNo <= 0) return;
    if (RightButton) RightButton->interactable = true;
    ShowModel(vehicleNo, false);
    vehicleNo -= 1;
    ShowModel(vehicleNo, true);
    if (vehicleNo != 0) {
        SetPriceText();
    } else {
        Show(BuyButton, false);
        Show(V_Price, false);
        Show(PlayButton, true);
        if (LeftButton) LeftButton->interactable = false;
    }
    unlock();
}

void VehicleSelection::onBuy() {
    const int k = vehicleNo - 1;
    if (k < 0 || k >= static_cast<int>(price.size())) return;  // vehicle 0 is never for sale
    const int cost = price[static_cast<size_t>(k)];
    const int cash = Store::GetInt(keys::Cash);
    // Cash equal to the cost is enough: 300 buys a vehicle at 300 and leaves 0.
    if (cash < cost) {
        if (EnoughCoin) {
            // The note is up while its animation plays, and gone again after it.
            EnoughCoin->sceneObject().SetActiveFlag(true);
            if (auto* a = EnoughCoin->sceneObject().Get<engine::Animator>()) a->Play("TextAnimation");
            // The callback holds its own reference and tests it again when it runs, as the note
            // may be gone by then.
            engine::Ref<engine::Text> note = EnoughCoin;
            // Drops the hide still pending from an earlier press. With presses at 0 and 1 second
            // the note goes at 2.5 seconds, not at 1.5.
            CancelCalls("hideNote");
            CallAfter(
                [note] {
                    if (note) note->sceneObject().SetActiveFlag(false);
                },
                1.5f, "hideNote");
        }
        return;
    }
    Store::SetInt(keys::Cash, cash - cost);
    ShowCash();
    // Stored before unlock() runs, which would otherwise still find the vehicle locked and leave
    // the buy button up.
    Store::SetInt(keys::Unlock(vehicleNo), 1);
    unlock();
}

void VehicleSelection::onPlay() {
    Store::SetInt(keys::CarNo, vehicleNo);
    StartRoutine(LoadLevel());
    ShowModel(Store::GetInt(keys::CarNo), false);
}

engine::Routine VehicleSelection::LoadLevel() {
    Show(LoadingImage, true);
    async = engine::Scenes::LoadAsync(3);
    async->allowActivation = false;
    while (!async->isDone()) {
        if (fill) fill->fill = async->progress();
        if (async->progress() >= 0.09f) {
            if (fill) fill->fill = 1.f;
            async->allowActivation = true;
        }
        co_await engine::NextFrame{};
    }
}

void VehicleSelection::onBack() { engine::Scenes::Load(1); }

void VehicleSelection::onRewardedVideoAdShown() {
    Store::AddInt(keys::Cash, 100);
    ShowCash();
}

ENGINE_REGISTER_COMPONENT(VehicleSelection)

namespace {
using V = VehicleSelection;
constexpr const char* C = "VehicleSelection";
// Nothing reads the constant; it exists so that its initialiser registers the operations under the
// names the scene files use.
[[maybe_unused]] const bool kActions =
    shell_wiring::On(C, "onRight", &V::onRight) && shell_wiring::On(C, "onLeft", &V::onLeft) &&
    shell_wiring::On(C, "onBuy", &V::onBuy) && shell_wiring::On(C, "onPlay", &V::onPlay) &&
    shell_wiring::On(C, "onBack", &V::onBack) && shell_wiring::On(C, "onRewardedVideoAdShown", &V::onRewardedVideoAdShown) &&
    shell_wiring::On(C, "OnMoreCoins", &V::OnMoreCoins);
}  // namespace
