#include "race/RaceEvents.h"

#include <map>

namespace Vanta {

namespace {
std::map<int, RaceEvents::Listener>& Listeners() {
    static std::map<int, RaceEvents::Listener> listeners;
    return listeners;
}
int nextId = 1;
}  // namespace

int RaceEvents::Connect(Listener listener) {
    const int id = nextId++;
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
