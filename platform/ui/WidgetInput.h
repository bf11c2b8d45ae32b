#pragma once
// How a player operates the widgets, the same in a window and headless: the pointer (the
// mouse, or the first finger) presses the topmost widget that takes pointer events under it
// and acts when let go over it (buttons click, toggles flip, dropdowns open their list, text
// fields start editing), sliders drag while held, and the on-screen driving controls hear
// pointer down and up. The pointer comes from the input model, so whatever feeds it (a
// window's devices, a scripted player) reaches the widgets one way. The desktop only draws
// what this keeps: the open list and the text being edited.
//
// Without a pointer: Tab and Shift+Tab move a focus through the controls a player can reach, in
// reading order, starting at the screen's main control (`focusFirst`); the arrows, the pad's
// cross or its left stick move it to the nearest one that way, repeating while held (on a
// slider, Left and Right move its value); Return, keypad Enter or pad A press the focused one;
// Escape or pad B press the screen's way back (a shown button marked `escape`). On an open list
// Up and Down pick the option, Return or A takes it, Escape or B closes it. A control covered by
// another or by an opaque picture (a dialog over a page) cannot take the focus.
//
// Widgets are hit where they are laid out (Widget::ScreenRect, bottom-left pixels), in the
// order they are drawn: each UiLayer by its sorting order, parents before children, so a
// widget drawn over another (a padlock over a level button) is hit first.
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace engine {

class WidgetInput {
public:
    // The shown widgets in drawing order, gathered afresh.
    static const std::vector<Widget*>& Collect();
    // The topmost widget that takes pointer events at `p` (pixels from the lower left), if any.
    static Widget* HitTest(const Vector2& p);
    // Whether `w` takes pointer events at all: a shown, interactable control, or a widget with
    // a pointer listener on its object.
    static bool TakesPointer(const Widget& w);

    // The dropdown whose list is open, and the rectangle of its option `i` (below it, one
    // dropdown height each, bottom-left pixels).
    static Dropdown* openDropdown();
    static Vector4 OptionRect(int i);
    static int OptionAt(const Vector2& p);  // -1 when `p` is on no option of the open list

    // The text field being edited and the text typed so far; Submit confirms it (as Return
    // does), Type adds to it.
    static InputField* editing();
    static std::string& editText();
    static void Type(const std::string& text);
    static void SubmitEditing();

    // Every text a player can read now: labels, field texts and captions, the open list's
    // options. `rect` is where each one is (bottom-left pixels).
    struct Label {
        std::string text;
        Vector4 rect;
    };
    static std::vector<Label> VisibleLabels();

    // The control with the keyboard and pad focus (null: none), the list option highlighted by
    // the keys (-1: none).
    static Control* focused();
    static int highlightedOption();
    // The controls focus can reach now, in reading order.
    static std::vector<Control*> Navigable();

    // One tick of the player's operations, run by the engine before the widgets are drawn.
    static void Update();
    // Run after the widgets are drawn: Return on a field being edited confirms it here, so
    // that characters typed before Return in the same tick (fast typing, a paste), which the
    // window's text box puts in while it draws, are part of the text confirmed.
    static void AfterDraw();
    // Forgets what is pressed, open or edited (a new scene, an engine start).
    static void Reset();
};

}  // namespace engine
