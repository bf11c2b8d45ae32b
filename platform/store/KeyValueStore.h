#pragma once
// The persistent key-value store: settings and progress as int, float and string values under
// string keys. A key holds exactly one value of one type; setting it with another type replaces
// it, and reading it as another type gives the caller's default.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class StoreType { Int, Float, String };

// Stable names, also the codes written to the store file: "int", "float", "string".
const char* StoreTypeName(StoreType type);
std::optional<StoreType> StoreTypeFromName(std::string_view name);

using StoreValue = std::variant<int, float, std::string>;  // index order matches StoreType

StoreType TypeOf(const StoreValue& value);

struct StoreEntry {
    std::string key;
    StoreValue value;
    StoreType type() const { return TypeOf(value); }
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The one primitive reads and writes; the typed calls below are built on them.
    virtual std::optional<StoreValue> Find(const std::string& key) const = 0;
    virtual void Set(const std::string& key, StoreValue value) = 0;
    virtual void Delete(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes everything written so far durable. Stores that write through make it cheap.
    virtual void Save() = 0;
    // Every entry, sorted by key (for dumps and tests).
    virtual std::vector<StoreEntry> Keys() const = 0;

    // A read-modify-write as one step: `change` gets the key's value (or nothing) and
    // returns what the key holds after (nothing: no key). Another game or race writing the
    // same store file cannot come between the read and the write, so no update is lost.
    using Change = std::function<std::optional<StoreValue>(const std::optional<StoreValue>&)>;
    virtual void Update(const std::string& key, const Change& change);
    // Adds `delta` to an int key (`start` when it holds no int yet), kept within the range
    // of an int; returns the sum stored.
    int AddInt(const std::string& key, int delta, int start = 0);

    bool Has(const std::string& key) const { return Find(key).has_value(); }
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value) { Set(key, value); }
    void SetFloat(const std::string& key, float value) { Set(key, value); }
    void SetString(const std::string& key, const std::string& value) { Set(key, value); }
};

// Keeps everything in memory; what tests and a store-less run use.
class MemoryStore final : public KeyValueStore {
public:
    std::optional<StoreValue> Find(const std::string& key) const override;
    void Set(const std::string& key, StoreValue value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Save() override {}
    std::vector<StoreEntry> Keys() const override;

private:
    std::map<std::string, StoreValue> values_;
};

// The player's store file: $XDG_DATA_HOME/vanta/store.db, else ~/.local/share/vanta/store.db.
// Creates the folder. Without either variable, "vanta-store.db" in the working folder.
std::string DefaultStorePath();

}  // namespace engine
