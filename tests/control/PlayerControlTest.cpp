// The player's driver: keyboard and controller mappings, automatic acceleration, respawn
// and pause, the on-screen buttons and tilt, and the on-screen control manager.
#include "control/MobileControlManager.h"
#include "control/UIButton.h"
#include "platform/ui/UI.h"
#include "presentation/PlayerCamera.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "tests/control/ControlRig.h"

namespace vanta_test {
namespace {

using Vanta::InputManager;
using Vanta::MobileControlManager;
using Vanta::PlayerControl;
using Vanta::UIButton;
using engine::Key;
using engine::Vector3;
using Device = InputManager::InputDevice;
using RaceState = Vanta::RaceManager::RaceState;

// Every axis the driver reads as a plain stick axis, so a test sets exact values
// (Horizontal and LeftAnalogHorizontal at double sensitivity, to reach past full lock).
const char* const kExactAxes = R"({
  "axes": [
    {"name": "Vertical", "type": "joystick", "axis": 0, "dead": 0},
    {"name": "Horizontal", "type": "joystick", "axis": 1, "dead": 0, "sensitivity": 2},
    {"name": "Jump", "type": "joystick", "axis": 2, "dead": 0},
    {"name": "RT", "type": "joystick", "axis": 3, "dead": 0},
    {"name": "LT", "type": "joystick", "axis": 4, "dead": 0},
    {"name": "LeftAnalogHorizontal", "type": "joystick", "axis": 5, "dead": 0, "sensitivity": 2},
    {"name": "LeftAnalogVertical", "type": "joystick", "axis": 6},
    {"name": "Triggers", "type": "joystick", "axis": 7},
    {"name": "RightAnalogHorizontal", "type": "joystick", "axis": 8},
    {"name": "RightAnalogVertical", "type": "joystick", "axis": 9}
  ],
  "buttons": [
    {"name": "A", "keys": ["JoystickButton0"]},
    {"name": "B", "keys": ["JoystickButton1"]},
    {"name": "Y", "keys": ["JoystickButton3"]},
    {"name": "Start", "keys": ["JoystickButton7"]}
  ]
})";

// Sets axes, keys, tilt or on-screen buttons through the rig's fake input, runs frames, and checks
// what PlayerControl has written into an inert vehicle's input fields. Inert vehicles keep those
// values still, so they can be compared directly. The desktop tests switch InputManager's device
// by hand, while the mobile tests build a MobileControlManager whose buttons are bound into
// InputManager's mobileInput on the first frame. Stored settings therefore have to be written
// before the controls or the player are made, and at least one frame must run before buttons are
// pressed.
class PlayerControlTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        inputs = engine::CreateSceneObject("InputManager")->Add<InputManager>();
        // With detection off, the device stays the one a test assigns, even when that test also
        // feeds input belonging to the other device.
        inputs->autoDetectInputDevice = false;
    }

    // The player's vehicle at `position`, its last passed node far away at (50, 0, 50).
    void MakePlayer(PlayerControl::InputTypes type, const Vector3& position = {0, 0, 0}) {
        // The order matters: Add runs a component's OnCreate at once, so the vehicle and its
        // statistics are in place before the control arrives. inputType is set after that, but
        // still before the control's first frame.
        player = MakeBody("Player", position);
        player->tag = "Player";
        car = player->Add<InertCar>();
        stats = player->Add<InertStatistics>();
        stats->lastPassedNode = MakePoint("Node", {50, 0, 50});
        control = player->Add<PlayerControl>();
        control->inputType = type;
    }

    // A respawn puts the vehicle 0.1 above the node. The tolerance of 0.05 is smaller than that
    // lift, so a vehicle left exactly on the node at height 0 would not pass.
    bool AtNode() const { return engine::Distance(player->transform().position(), {50, 0.1f, 50}) < 0.05f; }
    // The origin is about 70.7 from the node, so AtNode can only become true again through another
    // respawn.
    void MoveAway() { player->transform().SetPosition({0, 0, 0}); }

    RacingManager* StartRace() { return engine::CreateSceneObject("Race")->Add<RacingManager>(); }

    InputManager* inputs = nullptr;
    engine::SceneObject* player = nullptr;
    InertCar* car = nullptr;
    InertStatistics* stats = nullptr;
    PlayerControl* control = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Desktop

TEST_F(PlayerControlTest, KeyboardAndControllerBindingsBecomeVehicleInputs) {
    // Replaces the configured axes, so joystick axes 0 to 5 line up with the six columns of
    // Row::axes below.
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    MakePlayer(PlayerControl::InputTypes::Desktop);
    struct Row {
        const char* what;
        Device device;
        float axes[6];  // Vertical, Horizontal, Jump, RT, LT, LeftAnalogHorizontal
        int button;     // a held controller button, or -1
        float accel, brake, steer, handbrake;
    };
    // Expected steering includes the double sensitivity: -0.75 becomes -1.5 and clamps to -1,
    // while 0.25 becomes 0.5 and passes through. A negative Vertical turns into positive brake,
    // and a pulled left trigger drops the throttle to 0 even with the right one at 0.7.
    const Row rows[] = {
        {"keys: full reverse", Device::Keyboard, {-1, 0, 0, 0, 0, 0}, -1, 0, 1, 0, 0},
        {"keys: half throttle", Device::Keyboard, {0.5f, 0, 0, 0, 0, 0}, -1, 0.5f, 0, 0, 0},
        {"keys: steering clamps to full lock", Device::Keyboard, {0, -0.75f, 0, 0, 0, 0}, -1, 0, 0, -1, 0},
        {"keys: handbrake axis", Device::Keyboard, {0.8f, 0.25f, 0.6f, 0, 0, 0}, -1, 0.8f, 0, 0.5f, 0.6f},
        {"keys: the controller is not read", Device::Keyboard, {0, 0, 0, 1, 1, 0.5f}, 1, 0, 0, 0, 0},
        {"pad: right trigger", Device::XboxController, {0, 0, 0, 0.7f, 0, 0}, -1, 0.7f, 0, 0, 0},
        {"pad: left trigger wins", Device::XboxController, {0, 0, 0, 0.7f, 0.4f, 0}, -1, 0, 0.4f, 0, 0},
        {"pad: stick clamps to full lock", Device::XboxController, {0, 0, 0, 0, 0, 0.75f}, -1, 0, 0, 1, 0},
        {"pad: handbrake button", Device::XboxController, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 1},
        {"pad: the keyboard axes are not read", Device::XboxController, {1, 1, 1, 0, 0, 0}, -1, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        inputs->inputDevice = row.device;
        // Lets go of the button the previous row may have held; otherwise button 1 would carry
        // over from one row into the next. All six axes are then written again for the same
        // reason.
        input->ReleaseAll();
        for (int axis = 0; axis < 6; ++axis) input->SetJoystickAxis(axis, row.axes[axis]);
        if (row.button >= 0) input->PressJoystickButton(row.button);
        // One frame is enough because desktop values are passed on without a ramp, unlike those of
        // the on-screen buttons.
        Frames(1);
        EXPECT_FLOAT_EQ(car->motorInput, row.accel);
        EXPECT_FLOAT_EQ(car->brakeInput, row.brake);
        EXPECT_FLOAT_EQ(car->steerInput, row.steer);
        EXPECT_FLOAT_EQ(car->handbrakeInput, row.handbrake);
        // No row holds Shift or button 0, so nitro has to stay off throughout, whatever the other
        // inputs do.
        EXPECT_FALSE(car->usingNitro);
    }
}

// Checks that nitro follows the held state: it goes off in the first frame after the key is
// released, rather than staying latched.
TEST_F(PlayerControlTest, NitroIsHeldOnTheShiftKeyOrTheAButton) {
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    MakePlayer(PlayerControl::InputTypes::Desktop);
    input->PressKey(Key::LeftShift);
    Frames(1);
    EXPECT_TRUE(car->usingNitro);
    input->ReleaseKey(Key::LeftShift);
    Frames(1);
    EXPECT_FALSE(car->usingNitro);

    // Shift was released before the switch, so the nitro seen next can only come from controller
    // button 0, which the configuration names A.
    inputs->inputDevice = Device::XboxController;
    input->PressJoystickButton(0);
    Frames(1);
    EXPECT_TRUE(car->usingNitro);
}

TEST_F(PlayerControlTest, AMotorbikeGetsEverythingButTheHandbrake) {
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    // Built by hand because MakePlayer would add a car. This body has a bike and no statistics, so
    // the control must find the other kind of vehicle and manage without them.
    engine::SceneObject* go = MakeBody("Bike", {0, 0, 0});
    auto* bike = go->Add<InertBike>();
    go->Add<PlayerControl>()->inputType = PlayerControl::InputTypes::Desktop;
    input->SetJoystickAxis(0, 0.5f);
    input->SetJoystickAxis(1, 0.25f);
    // The handbrake axis is pulled fully, so the 0 expected below means the value is withheld from
    // the bike, not that nothing was pressed.
    input->SetJoystickAxis(2, 1);
    input->PressKey(Key::LeftShift);
    Frames(1);
    EXPECT_FLOAT_EQ(bike->motorInput, 0.5f);
    EXPECT_FLOAT_EQ(bike->steerInput, 0.5f);
    EXPECT_FLOAT_EQ(bike->handbrakeInput, 0.f) << "a motorbike has no handbrake to pull";
    EXPECT_TRUE(bike->usingNitro);
}

// The stored text is compared exactly, including case: "true" counts as off, just like "False" or
// a key that is absent.
TEST_F(PlayerControlTest, OnlyTheExactWordTrueTurnsOnAutomaticAcceleration) {
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    const struct {
        const char* stored;  // nullptr: no key
        bool on;
    } rows[] = {{"True", true}, {"true", false}, {"False", false}, {nullptr, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(missing)");
        if (row.stored)
            engine::Store::SetString("AutoAcceleration", row.stored);
        else
            engine::Store::Delete("AutoAcceleration");
        // Each row needs a new player, so that the control starts with the setting as this row has
        // just stored it.
        MakePlayer(PlayerControl::InputTypes::Desktop);
        Frames(1);
        EXPECT_EQ(control->autoAcceleration, row.on);
        // No axis or key is touched in this test, so a throttle of 1 can only come from automatic
        // acceleration.
        EXPECT_FLOAT_EQ(car->motorInput, row.on ? 1.f : 0.f);
        // Removed at once so that the next row does not run with two controls and two bodies
        // tagged Player.
        engine::DestroyImmediate(player);
    }
}

// Runs the same press and release on both devices with one player. Any brake input takes the
// automatic throttle from 1 to 0, and letting go restores it within one frame.
TEST_F(PlayerControlTest, BrakingCutsAutomaticAccelerationUntilReleased) {
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    engine::Store::SetString("AutoAcceleration", "True");
    MakePlayer(PlayerControl::InputTypes::Desktop);
    for (Device device : {Device::Keyboard, Device::XboxController}) {
        inputs->inputDevice = device;
        Frames(1);
        EXPECT_FLOAT_EQ(car->motorInput, 1);
        // The keyboard brakes with the negative half of axis 0 (Vertical), the controller with the
        // positive left trigger on axis 4. Both therefore give a brake of 0.5.
        input->SetJoystickAxis(device == Device::Keyboard ? 0 : 4, device == Device::Keyboard ? -0.5f : 0.5f);
        Frames(1);
        EXPECT_FLOAT_EQ(car->motorInput, 0);
        EXPECT_FLOAT_EQ(car->brakeInput, 0.5f);
        // The axis must be back at 0 before the loop changes device, or the old brake value would
        // still be set in the fake input.
        input->SetJoystickAxis(device == Device::Keyboard ? 0 : 4, 0);
        Frames(1);
        EXPECT_FLOAT_EQ(car->motorInput, 1);
        EXPECT_FLOAT_EQ(car->brakeInput, 0);
    }
}

// The two devices differ on purpose here: the key counts only in the frame it goes down, while the
// controller button counts in each frame it is held.
TEST_F(PlayerControlTest, TheRespawnKeyAsksOncePerPressTheControllerButtonEveryFrame) {
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    StartRace();
    MakePlayer(PlayerControl::InputTypes::Desktop);
    // Lets the control do its first-frame work before the key goes down.
    Frames(1);

    input->PressKey(Key::Return);
    Frames(1);
    EXPECT_TRUE(AtNode());
    for (int i = 0; i < 3; ++i) {
        // The body is moved off the node before each frame, so AtNode tells whether that
        // particular frame caused a respawn.
        MoveAway();
        Frames(1);
        EXPECT_FALSE(AtNode()) << "the key is still held";
    }
    input->ReleaseAll();

    inputs->inputDevice = Device::XboxController;
    // Button 3 is the one the configuration names Y. It is pressed once and stays down for the
    // whole loop.
    input->PressJoystickButton(3);
    for (int i = 0; i < 3; ++i) {
        MoveAway();
        Frames(1);
        EXPECT_TRUE(AtNode()) << "held frame " << i;
    }
}

TEST_F(PlayerControlTest, ThePauseKeyAndButtonToggleThePauseOncePerPress) {
    ASSERT_TRUE(engine::Input::LoadConfiguration(kExactAxes, "test"));
    RacingManager* race = StartRace();
    MakePlayer(PlayerControl::InputTypes::Desktop);
    Frames(1);

    input->PressKey(Key::Escape);
    Frames(3);
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    input->ReleaseAll();
    // A frame with the key up is needed between the two presses, so that the second Escape counts
    // as a new press.
    Frames(1);
    input->PressKey(Key::Escape);
    // Input is still read while the race is paused; without that, the same key could not resume
    // it.
    Frames(1);
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    input->ReleaseAll();

    inputs->inputDevice = Device::XboxController;
    input->PressJoystickButton(7);
    Frames(3);
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    // The pause works by setting the time scale to 0. Frames keep running at that scale, but game
    // time and physics steps stand still.
    EXPECT_FLOAT_EQ(engine::Clock::scale(), 0);
}

TEST_F(PlayerControlTest, WithoutAnInputManagerThePlayerControlSwitchesItselfOff) {
    // Destroyed immediately, so the manager is already gone when the player is made. The inputs
    // pointer dangles from here on and must not be used in the rest of this test.
    engine::DestroyImmediate(&inputs->sceneObject());
    MakePlayer(PlayerControl::InputTypes::Desktop);
    // A marker value: a control that still wrote to the car would replace 0.3, either with 0 or
    // with the throttle from the held arrow key.
    car->motorInput = 0.3f;
    input->PressKey(Key::UpArrow);
    Frames(3);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "No Input Manager Found! Please Create an Input Manager by going to "
                              "Window/VantaTools/RaceComponents"));
    EXPECT_FALSE(control->enabled());
    control->SetEnabled(true);  // switched back on by race control: still harmless
    Frames(3);
    EXPECT_FLOAT_EQ(car->motorInput, 0.3f);
}

// ---------------------------------------------------------------------------------------------
// On-screen controls

class MobileControlTest : public PlayerControlTest {
protected:
    // The manager with a touch panel (steering buttons), a tilt panel (its own accelerate)
    // and, beside them, the buttons both schemes share.
    void MakeControls() {
        // The root is active from the start, so each component wakes inside its Add call. The
        // manager is added last, when the buttons already exist, and gets its panels afterwards,
        // in time for the first frame.
        engine::SceneObject* root = engine::CreateSceneObject("MobileControls");
        engine::SceneObject* touch = engine::CreateSceneObject("Touch", &root->transform());
        engine::SceneObject* tilt = engine::CreateSceneObject("Tilt", &root->transform());
        left = MakeButton("Left", UIButton::ButtonAction::SteerLeft, touch);
        right = MakeButton("Right", UIButton::ButtonAction::SteerRight, touch);
        tiltAccelerate = MakeButton("TiltAccelerate", UIButton::ButtonAction::Accelerate, tilt);
        // Must be created after the tilt panel's own accelerate button. In the tilt scheme both
        // are showing, and the later one is the one expected to be bound.
        accelerate = MakeButton("Accelerate", UIButton::ButtonAction::Accelerate, root);
        brake = MakeButton("Brake", UIButton::ButtonAction::Brake, root);
        handbrake = MakeButton("Handbrake", UIButton::ButtonAction::Handbrake, root);
        nitro = MakeButton("Nitro", UIButton::ButtonAction::Nitro, root);
        respawn = MakeButton("Respawn", UIButton::ButtonAction::Respawn, root);
        pause = MakeButton("Pause", UIButton::ButtonAction::Pause, root);
        manager = root->Add<MobileControlManager>();
        manager->touchPanel = touch;
        manager->tiltPanel = tilt;
    }

    // PointerEvents and Button go on before UIButton, so both are present when UIButton wakes. The
    // action is set only after that, so it cannot be relied on during UIButton's OnCreate.
    static UIButton* MakeButton(const char* name, UIButton::ButtonAction action, engine::SceneObject* parent) {
        engine::SceneObject* go = engine::CreateSceneObject(name, &parent->transform());
        go->Add<engine::PointerEvents>();
        go->Add<engine::Button>();
        auto* button = go->Add<UIButton>();
        button->buttonAction = action;
        return button;
    }

    // Held actions such as steering or throttle are driven by pointer down and up. One-shot
    // actions such as respawn, pause and the camera go through Click on the Button instead.
    static void Press(UIButton* b) { engine::PointerEvents::SendPointerDown(b->sceneObject()); }
    static void Release(UIButton* b) { engine::PointerEvents::SendPointerUp(b->sceneObject()); }
    static void Click(UIButton* b) { b->Get<engine::Button>()->Click(); }

    MobileControlManager* manager = nullptr;
    UIButton *left = nullptr, *right = nullptr, *tiltAccelerate = nullptr, *accelerate = nullptr, *brake = nullptr,
             *handbrake = nullptr, *nitro = nullptr, *respawn = nullptr, *pause = nullptr;
};

TEST_F(MobileControlTest, TouchButtonsDriveTheVehicleEvenOnADesktop) {
    engine::Store::SetString("MobileControlType", "Touch");
    MakeControls();
    MakePlayer(PlayerControl::InputTypes::Automatic);
    input->PressKey(Key::UpArrow);  // not read: Automatic plays like Mobile
    Frames(1);
    // Asserted because the presses below would do nothing if the first frame had not bound the
    // buttons.
    ASSERT_EQ(inputs->mobileInput.accelerate.get(), accelerate);
    EXPECT_EQ(control->mobileSteerType, PlayerControl::MobileSteerType::TouchSteer);

    Press(accelerate);
    Press(right);
    Press(nitro);
    // A pressed button ramps up at 1.5 per second, so half a second gives 0.75. One frame of 1/60
    // s is worth 0.025, which the tolerance of 0.03 covers.
    Seconds(0.5f);
    EXPECT_NEAR(car->motorInput, 0.75f, 0.03f);
    EXPECT_NEAR(car->steerInput, 0.75f, 0.03f);
    EXPECT_TRUE(car->usingNitro);
    Press(left);
    Press(handbrake);
    Seconds(0.5f);
    // Steering is right minus left. After a full second the right button has reached its limit of
    // 1, while the left one has had half a second and stands at 0.75, which leaves 0.25.
    EXPECT_NEAR(car->steerInput, 1 - 0.75f, 0.03f);
    EXPECT_NEAR(car->handbrakeInput, 0.75f, 0.03f);

    Press(brake);  // the brake cuts the throttle at once, however little it is pressed
    Frames(1);
    EXPECT_GT(car->brakeInput, 0);
    EXPECT_FLOAT_EQ(car->motorInput, 0);
    Release(accelerate);
    Release(brake);
    Release(nitro);
    // Values also ramp down after release, so the test waits long enough for a full press to fall
    // back to exactly 0.
    Seconds(1);
    EXPECT_FLOAT_EQ(car->motorInput, 0);
    EXPECT_FLOAT_EQ(car->brakeInput, 0);
    EXPECT_FALSE(car->usingNitro);
}

TEST_F(MobileControlTest, TiltSteersWithTheRawSensorReadingAndHidesTheTouchButtons) {
    engine::Store::SetString("MobileControlType", "Tilt");
    MakeControls();
    MakePlayer(PlayerControl::InputTypes::Mobile);
    // Only the first component should reach the steering; the third is nonzero to show that it
    // does not mix in.
    input->SetTilt({1.4f, 0, -0.5f});
    Frames(1);
    EXPECT_EQ(control->mobileSteerType, PlayerControl::MobileSteerType::TiltToSteer);
    EXPECT_FLOAT_EQ(car->steerInput, 1.4f);  // beyond full lock: the vehicle limits the wheels
    EXPECT_FALSE(manager->touchPanel->activeFlag());
    EXPECT_TRUE(manager->tiltPanel->activeFlag());
    // Buttons on the hidden touch panel are left unbound; the shown ones are bound.
    EXPECT_FALSE(inputs->mobileInput.steerLeft);
    EXPECT_FALSE(inputs->mobileInput.steerRight);
    EXPECT_EQ(inputs->mobileInput.accelerate.get(), accelerate) << "the last of several wins";
}

// The driving buttons are off the screen while the race is paused, over or replayed, and
// back when it is driven again; a finger held on one lets go as it goes.
TEST_F(MobileControlTest, TheShownPanelHidesWhileTheRaceIsNotDriven) {
    using State = Vanta::RaceManager::RaceState;
    engine::Store::SetString("MobileControlType", "Touch");
    auto* race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
    MakeControls();
    MakePlayer(PlayerControl::InputTypes::Mobile);
    // The state is set by hand here, so the panel's visibility can be checked against one state at
    // a time.
    race->_raceState = State::Racing;
    Frames(1);
    Press(right);
    Seconds(0.2f);
    // Makes sure the press is really live; otherwise the check that hiding releases it would prove
    // nothing.
    ASSERT_GT(right->inputValue, 0.f);
    for (State state : {State::Paused, State::Complete, State::KnockedOut, State::Replay}) {
        SCOPED_TRACE(engine::EnumName(state));
        race->_raceState = state;
        Frames(1);
        EXPECT_FALSE(manager->touchPanel->activeWithParents());
        EXPECT_FALSE(manager->tiltPanel->activeFlag()) << "the panel the stored choice hides stays hidden";
        // The button is pressed only once, before the loop. The first pass shows that hiding
        // releases it, and the later ones that showing the panel again does not bring the press
        // back.
        EXPECT_FALSE(right->buttonPressed);
        race->_raceState = State::Racing;
        Frames(1);
        EXPECT_TRUE(manager->touchPanel->activeFlag());
    }
}

// The camera button is wired on the first frame, before the race turns its camera on: a tap
// finds the camera that is there when it lands.
TEST_F(MobileControlTest, TheCameraButtonSwitchesACameraThatCameLater) {
    engine::Store::SetString("MobileControlType", "Touch");
    MakeControls();
    // Added before the first frame, since that is when the manager wires the buttons.
    UIButton* cam = MakeButton("Cam", UIButton::ButtonAction::SwitchCamera, &manager->sceneObject());
    MakePlayer(PlayerControl::InputTypes::Mobile);
    engine::CreateSceneObject("Bonnet", &player->transform())->Add<Vanta::ChildCameraPosition>();
    Frames(1);
    auto* camera = engine::CreateSceneObject("PlayerCamera")->Add<Vanta::PlayerCamera>();
    Frames(1);
    // The single marker is the Bonnet one on the player. It has to be found first, because the tap
    // below is expected to select it as view 0.
    ASSERT_EQ(camera->markers().size(), 1u);
    Click(cam);
    EXPECT_EQ(camera->viewIndex(), 0);
}

TEST_F(MobileControlTest, TheStoredSchemePicksThePanels) {
    const struct {
        const char* stored;
        bool touchShown, tiltShown;
        PlayerControl::MobileSteerType steer;
    } rows[] = {{"Touch", true, false, PlayerControl::MobileSteerType::TouchSteer},
                {"Tilt", false, true, PlayerControl::MobileSteerType::TiltToSteer},
                {"Sideways", true, true, PlayerControl::MobileSteerType::TouchSteer}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        engine::Store::SetString("MobileControlType", row.stored);
        MakeControls();
        MakePlayer(PlayerControl::InputTypes::Mobile);
        // A known starting value: the Tilt row shows that the manager changes it, and the Sideways
        // row that an unknown scheme leaves it alone, with both panels still shown.
        control->mobileSteerType = PlayerControl::MobileSteerType::TouchSteer;
        Frames(1);
        EXPECT_EQ(manager->touchPanel->activeFlag(), row.touchShown);
        EXPECT_EQ(manager->tiltPanel->activeFlag(), row.tiltShown);
        EXPECT_EQ(control->mobileSteerType, row.steer);
        // An unknown scheme is kept in the store as it is; only a missing key is replaced by the
        // default.
        EXPECT_EQ(engine::Store::GetString("MobileControlType"), row.stored);
        engine::DestroyImmediate(player);
        // Destroying the root takes its panels and buttons with it, so the next row's manager does
        // not meet the old one.
        engine::DestroyImmediate(&manager->sceneObject());
    }
}

TEST_F(MobileControlTest, AMissingSchemeIsStoredAsTouchWhenTheManagerIsCreated) {
    ASSERT_FALSE(engine::Store::Has("MobileControlType"));
    // No frame is run after this, so the default must be written, and the instance set, while the
    // manager is being added.
    MakeControls();
    EXPECT_EQ(engine::Store::GetString("MobileControlType"), "Touch");
    EXPECT_EQ(MobileControlManager::instance.get(), manager);
}

TEST_F(MobileControlTest, RespawnAndPauseButtonsActOncePerTapHoweverOftenTheyAreWired) {
    RacingManager* race = StartRace();
    engine::CreateSceneObject("RaceUI")->Add<Vanta::RaceUI>();
    MakeControls();
    MakePlayer(PlayerControl::InputTypes::Mobile);
    Frames(1);
    // If the handlers were doubled, a single tap on pause would toggle twice and leave the race in
    // Racing, failing the check below.
    manager->UpdateControls(control);  // a second set-up must not double the handlers

    // The handler runs inside Click, so the result can be checked without running a frame.
    Click(respawn);
    EXPECT_TRUE(AtNode());

    Click(pause);
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    Click(pause);
    EXPECT_EQ(race->_raceState, RaceState::Racing);
}

}  // namespace
}  // namespace vanta_test
