/*
 * Defines the key enum from a single X-macro list, from which the name table is also expanded, so
 * values and spellings cannot drift apart. Joystick buttons form one consecutive run at the end of
 * the list, and the two inline helpers rely on that for their arithmetic and range test. The
 * FieldTraits specialization connects the enum to reflection by reading names and copying by
 * value.
 */
#pragma once
// Physical keys and buttons. Names in files are the enumerator names ("LeftShift",
// "Alpha1", "JoystickButton3"); JoystickButtonN is button N of any connected controller.
// (More names than the describe macros hold, so Key has its own name table and reader.)
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"

namespace engine {

// Order matters: position sets the numeric value, so inserting a name shifts the ones after it.
// Keep the joystick names consecutive and ascending.
#define ENGINE_KEYS(X)                                                                                         \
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

enum class Key : int {
// No explicit values are given, so None is 0 and Count, placed after the list, equals the number
// of names.
#define ENGINE_KEY_ENUM(name) name,
    ENGINE_KEYS(ENGINE_KEY_ENUM)
#undef ENGINE_KEY_ENUM
    Count
};

constexpr int kKeyCount = static_cast<int>(Key::Count);
// Kept by hand: it has to agree with the joystick names in the list and with the upper bound in
// IsJoystickButton.
constexpr int kJoystickButtonCount = 20;

std::string KeyName(Key key);
bool KeyFromName(std::string_view name, Key& out);
// `n` is not checked and must be 0 to 19; 3 gives JoystickButton3, while 20 would land on Count.
inline Key JoystickButton(int n) {
    return static_cast<Key>(static_cast<int>(Key::JoystickButton0) + n);
}
inline bool IsJoystickButton(Key k) {
    return k >= Key::JoystickButton0 && k <= Key::JoystickButton19;
}

template <>
struct FieldTraits<Key> {
    static constexpr bool custom = true;
    static void Read(Key& out, const Json& j, ReadContext& ctx);
    // An enum refers to no other object, so the copy map is not needed.
    static void Copy(Key& dst, const Key& src, const CopyMap&) { dst = src; }
};

}  // namespace engine
