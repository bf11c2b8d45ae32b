/*
 * Runs one level from set-up to its end panel. OnCreate reads the current level number, copies
 * that layout in, places the chosen vehicle and holds it until StartSequence hands it over.
 * GameWin or GameOver ends the run: each brings up its panel and slows the clock through a
 * routine, and a win also stores the cash and the opened level. The level number passes between
 * scene loads through LevelController's CurrentLevel, so the buttons change it before they load.
 */
#include "shell/GamePlay.h"

#include "platform/core/Clock.h"
#include "platform/core/Scenes.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"
#include "shell/LevelController.h"
#include "shell/UiWiring.h"
#include "vehicles/VehicleController.h"

namespace keys = Vanta::SavedKeys;
using engine::Store;

namespace {
void Show(const engine::Ref<engine::SceneObject>& g, bool on) {
    if (g) g->SetActiveFlag(on);
}
void ShowFirstChild(const engine::Ref<engine::SceneObject>& g, bool on) {
    if (g && g->transform().childCount() > 0) g->transform().Child(0)->sceneObject().SetActiveFlag(on);
}
void SetKinematic(engine::SceneObject* g, bool kinematic) {
    if (!g) return;
    if (auto* body = g->Get<engine::RigidBody>()) body->SetKinematic(kinematic);
}
// The player's vehicle is held on the line and deaf to its controls until the countdown ends;
// then both go at once, so that the player drives from "1" on.
void HandOver(engine::SceneObject* g, bool drive) {
    // An empty player is allowed: OnCreate leaves it so when the stored car number is outside
    // Cars.
    if (!g) return;
    SetKinematic(g, !drive);
    if (auto* vehicle = Vanta::VehicleController::Of(*g)) vehicle->controllable = drive;
}
}  // namespace

// ---- set-up -------------------------------------------------------------------------------------

void GamePlay::OnCreate() {
    const auto& current = LevelController::Instance().CurrentLevel;
    if (!current) {
        // Nothing picked a level (the scene opened on its own): play the first one.
        engine::Log::Warning("No level is current; the level scene plays level 1.");
        // CurrentLevel is itself a LevelController, used here just to carry the number.
        LevelController::Instance().CurrentLevel = std::make_shared<LevelController>();
        LevelController::Instance().CurrentLevel->currentlevelNumber = 1;
    }
    level = LevelController::Instance().CurrentLevel->currentlevelNumber;
    // Level 0 would wrap round to a huge index here, so the check below tests level < 1 as well as
    // the upper bound. Level 8 gives element 7.
    const size_t n = static_cast<size_t>(level - 1);
    if (level < 1 || n >= Levels.size() || !Levels[n]) {
        engine::Log::Error("Level " + std::to_string(level) + " has no layout in this scene.");
        return;
    }
    engine::Copy(*Levels[n], engine::Vector3{0, 0, 0}, engine::Quaternion{1, 0, 0, 0});
    if (n < CarPositions.size()) Show(CarPositions[n], true);

    // Looked up only after the layout and the start arrangement are in, so that a marker brought
    // by either can be found.
    engine::SceneObject* start = engine::Scene::FindByName("PlayerPosition");
    const int carNo = Store::GetInt(keys::CarNo);
    if (carNo >= 0 && carNo < static_cast<int>(Cars.size())) player = Cars[static_cast<size_t>(carNo)];
    if (player) {
        if (start) {
            player->transform().SetPosition(start->transform().position());
            player->transform().SetRotation(start->transform().rotation());
        }
        // Activated only once it stands at the start, so its components do not wake somewhere
        // else.
        player->SetActiveFlag(true);
        HandOver(player, false);  // held until the countdown lets go
    }
    if (CameraParent && start) CameraParent->transform().SetPosition(start->transform().position());
    ShowFirstChild(CameraParent, true);
    StartRoutine(StartSequence());
}

// Counted from the start of the routine: at 3 s the intro rig goes off and Start3 comes on, at 4 s
// Start2, at 5 s Start1 together with the controls, and at 6 s all three go off.
engine::Routine GamePlay::StartSequence() {
    co_await engine::WaitSeconds{3.f};
    Show(CameraParent, false);
    if (Start3) Start3->sceneObject().SetActiveFlag(true);
    co_await engine::WaitSeconds{1.f};
    if (Start2) Start2->sceneObject().SetActiveFlag(true);
    co_await engine::WaitSeconds{1.f};
    if (Start1) Start1->sceneObject().SetActiveFlag(true);
    HandOver(player, true);
    // The numbers go a second after the start, so that they do not hang over the road all race.
    co_await engine::WaitSeconds{1.f};
    for (const auto& number : {Start3, Start2, Start1})
        if (number) number->sceneObject().SetActiveFlag(false);
}

void GamePlay::OnFrame() {
    const bool asked = engine::Input::KeyPressed(engine::Key::Escape) || engine::Input::KeyPressed(engine::JoystickButton(7));
    const auto shown = [](const engine::Ref<engine::SceneObject>& panel) { return panel && panel->activeWithParents(); };
    // pausing_ covers the gap between the press and the panel's appearance, so a second press
    // cannot start another routine. With a panel up, the key does nothing here.
    if (!asked || pausing_ || shown(Pause_Panel) || shown(GameWin_Panel) || shown(GameOverPanel)) return;
    // On the next frame: the same press would otherwise reach the panel's RESUME at once.
    pausing_ = true;
    StartRoutine(PauseNextFrame());
}

engine::Routine GamePlay::PauseNextFrame() {
    co_await engine::NextFrame{};
    pausing_ = false;
    onPause();
}

// ---- buttons ------------------------------------------------------------------------------------

void GamePlay::onPause() {
    Show(Pause_Panel, true);
    // A thousandth of normal speed, not a full stop: a minute spent on the panel moves the game on
    // by 0.06 s.
    engine::Clock::SetScale(0.001f);
}

void GamePlay::onResume() {
    Show(Pause_Panel, false);
    engine::Clock::SetScale(1.f);
}

// Restart and next level load the same scene. OnCreate there reads the level from CurrentLevel, so
// a restart leaves that number alone while onNextLevel raises it first.
void GamePlay::onRestart() { engine::Scenes::Load(3); }
void GamePlay::onLevelSelection() { engine::Scenes::Load(1); }
void GamePlay::onMainMenu() { engine::Scenes::Load(0); }

// The next level opens once, however many games finish this one at the same time.
void GamePlay::OpenNextLevel() const {
    Store::Update(keys::OpenLevel, [this](const std::optional<engine::StoreValue>& now) -> std::optional<engine::StoreValue> {
        // A missing value, or one that is not an int, counts as 0.
        const int open = now && std::holds_alternative<int>(*now) ? std::get<int>(*now) : 0;
        // Rises by one at most and stops at this level's number: on level 3 a stored 2 becomes 3,
        // while 3 or 5 stays. That lets both GameWin and Advance call it for the same win.
        return open < level ? open + 1 : open;
    });
}

void GamePlay::Advance() {
    OpenNextLevel();
    // Raises the shared number only. The member level keeps the number of the level being played,
    // which OpenNextLevel compares with.
    if (auto& current = LevelController::Instance().CurrentLevel) current->currentlevelNumber += 1;
}

void GamePlay::onNextLevel() {
    Advance();
    engine::Scenes::Load(3);
}

void GamePlay::onRewardedVideoAdShown() {
    Advance();
    engine::Scenes::Load(3);
}

// ---- the end of a level -------------------------------------------------------------------------

void GamePlay::GameWin(int postion) {
    // The position counts from 0, so 0 is shown as 1.
    if (ReachCount) ReachCount->text = " " + std::to_string(postion + 1);
    StartRoutine(SlowDownAfterWin());
    Show(GameWin_Panel, true);
    if (level == 8) ShowFirstChild(GameWin_Panel, false);  // the last level has no next one
    OpenNextLevel();
    // Level 3 pays 300. The sum is added to the stored cash on each call, so GameWin must be
    // called once per win.
    cashCount = level * 100;
    if (CashText) CashText->text = " " + std::to_string(cashCount);
    Store::AddInt(keys::Cash, cashCount);
}

engine::Routine GamePlay::SlowDownAfterWin() {
    co_await engine::WaitSeconds{3.f};
    engine::Clock::SetScale(0.001f);
}

void GamePlay::GameOver() {
    // The view passes from this camera to the rig, which moves to the ending marker or, without
    // one, stays where it was.
    if (!Cameras.empty()) Show(Cameras[0], false);
    Show(CameraParent, true);
    if (CameraParent)
        if (engine::SceneObject* end = engine::Scene::FindByName("EndingPosition"))
            CameraParent->transform().SetPosition(end->transform().position());
    ShowFirstChild(CameraParent, true);
    StartRoutine(ShowGameOver());
}

engine::Routine GamePlay::ShowGameOver() {
    co_await engine::WaitSeconds{3.f};
    Show(GameOverPanel, true);
    // Slowed only after the wait and with the panel up, so the ending view runs at normal speed
    // for its three seconds.
    engine::Clock::SetScale(0.001f);
}

ENGINE_REGISTER_COMPONENT(GamePlay)

namespace {
using G = GamePlay;
constexpr const char* C = "GamePlay";
// Initialised for its side effect: the On calls run at program start and tie the action names to
// the methods. The && chain would stop at the first one that returned false, leaving the later
// names unregistered.
[[maybe_unused]] const bool kActions =
    shell_wiring::On(C, "onPause", &G::onPause) && shell_wiring::On(C, "onResume", &G::onResume) &&
    shell_wiring::On(C, "onSteering", &G::onSteering) && shell_wiring::On(C, "onTilt", &G::onTilt) &&
    shell_wiring::On(C, "onJoyStick", &G::onJoyStick) && shell_wiring::On(C, "onRestart", &G::onRestart) &&
    shell_wiring::On(C, "onLevelSelection", &G::onLevelSelection) && shell_wiring::On(C, "onMainMenu", &G::onMainMenu) &&
    shell_wiring::On(C, "onNextLevel", &G::onNextLevel) &&
    shell_wiring::On(C, "onRewardedVideoAdShown", &G::onRewardedVideoAdShown) && shell_wiring::On(C, "onOK", &G::onOK) &&
    shell_wiring::On(C, "onSkipLevel", &G::onSkipLevel);
}  // namespace
