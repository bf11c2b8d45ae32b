#include "platform/ui/WidgetInput.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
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
    // The field Return confirmed this tick: it is confirmed once the widgets are drawn, when
    // the window's text box has put in the characters typed before Return in the same tick.
    Ref<InputField> submitAfterDraw;
    bool wasHeld = false;
    Vector2 lastAt{0, 0};  // where the pointer was while it was last held
    Ref<Control> focused;
    int highlighted = -1;
    // The direction held on the keys, the pad's cross or its stick (0 none, 1..4 up, down,
    // left, right), for how long, and when it next repeats.
    int heldWay = 0;
    float heldFor = 0, repeatAt = 0;
    // The finger that is the pointer (-1: none down; the mouse is the pointer then), and the
    // other fingers down, each with what it pressed: a throttle held under one thumb while
    // the other steers.
    int pointerFinger = -1;
    struct OtherFinger {
        int id = 0;
        Ref<Widget> pressed;
    };
    std::vector<OtherFinger> otherFingers;
};

WidgetInputState& S() { return World::Current().Part<WidgetInputState>(); }

bool Inside(const Vector4& r, const Vector2& p) { return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w; }

bool Lifted(const TouchPoint& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

bool IsOtherFinger(int id) {
    for (const auto& f : S().otherFingers)
        if (f.id == id) return true;
    return false;
}

// The pointer's finger: the one that touched while no finger was the pointer, for as long as
// it stays on the screen (it leaves the touches a tick after it lifts). Null: no finger is.
const TouchPoint* PointerTouch() {
    auto& s = S();
    const auto& touches = Input::touches();
    for (const TouchPoint& t : touches)
        if (t.fingerId == s.pointerFinger) return &t;
    s.pointerFinger = -1;
    for (const TouchPoint& t : touches)
        if (!Lifted(t) && !IsOtherFinger(t.fingerId)) {
            s.pointerFinger = t.fingerId;
            return &t;
        }
    return nullptr;
}

// The pointer: the pointer's finger when one is down, else the mouse.
bool PointerHeld() { return PointerTouch() != nullptr || (Input::TouchCount() == 0 && Input::MouseHeld(0)); }
Vector2 PointerAt() {
    if (const TouchPoint* t = PointerTouch()) return t->position;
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
            S().highlighted = d->value;
        }
    } else if (auto* f = o.Get<InputField>()) {
        if (f->IsInteractable()) {
            S().editing = f;
            S().editText = f->text.get();
        }
    }
}

bool Readable(const Widget& w, const Color& c) { return w.CombinedAlpha() * c.a > 0.05f; }

Vector2 Centre(const Widget& w) {
    const Vector4 r = w.ScreenRect();
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

bool Within(const SceneObject& o, const SceneObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->sceneObject() == &root) return true;
    return false;
}

// Nothing drawn after `c` covers its centre: no other control, no opaque picture (a dialog's
// panel) that is not part of it.
bool Uncovered(const Control& c, const std::vector<Widget*>& order, size_t index) {
    const Vector2 p = Centre(c);
    for (size_t i = index + 1; i < order.size(); ++i) {
        const Widget& w = *order[i];
        if (Within(w.sceneObject(), c.sceneObject()) || !Inside(w.ScreenRect(), p)) continue;
        if (dynamic_cast<const Control*>(&w) && w.takesPointer) return false;
        if (auto* img = dynamic_cast<const Image*>(&w); img && w.CombinedAlpha() * img->color.a >= 0.5f) return false;
        if (auto* raw = dynamic_cast<const RawImage*>(&w); raw && w.CombinedAlpha() * raw->color.a >= 0.5f) return false;
    }
    return true;
}

bool KeyOrPad(Key key, int padButton) { return Input::KeyPressed(key) || Input::KeyPressed(JoystickButton(padButton)); }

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

Control* WidgetInput::focused() {
    Control* c = S().focused.get();
    if (!c || !c->IsInteractable() || !c->sceneObject().activeWithParents()) return nullptr;
    // A dialog opened over the focused control takes the focus away from it.
    const auto& order = Collect();
    const auto at = std::find(order.begin(), order.end(), static_cast<Widget*>(c));
    if (at == order.end() || !Uncovered(*c, order, static_cast<size_t>(at - order.begin()))) return nullptr;
    return c;
}

int WidgetInput::highlightedOption() { return openDropdown() ? S().highlighted : -1; }

std::vector<Control*> WidgetInput::Navigable() {
    const auto& order = Collect();
    std::vector<Control*> out;
    for (size_t i = 0; i < order.size(); ++i) {
        auto* c = dynamic_cast<Control*>(order[i]);
        if (!c || !c->navigable || !c->takesPointer || !c->IsInteractable() || !c->IsInteractableInHierarchy()) continue;
        // One stop per object: a button's picture and the button are one control.
        if (std::find_if(out.begin(), out.end(), [&](Control* o) { return &o->sceneObject() == &c->sceneObject(); }) != out.end())
            continue;
        if (Uncovered(*c, order, i)) out.push_back(c);
    }
    // Reading order: rows from the top, then left to right.
    const float row = static_cast<float>(Display::height()) * 0.03f;
    std::stable_sort(out.begin(), out.end(), [row](Control* a, Control* b) {
        const Vector2 pa = Centre(*a), pb = Centre(*b);
        const float ra = std::round(-pa.y / row), rb = std::round(-pb.y / row);
        return ra != rb ? ra < rb : pa.x < pb.x;
    });
    return out;
}

namespace {

// The focus moved along the reading order (Tab) or toward a side (the arrows).
void MoveFocus(int tab, Vector2 toward) {
    auto& s = S();
    const std::vector<Control*> all = WidgetInput::Navigable();
    if (all.empty()) return;
    Control* now = WidgetInput::focused();
    const auto at = std::find(all.begin(), all.end(), now);
    if (!now || at == all.end()) {
        const auto first = std::find_if(all.begin(), all.end(), [](Control* c) { return c->focusFirst; });
        s.focused = tab < 0 ? all.back() : first != all.end() ? *first : all.front();
        return;
    }
    if (tab != 0) {
        const long n = static_cast<long>(all.size());
        const long i = ((at - all.begin()) + tab + n) % n;
        s.focused = all[static_cast<size_t>(i)];
        return;
    }
    const Vector2 from = Centre(*now);
    Control* best = nullptr;
    float bestCost = 0;
    for (Control* c : all) {
        if (c == now) continue;
        const Vector2 d = Centre(*c) - from;
        const float along = d.x * toward.x + d.y * toward.y;
        const float across = std::abs(d.x * toward.y - d.y * toward.x);
        if (along <= 2.f) continue;
        const float cost = along + 2.5f * across;
        if (!best || cost < bestCost) {
            best = c;
            bestCost = cost;
        }
    }
    if (best) s.focused = best;
}

void Back() {
    Button* back = nullptr;
    const auto& order = WidgetInput::Collect();
    for (size_t i = 0; i < order.size(); ++i)
        if (auto* b = dynamic_cast<Button*>(order[i]); b && b->escape && b->IsInteractable() && Uncovered(*b, order, i)) back = b;
    if (back) back->Click();
}

bool KeyOrPadHeld(Key key, int padButton) { return Input::KeyHeld(key) || Input::KeyHeld(JoystickButton(padButton)); }

// The pad's left stick pushed past half way, as a direction (1..4 up, down, left, right).
int StickWay() {
    if (!Input::HasAxis("LeftAnalogHorizontal") || !Input::HasAxis("LeftAnalogVertical")) return 0;
    constexpr float kDeadZone = 0.5f;
    const float x = Input::RawAxis("LeftAnalogHorizontal"), y = Input::RawAxis("LeftAnalogVertical");  // up is positive
    if (std::max(std::abs(x), std::abs(y)) < kDeadZone) return 0;
    if (std::abs(y) >= std::abs(x)) return y > 0 ? 1 : 2;
    return x < 0 ? 3 : 4;
}

// The way held now on the arrows, the pad's cross or its stick: once when it goes down, then
// again and again while it stays held, as a held key repeats.
int WayMoved() {
    constexpr float kRepeatAfter = 0.4f, kRepeatEvery = 0.12f;
    auto& s = S();
    int way = KeyOrPadHeld(Key::UpArrow, 10) ? 1 : KeyOrPadHeld(Key::DownArrow, 11) ? 2 : KeyOrPadHeld(Key::LeftArrow, 12) ? 3
            : KeyOrPadHeld(Key::RightArrow, 13) ? 4 : StickWay();
    if (way != s.heldWay) {
        s.heldWay = way;
        s.heldFor = 0;
        s.repeatAt = kRepeatAfter;
        return way;
    }
    if (way == 0) return 0;
    s.heldFor += Clock::realFrameDelta();
    if (s.heldFor < s.repeatAt) return 0;
    s.repeatAt += kRepeatEvery;
    return way;
}

// The keys and the pad on menus.
void Navigate() {
    auto& s = S();
    const bool press = KeyOrPad(Key::Return, 0) || Input::KeyPressed(Key::KeypadEnter);
    const bool cancel = KeyOrPad(Key::Escape, 1);
    const int way = WayMoved();
    const bool up = way == 1, down = way == 2, left = way == 3, right = way == 4;
    const bool tab = Input::KeyPressed(Key::Tab);
    if (!press && !cancel && !up && !down && !left && !right && !tab) return;

    if (Dropdown* d = WidgetInput::openDropdown()) {
        const int n = static_cast<int>(d->options.size());
        if (s.highlighted < 0) s.highlighted = d->value;
        if (up || (tab && Input::KeyHeld(Key::LeftShift))) s.highlighted = std::max(0, s.highlighted - 1);
        else if (down || tab) s.highlighted = std::min(n - 1, s.highlighted + 1);
        if (press && s.highlighted >= 0) {
            const int i = s.highlighted;
            s.open = nullptr;
            d->Select(i);
        } else if (cancel) {
            s.open = nullptr;
        }
        return;
    }
    if (cancel) {
        Back();
        return;
    }
    Control* now = WidgetInput::focused();
    if (press) {
        if (now) Act(now->sceneObject());
        return;
    }
    if (auto* slider = dynamic_cast<Slider*>(now); slider && (left || right)) {
        const float step = (slider->maxValue - slider->minValue) * 0.1f;
        slider->Drag(slider->value.get() + (right ? step : -step));
        return;
    }
    if (tab) MoveFocus(Input::KeyHeld(Key::LeftShift) || Input::KeyHeld(Key::RightShift) ? -1 : 1, {0, 0});
    else MoveFocus(0, up ? Vector2{0, 1} : down ? Vector2{0, -1} : left ? Vector2{-1, 0} : Vector2{1, 0});
}

}  // namespace

namespace {

// Every finger but the pointer's presses the control it touches and lets go of it when it
// lifts; a lift over the same control clicks it, as the pointer's does.
void UpdateOtherFingers() {
    auto& s = S();
    const auto& touches = Input::touches();
    for (size_t i = 0; i < s.otherFingers.size();) {
        const TouchPoint* t = nullptr;
        for (const TouchPoint& c : touches)
            if (c.fingerId == s.otherFingers[i].id) t = &c;
        if (t && !Lifted(*t)) {
            ++i;
            continue;
        }
        Ref<Widget> pressed = s.otherFingers[i].pressed;
        s.otherFingers.erase(s.otherFingers.begin() + static_cast<std::ptrdiff_t>(i));
        if (Widget* w = pressed.get()) {
            PointerEvents::SendPointerUp(w->sceneObject());
            if (pressed && t && Inside(pressed->ScreenRect(), t->position)) Act(pressed->sceneObject());
        }
    }
    for (const TouchPoint& t : touches) {
        if (t.fingerId == s.pointerFinger || Lifted(t) || IsOtherFinger(t.fingerId)) continue;
        Widget* w = WidgetInput::HitTest(t.position);
        s.otherFingers.push_back({t.fingerId, w});
        if (w) PointerEvents::SendPointerDown(w->sceneObject());
    }
}

}  // namespace

void WidgetInput::Update() {
    auto& s = S();
    // A focused control that goes away (its page closed) leaves no focus behind: the next key
    // starts again from the first control of the screen shown.
    if (Control* f = s.focused.get(); f && !f->sceneObject().activeWithParents()) s.focused = nullptr;
    if (InputField* f = editing()) {
        if (Input::KeyPressed(Key::Return) || Input::KeyPressed(Key::KeypadEnter)) s.submitAfterDraw = f;
    } else {
        Navigate();
    }
    const bool held = PointerHeld();
    UpdateOtherFingers();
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
        s.focused = nullptr;  // the pointer took over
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

void WidgetInput::AfterDraw() {
    auto& s = S();
    InputField* f = s.submitAfterDraw.get();
    s.submitAfterDraw = nullptr;
    // The text box may have confirmed it itself on the same Return, or a press elsewhere did.
    if (f && f == editing()) SubmitEditing();
}

void WidgetInput::Reset() {
    auto& s = S();
    s.submitAfterDraw = nullptr;
    s.pressed = nullptr;
    s.dragging = nullptr;
    s.open = nullptr;
    s.pressedOption = -1;
    s.editing = nullptr;
    s.editText.clear();
    s.wasHeld = false;
    s.focused = nullptr;
    s.highlighted = -1;
    s.heldWay = 0;
    s.pointerFinger = -1;
    s.otherFingers.clear();
}

}  // namespace engine
