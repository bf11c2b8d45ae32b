/*
 * Keeps the process-wide application settings in one lazily built state and does file work in the
 * data folder. A desktop build plugs in through SetLinkOpener and SetCapturer; without them links
 * are logged and screenshots are a plain image. The File functions turn names into paths with
 * InDataFolder, which asks dataPath for relative ones, and that call picks and creates the folder.
 * Call SetDataPath before the first such use to keep the default folder from being created.
 */
#include "platform/core/App.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Png.h"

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
    std::function<bool(const std::string&)> capturer;
    int width = 1280, height = 720;
    bool shown = true;
};
AppState& A() {
    static AppState a;
    return a;
}

std::string FindContent() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("VANTA_CONTENT"); env && *env) return env;
    // The content of the sources this build was configured from, wherever the build folder
    // and the working folder are.
    return VANTA_CONTENT_DIR;
}

// Tries the XDG folder, then the home folder, then the working folder.
std::string DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vanta";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vanta";
    return (fs::current_path() / ".vanta").string();
}
}  // namespace

int App::targetFrameRate = 60;

// Only raises a flag, which stays up until ClearQuit; whoever runs the loop has to poll it.
void App::Quit() { A().quit = true; }
bool App::quitRequested() { return A().quit; }
void App::ClearQuit() { A().quit = false; }

void App::OpenLink(std::string_view url) {
    A().urls.emplace_back(url);
    if (A().opener) A().opener(std::string(url));
    else Log::Info("Open link: " + std::string(url));
}
const std::vector<std::string>& App::openedLinks() { return A().urls; }
void App::SetLinkOpener(std::function<void(const std::string&)> opener) { A().opener = std::move(opener); }

std::string App::contentPath() {
    // The answer is kept, so later changes to the environment go unnoticed. Setting an empty path
    // brings the lookup back.
    if (A().content.empty()) A().content = FindContent();
    return A().content;
}
void App::SetContentPath(std::string path) { A().content = std::move(path); }

std::string App::dataPath() {
    if (A().data.empty()) A().data = DefaultDataFolder();
    std::error_code ec;
    // Done on every call, so a folder deleted during the run comes back. An error is dropped here
    // and shows up when a file in the folder is opened.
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
    // Six names allow levels 0 to 5, so 9 becomes 5 and -1 becomes 0.
    A().quality = level < 0 ? 0 : (level > maxLevel ? maxLevel : level);
}

bool Screenshot::Capture(std::string_view fileName) {
    std::string path = File::InDataFolder(fileName);
    if (A().capturer) return A().capturer(path);
    // Without a window there is no frame to read: write a plain frame of the screen size.
    std::vector<uint8_t> pixels(static_cast<size_t>(A().width) * A().height * 4, 40);
    // Every fourth byte is the pixel's alpha; with the other bytes at 40 this gives an opaque dark
    // grey.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return WritePng(path, A().width, A().height, pixels.data());
}
void Screenshot::SetCapturer(std::function<bool(const std::string&)> capturer) { A().capturer = std::move(capturer); }

std::string File::InDataFolder(std::string_view name) {
    fs::path p(name);
    // Absolute paths pass through without touching the data folder.
    if (p.is_absolute()) return p.string();
    return (fs::path(App::dataPath()) / p).string();
}

bool File::Exists(std::string_view path) {
    std::error_code ec;
    // An error while looking counts as not existing.
    return fs::exists(InDataFolder(path), ec);
}

bool File::Delete(std::string_view path) {
    std::error_code ec;
    // False also when there was nothing to delete.
    return fs::remove(InDataFolder(path), ec);
}

bool File::WriteWhole(std::string_view path, const void* data, size_t size) {
    const fs::path target(InDataFolder(path));
    std::error_code ec;
    // The error is not checked because opening the temporary file then fails anyway.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Beside the target, so the rename stays on one file system and is atomic.
    const fs::path temp = target.string() + ".tmp-" + std::to_string(::getpid());
    bool ok = false;
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        // An empty file needs no write, so data may be null when size is 0.
        ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        // The call stands before "&& ok" so that it runs even after a failure; in the last of
        // these steps that guarantees the file is closed.
        ok = std::fflush(f) == 0 && ok;
        // fflush has to come first, since fsync knows nothing of bytes still in the stdio buffer.
        // Both come before the rename, so the final name never points at data not yet on the disk.
        ok = ::fsync(::fileno(f)) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) {
        // Replaces an existing target in one step.
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    // Reuses ec, which is fine because ok already holds the outcome.
    if (!ok) fs::remove(temp, ec);
    return ok;
}

int Display::width() { return A().width; }
void Display::SetShown(bool shown) { A().shown = shown; }
bool Display::shown() { return A().shown; }
int Display::height() { return A().height; }
void Display::SetSize(int width, int height) {
    // At least one pixel each way, so the plain screenshot never has an empty buffer.
    A().width = width > 0 ? width : 1;
    A().height = height > 0 ? height : 1;
}

}  // namespace engine
