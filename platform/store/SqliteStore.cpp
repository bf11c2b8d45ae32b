#include "platform/store/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/core/Log.h"

namespace engine {

namespace {

// Marks a file as ours in the SQLite header ("VNTA"), and the layout of the table in it.
constexpr int kApplicationId = 0x564E5441;
// TryOpen accepts only this exact version and reports any other as not a store, which gets the
// file moved aside. Raising the number therefore needs a conversion of old files ahead of that
// check.
constexpr int kSchemaVersion = 1;

// A row fills only the value column that its type names; the other two stay NULL.
constexpr const char* kCreateSchema =
    "CREATE TABLE kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " int_value INTEGER,"
    " real_value REAL,"
    " text_value TEXT"
    ") WITHOUT ROWID";

// Must name the table's columns in the order of the statement above, since TryOpen compares them
// one by one.
constexpr const char* kColumns[] = {"key", "type", "int_value", "real_value", "text_value"};

// Errors that say something about the machine (locks, permissions, disk) rather than about
// the file's contents: the file may be perfectly good, so it must not be moved aside.
bool IsEnvironmentError(int rc) {
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_AUTH: return true;
        default: return false;
    }
}

// Runs a query that yields one integer (or text) in its first column.
int QueryInt(sqlite3* db, const char* sql, int* rcOut) {
    sqlite3_stmt* stmt = nullptr;
    int value = 0;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            // No row is not an error: the result is then 0 with SQLITE_OK.
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    *rcOut = rc;
    return value;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // The explicit length keeps zero bytes inside the text, and SQLITE_TRANSIENT makes SQLite copy
    // it, so the string need not outlive the call.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    // Text is fetched before its byte count because fetching may convert the value and change its
    // length. NULL reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Reads the (type, int, real, text) columns starting at `first`; an unknown type code (a file
// edited by hand) reads as no value at all.
std::optional<StoreValue> ColumnValue(sqlite3_stmt* stmt, int first) {
    std::optional<StoreValue> value;
    auto type = StoreTypeFromName(ColumnText(stmt, first));
    if (!type) return value;
    // The value columns follow the type in a fixed order, so `first` is 0 for the lookup by key
    // and 1 for the full listing, where the key comes first.
    switch (*type) {
        case StoreType::Int: value.emplace(std::in_place_type<int>, sqlite3_column_int(stmt, first + 1)); break;
        case StoreType::Float:
            value.emplace(std::in_place_type<float>, static_cast<float>(sqlite3_column_double(stmt, first + 2)));
            break;
        case StoreType::String: value.emplace(std::in_place_type<std::string>, ColumnText(stmt, first + 3)); break;
    }
    return value;
}

// Statements are reused; this puts one back to its unbound start whatever happened.
struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        if (!stmt) return;
        // A query left on a row would hold its read transaction open. Column values must be copied
        // out before this runs, as a reset invalidates them.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

struct SqliteStore::Handles {
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* deleteAll = nullptr;
    sqlite3_stmt* all = nullptr;
};

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)), h_(std::make_unique<Handles>()) {
    std::error_code ec;
    auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    constexpr int kReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // A device or a pipe is never opened as a store: SQLite would write over it and make its
    // journal beside it.
    struct stat st {};
    const bool special = path_ != ":memory:" && ::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    OpenResult result = special ? OpenResult::Failed : TryOpen(path_, kReadWrite);
    if (result == OpenResult::NotAStore) {
        Close();
        MoveAside();
        result = movedAside_.empty() ? OpenResult::Failed : TryOpen(path_, kReadWrite);
    }
    if (result == OpenResult::Failed && !special && std::filesystem::exists(path_, ec)) {
        // A good store on a read-only mount or a full disk: read it as it is. Without the
        // right to make its side files, only an immutable open reads it at all.
        Close();
        result = TryOpen(path_, SQLITE_OPEN_READONLY);
        if (result != OpenResult::Ok) {
            Close();
            std::string uri = "file:";
            for (char c : path_) {
                if (c == '%') uri += "%25";
                else if (c == '?') uri += "%3F";
                else if (c == '#') uri += "%23";
                else uri += c;
            }
            result = TryOpen(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        }
        if (result != OpenResult::Ok) result = OpenResult::Failed;  // never moved aside from here
    }
    if (result == OpenResult::Ok) {
        persistent_ = true;
        writable_ = sqlite3_db_readonly(h_->db, "main") == 0;
        if (!writable_)
            problem_ = "The store file '" + path_ +
                       "' can be read but not written; changes are kept in memory for this run only.";
    } else {
        Close();
        problem_ = "Could not open the store file '" + path_ +
                   "'; settings and progress are kept in memory for this run only.";
        Log::Error(problem_);
        TryOpen(":memory:", kReadWrite);
        writable_ = true;  // the memory store takes every write
    }
    if (!writable_) Log::Warning(problem_);
    if (!Prepare()) Report("preparing the store's statements");
}

SqliteStore::~SqliteStore() { Close(); }

SqliteStore::OpenResult SqliteStore::TryOpen(const std::string& file, int flags) {
    std::error_code ec;
    const bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
    bool existed = file != ":memory:" && std::filesystem::exists(file, ec);
    int rc = sqlite3_open_v2(file.c_str(), &h_->db, flags, nullptr);
    if (rc != SQLITE_OK) return existed && !IsEnvironmentError(rc) ? OpenResult::NotAStore : OpenResult::Failed;
    // Games and races sharing a file wait their turn to write rather than fail.
    sqlite3_busy_timeout(h_->db, 10000);

    // The first read of the header is where garbage bytes show up (SQLITE_NOTADB).
    int tables = QueryInt(h_->db, "SELECT count(*) FROM sqlite_master", &rc);
    if (rc != SQLITE_OK) return IsEnvironmentError(rc) ? OpenResult::Failed : OpenResult::NotAStore;

    if (tables == 0) {
        // A new (or empty) file: make it ours.
        if (readOnly) return OpenResult::Failed;
        std::string init = "BEGIN IMMEDIATE; PRAGMA application_id = " + std::to_string(kApplicationId) +
                           "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; " +
                           kCreateSchema + "; COMMIT;";
        if (!Exec(init.c_str())) {
            Exec("ROLLBACK");
            return OpenResult::Failed;
        }
    } else {
        if (QueryInt(h_->db, "PRAGMA application_id", &rc) != kApplicationId || rc != SQLITE_OK)
            return OpenResult::NotAStore;
        if (QueryInt(h_->db, "PRAGMA user_version", &rc) != kSchemaVersion || rc != SQLITE_OK)
            return OpenResult::NotAStore;

        sqlite3_stmt* info = nullptr;
        rc = sqlite3_prepare_v2(h_->db, "PRAGMA table_info(kv)", -1, &info, nullptr);
        size_t column = 0;
        bool matches = rc == SQLITE_OK;
        while (matches && sqlite3_step(info) == SQLITE_ROW) {
            matches = column < std::size(kColumns) && ColumnText(info, 1) == kColumns[column];
            ++column;
        }
        sqlite3_finalize(info);
        if (!matches || column != std::size(kColumns)) return OpenResult::NotAStore;

        // A damaged page somewhere in an otherwise good-looking file.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(h_->db, "PRAGMA quick_check", -1, &check, nullptr);
        bool ok = rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW && ColumnText(check, 0) == "ok";
        sqlite3_finalize(check);
        if (!ok) return OpenResult::NotAStore;
    }

    // Write-ahead log with normal syncing: a commit is in the log before the call returns, so a
    // killed process loses nothing, and a Set costs no full fsync.
    if (!readOnly) {
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = NORMAL");
    }
    return OpenResult::Ok;
}

// Statements go before the connection they belong to. Finalizing null does nothing and the
// pointers are cleared, so a second call is harmless.
void SqliteStore::Close() {
    for (sqlite3_stmt** stmt : {&h_->find, &h_->upsert, &h_->remove, &h_->deleteAll, &h_->all}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (h_->db) sqlite3_close_v2(h_->db);
    h_->db = nullptr;
}

// Stops at the first statement that fails, leaving the later ones null. The numbered parameters
// are the positions that Find, Set and Delete bind.
bool SqliteStore::Prepare() {
    auto prepare = [this](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(h_->db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    };
    return prepare("SELECT type, int_value, real_value, text_value FROM kv WHERE key = ?1", &h_->find) &&
           prepare("INSERT OR REPLACE INTO kv (key, type, int_value, real_value, text_value) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                   &h_->upsert) &&
           prepare("DELETE FROM kv WHERE key = ?1", &h_->remove) &&
           prepare("DELETE FROM kv", &h_->deleteAll) &&
           prepare("SELECT key, type, int_value, real_value, text_value FROM kv ORDER BY key", &h_->all);
}

void SqliteStore::MoveAside() {
    namespace fs = std::filesystem;
    std::string base = path_ + ".corrupt-" + Timestamp();
    std::string aside = base;
    std::error_code ec;
    // The timestamp has one-second resolution, so a second file moved within it gets ".1", the
    // next ".2".
    for (int n = 1; fs::exists(aside, ec); ++n) aside = base + "." + std::to_string(n);

    fs::rename(path_, aside, ec);
    if (ec) {
        Log::Error("The store file '" + path_ + "' is not a readable store and could not be moved to '" +
                        aside + "': " + ec.message());
        return;
    }
    // The side files belong to the bad file, not to the fresh one.
    for (const char* suffix : {"-wal", "-journal"}) {
        // A write-ahead log left under the old name could be taken for the new database's own.
        if (fs::exists(path_ + suffix, ec)) fs::rename(path_ + suffix, aside + suffix, ec);
    }
    // The shared-memory file is only an index of the log, which SQLite rebuilds, so it is not
    // kept.
    fs::remove(path_ + "-shm", ec);
    movedAside_ = aside;
    Log::Warning("The store file '" + path_ + "' is not a readable store; moved it to '" + aside +
                      "' and started a new one.");
}

bool SqliteStore::Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(h_->db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

// The message describes the connection's latest call, so report before making another one.
void SqliteStore::Report(const char* what) const {
    Log::Error(std::string("Store '") + path_ + "': " + what + " failed: " +
                    (h_->db ? sqlite3_errmsg(h_->db) : "no database"));
}

// Records only the first failure, and none for a read-only store, whose problem is already stated.
// `writable_` stays true, so later writes still try the file.
void SqliteStore::Unsaved(const std::string& what) {
    if (!writeFailed_ && writable_) {
        writeFailed_ = true;
        problem_ = "Store '" + path_ + "': " + what + " failed (" + (h_->db ? sqlite3_errmsg(h_->db) : "no database") +
                   "); changes are kept in memory for this run only.";
    }
}

std::optional<StoreValue> SqliteStore::Find(const std::string& key) const {
    // The overlay wins over the file. An entry without a value marks a deleted key, so returning
    // it reports the key as missing although its row may still exist.
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    if (!h_->find || unsavedDeleteAll_) return std::nullopt;
    Reset reset{h_->find};
    BindText(h_->find, 1, key);
    int rc = sqlite3_step(h_->find);
    // The result is built before `reset` is destroyed, while the row is still current.
    if (rc == SQLITE_ROW) return ColumnValue(h_->find, 0);
    if (rc != SQLITE_DONE) Report("reading a key");
    return std::nullopt;
}

void SqliteStore::Set(const std::string& key, StoreValue value) {
    if (writable_ && h_->upsert) {
        Reset reset{h_->upsert};
        BindText(h_->upsert, 1, key);
        // Not copied, because the type names are literals. The value columns not bound below stay
        // NULL, since Reset cleared the previous bindings.
        sqlite3_bind_text(h_->upsert, 2, StoreTypeName(TypeOf(value)), -1, SQLITE_STATIC);
        if (auto* i = std::get_if<int>(&value)) sqlite3_bind_int(h_->upsert, 3, *i);
        if (auto* f = std::get_if<float>(&value)) sqlite3_bind_double(h_->upsert, 4, *f);
        if (auto* s = std::get_if<std::string>(&value)) BindText(h_->upsert, 5, *s);
        if (sqlite3_step(h_->upsert) == SQLITE_DONE) {
            // Kept over the file too while an earlier delete-all is still pending there.
            if (unsavedDeleteAll_) unsaved_[key] = std::move(value);
            else unsaved_.erase(key);
            return;
        }
        Report("writing a key");
        Unsaved("writing a key");
    }
    // Reached when the file refused the write or cannot take one; `value` has not been moved from
    // on the way here.
    unsaved_[key] = std::move(value);
}

void SqliteStore::Delete(const std::string& key) {
    if (writable_ && h_->remove) {
        Reset reset{h_->remove};
        BindText(h_->remove, 1, key);
        // Deleting a key that has no row also ends in SQLITE_DONE.
        if (sqlite3_step(h_->remove) == SQLITE_DONE) {
            unsaved_.erase(key);
            return;
        }
        Report("deleting a key");
        Unsaved("deleting a key");
    }
    // Erasing the entry would let the file's old row show through again, so a marker is stored.
    unsaved_[key] = std::nullopt;
}

void SqliteStore::DeleteAll() {
    // Earlier overlay entries are wiped whether or not the file can be cleared.
    unsaved_.clear();
    if (writable_ && h_->deleteAll) {
        Reset reset{h_->deleteAll};
        if (sqlite3_step(h_->deleteAll) == SQLITE_DONE) {
            unsavedDeleteAll_ = false;
            return;
        }
        Report("deleting all keys");
        Unsaved("deleting all keys");
    }
    // Hides every row still in the file; later Sets stay visible through the overlay.
    unsavedDeleteAll_ = true;
}

void SqliteStore::Update(const std::string& key, const Change& change) {
    // BEGIN IMMEDIATE takes the file's write lock before the read: a second writer waits
    // (up to the busy timeout) until this one has committed, then reads what it wrote.
    const bool inTransaction = writable() && h_->db && persistent_ && Exec("BEGIN IMMEDIATE");
    if (writable() && persistent_ && !inTransaction) Unsaved("locking the store for an update");
    const std::optional<StoreValue> now = Find(key);
    const std::optional<StoreValue> next = change(now);
    if (next) Set(key, *next);
    else if (now) Delete(key);
    if (inTransaction && !Exec("COMMIT")) {
        Report("committing an update");
        Exec("ROLLBACK");
        Unsaved("committing an update");
        unsaved_[key] = next;
    }
}

// A passive checkpoint does not wait for other connections and copies what it can.
void SqliteStore::Save() {
    // Every write is already committed; this folds the log back into the main file.
    if (h_->db && persistent_) sqlite3_wal_checkpoint_v2(h_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

std::vector<StoreEntry> SqliteStore::Keys() const {
    std::map<std::string, StoreValue> merged;
    if (h_->all && !unsavedDeleteAll_) {
        Reset reset{h_->all};
        int rc;
        while ((rc = sqlite3_step(h_->all)) == SQLITE_ROW) {
            // Rows of unknown type are left out, as in Find.
            if (auto value = ColumnValue(h_->all, 1)) merged.emplace(ColumnText(h_->all, 0), std::move(*value));
        }
        if (rc != SQLITE_DONE) Report("listing the keys");
    }
    // With a=1 and b=2 in the file, and b deleted and c=3 in the overlay, the result is a=1, c=3.
    // Merging in a map keeps the keys sorted.
    for (const auto& [key, value] : unsaved_) {
        if (value) merged[key] = *value;
        else merged.erase(key);
    }
    std::vector<StoreEntry> entries;
    entries.reserve(merged.size());
    for (auto& [key, value] : merged) entries.push_back({key, std::move(value)});
    return entries;
}

}  // namespace engine
