/*
 * Picks the screen the menu scene opens on, from the name of the previous scene, and lets buttons
 * switch between the main menu and the level screen. Both switches put the race menu in its Main
 * state and refresh it, then differ in which panel stays visible. After a race nothing is touched,
 * so the race menu keeps its own page.
 */
#include "shell/MenuScreens.h"

#include <algorithm>

#include "platform/core/Scenes.h"
#include "race/RaceManager.h"
#include "shell/MenuManager.h"
#include "shell/UiWiring.h"

namespace {
Vanta::MenuManager* Menu() {
    engine::SceneObject* g = engine::Scene::FindByName("Menu_Manager");
    return g ? g->Get<Vanta::MenuManager>() : nullptr;
}
}  // namespace

void MenuScreens::OnFirstFrame() {
    // The race menu has set its own page by now (its object comes first in the scene).
    const std::string from = engine::Scenes::Previous().name;
    const bool fromLevels = std::find(levelScenes.begin(), levelScenes.end(), from) != levelScenes.end();
    // A race is recognised by elimination: a previous scene exists, is not in levelScenes, is not
    // first in the scene order and is not this scene reloaded.
    const bool fromRace = !from.empty() && !fromLevels && engine::Scenes::PositionOf(from) != 0 &&
                          from != engine::Scenes::Active().name;
    if (fromLevels) ShowLevels();
    else if (!fromRace) ShowMainMenu();
}

void MenuScreens::ShowMainMenu() {
    if (levelSelectPanel) levelSelectPanel->SetActiveFlag(false);
    if (Vanta::MenuManager* m = Menu()) {
        m->state = Vanta::MenuManager::State::Main;
        m->UpdateUI();
    }
}

void MenuScreens::ShowLevels() {
    if (Vanta::MenuManager* m = Menu()) {
        m->state = Vanta::MenuManager::State::Main;
        m->UpdateUI();
        // Hidden after UpdateUI, so that the refresh cannot bring the main page back beside the
        // level screen.
        if (m->mainPanel) m->mainPanel->SetActiveFlag(false);
    }
    if (levelSelectPanel) levelSelectPanel->SetActiveFlag(true);
}

ENGINE_REGISTER_COMPONENT(MenuScreens)

namespace {
[[maybe_unused]] const bool kActions = shell_wiring::On("MenuScreens", "ShowMainMenu", &MenuScreens::ShowMainMenu) &&
                                       shell_wiring::On("MenuScreens", "ShowLevels", &MenuScreens::ShowLevels);
}  // namespace
