#pragma once
// A list of listeners called in the order they were added. Widgets carry one per thing a
// player can do to them (click, new slider value, end of text entry...). Listeners are
// run-time wiring: they are not described fields, so they are neither read from scene
// files nor copied with an object (wire them in OnCreate or OnFirstFrame, or use a button's
// `clickCalls` for wiring that lives in the scene file).
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for Disconnect.
    int Connect(Listener fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void Disconnect(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->id == id) {
                listeners_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // A listener may add or remove listeners (or destroy the widget's object) while the
    // event runs: the call goes over a snapshot taken when it started.
    void Fire(Args... args) const {
        if (listeners_.empty()) return;
        const auto snapshot = listeners_;
        for (const auto& l : snapshot)
            if (l.fn) l.fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
