#pragma once
// The engine's log: three levels, a console sink, and a capture that tests and the
// headless runner read back. Everything the game writes to the log goes through here.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Console echo (stderr). On by default; tests turn it off.
    static void SetConsole(bool on);
    // Echoes only lines of `lowest` and above: a run that prints its results as JSON still
    // says on stderr what went wrong.
    static void SetConsoleLevel(LogLevel lowest);

    // Listeners see every line as it is written (the runner's event stream uses this).
    using Listener = std::function<void(const LogEntry&)>;
    static int Connect(Listener listener);
    static void Disconnect(int id);
};

// Records every line written while it lives; nested captures each see all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { entries_.clear(); }

private:
    int id_;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
