#pragma once
// A scripted player: `vanta play --input-script FILE` plays the game through its screens as a
// person would, one step a line, in the window or headless. Its presses go into the input
// model laid over the devices (Input::SetOverlay), so menus, widgets and driving see them the
// way they see a keyboard, a pad, a mouse or a finger; clicks hit the widgets where they are
// laid out, through the same widget input as a real mouse.
//
//   wait N              let N frames pass
//   click "LABEL"       press and let go of the pointer over the shown text LABEL (the topmost
//                       one a press there reaches); fails naming the texts shown when none is
//   key NAME [for N]    hold a key (UpArrow, Return, Escape, Tab, A...) for N frames (1); up
//                       to four keys held together are joined by + (UpArrow+RightArrow)
//   pad BUTTON [for N]  hold a pad button (A B X Y LB RB Back Start LS RS Up Down Left Right)
//                       or a trigger or stick direction (RT LT StickLeft StickRight StickUp
//                       StickDown) for N frames (1); the first pad step plugs a pad in
//   touch X Y           a finger's tap at X, Y: fractions of the screen from its top left
//   type "TEXT"         type TEXT into the text field being edited
//   screenshot FILE     write the frame drawn to FILE (a PNG; headless draws nothing: a note)
//   expect "TEXT"       fail unless some shown text contains TEXT
//   steer [left|right M] drive as a player keeping the road ahead in front of the nose: hold
//                       UpArrow, and LeftArrow or RightArrow while the road a second ahead
//                       (M metres left or right of its middle) lies off the nose that way
//
// A wait, a key, a pad or a steer step may end on what the game shows instead of a count of frames:
// `until "TEXT"` (a shown text has it), `until at M` (the player's vehicle has come M metres
// along its road), `until heading D` (its nose has turned to D degrees from the road's way out
// of the start, positive to the right), `until speed V` (it has come to V km/h). Given with
// `for N` (or `wait N until ...`), N is the most frames it may take; else a minute. A step whose
// condition has not come by then fails, telling where the vehicle was.
//
// Blank lines and lines starting with # are skipped. Each step starts on the frame after the
// one before it ends; a click and a key press end a frame after they let go, so that what
// they started (a new screen) has had its first frame.
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace app {

class InputScript : public engine::InputBackend {
public:
    enum class Kind { Wait, Click, Key, Pad, Touch, Type, Screenshot, Expect, Steer };
    struct Step {
        Kind kind = Kind::Wait;
        int line = 0;
        std::string text;  // label, key or button name, text, file
        int frames = 1;
        float x = 0, y = 0;  // a touch's place; a steer's lane (metres right of the middle)
        // "until ...": the step ends when this holds, and fails when `frames` pass first.
        enum class Until { None, Text, At, Heading, Speed } until = Until::None;
        std::string untilText;
        float untilValue = 0;
    };

    // Reads the script; false with `error` ("FILE:LINE: what is wrong") when a line is not a step.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& source, const std::string& name, std::string& error);
    bool usesPad() const;

    // Runs the steps due before the next tick; false when a step failed (`error` names its
    // line). `capture` writes a screenshot, null when nothing is drawn.
    using Capture = bool (*)(const std::string& path);
    bool Advance(Capture capture, std::string& error);
    bool finished() const { return done_; }

    void Poll(engine::DeviceState& state) override;

    const std::vector<Step>& steps() const { return steps_; }

private:
    std::string Where(const Step& s) const;
    // Whether the running step's "until" holds now; `error` set when the step can no longer
    // meet it (no vehicle on a road).
    bool UntilHolds(const Step& s, std::string& error);
    bool StartUntil(const Step& s, std::string& error);
    bool RunUntil(std::string& error);

    std::vector<Step> steps_;
    std::string name_;
    size_t next_ = 0;
    bool done_ = false;
    // The step being carried out: what it presses, for how many more ticks, and the ticks
    // of letting go before it ends.
    int press_ = 0, release_ = 0;
    bool pressing_ = false;
    engine::Key keys_[4] = {};  // held together: "UpArrow+RightArrow"
    int keyCount_ = 0;
    int padButton_ = -1, padAxis_ = -1;
    float padValue_ = 0;
    bool pointer_ = false, touch_ = false;
    engine::Vector2 at_{0, 0};
    bool usesPad_ = false;
    // The running step with an "until": its frames left, and the side of the target heading or
    // speed it started on.
    const Step* until_ = nullptr;
    int untilLeft_ = 0;
    float untilSide_ = 0;
};

}  // namespace app
