/*
 * Starts and stops one game session and parses the command-line words that configure it. Lookups
 * in Options remove the words they recognise, so what stays in args_ was taken by no lookup.
 * TakeSessionOptions turns the shared options into a SessionOptions, from which the Session
 * constructor puts a store in use and starts the engine. Checks on paths and limits return their
 * complaint as text, but Options keeps its own in error, which TakeSessionOptions does not look
 * at, so its caller has to.
 */
#include "app/Session.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "platform/store/SqliteStore.h"

namespace app {

// world_ and bound_ are declared first and so exist before this body runs: the calls below are
// made with this session's world bound.
Session::Session(const SessionOptions& options) : quietLog_(options.quietLog) {
    // Results printed as JSON keep stdout to themselves; what goes wrong is still said.
    if (options.quietLog) engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    else engine::Log::SetConsole(true);
    std::string path = options.storePath.empty() ? engine::DefaultStorePath() : options.storePath;
    store_ = std::make_unique<engine::SqliteStore>(path);
    engine::Store::Use(store_.get());
    engine::EngineConfig config;
    config.seed = options.seed;
    config.headless = options.headless;
    config.frameTime = options.fps > 0 ? 1.f / options.fps : 1.f / 60.f;
    config.contentPath = options.contentPath;
    // Screenshots and other saved files sit beside the store.
    config.dataPath = std::filesystem::path(path).parent_path().string();
    engine::Engine::Init(config);
}

// The engine stops first, so that anything it still writes to the store on the way down is there
// for Save. The store is taken out of use while store_ still exists, because the members are
// destroyed after this body.
Session::~Session() {
    engine::Engine::Shutdown();
    if (store_) store_->Save();
    engine::Store::Use(nullptr);
}

engine::KeyValueStore& Session::store() { return *store_; }

std::string Session::storeProblem() const { return store_->problem(); }

void Session::ReportStoreProblems() {
    const std::string& problem = store_->problem();
    if (problem.empty() || problem == reported_) return;
    reported_ = problem;
    engine::Log::Warning(problem);  // the console echo shows warnings, --json or not
}

namespace {
bool Names(const std::string& arg, const std::string& name) { return arg == name || arg.rfind(name + "=", 0) == 0; }
}  // namespace

// Erases the first match and returns true even when a second one sets error. Only the bare word
// matches: "--json=1" stays in the list.
bool Options::Flag(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            args_.erase(it);
            if (std::find(args_.begin(), args_.end(), name) != args_.end() && error.empty())
                error = name + " is given twice";
            return true;
        }
    }
    return false;
}

// Take removes the first use, so a match among the words left is a repeat. "--fps 30 --fps=60"
// returns 30, sets error and leaves "--fps=60" in the list.
std::optional<std::string> Options::Value(const std::string& name) {
    std::optional<std::string> v = Take(name);
    if (v && error.empty())
        for (const std::string& a : args_)
            if (Names(a, name)) {
                error = name + " is given twice";
                break;
            }
    return v;
}

// The word after the name is the value even if it starts with a dash, which lets "--seed -3"
// through. "--fps=" gives an empty text, not nullopt, and leaves the refusal to the caller.
std::optional<std::string> Options::Take(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == name) {
            if (i + 1 >= args_.size()) {
                error = name + " needs a value";
                args_.erase(args_.begin() + static_cast<long>(i));
                return std::nullopt;
            }
            std::string v = args_[i + 1];
            args_.erase(args_.begin() + static_cast<long>(i), args_.begin() + static_cast<long>(i) + 2);
            return v;
        }
        if (args_[i].rfind(name + "=", 0) == 0) {
            std::string v = args_[i].substr(name.size() + 1);
            args_.erase(args_.begin() + static_cast<long>(i));
            return v;
        }
    }
    return std::nullopt;
}

// Uses Take rather than Value, since a repeat is no error here; each pass removes one use, so the
// loop ends.
std::vector<std::string> Options::Values(const std::string& name) {
    std::vector<std::string> out;
    while (auto v = Take(name)) out.push_back(*v);
    return out;
}

std::string CheckContentEnvironment() {
    const char* env = std::getenv("VANTA_CONTENT");
    if (!env || !*env) return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(env) / "build.json", ec))
        return std::string("VANTA_CONTENT names a content folder (one with a build.json); '") + env + "' is none";
    return {};
}

// A path on which stat fails passes, so a store file that does not exist yet can be named.
std::string CheckStorePath(const std::string& path) {
    if (path.empty()) return "--store needs a file name";
    if (path == ":memory:") return {};
    struct stat st {};
    // A device or a pipe is not a store: SQLite would write over it and its journal beside
    // it. (A folder is a store that cannot be opened: the run goes on in memory and says so.)
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return "--store takes a store file; " + path + " is " + (S_ISFIFO(st.st_mode) ? "a pipe" : "a device or other special file");
    return {};
}

std::string TakeSessionOptions(Options& o, SessionOptions& so) {
    auto seed = o.Value("--seed");
    auto fps = o.Value("--fps");
    auto store = o.Value("--store");
    auto content = o.Value("--content");
    if (seed) {
        long long s = 0;
        if (!ParseInt(*seed, s)) return "--seed takes a whole number";
        // A negative seed wraps around: -1 becomes 18446744073709551615.
        so.seed = static_cast<uint64_t>(s);
    }
    if (fps) {
        double f = 0;
        // The lowest rate is a quotient of floats: a hair of rounding may not refuse it.
        if (!ParseFloat(*fps, f) || !(f >= MinFps() * (1 - 1e-6) && f <= kMaxFps)) {
            char limits[96];
            std::snprintf(limits, sizeof limits, "--fps takes a frame rate from %g to %g", MinFps(), kMaxFps);
            return limits;
        }
        so.fps = static_cast<float>(f);
    }
    if (store) {
        if (std::string problem = CheckStorePath(*store); !problem.empty()) return problem;
        so.storePath = *store;
    }
    // VANTA_CONTENT is checked only when --content is absent, so a bad variable does not stop a
    // run that names its folder.
    if (content) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(*content) / "build.json", ec))
            return "--content takes a content folder (one with a build.json); '" + *content + "' is none";
        so.contentPath = std::filesystem::absolute(*content, ec).string();
        engine::App::SetContentPath(so.contentPath);
    } else if (std::string problem = CheckContentEnvironment(); !problem.empty()) {
        return problem;
    }
    return {};
}

// The longest frame is maxStepsPerFrame steps of stepDelta: with, say, 5 steps of 0.02 s it lasts
// 0.1 s, which makes 10 fps the lowest rate.
double MinFps() {
    const engine::EngineConfig defaults;
    return 1.0 / (static_cast<double>(defaults.stepDelta) * defaults.maxStepsPerFrame);
}

// `seconds` is written only on success, so the caller's default survives a refused text.
std::string ParseMaxSeconds(const std::string& text, double& seconds) {
    double s = 0;
    // Written so that nan and inf fail the test too.
    if (!ParseFloat(text, s) || !(s > 0 && s <= kMaxSeconds)) {
        char message[96];
        std::snprintf(message, sizeof message, "--max-seconds takes seconds above 0, at most %.0f", kMaxSeconds);
        return message;
    }
    seconds = s;
    return {};
}

// The ptr test refuses trailing text such as "12x", though out then already holds 12; a number too
// large sets ec and leaves out as it was.
bool ParseInt(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Takes what strtod takes, "inf" and "nan" included, so callers check the range themselves. out is
// written even when trailing text makes this false.
bool ParseFloat(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace app
