/*
 * Turns keys into text and back through one table of spellings indexed by the enum's value.
 * Reading from Json goes through KeyFromName, so a file accepts exactly the spellings KeyName
 * gives for listed keys.
 */
#include "platform/input/Key.h"

namespace engine {

namespace {
const char* const kNames[] = {
#define ENGINE_KEYCODE_NAME(name) #name,
    ENGINE_KEYS(ENGINE_KEYCODE_NAME)
#undef ENGINE_KEYCODE_NAME
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kKeyCount);
}  // namespace

// A value outside the table becomes its number in decimal, so Key::Count yields digits, not a
// name.
std::string KeyName(Key key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCount ? kNames[i] : std::to_string(i);
}

// Matching is exact and case-sensitive; on failure `out` keeps its old value.
bool KeyFromName(std::string_view name, Key& out) {
    for (int i = 0; i < kKeyCount; ++i)
        if (name == kNames[i]) {
            out = static_cast<Key>(i);
            return true;
        }
    return false;
}

void FieldTraits<Key>::Read(Key& out, const Json& j, ReadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a key name such as \"LeftShift\", got " + reflect_detail::TypeName(j));
    if (!KeyFromName(j.get<std::string>(), out)) ctx.Fail("unknown key \"" + j.get<std::string>() + "\"");
}

}  // namespace engine
