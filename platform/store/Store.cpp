/*
 * Holds the store that Store's calls forward to, falling back to an in-memory one while none is
 * set.
 */
#include "platform/store/Store.h"

namespace engine {

namespace {
// Built on first use, so static initializers in other files may already call it.
MemoryStore& BuiltIn() {
    static MemoryStore store;
    return store;
}
KeyValueStore*& CurrentSlot() {
    static KeyValueStore* current = nullptr;
    return current;
}
}  // namespace

void Store::Use(KeyValueStore* store) {
    ++writes_;
    CurrentSlot() = store;
}

KeyValueStore& Store::Current() {
    KeyValueStore* current = CurrentSlot();
    return current ? *current : BuiltIn();
}

}  // namespace engine
