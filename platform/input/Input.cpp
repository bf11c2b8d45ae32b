/*
 * Turns raw device state into named axes and buttons, once per tick. The JSON configuration fills
 * a list of entries and a map from each name to its entries' indices. Refresh then polls the
 * backend, lets the overlay add to a copy, advances each entry and merges the entries of a name
 * into one reading. The query functions read the results of the last Refresh, so they stay
 * constant between two ticks. Pressed and released come from comparing that tick with the one
 * before. ScriptedInput is a backend whose state is set by calls instead of by devices.
 */
#include "platform/input/Input.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"

namespace engine {

namespace {

enum class EntryType { Keys, Joystick, Mouse, Button };

// One line of the configuration.
struct Entry {
    // Defaults here suit a key axis; Parser::Axis replaces sensitivity and dead once it knows the
    // type.
    EntryType type = EntryType::Keys;
    Key positive = Key::None, negative = Key::None;
    Key altPositive = Key::None, altNegative = Key::None;
    std::vector<Key> keys;  // buttons
    // Stick axis number for a joystick; for a mouse 0 is x, 1 is y and 2 is the scroll wheel.
    int axis = 0;
    // 0 reads any controller; 1 is the first slot, 2 the second.
    int joystick = 0;
    float gravity = 3.f, sensitivity = 3.f, dead = 0.001f;
    bool snap = false, invert = false;
    float value = 0.f;  // smoothed (keys), else this tick's reading
    float raw = 0.f;
    bool held = false;
};

// What one name reads, merged from its entries. The entries are indices into InputState::entries,
// not pointers, because that vector moves its elements as it grows. wasHeld is held as it stood
// one Refresh earlier.
struct Named {
    std::vector<int> entries;
    float value = 0.f, raw = 0.f;
    bool held = false, wasHeld = false;
};

// Stands in when no backend is set, so Refresh can call Poll without a null check.
class NullInput : public InputBackend {
public:
    void Poll(DeviceState&) override {}
};

// The backend and overlay are borrowed pointers: whoever sets one must keep it alive until it is
// replaced. backend starts out pointing at this object's own member, so a plain copy of the struct
// would still point into the original.
struct InputState {
    NullInput none;
    InputBackend* backend = &none;
    InputBackend* overlay = nullptr;
    DeviceState device;  // what the backend keeps from tick to tick, before the overlay
    // now is the device state plus the overlay; before is the previous tick's now. Every pressed
    // or released key query compares these two.
    DeviceState now, before;
    std::vector<Entry> entries;
    std::map<std::string, Named, std::less<>> named;
    std::vector<std::string> errors;
    std::set<std::string, std::less<>> reportedMissing;
    bool anyHeld = false, anyPressed = false;
};

// The state belongs to the current world, so a reference from here must not be kept across a
// change of world.
InputState& S() {
    return World::Current().Part<InputState, struct SPart>();
}

ScriptedInput& ScriptedInstance() {
    return World::Current().Part<ScriptedInput, struct ScriptedPart>();
}

// Joystick buttons are looked up in the controllers, not in d.keys, and count as down when any
// controller holds them. Key::None is never down, which lets unused key fields of an entry go
// through here unchecked.
bool DownIn(const DeviceState& d, Key k) {
    if (k == Key::None) return false;
    if (IsJoystickButton(k)) {
        const int b = static_cast<int>(k) - static_cast<int>(Key::JoystickButton0);
        for (const auto& j : d.joysticks)
            if (j.buttons[b]) return true;
        return false;
    }
    return d.keys[static_cast<int>(k)];
}

bool AnyDownIn(const DeviceState& d) {
    // Joystick keys are skipped in this loop since their state lives in the controllers, checked
    // below.
    for (int i = 1; i < kKeyCount; ++i)
        if (!IsJoystickButton(static_cast<Key>(i)) && d.keys[i]) return true;
    for (const auto& j : d.joysticks)
        for (bool b : j.buttons)
            if (b) return true;
    return false;
}

// Compares key by key, so a second key pressed while the first is still held counts as a new
// press; comparing two AnyDownIn results would miss it. A joystick button already held on one
// controller gives no new press when another controller presses it too.
bool AnyWentDown(const DeviceState& now, const DeviceState& before) {
    for (int i = 1; i < kKeyCount; ++i) {
        const auto k = static_cast<Key>(i);
        if (DownIn(now, k) && !DownIn(before, k)) return true;
    }
    return false;
}

// Gives -1..1 before sensitivity. An axis out of range or a controller that is not plugged in
// reads 0.
float StickValue(const DeviceState& d, const Entry& e) {
    if (e.axis < 0 || e.axis >= kJoystickAxisCount) return 0.f;
    float v = 0.f;
    if (e.joystick > 0) {
        const size_t slot = static_cast<size_t>(e.joystick - 1);
        if (slot < d.joysticks.size()) v = d.joysticks[slot].axes[e.axis];
    } else {
        // Any controller: the one pushed furthest.
        for (const auto& j : d.joysticks)
            if (std::abs(j.axes[e.axis]) > std::abs(v)) v = j.axes[e.axis];
    }
    // NaN fails every comparison, so it would pass the dead zone test below and reach the game as
    // a reading.
    if (std::isnan(v)) return 0.f;
    v = Clamp(v, -1.f, 1.f);
    // Inside the dead zone a resting stick reads exactly 0; outside, the rest of the travel
    // is stretched so that full deflection still reads 1.
    const float a = std::abs(v);
    // With dead 0.19, a push of 0.19 reads 0, 0.595 reads (0.595 - 0.19) / 0.81 = 0.5, and 1 reads
    // 1.
    if (a <= e.dead) return 0.f;
    return Sign(v) * (e.dead < 1.f ? (a - e.dead) / (1.f - e.dead) : 1.f);
}

// Brings one entry up to this tick. Key axes are smoothed over time and need dt; sticks, mouse and
// buttons take the reading as it is, so their value and raw are equal.
void Advance(Entry& e, const DeviceState& d, float dt) {
    switch (e.type) {
        case EntryType::Keys: {
            const bool pos = DownIn(d, e.positive) || DownIn(d, e.altPositive);
            const bool neg = DownIn(d, e.negative) || DownIn(d, e.altNegative);
            // Both directions held at once cancel to 0, and the value then falls back by gravity
            // as if nothing were held.
            const float target = (pos ? 1.f : 0.f) - (neg ? 1.f : 0.f);
            e.raw = target;
            // Just the positive keys make a key axis count as held, so Held and Pressed on an axis
            // name ignore the negative side. Stick and mouse entries never set held.
            e.held = pos;
            if (target != 0.f) {
                // With snap, a reversal starts from 0 instead of first unwinding: at 0.6 with the
                // target at -1, the value drops to 0 and steps toward -1 in the same tick.
                if (e.snap && e.value != 0.f && Sign(e.value) != Sign(target)) e.value = 0.f;
                // Sensitivity is in units per second: 3 at dt 0.02 moves 0.06 a tick, so full
                // deflection takes about a third of a second.
                e.value = StepToward(e.value, target, e.sensitivity * dt);
            } else {
                e.value = StepToward(e.value, 0.f, e.gravity * dt);
            }
            break;
        }
        case EntryType::Joystick:
            // The multiplier comes after the clamp, so a sensitivity of 2 lets a stick read up to
            // 2.
            e.value = e.raw = StickValue(d, e) * e.sensitivity;
            break;
        case EntryType::Mouse: {
            // Movement is already an amount per tick, so it is not multiplied by dt.
            const float v = e.axis == 0 ? d.mouseDelta.x : e.axis == 1 ? d.mouseDelta.y : d.scrollDelta;
            e.value = e.raw = v * e.sensitivity;
            break;
        }
        case EntryType::Button: {
            bool held = false;
            for (Key k : e.keys) held = held || DownIn(d, k);
            e.held = held;
            e.value = e.raw = held ? 1.f : 0.f;
            break;
        }
    }
}

// The dead zone is applied here for smoothed key values alone; sticks had theirs in StickValue.
// The stored value stays untouched, so a ramp still grows through the dead zone. Inversion affects
// both the raw and the smoothed reading.
float Reading(const Entry& e, bool raw) {
    float v = raw ? e.raw : e.value;
    if (e.type == EntryType::Keys && !raw && std::abs(v) < e.dead) v = 0.f;
    return e.invert ? -v : v;
}

// --- the configuration file --------------------------------------------------------------

struct Parser {
    std::string source;
    // Refers to the error list in InputState, so each problem is visible through
    // configurationErrors as soon as it is reported.
    std::vector<std::string>& errors;
    bool ok = true;

    // Logs and records a problem without stopping the parse. It clears ok, which makes the whole
    // load return false even though the good entries are kept.
    void Error(const std::string& where, const std::string& problem) {
        std::string line = source;
        line.append(": ").append(where).append(": ").append(problem);
        Log::Error(line);
        errors.push_back(line);
        ok = false;
    }

    bool ReadKey(const nlohmann::json& v, Key& out, const std::string& where, const std::string& field) {
        if (!v.is_string()) {
            Error(where, "\"" + field + "\" must be a key name");
            return false;
        }
        if (!KeyFromName(v.get<std::string>(), out)) {
            Error(where, "unknown key \"" + v.get<std::string>() + "\" in \"" + field + "\"");
            return false;
        }
        return true;
    }

    bool Number(const nlohmann::json& v, float& out, const std::string& where, const std::string& field) {
        if (!v.is_number()) {
            Error(where, "\"" + field + "\" must be a number");
            return false;
        }
        out = v.get<float>();
        return true;
    }

    // Both bounds are included; 2.0 is refused because JSON stores it as a floating point number.
    bool Int(const nlohmann::json& v, int& out, const std::string& where, const std::string& field, int lo, int hi) {
        if (!v.is_number_integer() || v.get<int>() < lo || v.get<int>() > hi) {
            Error(where, "\"" + field + "\" must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        }
        out = v.get<int>();
        return true;
    }

    bool Bool(const nlohmann::json& v, bool& out, const std::string& where, const std::string& field) {
        if (!v.is_boolean()) {
            Error(where, "\"" + field + "\" must be true or false");
            return false;
        }
        out = v.get<bool>();
        return true;
    }

    // An axis entry; false leaves it out.
    bool Axis(const nlohmann::json& j, int index, Entry& e, std::string& name) {
        std::string where = "axis " + std::to_string(index);
        if (!j.is_object()) {
            Error(where, "expected an object");
            return false;
        }
        // The name is checked first so that later messages can quote it.
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
            Error(where, "needs a \"name\"");
            return false;
        }
        name = j["name"].get<std::string>();
        where += " (\"" + name + "\")";
        const std::string type = j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
        if (type == "keys") e.type = EntryType::Keys;
        else if (type == "joystick") e.type = EntryType::Joystick;
        else if (type == "mouse") e.type = EntryType::Mouse;
        else {
            Error(where, "\"type\" must be \"keys\", \"joystick\" or \"mouse\"");
            return false;
        }
        // For keys this is a speed per second, for sticks and mouse a plain multiplier. The
        // defaults go in before the fields are read, so a value in the file wins wherever it
        // stands in the object.
        e.sensitivity = e.type == EntryType::Keys ? 3.f : 1.f;
        e.dead = e.type == EntryType::Keys ? 0.001f : e.type == EntryType::Joystick ? 0.19f : 0.f;
        bool good = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const auto& v = it.value();
            const bool keysOnly = k == "positive" || k == "negative" || k == "altPositive" || k == "altNegative" ||
                                  k == "gravity" || k == "snap";
            if (k == "name" || k == "type") continue;
            if (keysOnly && e.type != EntryType::Keys) {
                Error(where, "\"" + k + "\" belongs to a \"keys\" axis");
                // Errors do not end the loop, and &= runs its right side even when good is already
                // false, so one load reports every bad field of the entry.
                good = false;
            } else if (k == "positive") good &= ReadKey(v, e.positive, where, k);
            else if (k == "negative") good &= ReadKey(v, e.negative, where, k);
            else if (k == "altPositive") good &= ReadKey(v, e.altPositive, where, k);
            else if (k == "altNegative") good &= ReadKey(v, e.altNegative, where, k);
            else if (k == "gravity") good &= Number(v, e.gravity, where, k);
            else if (k == "sensitivity") good &= Number(v, e.sensitivity, where, k);
            else if (k == "dead") good &= Number(v, e.dead, where, k);
            else if (k == "snap") good &= Bool(v, e.snap, where, k);
            else if (k == "invert") good &= Bool(v, e.invert, where, k);
            else if (k == "axis" && e.type != EntryType::Keys)
                good &= Int(v, e.axis, where, k, 0, e.type == EntryType::Mouse ? 2 : kJoystickAxisCount - 1);
            else if (k == "joystick" && e.type == EntryType::Joystick) good &= Int(v, e.joystick, where, k, 0, 16);
            else {
                Error(where, "unknown field \"" + k + "\"");
                good = false;
            }
        }
        // Checked after all fields are read, since they can come in any order. Keeping dead below
        // 1 also keeps the division in StickValue away from zero.
        if (good && (e.gravity < 0 || e.sensitivity < 0 || e.dead < 0 || e.dead >= 1)) {
            Error(where, "gravity and sensitivity must not be negative, dead must be in 0..1");
            good = false;
        }
        return good;
    }

    // A button may list several keys and is held while any of them is down. An empty or absent
    // "keys" list is accepted and gives a button that is never held.
    bool Button(const nlohmann::json& j, int index, Entry& e, std::string& name) {
        std::string where = "button " + std::to_string(index);
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
            Error(where, "expected {\"name\": ..., \"keys\": [...]}");
            return false;
        }
        name = j["name"].get<std::string>();
        where += " (\"" + name + "\")";
        e.type = EntryType::Button;
        bool good = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "name") continue;
            if (it.key() != "keys") {
                Error(where, "unknown field \"" + it.key() + "\"");
                good = false;
            } else if (!it.value().is_array()) {
                Error(where, "\"keys\" must be a list of key names");
                good = false;
            } else {
                for (const auto& k : it.value()) {
                    Key code;
                    if (ReadKey(k, code, where, "keys")) e.keys.push_back(code);
                    else good = false;
                }
            }
        }
        return good;
    }
};

// Repeating a name adds another entry to it: two "Horizontal" axes, one on keys and one on a
// stick, feed the same reading.
void Add(InputState& s, Entry e, const std::string& name) {
    s.entries.push_back(std::move(e));
    s.named[name].entries.push_back(static_cast<int>(s.entries.size() - 1));
}

// Axes and buttons share one map, so what serves the message and does not limit the search. The
// pointer holds until the next configuration load clears the map.
const Named* Lookup(std::string_view name, const char* what) {
    auto& s = S();
    auto it = s.named.find(name);
    if (it != s.named.end()) return &it->second;
    // insert reports whether the name was new, so a name asked for every tick is logged once.
    if (s.reportedMissing.insert(std::string(name)).second) {
        std::string line = "Input ";
        line.append(what).append(" \"").append(name).append("\" is not set up (add it to content/input.json)");
        Log::Error(line);
    }
    return nullptr;
}

// The first callback puts all state back to its defaults, loads the configuration and hooks
// Refresh into the engine's input phase. The second drops the borrowed backend and overlay, so no
// pointer to them outlives the module's run.
const bool kModule = Engine::RegisterModule(
    "input", 50,
    [] {
        auto& s = S();
        s.backend = &s.none;
        s.overlay = nullptr;
        s.device = DeviceState{};
        s.now = DeviceState{};
        s.before = DeviceState{};
        s.reportedMissing.clear();
        s.anyHeld = s.anyPressed = false;
        Input::LoadConfigurationFile(App::contentPath() + "/input.json");
        Engine::AddPhaseHook(EnginePhase::InputRefresh, [] { Input::Refresh(Clock::realFrameDelta()); });
    },
    [] {
        S().backend = &S().none;
        S().overlay = nullptr;
    });

}  // namespace

// --- configuration -----------------------------------------------------------------------

bool Input::LoadConfiguration(std::string_view json, std::string_view source) {
    // Entries and names are cleared together because the names hold indices into the entries. This
    // happens before parsing, so text that is not valid JSON leaves no axes or buttons, not the
    // old ones.
    auto& s = S();
    s.entries.clear();
    s.named.clear();
    s.errors.clear();
    Parser p{std::string(source), s.errors};
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(json);
    } catch (const std::exception& e) {
        p.Error("not valid JSON", e.what());
        return false;
    }
    if (!j.is_object()) {
        p.Error("top level", "expected an object with \"axes\" and \"buttons\"");
        return false;
    }
    // Either section may be absent without an error; an empty object loads successfully and sets
    // up nothing.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const bool list = it.key() == "axes" || it.key() == "buttons";
        if (!list) {
            p.Error("top level", "unknown section \"" + it.key() + "\"");
            continue;
        }
        if (!it.value().is_array()) {
            p.Error(it.key(), "expected a list");
            continue;
        }
        int index = 0;
        for (const auto& item : it.value()) {
            // A fresh entry per item, so fields read from a rejected one cannot leak into the
            // next.
            Entry e;
            std::string name;
            const bool good = it.key() == "axes" ? p.Axis(item, index, e, name) : p.Button(item, index, e, name);
            if (good) Add(s, std::move(e), name);
            // Counts rejected items too, so the number in a message is the item's place in the
            // list, from 0.
            ++index;
        }
    }
    return p.ok;
}

// A missing file is a warning, not an error, and replaces the earlier configuration with an empty
// one.
bool Input::LoadConfigurationFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        auto& s = S();
        s.entries.clear();
        s.named.clear();
        s.errors.assign(1, path + " not found: no named axes or buttons");
        Log::Warning(s.errors.front());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return LoadConfiguration(ss.str(), "content/input.json");
}

const std::vector<std::string>& Input::configurationErrors() { return S().errors; }

// --- the tick --------------------------------------------------------------------------------

void Input::Refresh(float dt) {
    auto& s = S();
    s.before = s.now;  // copy assignment keeps the vectors' storage: no allocation per tick
    // Cleared before the poll because device persists: a backend that writes no movement this tick
    // would otherwise repeat the last one.
    s.device.mouseDelta = {0, 0};
    s.device.scrollDelta = 0;
    s.backend->Poll(s.device);
    s.now = s.device;
    // The overlay writes to now and not to device, so what it adds lasts one tick and never mixes
    // into the state the backend keeps.
    if (s.overlay) s.overlay->Poll(s.now);
    // Entries must advance before the names are merged, since the merge reads their new values.
    for (auto& e : s.entries) Advance(e, s.now, dt);
    for (auto& [name, n] : s.named) {
        n.wasHeld = n.held;
        n.held = false;
        n.value = n.raw = 0.f;
        for (int i : n.entries) {
            const Entry& e = s.entries[static_cast<size_t>(i)];
            const float v = Reading(e, false), r = Reading(e, true);
            // The largest deflection wins, whatever its sign: 0.4 from the keys and -0.7 from a
            // stick give -0.7. On a tie the entry listed first stays. Raw is chosen separately and
            // may come from another entry.
            if (std::abs(v) > std::abs(n.value)) n.value = v;
            if (std::abs(r) > std::abs(n.raw)) n.raw = r;
            n.held = n.held || e.held;
        }
    }
    s.anyHeld = AnyDownIn(s.now);
    s.anyPressed = AnyWentDown(s.now, s.before);
}

// Clears the entries as well as the names; otherwise the next Refresh would resume smoothing from
// the old value. Held states stay, so a key still down starts its ramp again from 0 and no false
// press appears.
void Input::ResetAxes() {
    auto& s = S();
    for (auto& e : s.entries) e.value = e.raw = 0.f;
    for (auto& [name, n] : s.named) n.value = n.raw = 0.f;
}

// --- reading ---------------------------------------------------------------------------------

float Input::Axis(std::string_view name) {
    const Named* n = Lookup(name, "axis");
    return n ? n->value : 0.f;
}

float Input::RawAxis(std::string_view name) {
    const Named* n = Lookup(name, "axis");
    return n ? n->raw : 0.f;
}

bool Input::Held(std::string_view name) {
    const Named* n = Lookup(name, "button");
    return n && n->held;
}

// True for the one tick in which the name goes from up to down. Swapping between two keys of the
// same button with no gap gives no new press.
bool Input::Pressed(std::string_view name) {
    const Named* n = Lookup(name, "button");
    return n && n->held && !n->wasHeld;
}

bool Input::Released(std::string_view name) {
    const Named* n = Lookup(name, "button");
    return n && !n->held && n->wasHeld;
}

// Does not log an unknown name, so it suits probing. It is true for button names as well.
bool Input::HasAxis(std::string_view name) { return S().named.count(name) != 0; }

// Key queries read the snapshots directly and work without any configuration.
bool Input::KeyHeld(Key key) { return DownIn(S().now, key); }
bool Input::KeyPressed(Key key) { return DownIn(S().now, key) && !DownIn(S().before, key); }
bool Input::KeyReleased(Key key) { return !DownIn(S().now, key) && DownIn(S().before, key); }
bool Input::AnyHeld() { return S().anyHeld; }
bool Input::AnyPressed() { return S().anyPressed; }

Vector3 Input::mousePosition() { return S().now.mousePosition; }

namespace {
// Relies on the mouse keys being consecutive in Key; callers check that button is 0..2 first.
Key MouseKey(int button) { return static_cast<Key>(static_cast<int>(Key::Mouse0) + button); }
}  // namespace

bool Input::MouseHeld(int button) { return button >= 0 && button < 3 && KeyHeld(MouseKey(button)); }
bool Input::MousePressed(int button) { return button >= 0 && button < 3 && KeyPressed(MouseKey(button)); }
bool Input::MouseReleased(int button) { return button >= 0 && button < 3 && KeyReleased(MouseKey(button)); }
Vector2 Input::mouseScrollDelta() { return {0.f, S().now.scrollDelta}; }

int Input::TouchCount() { return static_cast<int>(S().now.touches.size()); }

// An index out of range gives a default TouchPoint, so a touch that ended needs no check by the
// caller.
TouchPoint Input::Touch(int index) {
    const auto& t = S().now.touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : TouchPoint{};
}

const std::vector<TouchPoint>& Input::touches() { return S().now.touches; }
Vector3 Input::Tilt() { return S().now.tilt; }

// Slots with an empty name are kept, so a position in the list matches the controller's slot.
std::vector<std::string> Input::ControllerNames() {
    std::vector<std::string> names;
    for (const auto& j : S().now.joysticks) names.push_back(j.name);
    return names;
}

// Null means the do-nothing backend, so the stored pointer is never null. The overlay, in
// contrast, may be null and is checked in Refresh.
void Input::SetBackend(InputBackend* backend) { S().backend = backend ? backend : &S().none; }
InputBackend* Input::backend() { return S().backend; }
void Input::SetOverlay(InputBackend* overlay) { S().overlay = overlay; }

// --- the scripted backend ----------------------------------------------------------------

ScriptedInput& ScriptedInput::Install() {
    ScriptedInput& s = ScriptedInstance();
    s.state_ = DeviceState{};
    Input::SetBackend(&s);
    return s;
}

// Copies the whole scripted state over the device state. Keys, buttons and axes stay until
// released, but a key pressed and released between two polls is never seen.
void ScriptedInput::Poll(DeviceState& state) {
    state = state_;
    // Movement and scrolling are per tick: what was scripted is seen once.
    state_.mouseDelta = {0, 0};
    state_.scrollDelta = 0;
}

void ScriptedInput::PressKey(Key key) {
    if (IsJoystickButton(key)) PressJoystickButton(static_cast<int>(key) - static_cast<int>(Key::JoystickButton0));
    else if (key != Key::None && key != Key::Count) state_.keys[static_cast<int>(key)] = true;
}

// A joystick key is released on every controller, because DownIn would still report it while any
// one of them held it.
void ScriptedInput::ReleaseKey(Key key) {
    if (IsJoystickButton(key)) {
        const int b = static_cast<int>(key) - static_cast<int>(Key::JoystickButton0);
        for (auto& j : state_.joysticks) j.buttons[b] = false;
    } else if (key != Key::None && key != Key::Count) {
        state_.keys[static_cast<int>(key)] = false;
    }
}

// Mouse position, tilt, unread movement and the controllers themselves stay as they were.
void ScriptedInput::ReleaseAll() {
    for (bool& k : state_.keys) k = false;
    for (auto& j : state_.joysticks) {
        for (bool& b : j.buttons) b = false;
        for (float& a : j.axes) a = 0.f;
    }
    state_.touches.clear();
}

// Creates missing slots on demand: asking for slot 2 of an empty list makes three. Slots count
// from 0 here, while "joystick" in the configuration counts from 1. Growing the list invalidates
// references returned earlier.
JoystickState& ScriptedInput::Slot(int joystick) {
    const size_t slot = static_cast<size_t>(joystick < 0 ? 0 : joystick);
    while (state_.joysticks.size() <= slot) state_.joysticks.push_back(JoystickState{});
    if (state_.joysticks[slot].name.empty()) state_.joysticks[slot].name = "Controller";
    return state_.joysticks[slot];
}

// The list becomes exactly as long as names; slots past its end are dropped, and kept slots hold
// on to their buttons and axes unless their new name is empty.
void ScriptedInput::SetJoysticks(const std::vector<std::string>& names) {
    state_.joysticks.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        state_.joysticks[i].name = names[i];
        if (names[i].empty()) state_.joysticks[i] = JoystickState{};  // unplugged: nothing held
    }
}

void ScriptedInput::SetJoystickAxis(int axis, float value, int joystick) {
    if (axis >= 0 && axis < kJoystickAxisCount) Slot(joystick).axes[axis] = value;
}

void ScriptedInput::PressJoystickButton(int button, int joystick) {
    if (button >= 0 && button < kJoystickButtonCount) Slot(joystick).buttons[button] = true;
}

void ScriptedInput::ReleaseJoystickButton(int button, int joystick) {
    // A release never creates a slot. A negative joystick becomes a huge size_t and fails the size
    // test.
    if (button >= 0 && button < kJoystickButtonCount && static_cast<size_t>(joystick) < state_.joysticks.size())
        state_.joysticks[static_cast<size_t>(joystick)].buttons[button] = false;
}

void ScriptedInput::SetTilt(const Vector3& a) { state_.tilt = a; }
void ScriptedInput::SetTouches(const std::vector<TouchPoint>& touches) { state_.touches = touches; }

void ScriptedInput::SetMouse(const Vector3& position, const Vector2& delta) {
    state_.mousePosition = position;
    state_.mouseDelta = delta;
}

// Mouse buttons live in the key array, so the key queries see them too.
void ScriptedInput::SetMouseButton(int button, bool down) {
    if (button >= 0 && button < 3) state_.keys[static_cast<int>(Key::Mouse0) + button] = down;
}

void ScriptedInput::SetScroll(float notches) { state_.scrollDelta = notches; }

}  // namespace engine
