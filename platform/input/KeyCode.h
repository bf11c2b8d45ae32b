/*
 * Declares the key code enum, its name lookups and its reflection hooks, all resting on one macro
 * list. Expanding that list once for enumerators and once for strings keeps index and value equal.
 * Code that handles a controller button by number goes through JoystickButton, which offsets from
 * the first joystick entry, and IsJoystickButton tests the same run of values.
 */
#pragma once
// Physical keys and buttons. Names in files are the enumerator names ("LeftShift",
// "Alpha1", "JoystickButton3"); JoystickButtonN is button N of any connected controller.
// (More names than the describe macros hold, so KeyCode has its own name table and reader.)
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"

namespace engine {

// Add a key here and both the enum and the name table gain it. A position is also a numeric value,
// so reordering changes what a stored integer would mean, though names in files still resolve.
#define ENGINE_KEYCODES(X)                                                                                         \
    X(None) X(Backspace) X(Tab) X(Return) X(Escape) X(Space) X(Delete) X(Insert) X(Home) X(End) X(PageUp)          \
    X(PageDown) X(UpArrow) X(DownArrow) X(RightArrow) X(LeftArrow) X(LeftShift) X(RightShift) X(LeftControl)       \
    X(RightControl) X(LeftAlt) X(RightAlt) X(Comma) X(Period) X(Minus) X(Equals) X(Slash) X(Backslash)             \
    X(Semicolon) X(Quote) X(LeftBracket) X(RightBracket) X(BackQuote) X(KeypadEnter) X(KeypadPlus) X(KeypadMinus)  \
    X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)           \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T) X(U) X(V)   \
    X(W) X(X) X(Y) X(Z)                                                                                            \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                                     \
    X(Mouse0) X(Mouse1) X(Mouse2)                                                                                  \
    X(JoystickButton0) X(JoystickButton1) X(JoystickButton2) X(JoystickButton3) X(JoystickButton4)                 \
    X(JoystickButton5) X(JoystickButton6) X(JoystickButton7) X(JoystickButton8) X(JoystickButton9)                 \
    X(JoystickButton10) X(JoystickButton11) X(JoystickButton12) X(JoystickButton13) X(JoystickButton14)            \
    X(JoystickButton15) X(JoystickButton16) X(JoystickButton17) X(JoystickButton18) X(JoystickButton19)

enum class KeyCode : int {
#define ENGINE_KEYCODE_ENUM(name) name,
    ENGINE_KEYCODES(ENGINE_KEYCODE_ENUM)
#undef ENGINE_KEYCODE_ENUM
    Count
};

// Count comes after the last listed name and values start at 0, so this is also the table's
// length.
constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);
// Written out separately from the list; adding a joystick name means changing this and
// IsJoystickButton's last name too.
constexpr int kJoystickButtonCount = 20;

std::string KeyCodeName(KeyCode key);
bool KeyCodeFromName(std::string_view name, KeyCode& out);
// Plain offset without a range check: 0 gives JoystickButton0 and 19 the last one, so callers must
// stay within that range.
inline KeyCode JoystickButton(int n) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + n);
}
// Both ends are included, and the test holds only while nothing else is listed between them.
inline bool IsJoystickButton(KeyCode k) {
    return k >= KeyCode::JoystickButton0 && k <= KeyCode::JoystickButton19;
}

template <>
struct FieldTraits<KeyCode> {
    static constexpr bool custom = true;
    static void Read(KeyCode& out, const Json& j, ReadContext& ctx);
    // Plain assignment is enough for an enum, so the copy map goes unnamed.
    static void Copy(KeyCode& dst, const KeyCode& src, const CopyMap&) { dst = src; }
};

}  // namespace engine
