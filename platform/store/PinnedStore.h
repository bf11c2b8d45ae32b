#pragma once
// A store over another that holds some keys fixed for as long as it is in use: a pinned key
// reads the value it was pinned to, whatever the store beneath holds by then, while every
// write still reaches the store beneath. A race pins the options it was started with, so that
// another game or race writing the same store file meanwhile cannot change what it races.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/KeyValueStore.h"

namespace engine {

class PinnedStore final : public KeyValueStore {
public:
    explicit PinnedStore(KeyValueStore& below) : below_(below) {}

    // Writes `value` beneath and holds the key at it from now on.
    void Pin(const std::string& key, StoreValue value);
    // Holds the key at `value` (nothing: no key) for this run only, leaving what the store
    // beneath holds as it is.
    void Hold(const std::string& key, std::optional<StoreValue> value);

    std::optional<StoreValue> Find(const std::string& key) const override;
    // A write to a pinned key moves its pin too: it is this run's own choice.
    void Set(const std::string& key, StoreValue value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Save() override { below_.Save(); }
    std::vector<StoreEntry> Keys() const override;
    void Update(const std::string& key, const Change& change) override;

private:
    KeyValueStore& below_;
    // Nothing: the run deleted the key.
    std::map<std::string, std::optional<StoreValue>> pinned_;
};

}  // namespace engine
