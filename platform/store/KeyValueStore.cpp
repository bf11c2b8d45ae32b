/*
 * Gives typed reads and read-change-write on top of a store's basic operations, along with an
 * in-memory store and the default file location. The getters and Update work through Find, Set and
 * Delete, and MemoryStore implements those over its own container. A value of another type is
 * never converted on reading: the caller gets the default instead.
 */
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <system_error>

namespace engine {

const char* StoreTypeName(StoreType type) {
    switch (type) {
        case StoreType::Int: return "int";
        case StoreType::Float: return "float";
        case StoreType::String: return "string";
    }
    return "int";
}

std::optional<StoreType> StoreTypeFromName(std::string_view name) {
    if (name == "int") return StoreType::Int;
    if (name == "float") return StoreType::Float;
    if (name == "string") return StoreType::String;
    return std::nullopt;
}

// Relies on StoreType's values following the order of StoreValue's alternatives; change one and
// the other must change with it.
StoreType TypeOf(const StoreValue& value) { return static_cast<StoreType>(value.index()); }

// A stored float 3.0 read here yields defaultValue, not 3.
int KeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    auto value = Find(key);
    if (value && std::holds_alternative<int>(*value)) return std::get<int>(*value);
    return defaultValue;
}

float KeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
    auto value = Find(key);
    if (value && std::holds_alternative<float>(*value)) return std::get<float>(*value);
    return defaultValue;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto value = Find(key);
    if (value && std::holds_alternative<std::string>(*value)) return std::get<std::string>(*value);
    return defaultValue;
}

// The callback sees nullopt for a missing key and returns nullopt to remove it. If the key was
// missing and stays so, the store is not touched.
void KeyValueStore::Update(const std::string& key, const Change& change) {
    const std::optional<StoreValue> now = Find(key);
    const std::optional<StoreValue> next = change(now);
    if (next) Set(key, *next);
    else if (now) Delete(key);
}

int KeyValueStore::AddInt(const std::string& key, int delta, int start) {
    int sum = 0;
    Update(key, [&](const std::optional<StoreValue>& now) -> std::optional<StoreValue> {
        // A missing key or a value that isn't an int counts as start, and the int result replaces
        // it: start 10 and delta 5 store 15.
        const long long base = now && std::holds_alternative<int>(*now) ? std::get<int>(*now) : start;
        // Adding in long long and then clamping makes the total stick at the int limits:
        // 2147483647 plus 1 stays 2147483647.
        sum = static_cast<int>(std::clamp<long long>(base + delta, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
        return sum;
    });
    return sum;
}

std::optional<StoreValue> MemoryStore::Find(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryStore::Set(const std::string& key, StoreValue value) { values_[key] = std::move(value); }

void MemoryStore::Delete(const std::string& key) { values_.erase(key); }

void MemoryStore::DeleteAll() { values_.clear(); }

std::vector<StoreEntry> MemoryStore::Keys() const {
    std::vector<StoreEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

// XDG_DATA_HOME=/data gives /data/vanta/store.db; otherwise a non-empty HOME gets
// .local/share/vanta/store.db beneath it. With neither, the bare file name resolves against the
// working directory.
std::string DefaultStorePath() {
    namespace fs = std::filesystem;
    fs::path folder;
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        folder = fs::path(xdg) / "vanta";
    } else if (home && *home) {
        folder = fs::path(home) / ".local" / "share" / "vanta";
    } else {
        return "vanta-store.db";
    }
    // Passing an error_code makes a folder that can't be created come back as a code rather than
    // an exception.
    std::error_code ec;
    fs::create_directories(folder, ec);  // a failure shows when the store is opened
    return (folder / "store.db").string();
}

}  // namespace engine
