/*
 * Converts key codes to names and back with a table expanded from the same list as the enum, so a
 * code's value is its index. The Json reader accepts only strings that KeyCodeFromName finds
 * there.
 */
#include "platform/input/KeyCode.h"

namespace engine {

namespace {
const char* const kNames[] = {
#define ENGINE_KEYCODE_NAME(name) #name,
    ENGINE_KEYCODES(ENGINE_KEYCODE_NAME)
#undef ENGINE_KEYCODE_NAME
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kKeyCodeCount);
}  // namespace

// The range check keeps a cast integer from indexing outside the table; such a value is written as
// a number, which KeyCodeFromName does not accept back.
std::string KeyCodeName(KeyCode key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCodeCount ? kNames[i] : std::to_string(i);
}

// A linear scan from index 0; `out` is written only on a match.
bool KeyCodeFromName(std::string_view name, KeyCode& out) {
    for (int i = 0; i < kKeyCodeCount; ++i)
        if (name == kNames[i]) {
            out = static_cast<KeyCode>(i);
            return true;
        }
    return false;
}

void FieldTraits<KeyCode>::Read(KeyCode& out, const Json& j, ReadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a key name such as \"LeftShift\", got " + reflect_detail::TypeName(j));
    if (!KeyCodeFromName(j.get<std::string>(), out)) ctx.Fail("unknown key \"" + j.get<std::string>() + "\"");
}

}  // namespace engine
