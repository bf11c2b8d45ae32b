/*
 * Holds the services around the game: quitting, links, folders, quality, screenshots, file access
 * and the display size. Their settings live in one AppState belonging to the current World,
 * reached through A(), while folder paths are worked out on first use and then remembered. File
 * names pass through InDataFolder in Exists, Delete, WriteWhole and Capture, but OpenRegular,
 * ReadRegular and CheckWritable take the path as given. File problems come back as text or a flag,
 * not as exceptions made here, and an empty text means success.
 */
#include "platform/core/App.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Png.h"
#include "platform/core/World.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
struct AppState {
    bool quit = false;
    std::vector<std::string> urls;
    std::function<void(const std::string&)> opener;
    std::string content;
    std::string data;
    bool headless = true;
    int quality = 2;
    // Replaces the plain generated frame when set; it receives the full path and its result is
    // what Capture returns.
    std::function<bool(const std::string&)> capturer;
    std::function<void(const std::string&)> fileChanged;
    int width = 1280, height = 720;
    bool shown = true;
};
AppState& A() {
    return World::Current().Part<AppState, struct APart>();
}

std::string FindContent() {
    if (const char* env = std::getenv("VANTA_CONTENT"); env && *env) return env;
    // The content of the sources this build was configured from, wherever the build folder
    // and the working folder are.
    return VANTA_CONTENT_DIR;
}

std::string DefaultDataFolder() {
    // A variable that is set but empty counts as unset. With only HOME set to /home/me the folder
    // is /home/me/.local/share/vanta; with neither, it is .vanta in the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vanta";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vanta";
    std::error_code ec;  // a working folder that was removed has no path
    const fs::path here = fs::current_path(ec);
    return ((ec ? fs::path(".") : here) / ".vanta").string();
}
}  // namespace

void App::Quit() { A().quit = true; }
bool App::quitRequested() { return A().quit; }
void App::ClearQuit() { A().quit = false; }

void App::OpenLink(std::string_view url) {
    // Recorded before the opener runs, so the link is in openedLinks() even while the opener is
    // handling it.
    A().urls.emplace_back(url);
    if (A().opener) A().opener(std::string(url));
    else Log::Info("Open link: " + std::string(url));
}
const std::vector<std::string>& App::openedLinks() { return A().urls; }
void App::SetLinkOpener(std::function<void(const std::string&)> opener) { A().opener = std::move(opener); }

std::string App::contentPath() {
    // An empty string means not chosen yet, so setting an empty path makes the next call look the
    // folder up again.
    if (A().content.empty()) A().content = FindContent();
    return A().content;
}
void App::SetContentPath(std::string path) { A().content = std::move(path); }

std::string App::dataPath() {
    if (A().data.empty()) A().data = DefaultDataFolder();
    std::error_code ec;
    // Runs on every call, so a folder deleted meanwhile is made again. A failure is ignored here
    // and shows up when a file in it is used.
    fs::create_directories(A().data, ec);
    return A().data;
}
void App::SetDataPath(std::string path) { A().data = std::move(path); }
bool App::isHeadless() { return A().headless; }
void App::SetHeadless(bool headless) { A().headless = headless; }

const std::vector<std::string>& Quality::names() {
    static const std::vector<std::string> n{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return n;
}
int Quality::Level() { return A().quality; }
void Quality::SetLevel(int level, bool) {
    int maxLevel = static_cast<int>(names().size()) - 1;
    // Levels are indexes into names(), so they are held to 0..5: 9 becomes 5 and -1 becomes 0. The
    // second argument has no effect.
    A().quality = level < 0 ? 0 : (level > maxLevel ? maxLevel : level);
}

bool Screenshot::Capture(std::string_view fileName) {
    std::string path = File::InDataFolder(fileName);
    if (A().capturer) return A().capturer(path);
    // Without a window there is no frame to read: write a plain frame of the screen size.
    std::vector<uint8_t> pixels(static_cast<size_t>(A().width) * A().height * 4, 40);
    // Every fourth byte is the alpha of an RGBA pixel; at 255 the grey frame is opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return WritePng(path, A().width, A().height, pixels.data());
}
void Screenshot::SetCapturer(std::function<bool(const std::string&)> capturer) { A().capturer = std::move(capturer); }

std::string File::InDataFolder(std::string_view name) {
    fs::path p(name);
    // An absolute path returns before dataPath() is called, so it does not create the data folder
    // as a side effect.
    if (p.is_absolute()) return p.string();
    return (fs::path(App::dataPath()) / p).string();
}

bool File::Exists(std::string_view path) {
    std::error_code ec;
    return fs::exists(InDataFolder(path), ec);
}

bool File::Delete(std::string_view path) {
    std::error_code ec;
    const std::string where = InDataFolder(path);
    const bool removed = fs::remove(where, ec);
    // The listener hears only of real removals; a missing file or an error gives false and no
    // call.
    if (removed && A().fileChanged) A().fileChanged(where);
    return removed;
}

void File::SetChangeListener(std::function<void(const std::string& path)> listener) { A().fileChanged = std::move(listener); }

namespace {

// What kind of thing a path names that is not a regular file, for messages.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// A kill between writing and renaming leaves "<name>.tmp-PID" behind; the process that
// wrote it being gone, nothing will ever finish it.
void ClearStaleTemporaries(const fs::path& target) {
    std::error_code ec;
    // A bare file name has no parent path, and the directory iterator needs a folder to open,
    // hence the dot.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = target.filename().string() + ".tmp-";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        // Only digits may follow the prefix, so "save.tmp-old" is left alone. At most nine of them
        // keeps the number within a 32-bit pid and keeps std::stol from throwing.
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
        const long owner = std::stol(pid);
        if (owner == ::getpid()) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Just ESRCH proves
        // it gone; EPERM, for one, means it runs under another user. A pid since reused by another
        // process keeps its file until that one ends.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;  // still running
        std::error_code gone;
        fs::remove(it->path(), gone);
    }
}

}  // namespace

std::string File::CheckWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return path + " is " + KindOf(st.st_mode) + ", not a file to write";
        return ::access(path.c_str(), W_OK) == 0 ? std::string() : path + " cannot be written: " + std::strerror(errno);
    }
    // Only a missing name goes on to the folder check; other errors, such as a folder that may not
    // be searched, are reported as they are.
    if (errno != ENOENT) return path + " cannot be written: " + std::strerror(errno);
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return path + " cannot be written: its folder " + folder.string() + " does not exist";
    if (::access(folder.c_str(), W_OK) != 0) return path + " cannot be written: " + std::strerror(errno);
    return {};
}

std::string File::WriteWhole(std::string_view path, const void* data, size_t size) {
    const fs::path target(InDataFolder(path));
    std::error_code ec;
    // The error is not looked at, because a folder that could not be made lets the fopen below
    // fail with a reason.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // A device or a pipe at the name is not ours to replace.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return target.string() + " is " + KindOf(st.st_mode) + ", not a file to write";
    ClearStaleTemporaries(target);
    // Beside the target, so the rename stays on one file system and is atomic.
    const fs::path temp = target.string() + ".tmp-" + std::to_string(::getpid());
    std::string problem;
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        // An empty file skips fwrite, so data may be null when size is 0.
        bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        // The call stands before "&& ok" so that it runs even after an earlier failure.
        ok = std::fflush(f) == 0 && ok;
        ok = ::fsync(::fileno(f)) == 0 && ok;
        if (!ok) problem = std::strerror(errno);
        if (std::fclose(f) != 0 && problem.empty()) problem = std::strerror(errno);
    } else {
        problem = std::strerror(errno);
    }
    if (problem.empty()) {
        // Reached only once the bytes are flushed, synced and the file closed without error, so a
        // partly written file never takes the target's name.
        fs::rename(temp, target, ec);
        if (ec) problem = ec.message();
    }
    if (problem.empty()) {
        if (A().fileChanged) A().fileChanged(target.string());
        return {};
    }
    // After any failure the temporary file goes and the target stays as it was.
    fs::remove(temp, ec);
    return target.string() + " could not be written: " + problem;
}

int File::OpenRegular(const std::string& path, std::string& why) {
    // Opened without waiting, then looked at: a pipe opens at once this way and is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Asking the descriptor and not the path means the file checked is the very one that was
    // opened, even if the name is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is " + (S_ISREG(st.st_mode) ? std::string("unreadable") : KindOf(st.st_mode)) + ", not a file to read";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted only for the open; the caller gets a descriptor with ordinary
    // reads.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string File::ReadRegular(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    std::string why;
    const int fd = OpenRegular(path, why);
    if (fd < 0) return why;
    struct stat st {};
    ::fstat(fd, &st);
    // Checked before the resize, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return "is too large (" + std::to_string(st.st_size) + " bytes)";
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read cut short by a signal is tried again, and a short read just continues from where
        // it got to. An end of file before the expected size leaves the loop and is reported
        // below, with bytes still at full size, so callers must check the text before using them.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size()) return "cannot be read";
    return {};
}

FolderLock::FolderLock(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Waits until other holders let go. The lock belongs to this one opening of the folder, so a
    // second FolderLock on it within the same process waits too, and must not be taken while the
    // first is held on the same thread.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

int Display::width() { return A().width; }
void Display::SetShown(bool shown) { A().shown = shown; }
bool Display::shown() { return A().shown; }
int Display::height() { return A().height; }
void Display::SetSize(int width, int height) {
    // Sizes below 1 become 1, so the plain frame in Capture has at least one pixel.
    A().width = width > 0 ? width : 1;
    A().height = height > 0 ? height : 1;
}

}  // namespace engine
