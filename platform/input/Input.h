#pragma once
// The player's controls: named axes and buttons, keys, mouse, touches, tilt and game
// controllers. Refreshed once per tick, in the engine's InputRefresh phase (after the
// physics steps, before the frame work), from the installed InputBackend; every read in between
// sees the same values. "Down" and "Up" are true only in the tick the change was seen.
//
// Named axes and buttons come from content/input.json (read at every engine start):
//
//   {
//     "axes": [
//       {"name": "Horizontal", "type": "keys",
//        "negative": "LeftArrow", "positive": "RightArrow", "altNegative": "A", "altPositive": "D",
//        "gravity": 3, "sensitivity": 3, "dead": 0.001, "snap": true, "invert": false},
//       {"name": "Horizontal", "type": "joystick", "axis": 0, "joystick": 0,
//        "dead": 0.19, "sensitivity": 1, "invert": false},
//       {"name": "Mouse X", "type": "mouse", "axis": 0, "sensitivity": 0.1}
//     ],
//     "buttons": [
//       {"name": "Jump", "keys": ["Space", "JoystickButton1"]}
//     ]
//   }
//
// Axis entries ("type" is "keys", "joystick" or "mouse"; every other field is optional):
//   keys      key names (Key names, JoystickButtonN included). The axis moves toward
//             +1 / -1 while a positive / negative key is held at `sensitivity` units per
//             second and falls back toward 0 at `gravity` per second; with `snap` it jumps
//             to 0 first when the opposite way is pressed. RawAxis gives -1, 0 or 1.
//             Held(name) is true while a positive key is held.
//   joystick  stick or trigger axis `axis` (0-based: 0 left X, 1 left Y, 2 triggers,
//             3 right X, 4 right Y, 5.. more) of controller `joystick` (0 any, 1.. one
//             controller). Values inside `dead` read 0, the rest is rescaled to reach 1
//             again, times `sensitivity`. No smoothing.
//   mouse     axis 0 X movement, 1 Y movement, 2 scroll wheel; the tick's movement in
//             pixels (scroll in notches) times `sensitivity`.
//   defaults  gravity 3, sensitivity 3 (keys) or 1, dead 0.001 (keys) or 0.19 (joystick)
//             or 0 (mouse), snap false, invert false.
// Button entries: while any of `keys` is held the button is held and its axis reads 1 (no
// smoothing). Several entries may share a name: the axis reads the entry with the largest
// magnitude, the button is held when any entry holds it.
//
// A broken file or entry logs one error naming the file, the entry and the problem, and that
// entry (or the whole file, when it cannot be read) is left out; an axis or button that is
// not configured logs one error the first time it is asked for, and reads 0 / false.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Key.h"
#include "platform/math/Maths.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
BOOST_DESCRIBE_ENUM(TouchPhase, Began, Moved, Stationary, Ended, Canceled)

struct TouchPoint {
    int fingerId = 0;
    Vector2 position{0, 0};       // pixels from the lower left corner
    Vector2 deltaPosition{0, 0};  // since the last tick
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

constexpr int kJoystickAxisCount = 10;

struct JoystickState {
    std::string name;  // empty: the slot is unplugged
    float axes[kJoystickAxisCount] = {};
    bool buttons[kJoystickButtonCount] = {};
};

// Everything the devices report for one tick.
struct DeviceState {
    bool keys[kKeyCount] = {};  // keyboard and mouse keys; joystick buttons come from `joysticks`
    Vector3 mousePosition{0, 0, 0};
    Vector2 mouseDelta{0, 0};
    float scrollDelta = 0;
    std::vector<JoystickState> joysticks;  // slot order; unplugged slots keep an empty name
    std::vector<TouchPoint> touches;
    Vector3 tilt{0, 0, 0};  // tilt sensor, in g; a phone held flat reads (0, 0, -1)
};

// Devices in. Called once per tick to fill the state (start from the previous one).
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void Poll(DeviceState& state) = 0;
};

// The backend tests drive: what they press stays pressed until released.
class ScriptedInput : public InputBackend {
public:
    // Installs the engine's scripted backend (cleared) and returns it; lives until the
    // engine shuts down.
    static ScriptedInput& Install();

    void Poll(DeviceState& state) override;

    void PressKey(Key key);
    void ReleaseKey(Key key);
    void ReleaseAll();
    // Connected controllers by slot ("" for an unplugged slot). Axis and button calls on a
    // slot that does not exist connect a controller named "Controller" there.
    void SetJoysticks(const std::vector<std::string>& names);
    void SetJoystickAxis(int axis, float value, int joystick = 0);
    void PressJoystickButton(int button, int joystick = 0);
    void ReleaseJoystickButton(int button, int joystick = 0);
    void SetTilt(const Vector3& a);
    void SetTouches(const std::vector<TouchPoint>& touches);
    void SetMouse(const Vector3& position, const Vector2& delta = {0, 0});
    void SetMouseButton(int button, bool down);
    void SetScroll(float notches);  // for the next tick only

    DeviceState& state() { return state_; }

private:
    JoystickState& Slot(int joystick);
    DeviceState state_;
};

class Input {
public:
    static float Axis(std::string_view name);
    static float RawAxis(std::string_view name);
    static bool Held(std::string_view name);
    static bool Pressed(std::string_view name);
    static bool Released(std::string_view name);
    static bool HasAxis(std::string_view name);  // configured, without the error line

    static bool KeyHeld(Key key);
    static bool KeyPressed(Key key);
    static bool KeyReleased(Key key);
    static bool AnyHeld();      // any key, mouse button or controller button held
    static bool AnyPressed();  // any of them went down in this tick

    static Vector3 mousePosition();
    static bool MouseHeld(int button);
    static bool MousePressed(int button);
    static bool MouseReleased(int button);
    static Vector2 mouseScrollDelta();

    static int TouchCount();
    static TouchPoint Touch(int index);  // a default TouchPoint out of range
    static const std::vector<TouchPoint>& touches();
    static Vector3 Tilt();
    static std::vector<std::string> ControllerNames();

    // Smoothed axes back to 0 (after a pause, a scene change...).
    static void ResetAxes();

    // The backend (the headless one, nothing pressed, when never set). The engine does not
    // own a backend passed by pointer; Install() of ScriptedInput sets its own.
    static void SetBackend(InputBackend* backend);
    static InputBackend* backend();
    // A second source laid over the backend's devices at every tick: its Poll gets the
    // backend's fresh state and may add to it (a scripted player pressing keys in the window).
    // What it adds is seen for that tick only; the backend keeps its own state untouched.
    static void SetOverlay(InputBackend* overlay);

    // Replaces the configuration with the JSON text `json` (errors name `source`); returns
    // false when anything in it was refused. Loading content/input.json happens at start-up.
    static bool LoadConfiguration(std::string_view json, std::string_view source = "input.json");
    static bool LoadConfigurationFile(const std::string& path);
    static const std::vector<std::string>& configurationErrors();

    // Reads the devices and advances the axes by `dt` seconds (the engine's frame time,
    // unscaled so that menus work while the game is paused). Called by the engine.
    static void Refresh(float dt);
};

}  // namespace engine
