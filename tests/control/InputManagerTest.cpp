// Input bindings: the shipped input configuration, keyboard/controller device switching and
// the on-screen buttons' ramps.
#include <cmath>

#include "control/InputManager.h"
#include "control/UIButton.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerEvents.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::InputManager;
using engine::Input;
using engine::Key;
using Device = InputManager::InputDevice;

// Drives an InputManager through a scripted input device: a test presses keys, buttons or axes,
// lets frames pass, then reads the axis values, the current device and the log. The script is
// installed before the manager is created, so the manager never runs a frame on other input. A
// press or release has to be followed by Frames or Seconds before its effect on an axis or on the
// device can be checked.
class InputManagerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        input = &engine::ScriptedInput::Install();
        manager = engine::CreateSceneObject("InputManager")->Add<InputManager>();
    }
    engine::ScriptedInput* input = nullptr;
    InputManager* manager = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The shipped configuration

TEST_F(InputManagerTest, EveryBindingNameIsInTheInputConfiguration) {
    // Default-constructed bindings, so a name changed in either structure but not in the
    // configuration fails below with that name in the message.
    const InputManager::KeyboardInput keys;
    const InputManager::XboxControllerInput pad;
    // Three names are literals because they do not come from the two binding structures here: the
    // mouse wheel, "LeftAnalogVertical" and "Triggers".
    const std::string names[] = {
        keys.verticalAxis, keys.horizontalAxis, keys.handbrakeAxis, keys.orbitXaxis, keys.orbitYaxis,
        "Mouse ScrollWheel", pad.verticalAxis, pad.negativeVerticalAxis, pad.horizontalAxis,
        pad.handbrakeButton, pad.nitroButton, pad.respawnButton, pad.pauseButton, pad.switchCamera,
        pad.cameraLookLEFT, pad.cameraLookRIGHT, pad.cameraLookBACK, pad.orbitXaxis, pad.orbitYaxis,
        "LeftAnalogVertical", "Triggers"};
    for (const std::string& name : names) EXPECT_TRUE(Input::HasAxis(name)) << name;
    EXPECT_TRUE(Input::configurationErrors().empty());
}

TEST_F(InputManagerTest, KeysAndControllerPartsReachTheNamesAPlayerExpects) {
    // Keyboard axes ramp in, so a tap steers gently; held, they reach full travel.
    const struct {
        Key key;
        const char* axis;
        float value;
    } keys[] = {{Key::UpArrow, "Vertical", 1},     {Key::W, "Vertical", 1},
                {Key::DownArrow, "Vertical", -1},  {Key::S, "Vertical", -1},
                {Key::LeftArrow, "Horizontal", -1}, {Key::A, "Horizontal", -1},
                {Key::RightArrow, "Horizontal", 1}, {Key::D, "Horizontal", 1},
                {Key::Space, "Jump", 1}};
    // Two keys share each driving axis, so a row ends with the axis back at exactly 0; otherwise
    // the next key would start from a leftover value and fail the one-frame check.
    for (const auto& row : keys) {
        SCOPED_TRACE(row.axis);
        input->PressKey(row.key);
        Frames(1);
        // Space is left out because the gentle start is only required of the two driving axes.
        if (row.key != Key::Space) {
            EXPECT_LT(std::abs(Input::Axis(row.axis)), 0.5f);
        }
        Seconds(0.5f);
        EXPECT_FLOAT_EQ(Input::Axis(row.axis), row.value);
        input->ReleaseKey(row.key);
        Seconds(0.5f);
        EXPECT_FLOAT_EQ(Input::Axis(row.axis), 0);
    }

    // Buttons by the usual controller numbering: A 0, B 1, Y 3, LB 4, RB 5, Back 6, Start 7, right stick 9.
    const struct {
        int button;
        const char* name;
    } buttons[] = {{0, "A"}, {1, "B"}, {3, "Y"}, {4, "LB"}, {5, "RB"}, {6, "Back"}, {7, "Start"},
                   {9, "RightAnalogueClick"}};
    for (const auto& row : buttons) {
        input->PressJoystickButton(row.button);
        // One frame makes the press visible to Held, and the release needs another.
        Frames(1);
        EXPECT_TRUE(Input::Held(row.name)) << row.name;
        input->ReleaseJoystickButton(row.button);
        Frames(1);
        EXPECT_FALSE(Input::Held(row.name)) << row.name;
    }

    // Sticks and triggers, with a dead zone around the rest position.
    const struct {
        int axis;
        const char* name;
        // raw is what the device reports and value is what the game reads. A raw 0.1 lies in the
        // dead zone and reads 0, and a raw -1 on "RightAnalogVertical" reads 1 because that axis
        // is inverted.
        float raw, value;
    } sticks[] = {{0, "LeftAnalogHorizontal", 1, 1},   {0, "LeftAnalogHorizontal", 0.1f, 0},
                  {3, "RightAnalogHorizontal", -1, -1}, {4, "RightAnalogVertical", -1, 1},
                  {9, "RT", 1, 1},                      {8, "LT", 1, 1}};
    for (const auto& row : sticks) {
        input->SetJoystickAxis(row.axis, row.raw);
        Frames(1);
        EXPECT_FLOAT_EQ(Input::Axis(row.name), row.value) << row.name << " at " << row.raw;
        // No frame runs here, so the zero takes effect with the next row's frame. If that row uses
        // the same axis it is overwritten first: axis 0 goes straight from 1 to 0.1.
        input->SetJoystickAxis(row.axis, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Device detection

TEST_F(InputManagerTest, AnyControllerPartMovingSwitchesToTheControllerInThatFrameAndLogsOnce) {
    const struct {
        const char* what;
        int axis;  // -1: a button instead
        int button;
    } rows[] = {{"left stick across", 0, 0},  {"left stick along", 1, 0},  {"triggers", 2, 0},
                {"right stick across", 3, 0}, {"right stick along", 4, 0}, {"first button", -1, 0},
                {"last button", -1, 19}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The device is put back by hand, since releasing the controller alone does not return it
        // to the keyboard. The cleared log makes the count below belong to this row.
        manager->inputDevice = Device::Keyboard;
        log->Clear();
        if (row.axis >= 0)
            input->SetJoystickAxis(row.axis, 0.8f);
        else
            input->PressJoystickButton(row.button);
        Frames(1);
        EXPECT_EQ(manager->inputDevice, Device::XboxController);
        // The part stays held for five more frames: the message must come from the change of
        // device, not from each frame with controller activity.
        Frames(5);
        EXPECT_EQ(log->Count("Switched to Controller input"), 1);
        input->ReleaseAll();
        // A button row has axis -1, which is no usable index, so axis 0 is zeroed instead. The
        // frame after it lets the manager see everything at rest; leftover input could otherwise
        // cause the next row's switch.
        input->SetJoystickAxis(row.axis >= 0 ? row.axis : 0, 0);
        Frames(1);
    }
}

TEST_F(InputManagerTest, AStickRestingInsideItsDeadZoneDoesNotSwitch) {
    // The same raw value reads as 0 in the stick table above.
    input->SetJoystickAxis(0, 0.1f);
    Frames(3);
    EXPECT_EQ(manager->inputDevice, Device::Keyboard);
}

// Two conditions must meet in one frame: the controller is at rest and a key goes down. W goes
// down too early and merely being held does not count later, so a second key is needed.
TEST_F(InputManagerTest, BackToTheKeyboardOnlyOnceTheControllerIsAtRestAndAKeyGoesDown) {
    input->PressJoystickButton(0);
    Frames(1);
    ASSERT_EQ(manager->inputDevice, Device::XboxController);

    input->PressKey(Key::W);  // the controller button is still held
    Frames(3);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);

    input->ReleaseJoystickButton(0);  // W is still held, but went down earlier
    Frames(3);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);
    EXPECT_FALSE(log->Contains("Switched to Keyboard input"));

    input->PressKey(Key::Space);
    Frames(1);
    EXPECT_EQ(manager->inputDevice, Device::Keyboard);
    EXPECT_EQ(log->Count("Switched to Keyboard input"), 1);
}

TEST_F(InputManagerTest, WithDetectionOffTheDeviceNeverChanges) {
    manager->autoDetectInputDevice = false;
    input->SetJoystickAxis(0, 1);
    input->PressJoystickButton(3);
    Frames(3);
    EXPECT_EQ(manager->inputDevice, Device::Keyboard);

    // Now the opposite direction. The controller has to be chosen by hand because detection is
    // off.
    manager->inputDevice = Device::XboxController;
    input->ReleaseAll();
    input->SetJoystickAxis(0, 0);
    input->PressKey(Key::Return);
    Frames(3);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);
    EXPECT_FALSE(log->Contains("Switched to Controller input"));
    EXPECT_FALSE(log->Contains("Switched to Keyboard input"));
}

TEST_F(InputManagerTest, TheLastInputManagerCreatedIsTheOneInUse) {
    EXPECT_EQ(InputManager::instance.get(), manager);
    auto* second = engine::CreateSceneObject("Second")->Add<InputManager>();
    EXPECT_EQ(InputManager::instance.get(), second);
    // Destroying the newer manager leaves the instance empty; it does not fall back to the first
    // one, which still exists.
    engine::DestroyImmediate(&second->sceneObject());
    EXPECT_FALSE(InputManager::instance);
}

// ---------------------------------------------------------------------------------------------
// On-screen buttons

TEST_F(InputManagerTest, TouchButtonsRampUpWhileHeldAndBackDownWhenReleased) {
    engine::SceneObject* go = engine::CreateSceneObject("Accelerate");
    go->Add<engine::PointerEvents>();
    auto* button = go->Add<Vanta::UIButton>();

    // A tap that begins and ends between two frames leaves nothing behind.
    engine::PointerEvents::SendPointerDown(*go);
    engine::PointerEvents::SendPointerUp(*go);
    Frames(3);
    EXPECT_FLOAT_EQ(button->inputValue, 0);

    engine::PointerEvents::SendPointerDown(*go);
    EXPECT_TRUE(button->buttonPressed);
    // The ramp runs at 1.5 per second, so a third of a second gives 0.5 and two thirds reach the
    // limit of 1. The tolerance leaves room for the ramp advancing in whole frames.
    Seconds(1.f / 3.f);
    EXPECT_NEAR(button->inputValue, 0.5f, 0.03f);
    Seconds(2.f / 3.f);
    EXPECT_FLOAT_EQ(button->inputValue, 1);  // held for 1 s: full and no further

    engine::PointerEvents::SendPointerUp(*go);
    EXPECT_FALSE(button->buttonPressed);
    // The way down has the same rate: from 1 to about 0.5 in a third of a second.
    Seconds(1.f / 3.f);
    EXPECT_NEAR(button->inputValue, 0.5f, 0.03f);
    Seconds(1);
    EXPECT_FLOAT_EQ(button->inputValue, 0);

    // Hidden while held (its panel switched off): released, and it does not stay at full.
    engine::PointerEvents::SendPointerDown(*go);
    Seconds(1);
    // No pointer-up is sent here, so the button has to drop its press and its value by itself.
    // Both are checked before another frame runs.
    go->SetActiveFlag(false);
    EXPECT_FALSE(button->buttonPressed);
    EXPECT_FLOAT_EQ(button->inputValue, 0);
    go->SetActiveFlag(true);
    // Had the press survived being hidden, half a second at 1.5 per second would bring the value
    // to 0.75.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(button->inputValue, 0);
}

}  // namespace
}  // namespace vanta_test
