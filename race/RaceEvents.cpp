#include "race/RaceEvents.h"

#include <map>

#include "platform/core/World.h"

namespace Vanta {

namespace {
// Each world tells its own race's events to its own listeners.
struct RaceListeners {
    std::map<int, RaceEvents::Listener> listeners;
    int nextId = 1;
};
std::map<int, RaceEvents::Listener>& Listeners() { return engine::World::Current().Part<RaceListeners>().listeners; }
}  // namespace

int RaceEvents::Connect(Listener listener) {
    const int id = engine::World::Current().Part<RaceListeners>().nextId++;
    Listeners().emplace(id, std::move(listener));
    return id;
}

void RaceEvents::Disconnect(int id) { Listeners().erase(id); }

void RaceEvents::Report(const RaceEvent& event) {
    // A listener may remove itself while it is told; walk a snapshot of the ids.
    if (Listeners().empty()) return;
    for (auto it = Listeners().begin(); it != Listeners().end();) {
        const int id = it->first;
        it->second(event);
        it = Listeners().upper_bound(id);
    }
}

}  // namespace Vanta
