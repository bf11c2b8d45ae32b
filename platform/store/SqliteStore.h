#pragma once
// The store on disk: one SQLite file, one table, one row a key. Every Set, Delete and
// DeleteAll is its own transaction, so a value is on disk the moment the call returns and a
// crash or kill afterwards never loses it; an Update reads and writes in one. Keys and values only ever travel as bound
// parameters of prepared statements.
//
// A store that can be read but not written (a read-only file or mount, a full disk) is still
// read: what the run writes is then kept in memory over it, and problem() says so.
//
// A file that is not one of our stores (garbage bytes, a damaged database, somebody else's
// schema) is never overwritten: it is renamed to "<file>.corrupt-<timestamp>", a warning names
// both paths, and a fresh store starts in its place.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/store/KeyValueStore.h"

namespace engine {

class SqliteStore final : public KeyValueStore {
public:
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<StoreValue> Find(const std::string& key) const override;
    void Set(const std::string& key, StoreValue value) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    void Save() override;
    std::vector<StoreEntry> Keys() const override;
    // In one write transaction of the file.
    void Update(const std::string& key, const Change& change) override;

    const std::string& path() const { return path_; }
    // False when even a fresh file could not be made; the store then lives in memory only.
    bool persistent() const { return persistent_; }
    // False when the file was opened for reading only, or a write to it has failed.
    bool writable() const { return writable_ && !writeFailed_; }
    // What keeps values from reaching the file (the first such thing), or empty.
    const std::string& problem() const { return problem_; }
    // Where a bad file was moved to while opening, or empty.
    const std::string& movedAsidePath() const { return movedAside_; }

private:
    enum class OpenResult { Ok, NotAStore, Failed };
    OpenResult TryOpen(const std::string& file, int flags);
    void Unsaved(const std::string& what);
    void Close();
    bool Prepare();
    void MoveAside();
    bool Exec(const char* sql);
    void Report(const char* what) const;

    std::string path_;
    std::string movedAside_;
    bool persistent_ = false;
    bool writable_ = false;
    bool writeFailed_ = false;
    std::string problem_;
    // Writes the file refused, kept for this run: a key's value, or nothing once deleted.
    std::map<std::string, std::optional<StoreValue>> unsaved_;
    bool unsavedDeleteAll_ = false;
    // The open database and its prepared statements; SQLite's own types stay in the .cpp.
    struct Handles;
    std::unique_ptr<Handles> h_;
};

}  // namespace engine
