/*
 * Fills the level screen and turns a button press into the level to play. OnCreate builds the
 * numbered records, OnFirstFrame takes off padlocks according to the stored progress, and a press
 * copies one record into the LevelController singleton before scene 2 is loaded. The singleton is
 * not part of the scene, so the choice survives that load.
 */
#include "shell/LevelManagerJeep.h"

#include "platform/core/Scenes.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"
#include "shell/UiWiring.h"

namespace keys = Vanta::SavedKeys;

// Levels is static, so assign replaces what an earlier visit left. A negative levelCount counts as
// zero, because the cast would turn it into a huge size.
void LevelManagerJeep::OnCreate() {
    // The list the buttons pick from: level k + 1 behind button k.
    Levels.assign(static_cast<size_t>(std::max(0, levelCount)), LevelController{});
    for (int k = 0; k < levelCount; ++k) Levels[static_cast<size_t>(k)].currentlevelNumber = k + 1;
}

void LevelManagerJeep::OnFirstFrame() {
    if (engine::Store::GetInt(keys::OpenLevel) >= 20) engine::Store::SetInt(keys::OpenLevel, 19);
    const int open = engine::Store::GetInt(keys::OpenLevel);
    // With 3 stored and 8 padlocks, indices 0 to 2 come off; a larger count stops at the last
    // padlock.
    for (int i = 0; i < open && i < static_cast<int>(levelLocks.size()); ++i)
        if (levelLocks[static_cast<size_t>(i)]) levelLocks[static_cast<size_t>(i)]->SetActiveFlag(false);
}

void LevelManagerJeep::onCarSelection(int levelNumber) {
    if (levelNumber < 0 || levelNumber >= static_cast<int>(Levels.size())) {
        engine::Log::Warning("There is no level behind button " + std::to_string(levelNumber) + ".");
        return;
    }
    // The current level is a copy: playing on to the next level must not renumber this button.
    LevelController::Instance().CurrentLevel = std::make_shared<LevelController>(Levels[static_cast<size_t>(levelNumber)]);
    engine::Scenes::Load(2);
}

void LevelManagerJeep::LevelChecker(int level) { engine::Store::SetInt(keys::LevelChecker, level); }

void LevelManagerJeep::onBack() { engine::Scenes::Load(0); }

ENGINE_REGISTER_COMPONENT(LevelManagerJeep)

namespace {
using L = LevelManagerJeep;
// The chain stops at the first On that returns false.
[[maybe_unused]] const bool kActions = shell_wiring::On("LevelManagerJeep", "onCarSelection", &L::onCarSelection) &&
                                       shell_wiring::On("LevelManagerJeep", "LevelChecker", &L::LevelChecker) &&
                                       shell_wiring::On("LevelManagerJeep", "onBack", &L::onBack) &&
                                       shell_wiring::On("LevelManagerJeep", "onLeft", &L::onLeft) &&
                                       shell_wiring::On("LevelManagerJeep", "onRight", &L::onRight);
}  // namespace
