/*
 * Writes log lines to stderr and hands each one to the connected listeners, with the state kept
 * per world. Info, Warning and Error all go through Write, which builds one entry, echoes it if
 * the console is on and the level is high enough, then calls the listeners in the order they
 * connected. A capture is itself a listener, connected in its constructor and disconnected by id
 * in its destructor.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <utility>

#include "platform/core/World.h"

namespace engine {

namespace {
struct LogState {
    bool console = true;
    LogLevel lowest = LogLevel::Info;
    int nextId = 1;
    std::vector<std::pair<int, Log::Listener>> listeners;
};
LogState& State() {
    return World::Current().Part<LogState, struct StatePart>();
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    LogState& state = State();
    LogEntry entry{level, std::string(text)};
    if (state.console && level >= state.lowest) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), entry.text.c_str());
    }
    // Copy: a listener may add or remove listeners while it runs.
    auto listeners = state.listeners;
    // A listener removed during this loop still gets this entry; one added during it does not.
    for (auto& [id, listener] : listeners) listener(entry);
}

// Resets the threshold too, so a level set earlier with SetConsoleLevel is lost.
void Log::SetConsole(bool on) {
    State().console = on;
    State().lowest = LogLevel::Info;
}

void Log::SetConsoleLevel(LogLevel lowest) {
    State().console = true;
    State().lowest = lowest;
}

int Log::Connect(Listener listener) {
    LogState& state = State();
    // Ids count up and are not reused, so a stale id disconnects nothing.
    int id = state.nextId++;
    state.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::Disconnect(int id) {
    auto& listeners = State().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->first == id) {
            listeners.erase(it);
            return;
        }
    }
}

LogCapture::LogCapture() {
    id_ = Log::Connect([this](const LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() { Log::Disconnect(id_); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const auto& e : entries_)
        if (e.level == level && e.text == text) return true;
    return false;
}

// Counts entries whose whole text is equal; a substring does not match.
int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (const auto& e : entries_)
        if (e.text == text) ++n;
    return n;
}

}  // namespace engine
