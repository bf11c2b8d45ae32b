#pragma once
// The store in a web page: the same store file (SqliteStore) in the page's file system, whose
// folder is kept in the browser's IndexedDB. The page's file system lives in memory, so every
// write is followed by copying the folder to IndexedDB: closing the tab a moment after a race
// paid loses nothing. The same goes for the game's own files written into that folder (a
// saved replay, the time-trial ghost): closing the tab after "Replay saved" keeps the replay.
// The page reads the folder back from IndexedDB before the game starts.
#include <string>

#include "platform/store/KeyValueStore.h"

namespace engine::web {

class SyncedStore final : public KeyValueStore {
public:
    explicit SyncedStore(KeyValueStore& file) : file_(file) {}

    std::optional<StoreValue> Find(const std::string& key) const override { return file_.Find(key); }
    void Set(const std::string& key, StoreValue value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Save() override;
    std::vector<StoreEntry> Keys() const override { return file_.Keys(); }
    void Update(const std::string& key, const Change& change) override;

    // Copies the page's store folder to IndexedDB (at once; the copy finishes on its own).
    static void Sync();
    // From now on every file written into or removed from `folder` (the store's folder) is
    // copied on to IndexedDB as well.
    static void KeepFilesIn(const std::string& folder);

private:
    KeyValueStore& file_;
};

}  // namespace engine::web
