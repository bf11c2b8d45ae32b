/*
 * Turns a text script, one step to a line, into keyboard, mouse, touch and pad input played back
 * frame by frame. Parse checks the form of each line before anything is played, so a misspelt step
 * is reported with its line number and not halfway through a run. Advance then moves the script on
 * by one frame and decides what is held, and Poll writes that into the device state, so a frame
 * needs its Advance before its Poll. The two share pressing_ and the held keys, pad control and
 * point. While a condition is pending, until_ points into steps_, which must not change meanwhile.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/PlayerRoad.h"
#include "platform/core/App.h"
#include "platform/ui/WidgetInput.h"

namespace app {

namespace {

using engine::Key;
using engine::WidgetInput;

// The carriage return is in the set because Load reads in binary mode and getline leaves it at the
// end of a line with Windows line ends.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The pad's buttons by the names on a pad, in the order the input model numbers them.
const char* const kPadButtons[] = {"A",  "B",  "X",  "Y",    "LB",   "RB",    "Back", "Start",
                                   "LS", "RS", "Up", "Down", "Left", "Right", "Guide"};

// One pad control that is an axis and the value it takes while held. Opposite stick directions
// share an axis and differ in sign, so StickLeft holds axis 0 at -1 and StickRight at 1.
struct PadAxis {
    const char* name;
    int axis;
    float value;
};
const PadAxis kPadAxes[] = {{"RT", 9, 1.f},        {"LT", 8, 1.f},        {"StickLeft", 0, -1.f},
                            {"StickRight", 0, 1.f}, {"StickUp", 1, -1.f}, {"StickDown", 1, 1.f}};

// The aliases are tried first, so "Left" here means the arrow key, while after "pad" the same word
// is the pad's button. Joystick buttons are refused by name, which leaves them to the pad step.
bool KeyByName(const std::string& name, Key& key) {
    static const std::pair<const char*, const char*> kAliases[] = {
        {"Up", "UpArrow"}, {"Down", "DownArrow"}, {"Left", "LeftArrow"}, {"Right", "RightArrow"},
        {"Enter", "Return"}, {"Esc", "Escape"}};
    for (auto [alias, real] : kAliases)
        if (name == alias) return engine::KeyFromName(real, key);
    return engine::KeyFromName(name, key) && key != Key::None && !engine::IsJoystickButton(key);
}

// A quoted text: "..." with \" and \\ inside.
bool Quoted(std::istringstream& in, std::string& out) {
    in >> std::ws;
    if (in.get() != '"') return false;
    out.clear();
    for (int c; (c = in.get()) != EOF;) {
        if (c == '"') return true;
        // A backslash before any other character stays in the text as it is, so "a\b" keeps its
        // backslash while "a\"b" becomes a"b.
        if (c == '\\' && (in.peek() == '"' || in.peek() == '\\')) c = in.get();
        out += static_cast<char>(c);
    }
    // The text ran out before the closing quote; out then holds what was read so far and is not to
    // be used.
    return false;
}

// A stream that has already failed also peeks as EOF and so counts as ended. Callers therefore
// have to test their own reads first, as touch does with its && order.
bool AtEnd(std::istringstream& in) {
    in >> std::ws;
    return in.peek() == EOF;
}

// A step ending on a condition and given no count may take a minute.
constexpr int kUntilFrames = 3600;

// "until CONDITION": a quoted text, "at M", "heading D" or "speed V".
bool Until(std::istringstream& in, InputScript::Step& s) {
    using U = InputScript::Step::Until;
    in >> std::ws;
    if (in.peek() == '"') {
        s.until = U::Text;
        return Quoted(in, s.untilText) && !Trim(s.untilText).empty();
    }
    std::string word;
    double v = 0;
    if (!(in >> word >> v) || !std::isfinite(v)) return false;
    s.untilValue = static_cast<float>(v);
    if (word == "at") s.until = U::At;
    else if (word == "heading") s.until = U::Heading;
    else if (word == "speed") s.until = U::Speed;
    else return false;
    // Headings are signed degrees; a distance or a speed cannot be negative.
    return s.until == U::Heading ? v >= -180 && v <= 180 : v >= 0 && v <= 100000;
}

// "for N" and "until CONDITION", each at most once and in either order, after a key, a pad
// button or a steer; a wait has its N before.
bool Duration(std::istringstream& in, InputScript::Step& s, bool takesFor = true) {
    // For a wait this starts out true, so a "for" is refused and the default count below is not
    // applied: the wait's own number stays in frames.
    bool counted = !takesFor;
    while (!AtEnd(in)) {
        std::string word;
        in >> word;
        if (word == "for" && !counted) {
            long long n = 0;
            // Read as a long long and checked before the cast, so that a huge number is refused
            // and not cut down to some other int.
            if (!(in >> n) || n < 1 || n > 10000000) return false;
            s.frames = static_cast<int>(n);
            counted = true;
        } else if (word == "until" && s.until == InputScript::Step::Until::None) {
            if (!Until(in, s)) return false;
        } else {
            return false;
        }
    }
    // The count is a time limit once there is a condition: "key Up until at 500" gives up after
    // 3600 frames, "key Up for 200 until at 500" after 200.
    if (!counted && s.until != InputScript::Step::Until::None) s.frames = kUntilFrames;
    return true;
}

// For error messages: the distinct shown texts in quotes, in the order first met. At the 61st the
// list ends with "...", so that a crowded screen still gives a readable message.
std::string ShownTexts() {
    std::string out;
    std::vector<std::string> seen;
    for (const auto& l : WidgetInput::VisibleLabels()) {
        const std::string t = Trim(l.text);
        if (t.empty() || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        seen.push_back(t);
        if (seen.size() > 60) {
            out += ", ...";
            break;
        }
        out += (out.empty() ? "\"" : ", \"") + t + "\"";
    }
    return out.empty() ? "none" : out;
}

}  // namespace

bool InputScript::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), path, error);
}

bool InputScript::Parse(const std::string& source, const std::string& name, std::string& error) {
    name_ = name;
    steps_.clear();
    next_ = 0;
    // The pointer led into the steps just cleared.
    until_ = nullptr;
    std::istringstream lines(source);
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the line's number in
    // the script.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        std::istringstream in(text);
        std::string word;
        in >> word;
        Step s;
        s.line = number;
        bool ok = true;
        // Always returns false, so that a bad line can be left with a single return. The steps
        // before that line are already in steps_ by then, so a caller has to stop on false.
        const auto fail = [&](const std::string& usage) {
            error = name + ":" + std::to_string(number) + ": " + usage;
            return false;
        };
        if (word == "wait") {
            s.kind = Kind::Wait;
            long long n = kUntilFrames;
            in >> std::ws;
            // Only "until" can follow without a number, so its first letter decides: "wait until
            // at 50" keeps the default limit of 3600 frames, "wait 90 until at 50" allows 90.
            const bool counted = in.peek() != 'u';
            if (counted) ok = static_cast<bool>(in >> n) && n >= 0 && n <= 100000000;
            s.frames = static_cast<int>(n);
            ok = ok && Duration(in, s, false) && (counted || s.until != Step::Until::None);
            if (counted) s.frames = static_cast<int>(n);
            if (!ok) return fail("wait takes a number of frames or a condition: wait N, wait until \"TEXT\", wait until at M");
        } else if (word == "click" || word == "type" || word == "expect") {
            s.kind = word == "click" ? Kind::Click : word == "type" ? Kind::Type : Kind::Expect;
            // Typing an empty text is harmless, but an empty "expect" would be found in any label
            // and prove nothing, so click and expect need something other than blanks.
            if (!Quoted(in, s.text) || !AtEnd(in) || (s.kind != Kind::Type && Trim(s.text).empty()))
                return fail(word + " takes one text in double quotes: " + word + " \"TEXT\"");
        } else if (word == "key") {
            s.kind = Kind::Key;
            Key k;
            bool named = static_cast<bool>(in >> s.text);
            int count = 0;
            // Cuts the text at each plus: "Up+A" gives "Up" from 0 to 2, then "A" from 3 to 4, and
            // ends with from at 5. The <= makes a trailing plus yield an empty last name, which
            // must pass as a key like the others. A fifth key fails the count, matching the four
            // that Advance takes.
            for (size_t from = 0; named && from <= s.text.size();) {
                const size_t plus = std::min(s.text.find('+', from), s.text.size());
                named = KeyByName(s.text.substr(from, plus - from), k) && ++count <= 4;
                from = plus + 1;
            }
            if (!named || !Duration(in, s))
                return fail("key takes a key name (UpArrow, Return, Escape, Tab, A...; up to four joined by +) and may take 'for N' "
                            "frames and 'until' a condition (\"TEXT\", at M, heading D, speed V)");
        } else if (word == "pad") {
            s.kind = Kind::Pad;
            bool known = false;
            if (in >> s.text) {
                for (const char* b : kPadButtons) known = known || s.text == b;
                for (const PadAxis& a : kPadAxes) known = known || s.text == a.name;
            }
            if (!known || !Duration(in, s))
                return fail("pad takes A B X Y LB RB Back Start LS RS Up Down Left Right Guide, RT LT or "
                            "StickLeft StickRight StickUp StickDown, and may take 'for N' frames and 'until' a condition");
        } else if (word == "touch") {
            s.kind = Kind::Touch;
            ok = (in >> s.x >> s.y) && AtEnd(in) && s.x >= 0 && s.x <= 1 && s.y >= 0 && s.y <= 1;
            if (!ok) return fail("touch takes two fractions of the screen from its top left: touch X Y");
        } else if (word == "steer") {
            s.kind = Kind::Steer;
            in >> std::ws;
            // The lane is optional, and neither "for" nor "until" begins with l or r. Left is
            // stored as negative, so "left 2.5" becomes -2.5, the offset RunUntil hands to
            // PlayerRoad::Find.
            if (in.peek() == 'l' || in.peek() == 'r') {
                std::string side;
                double metres = -1;
                ok = (in >> side >> metres) && (side == "left" || side == "right") && metres >= 0 && metres <= 50;
                s.x = static_cast<float>(side == "left" ? -metres : metres);
            }
            if (!ok || !Duration(in, s))
                return fail("steer may take a lane (left M, right M: metres off the road's middle), 'for N' frames and "
                            "'until' a condition (\"TEXT\", at M, heading D, speed V)");
        } else if (word == "screenshot") {
            s.kind = Kind::Screenshot;
            // Takes the rest of the line, so a file name may contain spaces.
            std::getline(in >> std::ws, s.text);
            s.text = Trim(s.text);
            if (s.text.empty()) return fail("screenshot takes a file name: screenshot FILE.png");
        } else {
            return fail("unknown step '" + word + "' (wait, click, key, pad, touch, type, screenshot, expect, steer)");
        }
        steps_.push_back(s);
    }
    usesPad_ = usesPad();
    done_ = false;
    return true;
}

bool InputScript::usesPad() const {
    for (const Step& s : steps_)
        if (s.kind == Kind::Pad) return true;
    return false;
}

std::string InputScript::Where(const Step& s) const { return name_ + ":" + std::to_string(s.line) + ": "; }

// False has two meanings: with error still empty the condition is merely not met yet, with error
// filled the step has run out of frames. Without a road under the player's vehicle the road
// conditions just stay unmet until then.
bool InputScript::UntilHolds(const Step& s, std::string& error) {
    bool holds = false;
    if (s.until == Step::Until::Text) {
        for (const auto& l : WidgetInput::VisibleLabels()) holds = holds || l.text.find(s.untilText) != std::string::npos;
    } else if (PlayerRoad road; PlayerRoad::Find(road)) {
        // A heading or a speed is reached from the side it was on when the step began.
        float off = s.until == Step::Until::Speed ? road.speed - s.untilValue : road.heading - s.untilValue;
        // Takes the short way round the circle: at heading 170 with -170 wanted, 340 becomes -20,
        // so the target lies 20 degrees further on and not 340 back.
        if (s.until == Step::Until::Heading) off = off >= 180.f ? off - 360.f : off < -180.f ? off + 360.f : off;
        // Fixed on the first frame that finds a road. From 60 km/h towards 80, off is -20 and the
        // side -1, giving a product of 20; at 81 the product is -1 and the condition holds.
        // Testing for a change of side catches a value that jumps over the target between two
        // frames.
        if (untilSide_ == 0) untilSide_ = off > 0 ? 1.f : -1.f;
        holds = s.until == Step::Until::At ? road.along >= s.untilValue : off * untilSide_ <= 0;
    }
    if (s.until == Step::Until::None) holds = untilLeft_ <= 0;  // a steer for N frames
    if (holds) return true;
    if (untilLeft_ > 0) return false;
    std::string now = "no shown text has \"" + s.untilText + "\"; shown: " + ShownTexts();
    if (s.until != Step::Until::Text) {
        PlayerRoad road;
        now = !PlayerRoad::Find(road) ? "no vehicle of the player's is on a road"
                                      : "the vehicle is " + std::to_string(static_cast<int>(road.along)) + " m along, heading " +
                                            std::to_string(static_cast<int>(std::lround(road.heading))) + " degrees, at " +
                                            std::to_string(static_cast<int>(road.speed)) + " km/h";
    }
    error = Where(s) + "until: not so after " + std::to_string(s.frames) + " frames; " + now;
    return false;
}

bool InputScript::StartUntil(const Step& s, std::string& error) {
    until_ = &s;
    untilLeft_ = s.frames;
    untilSide_ = 0;
    return RunUntil(error);
}

// The condition is tested before the press, so a step whose condition already holds presses
// nothing. With a count of 3, three frames are pressed and the fourth call finds untilLeft_ at 0:
// a steer without a condition ends there, any other step fails.
bool InputScript::RunUntil(std::string& error) {
    const Step& s = *until_;
    if (UntilHolds(s, error)) {
        until_ = nullptr;  // this frame lets go; the next step starts on the next
        return true;
    }
    // Relies on the caller passing in an empty error, since text left from earlier would read as a
    // failure here.
    if (!error.empty()) return false;
    --untilLeft_;
    pressing_ = s.kind != Kind::Wait;
    if (s.kind == Kind::Steer) {
        // Accelerate held; a side held while the road ahead lies more than a few degrees that way.
        constexpr float kDeadBand = 3.f;
        // The keys are rebuilt every frame because the side to press changes with the road. If no
        // road is found, only the accelerator is held.
        keys_[0] = Key::UpArrow;
        keyCount_ = 1;
        if (PlayerRoad road; PlayerRoad::Find(road, s.x) && std::abs(road.bearing) > kDeadBand)
            keys_[keyCount_++] = road.bearing < 0 ? Key::LeftArrow : Key::RightArrow;
    }
    return true;
}

// One call is one frame. A running condition comes first, then the remaining press frames, then
// the release frames; only when all are used up is the next step begun. False means the script
// failed, with the reason in error.
bool InputScript::Advance(Capture capture, std::string& error) {
    pressing_ = false;
    if (until_) return RunUntil(error);
    if (press_ > 0) {
        --press_;
        pressing_ = true;
        return true;
    }
    if (release_ > 0) {
        --release_;
        return true;
    }
    // Cleared only after the release frames, because Poll needs pointer_ and touch_ to report the
    // button or finger as up.
    keyCount_ = 0;
    padButton_ = padAxis_ = -1;
    pointer_ = touch_ = false;
    // Steps that take no time use continue, so several of them run in the same frame as the press
    // or wait that follows. Steps that take time return.
    while (!done_ && next_ < steps_.size()) {
        const Step& s = steps_[next_++];
        switch (s.kind) {
            case Kind::Wait:
                if (s.until != Step::Until::None) return StartUntil(s, error);
                if (s.frames == 0) continue;
                // This frame is the first of the wait, so "wait 1" leaves nothing over and the
                // next step starts on the next frame.
                release_ = s.frames - 1;
                return true;
            case Kind::Type:
                if (!WidgetInput::editing()) {
                    error = Where(s) + "type: no text field is being edited (click one first)";
                    return false;
                }
                WidgetInput::Type(s.text);
                continue;
            case Kind::Expect: {
                bool found = false;
                // Finds the text anywhere within a label, whereas click wants the whole label to
                // match apart from outer blanks.
                for (const auto& l : WidgetInput::VisibleLabels()) found = found || l.text.find(s.text) != std::string::npos;
                if (!found) {
                    error = Where(s) + "expect: no shown text has \"" + s.text + "\"; shown: " + ShownTexts();
                    return false;
                }
                continue;
            }
            case Kind::Screenshot:
                // A missing capture is only noted, so the same script can also run headless; a
                // capture that fails ends the script.
                if (!capture) {
                    std::cerr << Where(s) << "screenshot " << s.text << ": nothing is drawn headless; no picture\n";
                } else if (!capture(s.text)) {
                    error = Where(s) + "screenshot: could not write " + s.text;
                    return false;
                }
                continue;
            case Kind::Click: {
                // The shown text nearest the top that a press at its centre reaches something
                // through; else the topmost one, where the press lands on nothing.
                const auto labels = WidgetInput::VisibleLabels();
                const std::string wanted = Trim(s.text);
                bool found = false;
                for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
                    if (Trim(it->text) != wanted) continue;
                    const engine::Vector2 c{it->rect.x + it->rect.z * 0.5f, it->rect.y + it->rect.w * 0.5f};
                    const bool reaches = WidgetInput::OptionAt(c) >= 0 || WidgetInput::HitTest(c);
                    // The first match is kept as the fallback, and a later one replaces it only if
                    // a press there reaches something.
                    if (!found || reaches) at_ = c;
                    found = true;
                    if (reaches) break;
                }
                if (!found) {
                    error = Where(s) + "click: no shown text \"" + wanted + "\"; shown: " + ShownTexts();
                    return false;
                }
                pointer_ = true;
                press_ = 0;
                // One frame down, then two frames up at the same point before the next step.
                release_ = 2;
                pressing_ = true;
                return true;
            }
            case Kind::Touch:
                // The script measures from the top and the screen point from the bottom: on a
                // height of 800, a Y of 0.25 becomes 600.
                at_ = {s.x * static_cast<float>(engine::Display::width()), (1.f - s.y) * static_cast<float>(engine::Display::height())};
                touch_ = true;
                press_ = 0;
                release_ = 2;
                pressing_ = true;
                return true;
            case Kind::Key:
                keyCount_ = 0;
                // Parse has already accepted these names and their number, so the split here
                // repeats its own without an error path.
                for (size_t from = 0; from <= s.text.size() && keyCount_ < 4;) {
                    const size_t plus = std::min(s.text.find('+', from), s.text.size());
                    if (KeyByName(s.text.substr(from, plus - from), keys_[keyCount_])) ++keyCount_;
                    from = plus + 1;
                }
                if (s.until != Step::Until::None) return StartUntil(s, error);
                // This frame is the first pressed one: "for 3" presses now and on two more calls,
                // then one released frame separates it from the next step, so that the same key
                // twice in a row gives two presses.
                press_ = s.frames - 1;
                release_ = 1;
                pressing_ = true;
                return true;
            case Kind::Steer:
                return StartUntil(s, error);
            case Kind::Pad:
                // The position in the table is the button's index in the pad state, so the order
                // of kPadButtons must not change.
                for (int b = 0; b < static_cast<int>(std::size(kPadButtons)); ++b)
                    if (s.text == kPadButtons[b]) padButton_ = b;
                for (const PadAxis& a : kPadAxes)
                    if (s.text == a.name) {
                        padAxis_ = a.axis;
                        padValue_ = a.value;
                    }
                if (s.until != Step::Until::None) return StartUntil(s, error);
                press_ = s.frames - 1;
                release_ = 1;
                pressing_ = true;
                return true;
        }
    }
    // Reached on the first call after the last step's release frames, with nothing held any more.
    done_ = true;
    return true;
}

// Adds to the state it is given. Keys and pad controls are only ever set here, so letting go means
// not setting them and depends on the state arriving with them up; the mouse button and the
// touches are written both ways.
void InputScript::Poll(engine::DeviceState& state) {
    // The pad is there from the first poll, not just while a button is held. If one is already
    // connected, the script presses on the first of them instead.
    if (usesPad_ && state.joysticks.empty()) state.joysticks.push_back(engine::JoystickState{"Scripted pad"});
    if (pointer_) {
        state.mousePosition = {at_.x, at_.y, 0};
        state.keys[static_cast<int>(Key::Mouse0)] = pressing_;
    }
    if (touch_) {
        state.touches.clear();
        if (pressing_) state.touches.push_back({0, at_, {0, 0}, engine::TouchPhase::Began, 1});
    }
    if (!pressing_) return;
    for (int i = 0; i < keyCount_; ++i) state.keys[static_cast<int>(keys_[i])] = true;
    if (!state.joysticks.empty()) {
        engine::JoystickState& pad = state.joysticks.front();
        if (padButton_ >= 0) pad.buttons[padButton_] = true;
        if (padAxis_ >= 0) {
            pad.axes[padAxis_] = padValue_;
            if (padAxis_ == 8 || padAxis_ == 9) pad.axes[2] = padAxis_ == 9 ? 1.f : -1.f;  // both triggers on one axis too
        }
    }
}

}  // namespace app
