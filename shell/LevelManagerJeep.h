#pragma once
// The level screen: padlocks come off the levels the player has reached, and picking a level
// makes it the current one and opens the level-mode vehicle shop.
#include <vector>

#include "platform/core/Core.h"
#include "shell/LevelController.h"

class LevelManagerJeep : public engine::Component {
public:
    // One record per level button, indexed by the number the button passes (0 is level 1).
    static inline thread_local std::vector<LevelController> Levels;
    std::vector<engine::Ref<engine::SceneObject>> levelLocks;  // in level order
    int levelCount = 8;

    void OnCreate() override;
    void OnFirstFrame() override;

    void onCarSelection(int levelNumber);
    void LevelChecker(int level);
    void onBack();
    void onLeft() {}
    void onRight() {}

    BOOST_DESCRIBE_CLASS(LevelManagerJeep, (engine::Component), (levelLocks, levelCount), (), ())
};
