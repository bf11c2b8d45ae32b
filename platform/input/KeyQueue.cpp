#include "platform/input/KeyQueue.h"

namespace engine {

void KeyQueue::Change(Key key, bool down) {
    if (key == Key::None || key == Key::Count) return;
    fresh_.push_back({key, down});
}

void KeyQueue::Apply(bool (&keys)[kKeyCount]) {
    bool changed[kKeyCount] = {};
    bool waiting[kKeyCount] = {};
    carry_.clear();
    auto take = [&](const Change_& c) {
        const int k = static_cast<int>(c.key);
        // Once a key has a change waiting, its later changes wait behind it, in order.
        if (changed[k] || waiting[k]) {
            carry_.push_back(c);
            waiting[k] = true;
            return;
        }
        if (keys[k] == c.down) return;  // a repeat or a change back to how it already is
        keys[k] = c.down;
        changed[k] = true;
    };
    for (const Change_& c : pending_) take(c);
    for (const Change_& c : fresh_) take(c);
    fresh_.clear();
    pending_.swap(carry_);
}

}  // namespace engine
