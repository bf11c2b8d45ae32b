/*
 * Resolves the store in use through the current world: its slot if one is set, otherwise the
 * memory store kept as a part of that same world.
 */
#include "platform/store/Store.h"

#include "platform/core/World.h"

namespace engine {

namespace {
MemoryStore& BuiltIn() {
    return World::Current().Part<MemoryStore, struct StorePart>();
}
KeyValueStore*& CurrentSlot() {
    return World::Current().Part<KeyValueStore*, struct CurrentPart>();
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
