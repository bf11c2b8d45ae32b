#pragma once
// What every front end sets up before the first frame: a world of its own, bound to the
// thread that runs it, with the engine in it (headless or not, its seed and frame time), the
// key-value store file, and the log echo. Two sessions on two threads are two games that
// share nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/store/KeyValueStore.h"

namespace engine {
class SqliteStore;
}

namespace app {

struct SessionOptions {
    std::string storePath;    // empty: the default store file
    std::string contentPath;  // empty: $VANTA_CONTENT, else the sources' content folder
    uint64_t seed = 1;
    float fps = 60;
    bool headless = true;
    bool quietLog = false;
};

class Session {
public:
    explicit Session(const SessionOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    engine::KeyValueStore& store();
    // Says, on stderr and in the log (a race's event stream carries it as a warning), that
    // the store cannot keep what this run writes; each new problem once. Call it once the
    // listeners are in place and again at the end of the run.
    void ReportStoreProblems();
    // What kept this run's writes from the store file, or an empty text.
    std::string storeProblem() const;

private:
    // First: everything after it lives in this world, and is gone before it.
    engine::World world_;
    engine::World::Scope bound_{world_};
    std::unique_ptr<engine::SqliteStore> store_;
    bool quietLog_ = false;
    std::string reported_;
};

// Small option parsing shared by the commands: "--name value" pairs and flags.
class Options {
public:
    explicit Options(std::vector<std::string> args) : args_(std::move(args)) {}
    bool Flag(const std::string& name);
    // Value after `name`; nullopt when absent. Sets error when the value is missing or the
    // option is given twice (a flag given twice is an error too).
    std::optional<std::string> Value(const std::string& name);
    std::vector<std::string> Values(const std::string& name);  // repeatable option
    // Whatever is left once every known option was taken.
    const std::vector<std::string>& rest() const { return args_; }
    std::string error;

private:
    std::optional<std::string> Take(const std::string& name);
    std::vector<std::string> args_;
};

// What is wrong with $VANTA_CONTENT (a folder without a build.json), or an empty text.
std::string CheckContentEnvironment();
// What is wrong with a store path (a device, a pipe, a folder, an empty name), or an empty text.
std::string CheckStorePath(const std::string& path);

// Takes the options every front end shares (--seed N, --fps N, --store PATH, --content DIR)
// into `so`; returns what is wrong with them, or an empty text. A content folder applies at
// once, so that a command reading content before its session starts reads the same folder.
std::string TakeSessionOptions(Options& o, SessionOptions& so);

bool ParseInt(const std::string& text, long long& out);
bool ParseFloat(const std::string& text, double& out);

// The frame rates a run can keep: below the lowest, one frame would need more physics
// steps than a frame may take, and the physics would fall behind the clock.
double MinFps();
constexpr double kMaxFps = 1000;
// The longest run --max-seconds asks for (eleven and a half simulated days).
constexpr double kMaxSeconds = 1e6;
// Reads "--max-seconds S" (above 0, at most kMaxSeconds) into `seconds`; returns what is
// wrong with it, or an empty text.
std::string ParseMaxSeconds(const std::string& text, double& seconds);

}  // namespace app
