/*
 * Lays a map of pinned keys over another store. Reads try the map first and fall through only for
 * keys that have no pin; writes go to both, so the store beneath keeps up while the pin decides
 * what is read. A pin holding nothing still counts as a pin: the key reads as absent.
 */
#include "platform/store/PinnedStore.h"

namespace engine {

void PinnedStore::Pin(const std::string& key, StoreValue value) {
    below_.Set(key, value);
    pinned_[key] = std::move(value);
}

void PinnedStore::Hold(const std::string& key, std::optional<StoreValue> value) { pinned_[key] = std::move(value); }

std::optional<StoreValue> PinnedStore::Find(const std::string& key) const {
    if (auto it = pinned_.find(key); it != pinned_.end()) return it->second;
    return below_.Find(key);
}

void PinnedStore::Set(const std::string& key, StoreValue value) {
    // Copied into the pin first, because the next line moves the value away.
    if (auto it = pinned_.find(key); it != pinned_.end()) it->second = value;
    below_.Set(key, std::move(value));
}

void PinnedStore::Delete(const std::string& key) {
    if (auto it = pinned_.find(key); it != pinned_.end()) it->second.reset();
    below_.Delete(key);
}

void PinnedStore::DeleteAll() {
    for (auto& [key, value] : pinned_) value.reset();
    below_.DeleteAll();
}

std::vector<StoreEntry> PinnedStore::Keys() const {
    std::map<std::string, StoreValue> all;
    for (StoreEntry& e : below_.Keys()) all.emplace(std::move(e.key), std::move(e.value));
    // Pins win over the copied entries: a=1, b=2 beneath with a pinned to 5 and b to nothing lists
    // only a=5.
    for (const auto& [key, value] : pinned_) {
        if (value) all[key] = *value;
        else all.erase(key);
    }
    std::vector<StoreEntry> out;
    out.reserve(all.size());
    for (auto& [key, value] : all) out.push_back({key, std::move(value)});
    return out;
}

void PinnedStore::Update(const std::string& key, const Change& change) {
    auto it = pinned_.find(key);
    if (it == pinned_.end()) {
        below_.Update(key, change);
        return;
    }
    // The change sees the pinned value; what it makes is pinned and written beneath.
    it->second = change(it->second);
    if (it->second) below_.Set(key, *it->second);
    else below_.Delete(key);
}

}  // namespace engine
