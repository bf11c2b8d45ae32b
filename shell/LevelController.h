#pragma once
// The level being played in the level mode. Not a scene object: the one controller lives for
// the whole run, so the level picked on the level screen is still current in the shop and in
// the level scene.
#include <memory>

class LevelController {
public:
    // On a level record: the level's number, counted from 1.
    int currentlevelNumber = 0;
    // On the controller: the level being played (its own record, so advancing to the next
    // level never renumbers the level screen's buttons).
    std::shared_ptr<LevelController> CurrentLevel;

    static LevelController& Instance() {
        if (!instance) instance = std::make_unique<LevelController>();
        return *instance;
    }
    // Forgets the current level (tests, a new game).
    static void Reset() { instance.reset(); }

private:
    static inline thread_local std::unique_ptr<LevelController> instance;
};
