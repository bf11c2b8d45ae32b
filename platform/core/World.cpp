#include "platform/core/World.h"

#include <atomic>
#include <memory>

namespace engine {

World::World() = default;

World::~World() {
    // A part's destructor may still reach an earlier part (a scene's objects leaving the
    // registry of ids), so this world stays bound until the last one is gone.
    Scope bound(*this);
    while (!made_.empty()) {
        Slot& slot = parts_[made_.back()];
        made_.pop_back();
        void* object = slot.object;
        slot.object = nullptr;
        slot.destroy(object);
    }
}

size_t World::NextPartIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}

void* World::Make(size_t index, void* (*create)(), void (*destroy)(void*)) {
    if (parts_.size() <= index) parts_.resize(index + 1);
    void* object = create();
    parts_[index] = {object, destroy};
    made_.push_back(index);
    return object;
}

World& World::ThreadsOwn() {
    thread_local std::unique_ptr<World> own = std::make_unique<World>();
    return *own;
}

}  // namespace engine
