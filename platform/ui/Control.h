#pragma once
// Widgets a player operates: buttons, sliders, dropdowns, toggles, text fields.
//
// Values that tell listeners when they change are Property fields: assigning
// (`slider->value = 0.4f`, `toggle->checked = true`) clamps and notifies; SetQuietly
// and scene files set them quietly. A widget that is not interactable (its own flag, a
// FadeGroup above it, an inactive object or a disabled component) ignores the player's
// operations (Click, SubmitText, Select...), but code may still set its value.
//
// Scene files wire a button to gameplay by naming operations:
//
//     {"type": "Button", "clickCalls": [
//         {"target": "RaceUI", "component": "RaceUI", "method": "PauseResume"},
//         {"target": "SoundManager", "component": "SoundManager", "method": "PlaySound",
//          "argument": "Button"}]}
//
// Each (component, method) pair must be registered once by the component's own source
// file, next to its ENGINE_REGISTER_COMPONENT:
//
//     static const bool kActions = engine::UiActions::Register("RaceUI", "PauseResume",
//         [](engine::Component& c, const std::string&) { static_cast<RaceUI&>(c).PauseResume(); });
//
// A call whose target, component or operation is missing logs one warning when clicked and
// is skipped; the other calls and the code listeners still run.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Widget.h"

namespace engine {

// Named operations a scene file can reach from a button.
class UiActions {
public:
    using Action = std::function<void(Component& target, const std::string& argument)>;
    static bool Register(std::string component, std::string method, Action action);
    static const Action* Find(std::string_view component, std::string_view method);
};

// One scene-file wiring of a button click.
struct UiCall {
    Ref<SceneObject> target;
    std::string component;  // registered component type name on the target
    std::string method;     // name registered with UiActions
    std::string argument;   // passed as text; empty when the operation takes none
    BOOST_DESCRIBE_CLASS(UiCall, (), (target, component, method, argument), (), ())
};

class Control : public Widget {
public:
    bool interactable = true;
    // Keyboard and pad focus reach it (off for controls shown while driving, whose keys steer).
    bool navigable = true;
    // The screen's main control, where the keys' focus starts when none is held (RACE on the
    // main menu rather than the top bar's SETTINGS); Tab then goes on in reading order from it.
    bool focusFirst = false;

    // Own flag, active object, enabled component, and every FadeGroup above allowing it.
    bool IsInteractable() const;

    BOOST_DESCRIBE_CLASS(Control, (Widget), (interactable, navigable, focusFirst), (), ())
};

class Button : public Control {
public:
    std::vector<UiCall> clickCalls;
    // The screen's way back: Escape and pad B press the topmost one shown.
    bool escape = false;
    Event<> clicked;

    // A player's click: code listeners, then the scene's calls; nothing when not interactable.
    // Returns whether the click was taken.
    bool Click();

    BOOST_DESCRIBE_CLASS(Button, (Control), (clickCalls, escape), (), ())
};

class Slider : public Control {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool integerSteps = false;
    // Clamped to [minValue, maxValue] (rounded when integerSteps); listeners hear real changes.
    Property<float> value{this, &Slider::SetValueThunk, 0.f};
    Event<float> changed;

    void OnCreate() override;
    void SetQuietly(float v);
    // The player dragging the handle (ignored when not interactable).
    void Drag(float v);
    float normalizedValue() const;

    BOOST_DESCRIBE_CLASS(Slider, (Control), (minValue, maxValue, integerSteps, value), (), ())

private:
    static void SetValueThunk(void* self, float v);
    void Set(float v, bool notify);
    float Fit(float v) const;
};

class Dropdown : public Control {
public:
    std::vector<std::string> options;
    // Index of the chosen option, clamped into the list; listeners hear real changes.
    Property<int> value{this, &Dropdown::SetValueThunk, 0};
    Event<int> changed;
    // What the closed dropdown shows (options[value]); RefreshShownValue updates it, and so
    // does every change of value.
    std::string captionText;
    Ref<Text> caption;  // optional label that shows captionText

    void OnCreate() override;
    void SetQuietly(int v);
    void RefreshShownValue();
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& more);
    // The player picking an entry (ignored when not interactable).
    void Select(int index);

    BOOST_DESCRIBE_CLASS(Dropdown, (Control), (options, value, caption), (), ())

private:
    static void SetValueThunk(void* self, int v);
    void Set(int v, bool notify);
};

// Toggles that share a group are exclusive: turning one on turns the others off.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;  // a player may turn the last one off
    BOOST_DESCRIBE_CLASS(ToggleGroup, (Component), (allowSwitchOff), (), ())
};

class Toggle : public Control {
public:
    Property<bool> checked{this, &Toggle::SetCheckedThunk, true};
    Ref<ToggleGroup> group;
    Event<bool> changed;

    void SetIsOnWithoutNotify(bool on);
    // The player tapping it: flips checked (ignored when not interactable, and when it would
    // leave its group with none on while the group does not allow that).
    void Tap();

    BOOST_DESCRIBE_CLASS(Toggle, (Control), (checked, group), (), ())

private:
    static void SetCheckedThunk(void* self, bool on);
    void Set(bool on, bool notify);
};

class InputField : public Control {
public:
    // Text kept within maxLength (0 = no limit, counted in UTF-8 characters).
    Property<std::string> text{this, &InputField::SetTextThunk};
    int maxLength = 0;
    std::string placeholder;  // shown greyed while the text is empty
    Event<std::string> changed;
    Event<std::string> onEndEdit;

    void OnCreate() override;
    void SetTextWithoutNotify(std::string s);
    // The player typing `s` and confirming it: changed when it differs, then
    // onEndEdit with the (limited) text. Ignored when not interactable.
    void SubmitText(const std::string& s);

    BOOST_DESCRIBE_CLASS(InputField, (Control), (text, maxLength, placeholder), (), ())

private:
    static void SetTextThunk(void* self, std::string s);
    void Set(std::string s, bool notify);
    std::string Limit(std::string s) const;
};

}  // namespace engine
