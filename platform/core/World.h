#pragma once
// Everything one running game holds: the scene and its objects and their ids, the clocks,
// input, sound, cameras, the store, the caches read from content, the physics world. The app
// makes a world for each game or race it runs and binds it to the thread that runs it; the
// engine's static entry points (Engine::Tick, Scene::Find, Input, Clock, Physics...) act on
// the world bound to the calling thread. Two threads with a world each run two games side by
// side without touching each other; a thread that binds none gets a world of its own on first
// use (the tests, the tools).
//
// Each engine source file keeps its share of the state private, as a type of its own, and
// reaches it through Part<T>(): a world makes a part on first use and destroys its parts in
// the reverse order, as a program's statics would be at its end.
#include <cstddef>
#include <vector>

namespace engine {

class ObjectRegistry;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world bound to the calling thread.
    static World& Current() { return t_bound ? *t_bound : ThreadsOwn(); }

    // Binds a world to the calling thread while it lives, and the one bound before it after.
    class Scope {
    public:
        explicit Scope(World& world) : previous_(t_bound) { t_bound = &world; }
        ~Scope() { t_bound = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* previous_;
    };

    // The world's part of type T (Tag tells two parts of one type apart).
    template <class T, class Tag = T>
    T& Part() {
        const size_t i = PartIndex<T, Tag>();
        if (i < parts_.size() && parts_[i].object) return *static_cast<T*>(parts_[i].object);
        return *static_cast<T*>(Make(i, [] { return static_cast<void*>(new T()); },
                                     [](void* p) { delete static_cast<T*>(p); }));
    }

private:
    struct Slot {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    static size_t NextPartIndex();
    template <class T, class Tag>
    static size_t PartIndex() {
        static const size_t index = NextPartIndex();
        return index;
    }
    void* Make(size_t index, void* (*create)(), void (*destroy)(void*));
    static World& ThreadsOwn();

    static inline thread_local World* t_bound = nullptr;
    // The table behind the object handles (see Object.h), a part like any other, also kept
    // here where following a reference reaches it in one read instead of a lookup by index:
    // the game follows thousands of references per frame.
    friend class ObjectRegistry;
    void* objectTable_ = nullptr;
    std::vector<Slot> parts_;
    std::vector<size_t> made_;  // part indices in the order they were made
};

}  // namespace engine
