#include "app/InputScript.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/core/App.h"
#include "platform/ui/WidgetInput.h"

namespace app {

namespace {

using engine::Key;
using engine::WidgetInput;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The pad's buttons by the names on a pad, in the order the input model numbers them.
const char* const kPadButtons[] = {"A",  "B",  "X",  "Y",    "LB",   "RB",    "Back", "Start",
                                   "LS", "RS", "Up", "Down", "Left", "Right", "Guide"};

struct PadAxis {
    const char* name;
    int axis;
    float value;
};
const PadAxis kPadAxes[] = {{"RT", 9, 1.f},        {"LT", 8, 1.f},        {"StickLeft", 0, -1.f},
                            {"StickRight", 0, 1.f}, {"StickUp", 1, -1.f}, {"StickDown", 1, 1.f}};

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
        if (c == '\\' && (in.peek() == '"' || in.peek() == '\\')) c = in.get();
        out += static_cast<char>(c);
    }
    return false;
}

bool AtEnd(std::istringstream& in) {
    in >> std::ws;
    return in.peek() == EOF;
}

// "for N" after a key or a pad button.
bool Duration(std::istringstream& in, int& frames) {
    if (AtEnd(in)) return true;
    std::string word;
    long long n = 0;
    if (!(in >> word) || word != "for" || !(in >> n) || n < 1 || n > 10000000 || !AtEnd(in)) return false;
    frames = static_cast<int>(n);
    return true;
}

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
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        std::istringstream in(text);
        std::string word;
        in >> word;
        Step s;
        s.line = number;
        bool ok = true;
        const auto fail = [&](const std::string& usage) {
            error = name + ":" + std::to_string(number) + ": " + usage;
            return false;
        };
        if (word == "wait") {
            s.kind = Kind::Wait;
            long long n = 0;
            ok = (in >> n) && n >= 0 && n <= 100000000 && AtEnd(in);
            s.frames = static_cast<int>(n);
            if (!ok) return fail("wait takes a number of frames: wait N");
        } else if (word == "click" || word == "type" || word == "expect") {
            s.kind = word == "click" ? Kind::Click : word == "type" ? Kind::Type : Kind::Expect;
            if (!Quoted(in, s.text) || !AtEnd(in) || (s.kind != Kind::Type && Trim(s.text).empty()))
                return fail(word + " takes one text in double quotes: " + word + " \"TEXT\"");
        } else if (word == "key") {
            s.kind = Kind::Key;
            Key k;
            bool named = static_cast<bool>(in >> s.text);
            int count = 0;
            for (size_t from = 0; named && from <= s.text.size();) {
                const size_t plus = std::min(s.text.find('+', from), s.text.size());
                named = KeyByName(s.text.substr(from, plus - from), k) && ++count <= 4;
                from = plus + 1;
            }
            if (!named || !Duration(in, s.frames))
                return fail("key takes a key name (UpArrow, Return, Escape, Tab, A...; up to four joined by +) and may take 'for N' frames");
        } else if (word == "pad") {
            s.kind = Kind::Pad;
            bool known = false;
            if (in >> s.text) {
                for (const char* b : kPadButtons) known = known || s.text == b;
                for (const PadAxis& a : kPadAxes) known = known || s.text == a.name;
            }
            if (!known || !Duration(in, s.frames))
                return fail("pad takes A B X Y LB RB Back Start LS RS Up Down Left Right Guide, RT LT or "
                            "StickLeft StickRight StickUp StickDown, and may take 'for N' frames");
        } else if (word == "touch") {
            s.kind = Kind::Touch;
            ok = (in >> s.x >> s.y) && AtEnd(in) && s.x >= 0 && s.x <= 1 && s.y >= 0 && s.y <= 1;
            if (!ok) return fail("touch takes two fractions of the screen from its top left: touch X Y");
        } else if (word == "screenshot") {
            s.kind = Kind::Screenshot;
            std::getline(in >> std::ws, s.text);
            s.text = Trim(s.text);
            if (s.text.empty()) return fail("screenshot takes a file name: screenshot FILE.png");
        } else {
            return fail("unknown step '" + word + "' (wait, click, key, pad, touch, type, screenshot, expect)");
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

bool InputScript::Advance(Capture capture, std::string& error) {
    pressing_ = false;
    if (press_ > 0) {
        --press_;
        pressing_ = true;
        return true;
    }
    if (release_ > 0) {
        --release_;
        return true;
    }
    keyCount_ = 0;
    padButton_ = padAxis_ = -1;
    pointer_ = touch_ = false;
    while (!done_ && next_ < steps_.size()) {
        const Step& s = steps_[next_++];
        switch (s.kind) {
            case Kind::Wait:
                if (s.frames == 0) continue;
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
                for (const auto& l : WidgetInput::VisibleLabels()) found = found || l.text.find(s.text) != std::string::npos;
                if (!found) {
                    error = Where(s) + "expect: no shown text has \"" + s.text + "\"; shown: " + ShownTexts();
                    return false;
                }
                continue;
            }
            case Kind::Screenshot:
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
                release_ = 2;
                pressing_ = true;
                return true;
            }
            case Kind::Touch:
                at_ = {s.x * static_cast<float>(engine::Display::width()), (1.f - s.y) * static_cast<float>(engine::Display::height())};
                touch_ = true;
                press_ = 0;
                release_ = 2;
                pressing_ = true;
                return true;
            case Kind::Key:
                keyCount_ = 0;
                for (size_t from = 0; from <= s.text.size() && keyCount_ < 4;) {
                    const size_t plus = std::min(s.text.find('+', from), s.text.size());
                    if (KeyByName(s.text.substr(from, plus - from), keys_[keyCount_])) ++keyCount_;
                    from = plus + 1;
                }
                press_ = s.frames - 1;
                release_ = 1;
                pressing_ = true;
                return true;
            case Kind::Pad:
                for (int b = 0; b < static_cast<int>(std::size(kPadButtons)); ++b)
                    if (s.text == kPadButtons[b]) padButton_ = b;
                for (const PadAxis& a : kPadAxes)
                    if (s.text == a.name) {
                        padAxis_ = a.axis;
                        padValue_ = a.value;
                    }
                press_ = s.frames - 1;
                release_ = 1;
                pressing_ = true;
                return true;
        }
    }
    done_ = true;
    return true;
}

void InputScript::Poll(engine::DeviceState& state) {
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
