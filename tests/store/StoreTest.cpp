/*
 * Checks that the key-value stores keep the same contract in memory and in a SQLite file, first
 * through the C++ classes and then through the `vanta` program run as a separate process.
 * Parameterised tests run one body against several store kinds, or against several ways of making
 * a file unwritable; fixture tests cover reopening, killed and concurrent processes, pinned keys
 * and unusable files. Each fixture's SetUp wipes a folder named after the running test and builds
 * its paths there, so tests share no files. Where a test takes away rights or mounts a disk, these
 * must be given back afterwards, or the next run cannot wipe that folder.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/Store.h"
#include "tests/support/Program.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/PinnedStore.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A fresh folder per test under the build's test output.
fs::path TestFolder() {
    // Needs a running test, because current_test_info() is null outside one. Parameterised names
    // contain slashes, which would nest folders: "Stores/AnyStoreTest" plus
    // "EveryTypeKeepsItsValueExactly/Memory" becomes the single folder
    // "Stores_AnyStoreTest.EveryTypeKeepsItsValueExactly_Memory".
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path folder = fs::path(VANTA_TEST_OUTPUT_DIR) / "store" / name;
    // Wiping comes first so that no store from an earlier run is opened by mistake. It throws if
    // something inside cannot be removed, such as an immutable file or a live mount.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Binary mode and reading up to end of file keep NUL bytes, so the result can be compared byte for
// byte. A file that does not exist reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before the caller goes on to open the file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Holds both kinds of quote, a semicolon and a comment mark, so it would break any SQL statement
// it was pasted into as text. It works as an ordinary key only if the store passes it as data.
const std::string kHostileKey = "'; DROP TABLE kv; --\"";

// ---- the same behaviour from every store --------------------------------------------------

struct StoreKind {
    // Becomes the last part of the test's name, so it must be unique and made of characters
    // GoogleTest allows there.
    const char* name;
    // Builds a new store for one test; a store that needs no file ignores the folder.
    std::function<std::unique_ptr<KeyValueStore>(const fs::path& folder)> make;
    // GoogleTest finds this by argument-dependent lookup and prints the name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }
};

// Runs each test body once per StoreKind. Tests see only the KeyValueStore interface, so what they
// expect is the contract that the stores have in common.
class AnyStoreTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        store = GetParam().make(TestFolder());
    }
    std::unique_ptr<KeyValueStore> store;
};

TEST_P(AnyStoreTest, EveryTypeKeepsItsValueExactly) {
    // The explicit length keeps the NUL and the "b"; built from the bare literal, the string would
    // end after "a".
    const std::string withNul("a\0b", 3);
    // Picks values that a careless conversion would change: both int limits, a float close to the
    // largest, a subnormal one (1e-40f), text with a NUL inside. 0, the empty string and the empty
    // key must count as present, not as missing. The keys are all different, which the count at
    // the end relies on.
    struct Case {
        std::string key;
        StoreValue value;
    } cases[] = {
        {"Currency", 1250},          {"min", INT_MIN},           {"max", INT_MAX},
        {"zero", 0},                 {"Volume", 0.1f},           {"huge", 3.4e38f},
        {"tiny", 1e-40f},            {"negative", -273.15f},     {"PlayerName", std::string("Rider")},
        {"empty", std::string("")},  {"unicode", std::string("Zoë ✓ 速い")},
        {"nul", withNul},            {"", std::string("empty key")},
        {kHostileKey, std::string("Robert'); DROP TABLE kv;--")},
    };
    // Everything is written before anything is read, so a write that damages another key's value
    // shows up too.
    for (const auto& c : cases) store->Set(c.key, c.value);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store->Has(c.key));
        // Stops the test here if the value is absent, because the next line dereferences the
        // optional.
        ASSERT_TRUE(store->Find(c.key).has_value());
        EXPECT_EQ(*store->Find(c.key), c.value);
    }
    EXPECT_EQ(store->GetInt("min"), INT_MIN);
    EXPECT_EQ(store->GetFloat("Volume"), 0.1f);
    EXPECT_EQ(store->GetString("nul"), withNul);
    EXPECT_EQ(store->Keys().size(), std::size(cases));
}

TEST_P(AnyStoreTest, MissingOrOtherTypeGivesTheDefault) {
    // The defaults below differ from what is stored, so a silent conversion cannot pass: 2.5 read
    // as an int would give 2 or 3, not 7, and 5 read as a float would not give 1.5.
    store->SetInt("i", 5);
    store->SetFloat("f", 2.5f);
    store->SetString("s", "text");
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetFloat("missing"), 0.f);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetInt("missing", 7), 7);
    EXPECT_EQ(store->GetInt("f", 7), 7);  // a float is not read as an int, not even rounded
    EXPECT_EQ(store->GetInt("s", 7), 7);
    EXPECT_EQ(store->GetFloat("i", 1.5f), 1.5f);
    EXPECT_EQ(store->GetFloat("s", 1.5f), 1.5f);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetString("f", "d"), "d");
    EXPECT_FALSE(store->Has("missing"));
}

TEST_P(AnyStoreTest, SettingAnotherTypeReplacesTheValue) {
    store->SetInt("key", 3);
    store->SetString("key", "three");
    // Getting -1 rather than 3 proves the int is gone and not merely hidden behind the string.
    EXPECT_EQ(store->GetInt("key", -1), -1);
    EXPECT_EQ(store->GetString("key"), "three");
    store->SetFloat("key", 3.5f);
    EXPECT_EQ(store->GetString("key", "gone"), "gone");
    // A key has one entry whatever types it has held, and that entry's type is the one written
    // last.
    auto keys = store->Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].type(), StoreType::Float);
    EXPECT_EQ(keys[0].value, StoreValue(3.5f));
}

TEST_P(AnyStoreTest, KeysAreSortedAndDeletesRemoveOnlyWhatTheySay) {
    store->SetInt("b", 2);
    store->SetString("a", "1");
    store->SetFloat("c", 3.f);
    store->SetInt(kHostileKey, 4);
    auto keys = store->Keys();
    ASSERT_EQ(keys.size(), 4u);
    // The strict comparison rules out duplicates as well as wrong order.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].key, keys[i].key);

    store->Delete(kHostileKey);  // deletes that one key, not the table
    // Deleting an absent key must change nothing and must not fail.
    store->Delete("never there");
    EXPECT_FALSE(store->Has(kHostileKey));
    EXPECT_EQ(store->GetInt("b"), 2);
    store->DeleteAll();
    EXPECT_TRUE(store->Keys().empty());
    store->SetInt("after", 1);  // the store still works after being emptied
    EXPECT_EQ(store->GetInt("after"), 1);
}

// Another store implementation joins all the tests above by adding a StoreKind here. The last
// lambda supplies the test name's suffix, "Memory" or "Sqlite".
INSTANTIATE_TEST_SUITE_P(
    Stores, AnyStoreTest,
    testing::Values(StoreKind{"Memory", [](const fs::path&) { return std::make_unique<MemoryStore>(); }},
                    StoreKind{"Sqlite",
                              [](const fs::path& folder) {
                                  return std::make_unique<SqliteStore>((folder / "store.db").string());
                              }}),
    [](const testing::TestParamInfo<StoreKind>& info) { return info.param.name; });

// ---- the file store -----------------------------------------------------------------------

class SqliteStoreTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        folder = TestFolder();
        // Only the path is set; nothing is created there, so each test decides what the store
        // finds when it opens.
        file = (folder / "store.db").string();
    }
    fs::path folder;
    std::string file;
};

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    {
        // The inner scope destroys this store before the second one opens the file, so the values
        // read below can come only from disk.
        SqliteStore store(file);
        EXPECT_TRUE(store.persistent());
        store.SetInt("Currency", 1250);
        store.SetFloat("MasterVolume", 0.75f);
        store.SetString("PlayerName", "Rider");
        // The odd key has to survive on disk as well, not only within one open store.
        store.SetInt(kHostileKey, 9);
        store.SetInt("Deleted", 1);
        store.Delete("Deleted");
        // no Save(): every write is already committed
    }
    SqliteStore store(file);
    EXPECT_EQ(store.GetInt("Currency"), 1250);
    EXPECT_EQ(store.GetFloat("MasterVolume"), 0.75f);
    EXPECT_EQ(store.GetString("PlayerName"), "Rider");
    EXPECT_EQ(store.GetInt(kHostileKey), 9);
    EXPECT_FALSE(store.Has("Deleted"));
    // An empty path means the file was recognised as a store and left where it was.
    EXPECT_TRUE(store.movedAsidePath().empty());
}

TEST_F(SqliteStoreTest, AValueWrittenBeforeAKillIsThere) {
    // The child dies without cleaning up, while the parent lives on to look at the file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqliteStore store(file);
        store.SetInt("Currency", 500);
        store.SetString("Unlocked", "yes");
        raise(SIGKILL);  // no destructor, no close, no checkpoint
        // Reached only if the signal could not be raised. The child then exits normally,
        // WIFSIGNALED is false and the parent's assertion fails.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Proves that the child really was killed; after a normal exit the reads below would show
    // nothing about sudden death.
    ASSERT_TRUE(WIFSIGNALED(status));
    SqliteStore store(file);
    EXPECT_EQ(store.GetInt("Currency"), 500);
    EXPECT_EQ(store.GetString("Unlocked"), "yes");
}

TEST_F(SqliteStoreTest, GamesSharingAStoreLoseNoUpdate) {
    // Four processes at once, each paying 100 rewards and offering its own lap times: every
    // reward is counted and the fastest lap is the one that stays.
    { SqliteStore(file).SetInt("Currency", 5); }
    // The total is exact: 5 + 4 * 100 * 10 = 4005. One lost update would leave it at least 10
    // short.
    constexpr int kGames = 4, kPays = 100;
    std::vector<pid_t> games;
    for (int g = 0; g < kGames; ++g) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child opens its own store after the fork, because a SQLite connection must not
            // be carried across one.
            SqliteStore store(file);
            for (int k = 0; k < kPays; ++k) {
                store.AddInt("Currency", 10);
                // Laps lie between 50 and 146. Game 1 at k = 2 offers 50 + (37 + 22) % 97 = 109,
                // while game 0 at k = 0 offers exactly 50, the least possible and so the expected
                // winner.
                const float lap = 50.f + static_cast<float>((g * 37 + k * 11) % 97);
                // The callback gets the current value, or nothing on the first call, and returns
                // the value to keep. Reading and writing have to be one step across processes;
                // otherwise a slower lap based on an old read could overwrite a faster one.
                store.Update("BestTime", [&](const std::optional<StoreValue>& now) -> std::optional<StoreValue> {
                    if (now && std::get<float>(*now) <= lap) return now;
                    return lap;
                });
            }
            // Reports through the exit code whether the store could still write, and leaves at
            // once so the child does not carry on with the parent's test run.
            _exit(store.writable() ? 0 : 1);
        }
        games.push_back(child);
    }
    // All children must have finished before the totals are read.
    for (pid_t child : games) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SqliteStore store(file);
    EXPECT_EQ(store.GetInt("Currency"), 5 + kGames * kPays * 10);
    EXPECT_EQ(store.GetFloat("BestTime"), 50.f);
    // A sum past the largest int stays the largest int rather than wrapping.
    store.SetInt("Currency", INT_MAX - 5);
    // INT_MAX - 5 plus 10 would pass the limit by 5, so the sum is held at INT_MAX.
    EXPECT_EQ(store.AddInt("Currency", 10), INT_MAX);
    // The third argument is the starting value for a missing key: 100 + 7 = 107.
    EXPECT_EQ(store.AddInt("Fresh", 7, 100), 107);
}

TEST_F(SqliteStoreTest, APinnedKeyKeepsItsValueWhileAnotherGameWritesTheFile) {
    // Two stores open on one file play the part of two games; PinnedStore wraps only the first,
    // and `other` shows what the file really holds.
    SqliteStore mine(file);
    SqliteStore other(file);
    PinnedStore pinned(mine);
    pinned.Pin("Laps", 2);
    EXPECT_EQ(other.GetInt("Laps"), 2) << "a pin is written to the file";
    other.SetInt("Laps", 5);
    other.SetInt("Currency", 7);
    EXPECT_EQ(pinned.GetInt("Laps"), 2) << "the other game's write does not reach a pinned key";
    EXPECT_EQ(pinned.GetInt("Currency"), 7) << "unpinned keys read the file";

    // The run's own writes move the pin and reach the file; so does a delete.
    pinned.SetInt("Laps", 3);
    EXPECT_EQ(pinned.GetInt("Laps"), 3);
    EXPECT_EQ(other.GetInt("Laps"), 3);
    // Update starts from the pinned value, 3, and moves the pin to 4. The 9 written next by the
    // other game therefore stays out of sight. The callback may dereference without a check
    // because the key is known to be present.
    pinned.Update("Laps", [](const std::optional<StoreValue>& now) -> std::optional<StoreValue> {
        return std::get<int>(*now) + 1;
    });
    other.SetInt("Laps", 9);
    EXPECT_EQ(pinned.GetInt("Laps"), 4);
    // Deleting through the pinned store pins the key's absence: the file holds 9 again after the
    // next line, yet Has() and Keys() still leave the key out.
    pinned.Delete("Laps");
    other.SetInt("Laps", 9);
    EXPECT_FALSE(pinned.Has("Laps"));
    const std::vector<StoreEntry> keys = pinned.Keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, "Currency");

    // A held key reads its hold and leaves the file's value alone.
    other.SetString("AutoAcceleration", "True");
    // Holding nothing makes the key look absent. Unlike Pin, Hold does not write to the file, as
    // the read through `other` confirms.
    pinned.Hold("AutoAcceleration", std::nullopt);
    EXPECT_FALSE(pinned.Has("AutoAcceleration"));
    EXPECT_EQ(other.GetString("AutoAcceleration"), "True");
}

TEST_F(SqliteStoreTest, AFileThatIsNotAStoreIsMovedAsideAndANewOneStarts) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(42);
    std::string garbage(8192, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    // A real SQLite file, but somebody else's.
    auto foreignDatabase = [&] {
        // Made in a separate file and closed before its bytes are read, so the case holds a
        // complete database whose tables are not a store's.
        fs::path other = folder / "other.db";
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 1)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return ReadFile(other);
    };
    // The cases go from plain noise to a valid database with the wrong tables. The header is built
    // with an explicit length of 16 because SQLite's magic text includes its closing NUL.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", garbage},
        {"text", "this is not a database\n"},
        {"truncated header", std::string("SQLite format 3\0", 16) + "\x10\x00", },
        {"foreign schema", foreignDatabase()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the good store that the previous case left. The files moved aside stay in the
        // folder, and the count at the end depends on that.
        fs::remove(file);
        WriteFile(file, c.bytes);
        // Must exist before the store is opened, because the warning is logged during opening.
        LogCapture log;
        std::string aside;
        {
            SqliteStore store(file);
            aside = store.movedAsidePath();
            ASSERT_FALSE(aside.empty());
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "The store file '" + file +
                                                             "' is not a readable store; moved it to '" + aside +
                                                             "' and started a new one."));
            // rfind with position 0 can match only at the start, so this is a prefix test: the
            // moved file stays beside the original under a longer name.
            EXPECT_EQ(aside.rfind(file + ".corrupt-", 0), 0u) << aside;
            EXPECT_TRUE(store.persistent());
            EXPECT_TRUE(store.Keys().empty());
            store.SetInt("Currency", 10);
        }
        EXPECT_EQ(ReadFile(aside), c.bytes);  // nothing of the old file is lost
        // The replacement must itself be recognised as a store, or every start would move the file
        // aside again.
        SqliteStore reopened(file);
        EXPECT_EQ(reopened.GetInt("Currency"), 10);
        EXPECT_TRUE(reopened.movedAsidePath().empty());
    }
    // Four bad files in (probably) the same second: four different names, all kept.
    int corrupt = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("store.db.corrupt-", 0) == 0 &&
            entry.path().extension() != ".db-wal")
            ++corrupt;
    EXPECT_EQ(corrupt, 4);
}

TEST_F(SqliteStoreTest, APathThatCannotBeAFileFallsBackToMemoryAndTouchesNothing) {
    fs::create_directories(file);  // a folder where the file should be
    // A file inside the folder shows whether the store emptied, moved or replaced what it found at
    // its path.
    WriteFile(fs::path(file) / "keep.txt", "mine");
    LogCapture log;
    SqliteStore store(file);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(store.movedAsidePath().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not open the store file '" + file +
                                                  "'; settings and progress are kept in memory for this run only."));
    // The fallback still has to work as a store for the rest of the run, even though nothing
    // reaches the disk.
    store.SetInt("Currency", 3);
    EXPECT_EQ(store.GetInt("Currency"), 3);
    EXPECT_EQ(ReadFile(fs::path(file) / "keep.txt"), "mine");
}

TEST(PrefsTest, ForwardsToTheStoreInUse) {
    MemoryStore mine;
    // Store keeps using the object behind this pointer, so `mine` must stay alive until Use is
    // called again.
    Store::Use(&mine);
    Store::SetInt("Currency", 40);
    Store::SetString("Name", "Ann");
    EXPECT_EQ(mine.GetInt("Currency"), 40);
    EXPECT_EQ(Store::GetString("Name"), "Ann");
    // The name holds a string, so the type rule applies through the static interface too and the
    // default comes back.
    EXPECT_EQ(Store::GetFloat("Name", 2.f), 2.f);
    Store::Use(nullptr);  // back to the built-in store, which never saw these
    EXPECT_FALSE(Store::Has("Currency"));
    EXPECT_EQ(mine.GetInt("Currency"), 40);
    Store::DeleteAll();
}

TEST(DefaultStorePathTest, FollowsXdgThenHome) {
    fs::path root = fs::path(VANTA_TEST_OUTPUT_DIR) / "store" / "default-path";
    fs::remove_all(root);
    // The environment belongs to the whole process, so both variables are saved here and put back
    // at the end. They are copied into strings because a pointer from getenv may not stay valid
    // after setenv.
    std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";

    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    EXPECT_EQ(DefaultStorePath(), (root / "xdg" / "vanta" / "store.db").string());
    // Asking for the path also creates the folder that will hold the file.
    EXPECT_TRUE(fs::is_directory(root / "xdg" / "vanta"));

    // A relative XDG_DATA_HOME is skipped, and the path then comes from HOME with .local/share
    // added.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", (root / "home").c_str(), 1);
    EXPECT_EQ(DefaultStorePath(), (root / "home" / ".local" / "share" / "vanta" / "store.db").string());
    EXPECT_TRUE(fs::is_directory(root / "home" / ".local" / "share" / "vanta"));

    // An empty saved text means the variable was unset or empty; in both cases it ends up unset.
    if (savedXdg.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (savedHome.empty()) unsetenv("HOME"); else setenv("HOME", savedHome.c_str(), 1);
}

// ---- the `vanta store` command ------------------------------------------------------------

vanta_test::ProgramOutput Vanta(const std::string& arguments) { return vanta_test::RunVanta(arguments); }

TEST_F(SqliteStoreTest, CommandLineSetsGetsAndDumps) {
    std::string store = "--store '" + file + "' ";
    // Arguments pass through a shell, hence the quoting inside them. Exit code 0 means done, 1
    // that the key is missing, and 2 that the command was refused: a number with trailing letters,
    // an int out of range, a float that is not a number, an unknown type or command, or a missing
    // argument. Order matters, because the last row reads what the earlier ones left.
    struct Case {
        std::string args;
        int exitCode;
        std::string out;
    } cases[] = {
        {"set Currency int 250", 0, ""},
        {"set MasterVolume float 0.1", 0, ""},
        {"set PlayerName string 'Zoë the Rider'", 0, ""},
        {"set \"'; DROP TABLE kv; --\\\"\" int 1", 0, ""},
        {"get Currency", 0, "250\n"},
        {"get MasterVolume", 0, "0.1\n"},
        {"get PlayerName", 0, "Zoë the Rider\n"},
        {"get Missing", 1, ""},
        {"set Currency int 12x", 2, ""},
        {"set Currency int 99999999999", 2, ""},
        {"set Currency float nan", 2, ""},
        {"set Currency double 1", 2, ""},
        {"get", 2, ""},
        {"frobnicate", 2, ""},
        {"get Currency", 0, "250\n"},  // the refused sets changed nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        vanta_test::ProgramOutput run = Vanta("store " + store + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Output is compared only for commands that succeed; for the others the exit code alone
        // decides.
        if (c.exitCode == 0) {
            EXPECT_EQ(run.out, c.out);
        }
    }
    vanta_test::ProgramOutput dump = Vanta("store " + store + "dump");
    ASSERT_EQ(dump.exitCode, 0);
    auto json = nlohmann::json::parse(dump.out);
    // Comparing parsed JSON ignores layout and key order but not values. The float must be dumped
    // as 0.1: widened to a double first, 0.1f would print as about 0.10000000149 and not match.
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "'; DROP TABLE kv; --\"": {"type": "int", "value": 1},
        "Currency": {"type": "int", "value": 250},
        "MasterVolume": {"type": "float", "value": 0.1},
        "PlayerName": {"type": "string", "value": "Zoë the Rider"}
    })"));
    EXPECT_EQ(Vanta("store " + store + "path").out, file + "\n");
    EXPECT_EQ(Vanta("store nothing").exitCode, 2);
}


// ---- stores that cannot be written ----------------------------------------------------------

// Each way a store can refuse writes. `prepare` makes the store file (holding Currency = 250
// where a store could be made at all) and then takes away the right to write it; it returns
// why the row cannot run on this machine, or an empty text. `undo` gives the right back.
struct Unwritable {
    // Also the suffix of the test's name, so it must be unique among the rows.
    const char* name;
    const char* file;  // the store file, within the test's folder
    bool readable;     // the old values can still be read
    std::function<std::string(const fs::path& folder, const std::string& file)> prepare;
    std::function<void(const fs::path& folder, const std::string& file)> undo;
    friend void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }
};

// Runs a command for its exit code alone and drops its output. The text goes to a shell, so
// callers put paths in single quotes.
int Shell(const std::string& command) { return vanta_test::RunProgram(command + " >/dev/null 2>&1").exitCode; }

// Uses the program rather than the class, so the process that had the file open has ended before
// the caller takes away the right to write. Empty text means success, the same convention as
// `prepare`.
std::string MakeStore(const std::string& file) {
    return vanta_test::RunVanta("store --store '" + file + "' set Currency int 250").exitCode == 0 ? ""
                                                                                                  : "could not make the store";
}

// A file system of its own lets a test make the disk read-only or full without touching anything
// outside the folder. The folder must exist before it can be mounted on.
std::string MountTmpfs(const fs::path& mount, const std::string& size) {
    fs::create_directories(mount);
    if (Shell("mount -t tmpfs -o size=" + size + " tmpfs '" + mount.string() + "'") != 0)
        return "this test may not mount a tmpfs (it needs root in a namespace that allows mounts)";
    return {};
}

// Each row first makes its store and only then locks it, so the old value is there to be read. The
// exception is the folder row, where no store can exist and `readable` is false.
const Unwritable kUnwritable[] = {
    {"AFolder", "store.db", false,
     [](const fs::path&, const std::string& file) {
         fs::create_directories(file);
         return std::string();
     },
     [](const fs::path&, const std::string&) {}},
    {"AReadOnlyFile", "store.db", true,
     [](const fs::path&, const std::string& file) {
         std::string problem = MakeStore(file);
         if (!problem.empty()) return problem;
         // Root writes through file modes; the immutable flag holds even for root.
         if (geteuid() == 0)
             return Shell("chattr +i '" + file + "'") == 0 ? std::string() : "chattr +i is not allowed here";
         // For an ordinary user, removing the write permission is enough.
         fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::string();
     },
     [](const fs::path&, const std::string& file) {
         // The flag has to go first, because an immutable file refuses a change of permissions as
         // well.
         if (geteuid() == 0) Shell("chattr -i '" + file + "'");
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
     }},
    {"AReadOnlyFolder", "mount/store.db", true,
     [](const fs::path& folder, const std::string&) {
         const fs::path mount = folder / "mount";
         std::string problem = MountTmpfs(mount, "1m");
         if (!problem.empty()) return problem;
         // Written while the mount still accepts writes; the read-only remount follows only if
         // this worked.
         problem = MakeStore((mount / "store.db").string());
         if (problem.empty() && Shell("mount -o remount,ro '" + mount.string() + "'") != 0)
             problem = "could not remount the tmpfs read-only";
         return problem;
     },
     [](const fs::path& folder, const std::string&) { Shell("umount '" + (folder / "mount").string() + "'"); }},
    {"AFullDisk", "mount/store.db", true,
     [](const fs::path& folder, const std::string&) {
         const fs::path mount = folder / "mount";
         std::string problem = MountTmpfs(mount, "256k");
         if (!problem.empty()) return problem;
         problem = MakeStore((mount / "store.db").string());
         // With no count given, dd stops by failing, so its exit code is ignored and `problem`
         // tells only whether the store was made.
         Shell("dd if=/dev/zero of='" + (mount / "filler").string() + "' bs=4k");  // ends when the disk is full
         return problem;
     },
     [](const fs::path& folder, const std::string&) { Shell("umount '" + (folder / "mount").string() + "'"); }},
};

// Runs each test against every row of kUnwritable: SetUp clears leftovers, wipes the folder and
// takes the rights away, and TearDown gives them back. A row this machine cannot set up is
// skipped, not failed.
class UnwritableStoreTest : public testing::TestWithParam<Unwritable> {
protected:
    void SetUp() override {
        // What a run killed halfway may have left: a mount, an immutable file.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Must build the same name as TestFolder(), or leftovers would be looked for in the wrong
        // place.
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        const fs::path old = fs::path(VANTA_TEST_OUTPUT_DIR) / "store" / name;
        std::error_code ec;
        // These two steps come before TestFolder(), whose wipe would throw on a mounted folder or
        // an immutable file.
        if (fs::exists(old / "mount", ec)) Shell("umount '" + (old / "mount").string() + "'");
        if (fs::exists(old / "store.db", ec)) Shell("chattr -i '" + (old / "store.db").string() + "'");

        folder = TestFolder();
        file = (folder / GetParam().file).string();
        const std::string problem = GetParam().prepare(folder, file);
        // Set even when `prepare` reports a problem, because it may have got halfway, for example
        // mounted the disk and then failed to make the store. TearDown also runs after a skip, so
        // that part is undone too.
        prepared = true;
        if (!problem.empty()) GTEST_SKIP() << "skipped: " << problem;
    }
    void TearDown() override {
        if (prepared) GetParam().undo(folder, file);
    }
    // Merges stderr into the captured output, so tests can search error messages and results in
    // one text.
    vanta_test::ProgramOutput Store(const std::string& args) {
        return vanta_test::RunVanta("store --store '" + file + "' " + args, "2>&1");
    }
    fs::path folder;
    std::string file;
    bool prepared = false;
};

TEST_P(UnwritableStoreTest, SetFailsLoudlyAndTheOldValuesAreStillRead) {
    // Big enough that it cannot fit the full disk's last free pages.
    const std::string big(100000, 'x');
    // Covers replacing a value, adding a large one and deleting; each must fail and say so.
    for (const std::string& change : {std::string("set Currency int 999"), "set Name string " + big, std::string("delete Currency")}) {
        // Shortened so that a failure message does not print 100000 letters.
        SCOPED_TRACE(change.substr(0, 30));
        vanta_test::ProgramOutput run = Store(change);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_NE(run.out.find("vanta store: "), std::string::npos) << run.out;
    }
    vanta_test::ProgramOutput get = Store("get Currency");
    vanta_test::ProgramOutput dump = Store("dump");
    if (GetParam().readable) {
        EXPECT_EQ(get.exitCode, 0) << get.out;
        EXPECT_NE(get.out.find("250\n"), std::string::npos) << get.out;
        EXPECT_EQ(dump.exitCode, 0) << dump.out;
        // Matches the dump's exact text, including its line breaks and two-space indent, so a
        // change of layout fails here too.
        EXPECT_NE(dump.out.find("\"Currency\": {\n    \"type\": \"int\",\n    \"value\": 250"), std::string::npos) << dump.out;
        EXPECT_EQ(dump.out.find("\"Name\""), std::string::npos) << "a refused write is not reported as stored";
    } else {
        EXPECT_EQ(get.exitCode, 1) << get.out;
        EXPECT_NE(get.out.find("vanta store: cannot open"), std::string::npos) << get.out;
        EXPECT_EQ(dump.exitCode, 1) << dump.out;
        EXPECT_EQ(dump.out.find("{}"), std::string::npos) << "not an empty store: no store at all";
    }
}

TEST_P(UnwritableStoreTest, ARaceWarnsOnStderrAndInItsEventsAndItsResultAndExitCode) {
    const std::string events = (folder / "events.jsonl").string();
    const std::string result = (folder / "result.json").string();
    // The order of the redirections matters: stderr first joins the captured output, then stdout
    // alone goes to the result file. The other way round, both would land in the file and spoil
    // its JSON.
    vanta_test::ProgramOutput run = vanta_test::RunVanta(
        "race --headless --json --max-seconds 1 --store '" + file + "' --events '" + events + "'", "2>&1 >'" + result + "'");
    // It ran, and a script learns that nothing it paid or set was kept.
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("kept in memory for this run only"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vanta race: what the race paid and set was not saved: "), std::string::npos) << run.out;
    std::ifstream out(result);
    // With exceptions off, bad JSON gives a discarded value, which the is_object() check then
    // reports as a test failure.
    const auto json = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(json.is_object());
    // The default is true, so a result without the field fails as well.
    EXPECT_FALSE(json.value("saved", true));
    EXPECT_NE(json.value("storeProblem", "").find("kept in memory for this run only"), std::string::npos);
    std::ifstream in(events);
    bool warned = false;
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        warned = warned || (e.value("type", "") == "log" && e.value("level", "") == "warning" &&
                            e.value("text", "").find("kept in memory") != std::string::npos);
    }
    EXPECT_TRUE(warned) << "a warning event says the store keeps nothing";
    if (GetParam().readable) {
        EXPECT_NE(Store("get Currency").out.find("250"), std::string::npos) << "the race wrote nothing over the old values";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, UnwritableStoreTest, testing::ValuesIn(kUnwritable),
                         [](const testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, WritesTheFileRefusesAreKeptForTheRunOnly) {
    { SqliteStore(file).SetInt("Currency", 250); }
    // Clears the flag on every way out, including the skip and a failed ASSERT, which return
    // early. Left immutable, the file would block the next run's wipe of the folder.
    struct Release {
        std::string file;
        ~Release() { Shell("chattr -i '" + file + "'"); }
    } release{file};
    if (Shell("chattr +i '" + file + "'") != 0) GTEST_SKIP() << "skipped: chattr +i is not allowed here";
    {
        LogCapture log;
        SqliteStore store(file);
        // The two answers differ on purpose: the store is backed by a real file, but that file
        // takes no changes.
        EXPECT_TRUE(store.persistent());
        EXPECT_FALSE(store.writable());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "The store file '" + file +
                                                        "' can be read but not written; changes are kept in memory for this run only."));
        store.SetInt("Currency", 5);
        store.SetString("Name", "Ann");
        // Deleting a key that neither the file nor the run holds must not add an entry; the count
        // of 2 below is Currency and Name.
        store.Delete("Missing");
        EXPECT_EQ(store.GetInt("Currency"), 5) << "the run sees its own changes";
        ASSERT_EQ(store.Keys().size(), 2u);
        // Must hide the file's own Currency too, not just drop this run's changes. Otherwise the
        // 250 on disk would show through again.
        store.DeleteAll();
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_FALSE(store.Has("Currency"));
        store.SetInt("Laps", 2);
        // Only Laps is listed: a write after DeleteAll does not bring the file's keys back.
        EXPECT_EQ(store.Keys().size(), 1u);
    }
    Shell("chattr -i '" + file + "'");
    // A new store reads only what is on disk: the old 250, and no trace of the run's changes.
    SqliteStore again(file);
    EXPECT_EQ(again.GetInt("Currency"), 250);
    EXPECT_FALSE(again.Has("Name"));
}


// A store in a folder the player may not look into: the look-up itself fails, which must be
// a store that cannot be opened, never an escaped error. Root may look anywhere, so as root
// the program runs as the unprivileged "nobody".
TEST_F(SqliteStoreTest, AStoreInAFolderTheUserMayNotReadIsRefusedNotACrash) {
    const fs::path locked = folder / "locked";
    fs::create_directories(locked / "inside");
    std::string as;
    if (geteuid() == 0) {
        if (Shell("command -v setpriv") != 0) GTEST_SKIP() << "skipped: needs setpriv to run as another user";
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // Tries a harmless command first, so a build folder that "nobody" cannot enter leads to a
        // skip and not to a misleading failure.
        if (Shell(as + VANTA_EXECUTABLE " help") != 0) GTEST_SKIP() << "skipped: nobody may not run the program from here";
        // Others may enter the outer folder, so the refusal comes from `locked` alone, which only
        // its owner may open.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(locked, fs::perms::owner_all);
    } else {
        // Taking away every permission shuts out the owner too, so no second user is needed here.
        fs::permissions(locked, fs::perms::none);
    }
    const std::string store = " --store '" + (locked / "inside" / "store.db").string() + "' ";
    vanta_test::ProgramOutput get = vanta_test::RunProgram(as + VANTA_EXECUTABLE " store" + store + "get Currency 2>&1");
    EXPECT_EQ(get.exitCode, 1) << get.out;
    EXPECT_NE(get.out.find("vanta store: cannot open"), std::string::npos) << get.out;
    // env runs after the change of user and hands the program its content folder; the merged
    // output then holds both the JSON result and the warnings.
    vanta_test::ProgramOutput race = vanta_test::RunProgram(as + "env VANTA_CONTENT='" VANTA_SOURCE_DIR "/content' " VANTA_EXECUTABLE
                                                            " race --headless --json --max-seconds 1" + store + "2>&1");
    EXPECT_EQ(race.exitCode, 1) << race.out;  // the race ran, and nothing of it was saved
    EXPECT_NE(race.out.find("\"saved\": false"), std::string::npos) << race.out;
    EXPECT_NE(race.out.find("kept in memory for this run only"), std::string::npos) << race.out;
    // Gives the owner access again, so the next run can enter and wipe the folder.
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
