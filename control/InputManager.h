#pragma once
// The race scene's control bindings: keyboard axes and keys, game-controller axes and
// buttons, and the on-screen buttons. Every frame it also decides whether the player is
// on the keyboard or on a game controller, so that the driver and the cameras read the
// right set of bindings.
//
// Axis and button names are names from the input configuration (content/input.json),
// which maps them to physical keys, sticks and buttons.
#include <string>

#include "platform/core/Core.h"
#include "platform/input/Input.h"

namespace Vanta {

class UIButton;

class InputManager : public engine::Component {
public:
    enum class InputDevice { Keyboard = 0, XboxController = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(InputDevice, Keyboard, XboxController)

    struct KeyboardInput {
        std::string verticalAxis = "Vertical";      // throttle (positive) and brake (negative)
        std::string horizontalAxis = "Horizontal";  // steering
        std::string handbrakeAxis = "Jump";
        engine::Key nitroKey = engine::Key::LeftShift;  // held
        engine::Key respawnKey = engine::Key::Return;   // pressed
        engine::Key pauseKey = engine::Key::Escape;     // pressed
        engine::Key switchCamera = engine::Key::V;
        engine::Key cameraLookLEFT = engine::Key::Q;
        engine::Key cameraLookRIGHT = engine::Key::E;
        engine::Key cameraLookBACK = engine::Key::C;
        std::string orbitYaxis = "Mouse Y";
        std::string orbitXaxis = "Mouse X";
        BOOST_DESCRIBE_CLASS(KeyboardInput, (),
                             (verticalAxis, horizontalAxis, handbrakeAxis, nitroKey, respawnKey, pauseKey,
                              switchCamera, cameraLookLEFT, cameraLookRIGHT, cameraLookBACK, orbitYaxis,
                              orbitXaxis),
                             (), ())
    };

    // Every binding here is an axis or button name of the input configuration.
    struct XboxControllerInput {
        std::string verticalAxis = "RT";           // throttle
        std::string negativeVerticalAxis = "LT";   // brake
        std::string horizontalAxis = "LeftAnalogHorizontal";
        std::string handbrakeButton = "B";
        std::string nitroButton = "A";
        std::string respawnButton = "Y";
        std::string pauseButton = "Start";
        std::string switchCamera = "Back";
        std::string cameraLookLEFT = "LB";
        std::string cameraLookRIGHT = "RB";
        std::string cameraLookBACK = "RightAnalogueClick";
        std::string orbitYaxis = "RightAnalogVertical";
        std::string orbitXaxis = "RightAnalogHorizontal";
        BOOST_DESCRIBE_CLASS(XboxControllerInput, (),
                             (verticalAxis, negativeVerticalAxis, horizontalAxis, handbrakeButton, nitroButton,
                              respawnButton, pauseButton, switchCamera, cameraLookLEFT, cameraLookRIGHT,
                              cameraLookBACK, orbitYaxis, orbitXaxis),
                             (), ())
    };

    // The on-screen buttons; empty when the scene starts, filled by MobileControlManager.
    struct MobileInput {
        engine::Ref<UIButton> accelerate;
        engine::Ref<UIButton> brake;
        engine::Ref<UIButton> handBrake;
        engine::Ref<UIButton> nitro;
        engine::Ref<UIButton> steerRight;
        engine::Ref<UIButton> steerLeft;
        BOOST_DESCRIBE_CLASS(MobileInput, (), (accelerate, brake, handBrake, nitro, steerRight, steerLeft), (), ())
    };

    static inline thread_local engine::Ref<InputManager> instance;  // the last input manager created

    InputDevice inputDevice = InputDevice::Keyboard;  // whose bindings the desktop code reads
    bool autoDetectInputDevice = true;
    KeyboardInput keyboardInput;
    XboxControllerInput xboxControllerInput;
    MobileInput mobileInput;
    bool dontDestroyOnLoad = false;  // keep the bindings across scene loads

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // True when the game controller is in use this frame: a held button of the first
    // controller, or a stick or trigger away from rest.
    bool DetectControllerInput() const;

    BOOST_DESCRIBE_CLASS(InputManager, (engine::Component),
                         (inputDevice, autoDetectInputDevice, keyboardInput, xboxControllerInput, mobileInput,
                          dontDestroyOnLoad),
                         (), ())
};

}  // namespace Vanta
