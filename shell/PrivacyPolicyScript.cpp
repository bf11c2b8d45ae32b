/*
 * Decides at start-up between waiting for an answer and moving on, using the stored PlayFirst
 * value: 0 means the question is still open. Either answer stores PlayFirst as 1 along with the ad
 * choice and loads scene 1, so later starts skip the dialog and reach the same scene through a
 * delayed NextLevel.
 */
#include "shell/PrivacyPolicyScript.h"

#include "platform/core/Clock.h"
#include "platform/core/Scenes.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"
#include "shell/UiWiring.h"

namespace keys = Vanta::SavedKeys;

void PrivacyPolicyScript::OnCreate() {
    engine::Clock::SetScale(1.f);
    // While the question waits for an answer nothing is loading: the note comes with the answer.
    const bool asked = engine::Store::GetInt(keys::PlayFirst) == 0;
    if (Loading) Loading->SetActiveFlag(!asked);
    // With the question open no timer is started, so the scene stays until a button calls Ok or
    // No.
    if (!asked) {
        if (Dialog) Dialog->SetActiveFlag(false);
        CallAfter([this] { NextLevel(); }, 1.f);
    }
}

void PrivacyPolicyScript::Ok() {
    if (Loading) Loading->SetActiveFlag(true);
    engine::Store::SetInt(keys::PlayFirst, 1);
    engine::Store::SetInt(keys::PersonalAds, 1);
    engine::Scenes::Load(1);
}

// Refusing also sets PlayFirst to 1: it counts as an answer, and only PersonalAds differs from Ok.
void PrivacyPolicyScript::No() {
    if (Loading) Loading->SetActiveFlag(true);
    engine::Store::SetInt(keys::PlayFirst, 1);
    engine::Store::SetInt(keys::PersonalAds, 0);
    engine::Scenes::Load(1);
}

void PrivacyPolicyScript::PrivacyPolicyLink() { engine::App::OpenLink(engine::Scenes::BuildSetting("privacyPolicyLink")); }

void PrivacyPolicyScript::NextLevel() { engine::Scenes::Load(1); }

ENGINE_REGISTER_COMPONENT(PrivacyPolicyScript)

namespace {
using P = PrivacyPolicyScript;
[[maybe_unused]] const bool kActions = shell_wiring::On("PrivacyPolicyScript", "Ok", &P::Ok) &&
                                       shell_wiring::On("PrivacyPolicyScript", "No", &P::No) &&
                                       shell_wiring::On("PrivacyPolicyScript", "PrivacyPolicyLink", &P::PrivacyPolicyLink) &&
                                       shell_wiring::On("PrivacyPolicyScript", "NextLevel", &P::NextLevel);
}  // namespace
