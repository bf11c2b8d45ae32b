#include "platform/desktop/Window.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/desktop/DesktopWindow.h"

namespace engine::desktop {

namespace {

constexpr const char* kModuleName = "libvanta_desktop.so";

// The desktop module, loaded from beside the program the first time a window is asked
// about; nullptr, with the reason kept, when it is missing or does not load.
const WindowCalls*& Loaded() {
    static const WindowCalls* calls = nullptr;
    return calls;
}

const WindowCalls* Calls(std::string* why) {
    const WindowCalls*& calls = Loaded();
    static std::string problem;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string module = (ec ? std::filesystem::path(kModuleName) : program.parent_path() / kModuleName).string();
        if (void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const WindowCalls* (*)();
            if (auto entry = reinterpret_cast<Entry>(dlsym(handle, "vanta_desktop_window_calls"))) calls = entry();
            else problem = module + " has no window";
        } else {
            const char* error = dlerror();
            problem = error ? error : module + " did not load";
        }
    }
    if (!calls && why) *why = "the desktop module is not there: " + problem;
    return calls;
}

// What a window that never opened reads. Only DisplayAvailable and Open load the module:
// the other calls find it loaded or say there is no window.
const WindowOptions& NoOptions() {
    static const WindowOptions none;
    return none;
}

}  // namespace

bool Window::DisplayAvailable(std::string* why) {
    const WindowCalls* c = Calls(why);
    return c && c->displayAvailable(why);
}

bool Window::Open(const WindowOptions& options, std::string& error) {
    const WindowCalls* c = Calls(&error);
    return c && c->open(options, error);
}

void Window::Close() {
    if (const WindowCalls* c = Loaded()) c->close();
}

bool Window::isOpen() {
    const WindowCalls* c = Loaded();
    return c && c->isOpen();
}

void Window::SetDrawing(bool on) {
    if (const WindowCalls* c = Loaded()) c->setDrawing(on);
}

const WindowOptions& Window::options() {
    const WindowCalls* c = Loaded();
    return c ? c->options() : NoOptions();
}

double Window::lastDrawMilliseconds() {
    const WindowCalls* c = Loaded();
    return c ? c->lastDrawMilliseconds() : 0.;
}

void Window::lastDrawCounts(long& drawCalls, long& triangles) {
    drawCalls = triangles = 0;
    if (const WindowCalls* c = Loaded()) c->lastDrawCounts(&drawCalls, &triangles);
}

void Window::Present() {
    if (const WindowCalls* c = Loaded()) c->present();
}

bool Window::Capture(const std::string& path) {
    const WindowCalls* c = Loaded();
    return c && c->capture(path);
}

}  // namespace engine::desktop
