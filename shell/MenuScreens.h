#pragma once
// The menu scene holds three screens: the main menu (the race menu's main page), the race
// menu's own pages and the level screen. This picks the one to open on by where the player
// comes from: the level mode's shop and level come back to the level screen, a race comes
// back to the race menu as it chooses, and anything else opens on the main menu.
#include <string>
#include <vector>

#include "platform/core/Core.h"

class MenuScreens : public engine::Component {
public:
    engine::Ref<engine::SceneObject> levelSelectPanel;
    std::vector<std::string> levelScenes{"Shop", "Level"};  // scenes that return to the level screen

    void OnFirstFrame() override;

    void ShowMainMenu();
    void ShowLevels();

    BOOST_DESCRIBE_CLASS(MenuScreens, (engine::Component), (levelSelectPanel, levelScenes), (), ())
};
