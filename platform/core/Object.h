#pragma once
// Every scene object and component is an Object with a handle in one registry.
// References between them are Ref<T> handles, which read as empty once the target is
// destroyed, so "does the target still exist" is a single test and nothing dangles.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/core/World.h"

namespace engine {

namespace internal {
struct Core;
}

struct Handle {
    uint32_t index = 0;  // 0 is the empty handle
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return handle_; }
    uint32_t GetInstanceID() const { return handle_.index; }

    // Marked by Destroy; the object lives on until the end of the tick.
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    friend class SceneObject;
    friend void Destroy(Object* object, float delay);
    friend struct internal::Core;
    Handle handle_;
    bool destroyPending_ = false;
};

// Slot table behind the handles: index → object, with a generation that moves on
// every time a slot is reused.
class ObjectRegistry {
public:
    static Object* Resolve(Handle h) {
        if (h.index == 0) return nullptr;
        const std::vector<Slot>& table = slots();
        if (h.index >= table.size()) return nullptr;
        const Slot& s = table[h.index];
        return s.generation == h.generation ? s.object : nullptr;
    }
    static Handle Register(Object* object);
    static void Unregister(Handle h);
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // Inline: every reference followed goes through here, many times per racer per frame.
    // Each world has its own table: handles are worth something only in the world that
    // made them.
    struct Table {
        std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty: a zero handle never resolves
        World* world = nullptr;  // whose objectTable_ points here
        ~Table();
    };
    static std::vector<Slot>& slots() {
        World& world = World::Current();
        if (world.objectTable_) return static_cast<Table*>(world.objectTable_)->slots;
        return FirstUse(world);
    }
    static std::vector<Slot>& FirstUse(World& world);
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : Handle{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : handle_(other.handle()) {}

    T* get() const { return static_cast<T*>(ObjectRegistry::Resolve(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }

private:
    Handle handle_;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

}  // namespace engine
