#pragma once
// The game's one door to saved settings and progress: Store::GetInt("Currency"), ... Every call
// forwards to the current store. Until the program opens the store file that is an in-memory
// store, so tests and tools that never call Use() start from a clean slate.
#include <cstdint>
#include <string>

#include "platform/store/KeyValueStore.h"

namespace engine {

class Store {
public:
    // Makes `store` the current one (not owned); nullptr goes back to the built-in memory store.
    static void Use(KeyValueStore* store);
    static KeyValueStore& Current();

    static bool Has(const std::string& key) { return Current().Has(key); }
    static int GetInt(const std::string& key, int defaultValue = 0) { return Current().GetInt(key, defaultValue); }
    static float GetFloat(const std::string& key, float defaultValue = 0.f) {
        return Current().GetFloat(key, defaultValue);
    }
    static std::string GetString(const std::string& key, const std::string& defaultValue = "") {
        return Current().GetString(key, defaultValue);
    }
    static void SetInt(const std::string& key, int value) { ++writes_; Current().SetInt(key, value); }
    static void SetFloat(const std::string& key, float value) { ++writes_; Current().SetFloat(key, value); }
    static void SetString(const std::string& key, const std::string& value) {
        ++writes_;
        Current().SetString(key, value);
    }
    static void Delete(const std::string& key) { ++writes_; Current().Delete(key); }
    // Read-modify-writes in one step (see KeyValueStore::Update).
    static void Update(const std::string& key, const KeyValueStore::Change& change) {
        ++writes_;
        Current().Update(key, change);
    }
    static int AddInt(const std::string& key, int delta, int start = 0) {
        ++writes_;
        return Current().AddInt(key, delta, start);
    }
    static void DeleteAll() { ++writes_; Current().DeleteAll(); }
    // Counts the writes made through here and the stores put in use: what reads it once a
    // frame keeps its copy until the count moves.
    static uint64_t writes() { return writes_; }
    static void Save() { Current().Save(); }

private:
    static inline thread_local uint64_t writes_ = 0;  // counted per thread, as its world runs
};

}  // namespace engine
