#include "platform/ui/WidgetInput.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerEvents.h"

namespace engine {

namespace {

struct WidgetInputState {
    std::vector<Widget*> order;
    std::vector<UiLayer*> layers;
    std::vector<Transform*> stack;
    Ref<Widget> pressed;
    Ref<Slider> dragging;
    Ref<Dropdown> open;
    int pressedOption = -1;
    Ref<InputField> editing;
    std::string editText;
    bool wasHeld = false;
    Vector2 lastAt{0, 0};  // where the pointer was while it was last held
};

WidgetInputState& S() { return World::Current().Part<WidgetInputState>(); }

bool Inside(const Vector4& r, const Vector2& p) { return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w; }

// The pointer: the first finger when one is down, else the mouse.
bool PointerHeld() { return Input::MouseHeld(0) || Input::TouchCount() > 0; }
Vector2 PointerAt() {
    if (Input::TouchCount() > 0) return Input::Touch(0).position;
    const Vector3 m = Input::mousePosition();
    return {m.x, m.y};
}

void Act(SceneObject& o) {
    // The picture behind a button is hit as often as the button: act for the object.
    if (auto* b = o.Get<Button>()) b->Click();
    else if (auto* t = o.Get<Toggle>()) t->Tap();
    else if (auto* d = o.Get<Dropdown>()) {
        if (d->IsInteractable()) {
            S().open = d;
            S().pressedOption = -1;
        }
    } else if (auto* f = o.Get<InputField>()) {
        if (f->IsInteractable()) {
            S().editing = f;
            S().editText = f->text.get();
        }
    }
}

bool Readable(const Widget& w, const Color& c) { return w.CombinedAlpha() * c.a > 0.05f; }

}  // namespace

const std::vector<Widget*>& WidgetInput::Collect() {
    auto& s = S();
    s.order.clear();
    s.layers = Scene::FindAll<UiLayer>();
    std::stable_sort(s.layers.begin(), s.layers.end(),
                     [](const UiLayer* a, const UiLayer* b) { return a->sortingOrder < b->sortingOrder; });
    for (UiLayer* layer : s.layers) {
        if (!layer->isRunning()) continue;
        s.stack.assign(1, &layer->transform());
        // Depth first, children in order: a panel's background goes under its buttons.
        while (!s.stack.empty()) {
            Transform* t = s.stack.back();
            s.stack.pop_back();
            SceneObject& o = t->sceneObject();
            if (!o.activeWithParents()) continue;
            for (const auto& c : o.components())
                if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled()) s.order.push_back(w);
            const auto& kids = t->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) s.stack.push_back(*it);
        }
    }
    return s.order;
}

bool WidgetInput::TakesPointer(const Widget& w) {
    if (!w.takesPointer || !w.IsInteractableInHierarchy()) return false;
    if (dynamic_cast<const Control*>(&w)) return true;  // a control that is off still covers what is under it
    for (const auto& c : w.sceneObject().components())
        if (dynamic_cast<const PointerHandler*>(c.get()) || dynamic_cast<const PointerEvents*>(c.get())) return true;
    return false;
}

Widget* WidgetInput::HitTest(const Vector2& p) {
    const auto& order = Collect();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (TakesPointer(**it) && Inside((*it)->ScreenRect(), p)) return *it;
    return nullptr;
}

Dropdown* WidgetInput::openDropdown() {
    Dropdown* d = S().open.get();
    return d && d->sceneObject().activeWithParents() ? d : nullptr;
}

Vector4 WidgetInput::OptionRect(int i) {
    Dropdown* d = openDropdown();
    if (!d) return {0, 0, 0, 0};
    const Vector4 r = d->ScreenRect();
    return {r.x, r.y - r.w * static_cast<float>(i + 1), r.z, r.w};
}

int WidgetInput::OptionAt(const Vector2& p) {
    Dropdown* d = openDropdown();
    if (!d) return -1;
    for (int i = 0; i < static_cast<int>(d->options.size()); ++i)
        if (Inside(OptionRect(i), p)) return i;
    return -1;
}

InputField* WidgetInput::editing() {
    InputField* f = S().editing.get();
    return f && f->sceneObject().activeWithParents() ? f : nullptr;
}

std::string& WidgetInput::editText() { return S().editText; }

void WidgetInput::Type(const std::string& text) {
    if (editing()) S().editText += text;
}

void WidgetInput::SubmitEditing() {
    InputField* f = editing();
    S().editing = nullptr;
    if (f) f->SubmitText(S().editText);
}

std::vector<WidgetInput::Label> WidgetInput::VisibleLabels() {
    std::vector<Label> labels;
    for (Widget* w : Collect()) {
        if (auto* t = dynamic_cast<Text*>(w)) {
            if (!t->text.empty() && Readable(*t, t->color)) labels.push_back({t->text, t->ScreenRect()});
        } else if (auto* f = dynamic_cast<InputField*>(w)) {
            const std::string& text = f == editing() ? S().editText : f->text.get();
            if (!text.empty()) labels.push_back({text, f->ScreenRect()});
            else if (!f->placeholder.empty()) labels.push_back({f->placeholder, f->ScreenRect()});
        } else if (auto* d = dynamic_cast<Dropdown*>(w)) {
            if (!d->caption && !d->captionText.empty()) labels.push_back({d->captionText, d->ScreenRect()});
        }
    }
    if (Dropdown* d = openDropdown())
        for (int i = 0; i < static_cast<int>(d->options.size()); ++i)
            labels.push_back({d->options[static_cast<size_t>(i)], OptionRect(i)});
    return labels;
}

void WidgetInput::Update() {
    auto& s = S();
    if (editing() && (Input::KeyPressed(Key::Return) || Input::KeyPressed(Key::KeypadEnter))) SubmitEditing();
    const bool held = PointerHeld();
    const bool down = held && !s.wasHeld, up = !held && s.wasHeld;
    s.wasHeld = held;
    // A finger that lets go is gone from the touches: it let go where it last was.
    if (held) s.lastAt = PointerAt();
    if (!down && !up && !s.dragging) return;
    const Vector2 p = held ? PointerAt() : s.lastAt;

    // An open list takes the pointer first: an option picks on release over it, a press
    // anywhere else closes the list and does nothing more.
    if (Dropdown* d = openDropdown()) {
        if (down) {
            s.pressedOption = OptionAt(p);
            if (s.pressedOption < 0) s.open = nullptr;
            return;
        }
        if (up) {
            const int i = s.pressedOption;
            s.pressedOption = -1;
            if (i >= 0) {
                const bool over = OptionAt(p) == i;
                s.open = nullptr;
                if (over) d->Select(i);
            }
        }
        return;
    }
    if (down) {
        // A press outside the field being edited confirms what was typed.
        if (InputField* f = editing(); f && !Inside(f->ScreenRect(), p)) SubmitEditing();
        Widget* w = HitTest(p);
        s.pressed = w;
        if (w) {
            PointerEvents::SendPointerDown(w->sceneObject());
            if (auto* slider = w->sceneObject().Get<Slider>()) s.dragging = slider;
        }
    }
    if (Slider* slider = s.dragging.get()) {
        const Vector4 r = slider->ScreenRect();
        const float f = std::clamp((p.x - r.x) / std::max(1.f, r.z), 0.f, 1.f);
        slider->Drag(slider->minValue + (slider->maxValue - slider->minValue) * f);
    }
    if (up) {
        s.dragging = nullptr;
        Widget* w = s.pressed.get();
        s.pressed = nullptr;
        if (!w) return;
        PointerEvents::SendPointerUp(w->sceneObject());
        if (!Inside(w->ScreenRect(), p)) return;  // let go elsewhere: no click
        Act(w->sceneObject());
    }
}

void WidgetInput::Reset() {
    auto& s = S();
    s.pressed = nullptr;
    s.dragging = nullptr;
    s.open = nullptr;
    s.pressedOption = -1;
    s.editing = nullptr;
    s.editText.clear();
    s.wasHeld = false;
}

}  // namespace engine
