#include "app/Session.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "platform/store/SqliteStore.h"

namespace app {

Session::Session(const SessionOptions& options) {
    engine::Log::SetConsole(!options.quietLog);
    std::string path = options.storePath.empty() ? engine::DefaultStorePath() : options.storePath;
    store_ = std::make_unique<engine::SqliteStore>(path);
    engine::Store::Use(store_.get());
    engine::EngineConfig config;
    config.seed = options.seed;
    config.headless = options.headless;
    config.frameTime = options.fps > 0 ? 1.f / options.fps : 1.f / 60.f;
    // Screenshots and other saved files sit beside the store.
    config.dataPath = std::filesystem::path(path).parent_path().string();
    engine::Engine::Init(config);
}

Session::~Session() {
    engine::Engine::Shutdown();
    if (store_) store_->Save();
    engine::Store::Use(nullptr);
}

bool Options::Flag(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            args_.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<std::string> Options::Value(const std::string& name) {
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

std::vector<std::string> Options::Values(const std::string& name) {
    std::vector<std::string> out;
    while (auto v = Value(name)) out.push_back(*v);
    return out;
}

std::string TakeSessionOptions(Options& o, SessionOptions& so) {
    auto seed = o.Value("--seed");
    auto fps = o.Value("--fps");
    auto store = o.Value("--store");
    if (seed) {
        long long s = 0;
        if (!ParseInt(*seed, s)) return "--seed takes a whole number";
        so.seed = static_cast<uint64_t>(s);
    }
    if (fps) {
        double f = 0;
        if (!ParseFloat(*fps, f) || f <= 0 || f > 1000) return "--fps takes a frame rate above 0";
        so.fps = static_cast<float>(f);
    }
    if (store) so.storePath = *store;
    return {};
}

bool ParseInt(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

bool ParseFloat(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace app
