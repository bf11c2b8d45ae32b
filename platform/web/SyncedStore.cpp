#ifdef __EMSCRIPTEN__
#include "platform/web/SyncedStore.h"

#include <emscripten.h>

#include <filesystem>

#include "platform/core/App.h"

namespace engine::web {

void SyncedStore::Sync() {
    // One copy at a time: a write while one runs asks for another once it is done, so the
    // last write always reaches IndexedDB.
    EM_ASM({
        const store = Module.vantaStore || (Module.vantaStore = {busy : false, again : false, done : 0});
        const run = function() {
            store.busy = true;
            store.again = false;
            FS.syncfs(false, function(error) {
                store.busy = false;
                if (error) console.warn('vanta: the store could not be kept in IndexedDB: ' + error);
                else store.done++;
                if (store.again) run();
            });
        };
        if (store.busy) store.again = true;
        else run();
    });
}

void SyncedStore::KeepFilesIn(const std::string& folder) {
    const std::filesystem::path kept = std::filesystem::path(folder).lexically_normal();
    File::SetChangeListener([kept](const std::string& path) {
        // Only a file under the kept folder lasts; anything else lives in the page's memory.
        const std::filesystem::path p = std::filesystem::path(path).lexically_normal();
        auto k = kept.begin(), i = p.begin();
        for (; k != kept.end() && i != p.end() && !k->empty(); ++k, ++i)
            if (*k != *i) return;
        if (k == kept.end() || k->empty()) Sync();
    });
}

void SyncedStore::Set(const std::string& key, StoreValue value) {
    file_.Set(key, std::move(value));
    Sync();
}

void SyncedStore::Delete(const std::string& key) {
    file_.Delete(key);
    Sync();
}

void SyncedStore::DeleteAll() {
    file_.DeleteAll();
    Sync();
}

void SyncedStore::Save() {
    file_.Save();
    Sync();
}

void SyncedStore::Update(const std::string& key, const Change& change) {
    file_.Update(key, change);
    Sync();
}

}  // namespace engine::web
#endif
