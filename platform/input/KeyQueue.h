#pragma once
// Key and mouse-button changes as a window reports them, handed to the input model one
// change per key per tick. A tap that goes down and up between two frames (a quick finger,
// a tool that sends both at once, a slow frame) would otherwise leave the key as it was and
// be lost; here its press is seen in one tick and its release in the next.
#include <cstdint>
#include <vector>

#include "platform/input/Key.h"

namespace engine {

class KeyQueue {
public:
    // A change reported by the window since the last tick.
    void Change(Key key, bool down);
    // Writes this tick's key states into `keys`: first the changes held back from earlier
    // ticks, then the new ones, each key taking at most one change; the rest wait.
    void Apply(bool (&keys)[kKeyCount]);
    bool empty() const { return pending_.empty() && fresh_.empty(); }

private:
    struct Change_ {
        Key key;
        bool down;
    };
    std::vector<Change_> pending_, fresh_, carry_;
};

}  // namespace engine
