// Named axes and buttons, keys, controllers, touches and tilt through the scripted device.
#include "platform/input/Input.h"
#include "platform/input/KeyQueue.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Feeds presses, stick positions, touches and tilt into a scripted device and reads them back
// through the static Input calls. The order is to set the device, run a frame, then check, since a
// change shows up once a frame has passed. Expected axis values follow from the frame length and
// the speeds in the loaded configuration, which starts as the game's own file and is replaced in
// the test of broken ones.
class InputTest : public vanta_test::EngineFixture {
protected:
    // The base class goes first: starting the engine puts its headless default device in place, so
    // the scripted one has to be installed afterwards.
    void SetUp() override {
        EngineFixture::SetUp();
        in = &ScriptedInput::Install();
    }
    ScriptedInput* in = nullptr;
};

// Frames are 1/60 s; the keyboard axes of the game's file rise and fall 3 units per second.
TEST_F(InputTest, KeyboardAxisRisesFallsAndSnapsOnReversal) {
    // The numbers below hold only if the game's file was read without errors.
    ASSERT_TRUE(Input::configurationErrors().empty());
    in->PressKey(Key::RightArrow);
    // 10 frames * 3 / 60 = 0.5. The raw value skips the ramp and is 1 as soon as the key counts as
    // held.
    Frames(10);
    EXPECT_NEAR(Input::Axis("Horizontal"), 0.5f, 1e-4f);
    EXPECT_EQ(Input::RawAxis("Horizontal"), 1.f);
    // 40 frames would add up to 2 without the limit.
    Frames(30);
    EXPECT_EQ(Input::Axis("Horizontal"), 1.f);  // never past full

    in->ReleaseKey(Key::RightArrow);
    // Falls by 5 * 3 / 60 = 0.25 from full.
    Frames(5);
    EXPECT_NEAR(Input::Axis("Horizontal"), 0.75f, 1e-4f);
    EXPECT_EQ(Input::RawAxis("Horizontal"), 0.f);

    // Reversing: back to 0 at once, then on toward -1.
    in->PressKey(Key::A);
    Frames(1);
    // Without the snap to 0, one step down from 0.75 would read 0.70.
    EXPECT_NEAR(Input::Axis("Horizontal"), -0.05f, 1e-4f);
    in->ReleaseKey(Key::A);
    // The fall has to stop at exactly 0 and not swing past it to the other side.
    Frames(60);
    EXPECT_EQ(Input::Axis("Horizontal"), 0.f);
}

TEST_F(InputTest, StickDeadZoneReadsExactZeroAndFullTravelStillReadsOne) {
    struct Case {
        float stick, axis;
    };
    // Dead zone 0.19 on the left stick's X.
    for (Case c : {Case{0.1f, 0.f}, Case{-0.19f, 0.f}, Case{1.f, 1.f}, Case{-1.f, -1.f}, Case{0.595f, 0.5f}}) {
        // Travel beyond the dead zone is stretched over the full range: (0.595 - 0.19) / (1 -
        // 0.19) = 0.5. The edge itself, 0.19, still reads 0.
        in->SetJoystickAxis(0, c.stick);
        Frames(1);
        EXPECT_NEAR(Input::Axis("Horizontal"), c.axis, 1e-4f) << c.stick;
    }
    // The stick and the keys share the axis: the stronger one wins.
    in->SetJoystickAxis(0, 0.6f);
    in->PressKey(Key::LeftArrow);
    Frames(60);
    // The stick alone gives about 0.51. The larger size wins with its sign; adding the two would
    // give about -0.49.
    EXPECT_EQ(Input::Axis("Horizontal"), -1.f);
}

TEST_F(InputTest, KeysAndButtonsGoDownAndUpForOneFrameOnly) {
    in->PressKey(Key::Space);
    Frames(1);
    EXPECT_TRUE(Input::KeyPressed(Key::Space));
    EXPECT_TRUE(Input::Pressed("Jump"));
    EXPECT_TRUE(Input::AnyPressed());
    // Jump is full in its first frame, without the slow rise of Horizontal.
    EXPECT_EQ(Input::Axis("Jump"), 1.f);
    // The key stays down, so the held checks remain true while the pressed ones clear after their
    // single frame.
    Frames(1);
    EXPECT_TRUE(Input::KeyHeld(Key::Space));
    EXPECT_TRUE(Input::Held("Jump"));
    EXPECT_FALSE(Input::KeyPressed(Key::Space));
    EXPECT_FALSE(Input::Pressed("Jump"));
    EXPECT_FALSE(Input::AnyPressed());
    EXPECT_TRUE(Input::AnyHeld());
    in->ReleaseKey(Key::Space);
    Frames(1);
    EXPECT_TRUE(Input::KeyReleased(Key::Space));
    EXPECT_TRUE(Input::Released("Jump"));
    Frames(1);
    EXPECT_FALSE(Input::KeyReleased(Key::Space));
    EXPECT_FALSE(Input::AnyHeld());

    // A controller button counts as a key too.
    in->PressJoystickButton(7);
    Frames(1);
    EXPECT_TRUE(Input::AnyPressed());
    EXPECT_TRUE(Input::KeyPressed(Key::JoystickButton7));
}

TEST_F(InputTest, DevicesThroughTheScriptedBackend) {
    EXPECT_TRUE(Input::ControllerNames().empty());
    // The empty name keeps its place in the list, so a controller's index does not shift.
    in->SetJoysticks({"Wireless Controller", ""});
    in->SetTilt({0.25f, 0, -1});
    in->SetTouches({TouchPoint{3, {100, 200}, {5, 0}, TouchPhase::Moved}});
    in->SetMouse({640, 360, 0}, {4, -2});
    Frames(1);
    EXPECT_EQ(Input::ControllerNames(), (std::vector<std::string>{"Wireless Controller", ""}));
    EXPECT_EQ(Input::Tilt().x, 0.25f);
    ASSERT_EQ(Input::TouchCount(), 1);
    // Touches are fetched by index; the finger's id is separate, here 3 at index 0.
    EXPECT_EQ(Input::Touch(0).fingerId, 3);
    EXPECT_EQ(Input::Touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::Touch(5).fingerId, 0);  // out of range: a blank touch
    EXPECT_EQ(Input::mousePosition().x, 640.f);
    // A movement of 4 reads as 0.4, and it is not carried into the next frame.
    EXPECT_NEAR(Input::Axis("Mouse X"), 0.4f, 1e-6f);
    Frames(1);
    EXPECT_EQ(Input::Axis("Mouse X"), 0.f);  // movement is per frame

    // Nothing pressed once the engine restarts with its headless default.
    Engine::Shutdown();
    Engine::Init(config);
    Frames(1);
    EXPECT_TRUE(Input::ControllerNames().empty());
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, BrokenConfigurationIsReportedAndTheAxisReadsZero) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The messages are beginnings, since the JSON reader's own text follows in the last row. In
    // the misspelt-field row D is a valid key, so reading 0 while it is held shows that the whole
    // entry is dropped, not just the bad field.
    const Case cases[] = {
        {R"({"axes": [{"name": "Horizontal", "type": "keys", "positive": "Righty"}]})",
         "test.json: axis 0 (\"Horizontal\"): unknown key \"Righty\" in \"positive\""},
        {R"({"axes": [{"name": "Horizontal", "type": "keys", "positive": "D", "sensitivty": 3}]})",
         "test.json: axis 0 (\"Horizontal\"): unknown field \"sensitivty\""},
        {R"({"axes": [{"name": "Horizontal", "type": "wheel"}]})",
         "test.json: axis 0 (\"Horizontal\"): \"type\" must be \"keys\", \"joystick\" or \"mouse\""},
        {R"({"axes": [{"name": "Horizontal", "type": "joystick", "axis": 40}]})",
         "test.json: axis 0 (\"Horizontal\"): \"axis\" must be a whole number from 0 to 9"},
        {R"({"axes": [{"name": "Horizontal", "type": "keys", "positive": "D")", "test.json: not valid JSON: "},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so that entry 0 is this row's error.
        log->Clear();
        EXPECT_FALSE(Input::LoadConfiguration(c.json, "test.json")) << c.json;
        ASSERT_FALSE(Input::configurationErrors().empty()) << c.json;
        // rfind from position 0 returns 0 exactly when the text starts with the message.
        EXPECT_EQ(Input::configurationErrors()[0].rfind(c.message, 0), 0u) << Input::configurationErrors()[0];
        EXPECT_EQ(log->entries().at(0).level, LogLevel::Error);
        in->PressKey(Key::D);
        Frames(5);
        EXPECT_EQ(Input::Axis("Horizontal"), 0.f) << c.json;
        // Otherwise D would still be down when the next row presses it.
        in->ReleaseAll();
    }
    // A good entry beside a broken one still works.
    EXPECT_FALSE(Input::LoadConfiguration(R"({"axes": [{"name": "Bad", "type": "keys", "positive": "Nope"},
        {"name": "Steer", "type": "keys", "positive": "D", "sensitivity": 6}]})", "test.json"));
    // LoadConfiguration returned false, yet Steer is in use: false means some entry failed, not
    // that nothing was loaded. 5 * 6 / 60 = 0.5.
    in->PressKey(Key::D);
    Frames(5);
    EXPECT_NEAR(Input::Axis("Steer"), 0.5f, 1e-4f);

    // Asking for a name nobody configured: one error, then quietly 0.
    log->Clear();
    EXPECT_EQ(Input::Axis("RT"), 0.f);
    EXPECT_FALSE(Input::Held("RT"));
    // Axis and Held share one report per name; asking every frame does not flood the log.
    EXPECT_EQ(log->Count("Input axis \"RT\" is not set up (add it to content/input.json)"), 1);
    EXPECT_EQ(log->entries().size(), 1u);
}

TEST_F(InputTest, KeyNamesReadFromSceneFields) {
    // The key comes back through k, and the return value tells whether the name is known.
    Key k = Key::None;
    EXPECT_TRUE(KeyFromName("LeftShift", k));
    EXPECT_EQ(k, Key::LeftShift);
    EXPECT_EQ(KeyName(Key::JoystickButton19), "JoystickButton19");
    EXPECT_FALSE(KeyFromName("Shift", k));
}

// A window's key reports between two ticks, and what each following tick sees of the key.
TEST(KeyQueueTest, EveryPressAndReleaseBetweenTicksIsSeenInItsOwnTick) {
    struct Case {
        const char* what;
        std::vector<bool> reports;  // V down (true) or up (false), all before the first tick
        std::vector<bool> ticks;    // V as each tick sees it
    };
    const Case cases[] = {
        {"a tap within one frame", {true, false}, {true, false, false}},
        {"held", {true}, {true, true}},
        {"key repeat while held", {true, true, true}, {true, true}},
        {"two taps within one frame", {true, false, true, false}, {true, false, true, false, false}},
        {"a release that changes nothing", {false}, {false}},
    };
    for (const Case& c : cases) {
        KeyQueue q;
        bool keys[kKeyCount] = {};
        for (bool down : c.reports) q.Change(Key::V, down);
        for (size_t t = 0; t < c.ticks.size(); ++t) {
            q.Apply(keys);
            EXPECT_EQ(keys[static_cast<int>(Key::V)], c.ticks[t]) << c.what << ", tick " << t;
        }
        EXPECT_TRUE(q.empty()) << c.what;
    }
}

TEST(KeyQueueTest, KeysWaitingBehindOneKeyDoNotHoldOthersBack) {
    KeyQueue q;
    bool keys[kKeyCount] = {};
    q.Change(Key::Escape, true);
    q.Change(Key::Escape, false);
    q.Change(Key::W, true);
    q.Apply(keys);
    EXPECT_TRUE(keys[static_cast<int>(Key::Escape)]);
    EXPECT_TRUE(keys[static_cast<int>(Key::W)]);
    q.Change(Key::W, false);
    q.Apply(keys);
    EXPECT_FALSE(keys[static_cast<int>(Key::Escape)]);
    EXPECT_FALSE(keys[static_cast<int>(Key::W)]);
}

// The input model sees a tap that the window reported inside one frame as a press and then
// a release.
TEST_F(InputTest, ATapWithinOneFrameIsPressedThenReleased) {
    struct Tapper : InputBackend {
        KeyQueue queue;
        void Poll(DeviceState& state) override { queue.Apply(state.keys); }
    } tapper;
    Input::SetBackend(&tapper);
    tapper.queue.Change(Key::V, true);
    tapper.queue.Change(Key::V, false);
    Frames(1);
    EXPECT_TRUE(Input::KeyPressed(Key::V));
    Frames(1);
    EXPECT_TRUE(Input::KeyReleased(Key::V));
    Input::SetBackend(in);
}

}  // namespace
