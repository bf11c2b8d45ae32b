#pragma once
// App services: quitting, external links, quality levels, screenshots, the
// persistent data folder, the content folder, number culture.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class App {
public:
    static void Quit();
    static bool quitRequested();
    static void ClearQuit();

    // Desktop hands the link to the system browser; headless logs it. Either way the
    // link is remembered for tests.
    static void OpenLink(std::string_view url);
    static const std::vector<std::string>& openedLinks();
    static void SetLinkOpener(std::function<void(const std::string&)> opener);

    static std::string contentPath();
    static void SetContentPath(std::string path);
    static std::string dataPath();
    static void SetDataPath(std::string path);
    static bool isHeadless();
    static void SetHeadless(bool headless);
    static inline thread_local int targetFrameRate = 60;
};

class Quality {
public:
    static const std::vector<std::string>& names();  // "Low", "Medium", "High", ...
    static int Level();
    static void SetLevel(int level, bool applyExpensiveChanges = true);
};

class Screenshot {
public:
    // Writes a PNG of the current frame; a relative name lands in the persistent data
    // folder. Headless frames are a plain image of the screen size.
    static bool Capture(std::string_view fileName);
    static void SetCapturer(std::function<bool(const std::string& path)> capturer);
};

// Files in the persistent data folder (or absolute paths).
class File {
public:
    static bool Exists(std::string_view path);
    static bool Delete(std::string_view path);
    static std::string InDataFolder(std::string_view name);
    // Writes the whole file under a temporary name beside it, flushes it to the disk and
    // renames it over `path`, so a kill or a full disk leaves either the old file or the
    // new one, never part of one. Creates missing folders. False when it did not land.
    // Only a regular file or a new name is written: a device, a pipe or a folder at `path`
    // is left alone. Temporary files that a killed earlier run left beside `path` are
    // cleared. The text is empty when the file landed, else what went wrong.
    static std::string WriteWhole(std::string_view path, const void* data, size_t size);
    // Told the full path of every file WriteWhole landed or Delete removed (a replay saved,
    // the ghost kept), so that a page can copy its persisted folder on to lasting storage.
    static void SetChangeListener(std::function<void(const std::string& path)> listener);
    // Opens a regular file for reading without waiting on it (a pipe or a device would
    // block or never end). A descriptor, or -1 with the reason in `why`.
    static int OpenRegular(const std::string& path, std::string& why);
    // Reads a regular file whole, refusing one larger than `maxBytes`; empty text on
    // success, else the reason.
    static std::string ReadRegular(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes);
    // Empty when `path` may be written: a new name in a folder that exists, or a regular
    // file. Else why not ("is a device", ...).
    static std::string CheckWritable(const std::string& path);
};

// Holds a folder for this process alone while it lives (other processes that ask wait), so
// that a read, a comparison and a write of a file in it happen as one. A folder that cannot
// be locked is not waited for: held() says so.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class Display {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
    // Whether anything shows the scene. A run where nothing does (a headless race) turns it
    // off after the engine starts, and what is only seen (posed riders, wheel meshes) is
    // skipped; every engine start turns it back on.
    static void SetShown(bool shown);
    static bool shown();
};

}  // namespace engine
