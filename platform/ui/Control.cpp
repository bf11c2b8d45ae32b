/*
 * Turns input and assignments on UI controls into stored values and events. The value controls
 * share one path: a new value is first brought into its allowed form, dropped if it equals the
 * stored one, then stored raw, and the event fires last, so listeners read the new state. User
 * gestures check IsInteractable before taking that path, while assignments from code do not.
 * Buttons hold no value; they fire their listeners and then run operations looked up by component
 * and method name.
 */
#include "platform/ui/Control.h"

#include <cmath>
#include <map>
#include <utility>

namespace engine {

// --- named operations ---------------------------------------------------------------------

namespace {
// A function-local static is built on first use, so operations registered during static
// initialization find the map ready whatever order the files start in.
std::map<std::pair<std::string, std::string>, UiActions::Action, std::less<>>& Actions() {
    static std::map<std::pair<std::string, std::string>, UiActions::Action, std::less<>> actions;
    return actions;
}
}  // namespace

// Registering the same component and method again replaces the earlier action.
bool UiActions::Register(std::string component, std::string method, Action action) {
    Actions()[{std::move(component), std::move(method)}] = std::move(action);
    return true;
}

// The pointer stays good while other operations are added, since map nodes do not move.
const UiActions::Action* UiActions::Find(std::string_view component, std::string_view method) {
    auto it = Actions().find(std::pair<std::string, std::string>(component, method));
    return it == Actions().end() ? nullptr : &it->second;
}

// --- Control ---------------------------------------------------------------------------

bool Control::IsInteractable() const { return interactable && IsInteractableInHierarchy(); }

// --- Button -------------------------------------------------------------------------------

namespace {
Component* FindByTypeName(SceneObject& target, std::string_view typeName) {
    for (auto& c : target.components())
        if (c->type() && c->type()->name == typeName) return c.get();
    return nullptr;
}
}  // namespace

// Returns false only when the button cannot be used. A call that cannot be resolved is logged and
// skipped, and the ones after it still run.
bool Button::Click() {
    if (!IsInteractable()) return false;
    // A listener may destroy this button (leaving a menu); the handle notices.
    Ref<Button> self(this);
    clicked.Fire();
    // The click did happen, so this is still true, but no member may be touched once the button is
    // gone.
    if (!self) return true;
    for (const UiCall& call : std::vector<UiCall>(clickCalls)) {  // a call may rewire the button
        Component* c = call.target ? FindByTypeName(*call.target, call.component) : nullptr;
        const UiActions::Action* action = c ? UiActions::Find(call.component, call.method) : nullptr;
        if (!action) {
            std::string line = "Button \"";
            line.append(sceneObject().name).append("\": ");
            if (!call.target) line.append("no target object for ").append(call.component).append(".").append(call.method);
            else if (!c) line.append("\"").append(call.target->name).append("\" has no ").append(call.component).append(" component");
            else line.append(call.component).append(".").append(call.method).append(" is not a registered operation");
            Log::Warning(line);
            continue;
        }
        (*action)(*c, call.argument);
        if (!self) break;
    }
    return true;
}

// --- Slider -------------------------------------------------------------------------------

void Slider::OnCreate() { value.SetRaw(Fit(value.get())); }

// Limits given in reverse order work too. With limits 0 and 10 and integer steps, 3.7 becomes 4
// and 12 becomes 10. NaN is replaced first because it passes through comparisons and would never
// equal the stored value, so each set would count as a change.
float Slider::Fit(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = Clamp(v, lo, hi);
    if (integerSteps) v = Round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    const float f = Fit(v);
    // Compared after fitting: a slider resting at its limit of 10 stays silent when dragged on to
    // 12.
    if (f == value.get()) return;
    value.SetRaw(f);
    if (notify) changed.Fire(f);
}

void Slider::SetValueThunk(void* self, float v) { static_cast<Slider*>(self)->Set(v, true); }
void Slider::SetQuietly(float v) { Set(v, false); }

void Slider::Drag(float v) {
    if (IsInteractable()) Set(v, true);
}

float Slider::normalizedValue() const {
    return minValue == maxValue ? 0.f : Fraction(minValue, maxValue, value.get());
}

// --- Dropdown -----------------------------------------------------------------------------

void Dropdown::OnCreate() {
    const int n = static_cast<int>(options.size());
    value.SetRaw(n == 0 ? 0 : Clamp(value.get(), 0, n - 1));
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    const int n = static_cast<int>(options.size());
    // An empty list has no valid index, and clamping to 0..-1 would be meaningless, so 0 stands
    // in. With three options, 7 becomes 2.
    v = n == 0 ? 0 : Clamp(v, 0, n - 1);
    if (v == value.get()) return;
    value.SetRaw(v);
    RefreshShownValue();
    if (notify) changed.Fire(v);
}

void Dropdown::SetValueThunk(void* self, int v) { static_cast<Dropdown*>(self)->Set(v, true); }
void Dropdown::SetQuietly(int v) { Set(v, false); }

void Dropdown::RefreshShownValue() {
    const int v = value.get();
    // The range check also covers index 0 of an empty list, which shows an empty caption.
    captionText = v >= 0 && v < static_cast<int>(options.size()) ? options[static_cast<size_t>(v)] : std::string();
    if (caption) caption->text = captionText;
}

// Resets the choice without firing changed.
void Dropdown::ClearOptions() {
    options.clear();
    value.SetRaw(0);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    // The index stays as it was, but after a clear, index 0 now names the first new option, so the
    // caption must be rebuilt.
    RefreshShownValue();
}

void Dropdown::Select(int index) {
    if (IsInteractable()) Set(index, true);
}

// --- Toggle -------------------------------------------------------------------------------

void Toggle::Set(bool on, bool notify) {
    if (on == checked.get()) return;
    // Stored before the group is searched. The others are switched off through Set(false), which
    // skips the group branch, so the recursion ends one level down; their events fire before this
    // toggle's own.
    checked.SetRaw(on);
    if (on && group) {
        Ref<ToggleGroup> g = group;
        for (Toggle* other : Scene::FindAll<Toggle>(true))
            if (other != this && other->group == g && other->checked.get()) other->Set(false, notify);
    }
    if (notify) changed.Fire(on);
}

void Toggle::SetCheckedThunk(void* self, bool on) { static_cast<Toggle*>(self)->Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Tap() {
    if (!IsInteractable()) return;
    // The checked toggle of such a group can only be switched off by checking another one.
    if (checked.get() && group && !group->allowSwitchOff) return;
    Set(!checked.get(), true);
}

// --- InputField ---------------------------------------------------------------------------

void InputField::OnCreate() { text.SetRaw(Limit(text.get())); }

std::string InputField::Limit(std::string s) const {
    if (maxLength <= 0) return s;
    // Count characters, not bytes, and never cut one in half.
    int chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. With a limit
        // of 2, "aéb" is cut at byte 3, where the third character starts, leaving "aé" whole.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars == maxLength) {
            s.resize(i);
            break;
        }
        ++chars;
    }
    return s;
}

void InputField::Set(std::string s, bool notify) {
    s = Limit(std::move(s));
    if (s == text.get()) return;
    text.SetRaw(s);
    if (notify) changed.Fire(text.get());
}

void InputField::SetTextThunk(void* self, std::string s) { static_cast<InputField*>(self)->Set(std::move(s), true); }
void InputField::SetTextWithoutNotify(std::string s) { Set(std::move(s), false); }

// onEndEdit fires even when the text did not change, and it carries the stored text, already cut
// to the limit. The handle covers a changed listener that destroys the field.
void InputField::SubmitText(const std::string& s) {
    if (!IsInteractable()) return;
    Ref<InputField> self(this);
    Set(s, true);
    if (self) onEndEdit.Fire(text.get());
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Button)
ENGINE_REGISTER_COMPONENT(engine::Slider)
ENGINE_REGISTER_COMPONENT(engine::Dropdown)
ENGINE_REGISTER_COMPONENT(engine::ToggleGroup)
ENGINE_REGISTER_COMPONENT(engine::Toggle)
ENGINE_REGISTER_COMPONENT(engine::InputField)
