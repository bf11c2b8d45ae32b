#ifdef __EMSCRIPTEN__
#include "platform/web/SyncedStore.h"

#include <emscripten.h>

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
