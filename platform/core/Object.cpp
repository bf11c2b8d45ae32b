/*
 * Gives each Object its handle on construction and withdraws it on destruction. The slot table,
 * the list of freed slots and the live count are all parts of the current world, so an object has
 * to be destroyed while the world it was made in is current.
 */
#include "platform/core/Object.h"

#include "platform/core/World.h"

namespace engine {

namespace {
std::vector<uint32_t>& FreeSlots() {
    return World::Current().Part<std::vector<uint32_t>, struct FreePart>();
}
size_t& LiveCounter() {
    return World::Current().Part<size_t, struct NPart>();
}
}  // namespace

ObjectRegistry::Table::~Table() {
    // Without this, slots() would go on using a table that is gone.
    if (world && world->objectTable_ == this) world->objectTable_ = nullptr;
}

std::vector<ObjectRegistry::Slot>& ObjectRegistry::FirstUse(World& world) {
    Table& table = world.Part<Table>();
    table.world = &world;
    world.objectTable_ = &table;
    return table.slots;
}

Handle ObjectRegistry::Register(Object* object) {
    auto& table = slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(table.size());
        table.push_back({});
    }
    table[index].object = object;
    ++LiveCounter();
    return {index, table[index].generation};
}

void ObjectRegistry::Unregister(Handle h) {
    auto& table = slots();
    if (h.index == 0 || h.index >= table.size() || table[h.index].generation != h.generation) return;
    table[h.index].object = nullptr;
    // Stales every handle still held: with {5, 1} unregistered, slot 5 moves to generation 2, so
    // {5, 1} reads as empty even after a new object takes the slot as {5, 2}.
    ++table[h.index].generation;
    FreeSlots().push_back(h.index);
    --LiveCounter();
}

size_t ObjectRegistry::LiveCount() { return LiveCounter(); }

Object::Object() : handle_(ObjectRegistry::Register(this)) {}

Object::~Object() { ObjectRegistry::Unregister(handle_); }

}  // namespace engine
