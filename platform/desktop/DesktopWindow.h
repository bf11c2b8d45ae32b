#pragma once
// The desktop window itself: SDL2, OpenGL, the widgets and sound. It is built into the
// desktop module (libvanta_desktop.so beside the game), which the game loads only when it
// opens a window (platform/desktop/Window.h), so a headless run never maps those libraries.
#include <string>

#include "platform/desktop/Window.h"

namespace engine::desktop {

// What the module hands the game: its window's calls, by address.
struct WindowCalls {
    bool (*displayAvailable)(std::string* why);
    bool (*open)(const WindowOptions& options, std::string& error);
    void (*close)();
    bool (*isOpen)();
    void (*setDrawing)(bool on);
    void (*present)();
    bool (*capture)(const std::string& path);
    const WindowOptions& (*options)();
    double (*lastDrawMilliseconds)();
    void (*lastDrawCounts)(long* drawCalls, long* triangles);
};

}  // namespace engine::desktop

// The module's one entry point, looked up by name when it is loaded.
extern "C" const engine::desktop::WindowCalls* vanta_desktop_window_calls();
