// Screen widgets: values, listeners, the interactable rules and scene-file wiring.
#include "platform/input/Input.h"
#include "platform/ui/UI.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Widgets are built in code, changed through their values or through player actions such as Click,
// Drag and Tap, and checked by what their listeners heard. Listeners write into locals of the
// test, so each expected list shows which changes were announced, in which order and with which
// value. The later tests go through pointer handlers, named operations called by a button, and
// scripted touches, where a frame must run after each change of the touches before its effect can
// be checked.
class UiTest : public vanta_test::EngineFixture {
protected:
    // Each widget gets a scene object of its own, placed under parent when one is given. The
    // returned pointer is not an owner; the object holds the component.
    template <class W>
    W* Make(const char* name = "Widget", Transform* parent = nullptr) {
        return CreateSceneObject(name, parent)->Add<W>();
    }
};

TEST_F(UiTest, ImageFillStaysWithinZeroAndOne) {
    auto* img = Make<Image>();
    struct Case {
        float in, out;
    };
    // NaN compares false with both bounds, so a plain range check could let it through; it has to
    // come out as 0.
    for (Case c : {Case{0.25f, 0.25f}, Case{1.5f, 1.f}, Case{-0.2f, 0.f}, Case{NAN, 0.f}, Case{1.f, 1.f}}) {
        img->fill = c.in;
        EXPECT_EQ(img->fill.get(), c.out) << c.in;
    }
}

TEST_F(UiTest, ButtonClickFiresOnlyWhenItCanBeUsed) {
    SceneObject* panel = CreateSceneObject("Panel");
    auto* button = Make<Button>("Pause", &panel->transform());
    int clicks = 0;
    button->clicked.Connect([&] { ++clicks; });
    // Adding 10 instead of 1 makes the total tell which listeners ran: one click of both gives 11.
    button->clicked.Connect([&] { clicks += 10; });

    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 11);

    struct Case {
        const char* what;
        std::function<void()> lock, unlock;
    };
    // Added only after the first click, which therefore ran with no group above the button.
    FadeGroup* group = panel->Add<FadeGroup>();
    // Each lock is undone before the next, so every case shows that its condition alone is enough
    // to stop a click, whether it lies on the button, its parent or the parent's group.
    const Case cases[] = {
        {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
        {"panel hidden", [&] { panel->SetActiveFlag(false); }, [&] { panel->SetActiveFlag(true); }},
        {"component off", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
        {"group locked", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
    };
    for (const Case& c : cases) {
        c.lock();
        EXPECT_FALSE(button->Click()) << c.what;
        EXPECT_EQ(clicks, 11) << c.what;
        c.unlock();
    }
    // With all four locks undone the button works again: 11 + 11 = 22.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 22);

    button->clicked.RemoveAllListeners();
    button->Click();
    EXPECT_EQ(clicks, 22);
}

TEST_F(UiTest, AListenerMayDestroyItsButton) {
    auto* button = Make<Button>();
    // This counter lives in the test, not in the button, so the second listener can still raise it
    // after the first has destroyed the button.
    int later = 0;
    button->clicked.Connect([&] { DestroyImmediate(&button->sceneObject()); });
    button->clicked.Connect([&] { ++later; });  // the snapshot still calls it
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(later, 1);
}

TEST_F(UiTest, SliderClampsRoundsAndNotifiesRealChanges) {
    auto* s = Make<Slider>();
    s->minValue = 0;
    s->maxValue = 10;
    std::vector<float> heard;
    // Listeners get the value after clamping: 12 is heard as 10 and -3 as 0. The second 12 changes
    // nothing and SetQuietly announces nothing, so five writes leave three entries.
    s->changed.Connect([&](float v) { heard.push_back(v); });

    s->value = 4.5f;
    s->value = 12.f;
    s->value = 12.f;  // already at 10: nothing to hear
    s->value = -3.f;
    s->SetQuietly(7.f);
    EXPECT_EQ(heard, (std::vector<float>{4.5f, 10.f, 0.f}));
    EXPECT_EQ(s->value.get(), 7.f);
    // The position within the range: (7 - 0) / (10 - 0) = 0.7, compared with a tolerance because
    // it is a float division.
    EXPECT_NEAR(s->normalizedValue(), 0.7f, 1e-6f);

    s->integerSteps = true;
    s->value = 2.5f;  // halves to even
    EXPECT_EQ(s->value.get(), 2.f);

    s->interactable = false;
    s->Drag(9.f);  // the player cannot move it
    // The drag to 9 is dropped whole, so the 2 from the rounding above is still there.
    EXPECT_EQ(s->value.get(), 2.f);
    s->value = 9.f;  // code can
    EXPECT_EQ(s->value.get(), 9.f);
}

TEST_F(UiTest, DropdownAndToggleNotify) {
    auto* caption = Make<Text>("Caption");
    auto* d = Make<Dropdown>();
    d->options = {"Low", "Medium", "High"};
    d->caption = caption;
    std::vector<int> picks;
    // Setting 2 is heard once. The repeat is not, and 7 is clamped to index 2, which is already
    // chosen. Select(1) is heard as a real change, which gives {2, 1}.
    d->changed.Connect([&](int v) { picks.push_back(v); });
    d->value = 2;
    d->value = 2;
    d->value = 7;  // clamped to the last option: no change
    d->Select(1);
    EXPECT_EQ(picks, (std::vector<int>{2, 1}));
    // The linked Text follows the choice: index 1 of the three options.
    EXPECT_EQ(caption->text, "Medium");
    d->options = {"Off", "On"};
    // The chosen index stays 1 when the options are replaced, so refreshing now shows "On" in
    // place of "Medium".
    d->RefreshShownValue();
    EXPECT_EQ(d->captionText, "On");

    auto* t = Make<Toggle>();
    std::vector<bool> states;
    t->changed.Connect([&](bool on) { states.push_back(on); });
    // A new toggle starts on, so the first write is a change and is heard; the second is not. Tap
    // then turns it on, which is heard, and the last call turns it off without a word.
    t->checked = false;
    t->checked = false;
    t->Tap();
    t->SetIsOnWithoutNotify(false);
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    EXPECT_FALSE(t->checked.get());
}

TEST_F(UiTest, ToggleGroupKeepsOneOn) {
    auto* group = CreateSceneObject("Controls")->Add<ToggleGroup>();
    auto* touch = Make<Toggle>("Touch");
    auto* tilt = Make<Toggle>("Tilt");
    touch->group = group;
    tilt->group = group;
    // Both toggles start on; this quietly leaves Touch as the only one on before the taps begin.
    tilt->SetIsOnWithoutNotify(false);
    int touchOff = 0;
    touch->changed.Connect([&](bool on) { touchOff += on ? 0 : 1; });

    tilt->Tap();
    EXPECT_TRUE(tilt->checked.get());
    EXPECT_FALSE(touch->checked.get());
    // Touch was never tapped: the group turned it off, and its own listener was told of it once.
    EXPECT_EQ(touchOff, 1);
    tilt->Tap();  // the last one on stays on
    EXPECT_TRUE(tilt->checked.get());
}

TEST_F(UiTest, InputFieldLimitsAndReportsTheEndOfEditing) {
    auto* f = Make<InputField>();
    // The limit counts characters, not bytes. "Zoë R" is five characters but six bytes in UTF-8,
    // so a cut at five bytes would lose the R.
    f->maxLength = 5;
    std::vector<std::string> changed, ended;
    f->changed.Connect([&](std::string s) { changed.push_back(s); });
    f->onEndEdit.Connect([&](std::string s) { ended.push_back(s); });

    // Two kinds of listener are compared here: changed is called only when the stored text
    // differs, while onEndEdit is called on each accepted submit, also with the same text.
    f->SubmitText("Rider");
    f->SubmitText("Rider");  // same text: only the end of editing
    f->SubmitText("Zoë Racer");  // five characters, the ë is one
    EXPECT_EQ(changed, (std::vector<std::string>{"Rider", "Zoë R"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"Rider", "Rider", "Zoë R"}));

    f->interactable = false;
    f->SubmitText("Other");
    // A locked field ignores the submit altogether: no fourth end of editing, and the old text
    // stays.
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_EQ(f->text.get(), "Zoë R");
}

// Remembers whether it is being held, set and cleared only by the pointer callbacks, so a test can
// see if a press or a release reached the object. The field is left out of the described members.
struct HoldButton : Component, PointerHandler {
    bool pressed = false;
    void OnPointerDown() override { pressed = true; }
    void OnPointerUp() override { pressed = false; }
    BOOST_DESCRIBE_CLASS(HoldButton, (Component), (), (), ())
};

TEST_F(UiTest, PointerDownAndUpReachListenersAndHandlers) {
    SceneObject* g = CreateSceneObject("Throttle");
    auto* pe = g->Add<PointerEvents>();
    auto* hold = g->Add<HoldButton>();
    std::string trace;
    pe->onPointerDown.Connect([&] { trace += "D"; });
    pe->onPointerUp.Connect([&] { trace += "U"; });

    // One press goes both ways: to the listeners connected on PointerEvents and to the HoldButton
    // on the same object.
    EXPECT_TRUE(pe->PointerDown());
    EXPECT_TRUE(hold->pressed);
    EXPECT_TRUE(pe->isPointerDown());
    EXPECT_TRUE(pe->PointerUp());
    EXPECT_FALSE(hold->pressed);
    EXPECT_EQ(trace, "DU");

    // Hidden while held: released, so the throttle cannot stick open.
    pe->PointerDown();
    // No PointerUp is sent here; hiding the object must release the hold by itself.
    g->SetActiveFlag(false);
    EXPECT_FALSE(hold->pressed);
    // A press sent to a hidden object is refused and does not reach its handler.
    EXPECT_FALSE(PointerEvents::SendPointerDown(*g));
    EXPECT_FALSE(hold->pressed);
}

// A gameplay component whose operation a scene file can wire to a button.
struct Counter : Component {
    int count = 0;
    // The argument of the latest Add call. Unlike count, it is not among the described members.
    std::string last;
    BOOST_DESCRIBE_CLASS(Counter, (Component), (count), (), ())
};
// The type name and the operation below are registered during static initialisation, before a test
// runs, so a button can name both as plain strings.
ENGINE_REGISTER_COMPONENT(Counter)
const bool kCounterActions = UiActions::Register("Counter", "Add", [](Component& c, const std::string& arg) {
    // The cast relies on the operation being registered under "Counter", so that it is given a
    // component of that type.
    auto& counter = static_cast<Counter&>(c);
    ++counter.count;
    counter.last = arg;
});

TEST_F(UiTest, SceneWiredClicksCallNamedOperations) {
    SceneObject* target = CreateSceneObject("Manager");
    auto* counter = target->Add<Counter>();
    auto* b = Make<Button>("Go");
    // Only the first entry can run. The others lack, in turn, the operation, the component and the
    // target; each logs a warning naming the button, and none stops the click or counts.
    b->clickCalls = {{target, "Counter", "Add", "Button"},
                       {target, "Counter", "Missing", ""},
                       {target, "RaceUI", "PauseRace", ""},
                       {nullptr, "Counter", "Add", ""}};
    EXPECT_TRUE(b->Click());
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(counter->last, "Button");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Button \"Go\": Counter.Missing is not a registered operation"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Button \"Go\": \"Manager\" has no RaceUI component"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Button \"Go\": no target object for Counter.Add"));

    // Copies redirect the target inside the copied hierarchy, like any reference.
    SceneObject* menu = CreateSceneObject("Menu");
    menu->Add<Counter>();
    auto* inner = CreateSceneObject("Play", &menu->transform())->Add<Button>();
    // The target is the button's own parent, so it lies inside the hierarchy that is copied.
    inner->clickCalls = {{menu, "Counter", "Add", ""}};
    SceneObject* copy = Copy(*menu);
    copy->transform().Child(0)->sceneObject().Get<Button>()->Click();
    // If the copied button still pointed at the first menu, these two counts would be swapped.
    EXPECT_EQ(copy->Get<Counter>()->count, 1);
    EXPECT_EQ(menu->Get<Counter>()->count, 0);
}

// A finger leaves the touches as it lets go, wherever the mouse rests: the tap clicks the
// button it was put down and lifted on.
TEST_F(UiTest, AFingerTapClicksTheButtonUnderIt) {
    ScriptedInput& in = ScriptedInput::Install();
    // The mouse stays at the origin, away from the button, so the click can only come from where
    // the finger was.
    in.SetMouse({0, 0, 0});
    auto* layer = Make<UiLayer>("Controls");
    auto* button = Make<Button>("Cam", &layer->transform());
    button->anchor = {0.8f, 0.8f};
    button->size = {0.1f, 0.1f};
    int clicks = 0;
    button->clicked.Connect([&clicks] { ++clicks; });
    // The rectangle holds x, y, width and height, so adding half of z and w gives the button's
    // centre.
    const Vector4 r = button->ScreenRect();
    TouchPoint finger;
    finger.position = {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    in.SetTouches({finger});
    Frames(1);
    // The finger is simply gone from the list, with no Ended touch first; that alone must count as
    // lifting it.
    in.SetTouches({});
    Frames(1);
    EXPECT_EQ(clicks, 1);
}

// Two thumbs on the driving panel: each finger holds the control it touched for as long as it
// stays down, whichever lifts first, and the one still down stays where it is (the pointer
// does not jump to it and press anything again).
TEST_F(UiTest, EachFingerHoldsTheControlItTouched) {
    ScriptedInput& in = ScriptedInput::Install();
    auto* layer = Make<UiLayer>("Controls");
    // Returns the handler together with the centre of its control, where the fingers are placed.
    // The object has no PointerEvents, so the handler has to be reached without one.
    auto make = [&](const char* name, float x) {
        auto* image = Make<Image>(name, &layer->transform());
        image->anchor = {x, 0.1f};
        image->size = {0.1f, 0.1f};
        auto* hold = image->sceneObject().Add<HoldButton>();
        const Vector4 r = image->ScreenRect();
        return std::pair{hold, Vector2{r.x + r.z * 0.5f, r.y + r.w * 0.5f}};
    };
    auto [gas, gasAt] = make("Gas", 0.85f);
    auto [right, rightAt] = make("Right", 0.15f);
    // The leading number tells the fingers apart from frame to frame: 1 and 2 here, and a new 3
    // for the later touch.
    const TouchPoint thumb{1, gasAt, {0, 0}, TouchPhase::Began};
    const TouchPoint other{2, rightAt, {0, 0}, TouchPhase::Began};
    in.SetTouches({thumb});
    Frames(1);
    in.SetTouches({{1, gasAt, {0, 0}, TouchPhase::Stationary}, other});
    Frames(1);
    EXPECT_TRUE(gas->pressed);
    EXPECT_TRUE(right->pressed) << "the second finger presses its control while the first holds its own";
    // The first thumb lifts: its control lets go, the other stays held.
    in.SetTouches({{1, gasAt, {0, 0}, TouchPhase::Ended}, {2, rightAt, {0, 0}, TouchPhase::Stationary}});
    Frames(1);
    in.SetTouches({{2, rightAt, {0, 0}, TouchPhase::Stationary}});
    // Finger 2 is now the only touch. Over two frames Gas must stay released, and Right must stay
    // held without a new press.
    Frames(2);
    EXPECT_FALSE(gas->pressed);
    EXPECT_TRUE(right->pressed);
    // A new touch on the throttle while the other thumb still steers holds it again.
    in.SetTouches({{2, rightAt, {0, 0}, TouchPhase::Stationary}, {3, gasAt, {0, 0}, TouchPhase::Began}});
    Frames(1);
    EXPECT_TRUE(gas->pressed);
    // An empty list releases both controls at once, though neither finger was reported as Ended.
    in.SetTouches({});
    Frames(1);
    EXPECT_FALSE(gas->pressed);
    EXPECT_FALSE(right->pressed);
}

}  // namespace
