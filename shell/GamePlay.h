#pragma once
// A level of the level mode: the layout of the current level with its start arrangement, the
// chosen vehicle at "PlayerPosition", a five-second intro and countdown, and the win and
// game-over panels with the cash won. It sits on the object "GamePlayManager".
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/UI.h"

class GamePlay : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Levels;        // layout templates; element n - 1 is level n
    std::vector<engine::Ref<engine::SceneObject>> CarPositions;  // start arrangements; element n - 1 for level n
    std::vector<engine::Ref<engine::SceneObject>> Cars;          // player vehicles, by "CarNo"
    std::vector<engine::Ref<engine::SceneObject>> Cameras;       // element 0 goes off when the level is lost
    engine::Ref<engine::SceneObject> CameraParent;               // intro and ending rig; first child the camera
    engine::Ref<engine::Text> Start3, Start2, Start1;
    engine::Ref<engine::SceneObject> Pause_Panel, GameWin_Panel, GameOverPanel;
    engine::Ref<engine::Text> ReachCount;
    engine::Ref<engine::Text> CashText;
    int cashCount = 0;

    void OnCreate() override;
    // Escape or the pad's Start pauses, as the pause button does (the button is left out of the
    // keys' focus, whose arrows steer); the pause panel's RESUME is the way back.
    void OnFrame() override;

    void onPause();
    void onResume();
    void onSteering() { onResume(); }
    void onTilt() { onResume(); }
    void onJoyStick() { onResume(); }
    void onRestart();
    void onLevelSelection();
    void onMainMenu();
    void onNextLevel();
    void onRewardedVideoAdShown();
    void onOK() {}
    void onSkipLevel() {}

    void GameWin(int postion);
    void GameOver();

    // The level being played (0 when none is current) and the player's vehicle.
    int levelNumber() const { return level; }
    engine::SceneObject* playerVehicle() const { return player.get(); }

    BOOST_DESCRIBE_CLASS(GamePlay, (engine::Component),
                         (Levels, CarPositions, Cars, Cameras, CameraParent, Start3, Start2, Start1, Pause_Panel,
                          GameWin_Panel, GameOverPanel, ReachCount, CashText, cashCount),
                         (), ())

private:
    engine::Routine StartSequence();
    engine::Routine SlowDownAfterWin();
    engine::Routine ShowGameOver();
    engine::Routine PauseNextFrame();
    void Advance();
    void OpenNextLevel() const;

    int level = 0;
    engine::Ref<engine::SceneObject> player;
    bool pausing_ = false;
};
