#pragma once
// The enabled components of one type, in the order they were enabled: for the few finds
// that would otherwise walk every object of the scene, once for each racer that spawns.
// A component joins in OnEnabled and leaves in OnDisabled and OnDestroyed.
#include <algorithm>
#include <vector>

#include "platform/core/World.h"

namespace engine {

template <class T>
class EnabledList {
public:
    static const std::vector<T*>& All() { return List(); }
    static void Add(T* c) {
        Remove(c);
        List().push_back(c);
    }
    static void Remove(T* c) {
        auto& list = List();
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }

private:
    static std::vector<T*>& List() { return World::Current().Part<std::vector<T*>, EnabledList>(); }
};

}  // namespace engine
