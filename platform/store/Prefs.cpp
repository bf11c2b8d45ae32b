/*
 * Directs preferences to the store last passed to Use, or to a built-in memory store when that is
 * null. The pointer is not owned, so call Use(nullptr) before destroying the store.
 */
#include "platform/store/Prefs.h"

namespace engine {

namespace {
MemoryStore& BuiltIn() {
    static MemoryStore store;
    return store;
}
KeyValueStore*& CurrentSlot() {
    static KeyValueStore* current = nullptr;
    return current;
}
}  // namespace

void Prefs::Use(KeyValueStore* store) { CurrentSlot() = store; }

KeyValueStore& Prefs::Current() {
    KeyValueStore* current = CurrentSlot();
    return current ? *current : BuiltIn();
}

}  // namespace engine
