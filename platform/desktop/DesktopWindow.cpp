#include "platform/desktop/DesktopWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/App.h"
#include "platform/desktop/ImGuiUi.h"
#include "platform/desktop/ShaderText.h"
#include "platform/desktop/WindowParts.h"
#include "platform/desktop/SdlInput.h"
#include "platform/input/Input.h"

namespace engine::desktop {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    WindowOptions options;
    std::unique_ptr<SdlInput> input;
    WindowParts parts;
};

State& S() {
    static State s;
    return s;
}

// ---- the window's calls, as the module carries them out --------------------------------

bool Capture(const std::string& path);  // Open installs it as the screenshot capturer

bool DisplayAvailable(std::string* why) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // With no display server named, there is nothing to ask: asking would have the video
    // libraries print their own complaints about a machine that is simply headless.
    const auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        if (why) *why = "DISPLAY and WAYLAND_DISPLAY are not set";
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    // Without a display server SDL falls back to drawing off screen, where nobody would see
    // the game; only asked for by name (SDL_VIDEODRIVER) does that count as a display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
        if (why) *why = "no display server answers";
        return false;
    }
    return true;
}

// The software rasteriser takes and gives back megabytes for every frame it draws (its bins
// of triangles, the vertices it shades); the C library would hand each freed stretch back to
// the system and then fault every page in again on the next frame, which cost a fifth of the
// processor's time while racing. Freed memory is kept for the next frame instead.
namespace {
void KeepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}
}  // namespace

bool Open(const WindowOptions& options, std::string& error) {
    State& s = S();
    if (s.window) return true;
    s.options = options;
    KeepFreedMemory();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    // The controller mapping database: SDL's own, plus any the player adds beside the game.
    const std::string mappings = App::contentPath() + "/gamecontrollerdb.txt";
    std::error_code ec;  // a folder we may not look into has no mappings
    if (std::filesystem::is_regular_file(mappings, ec)) SDL_GameControllerAddMappingsFromFile(mappings.c_str());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (!s.window) {
        error = std::string("the window could not be made: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    s.gl = SDL_GL_CreateContext(s.window);
    if (!s.gl) {
        error = std::string("no OpenGL 3.3: ") + SDL_GetError();
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.gl);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    Display::SetSize(w, h);

    s.parts.Install(s.window, s.gl, shaders::kDesktopVersion, h, options.sound, &Capture);
    // The mouse is always one finger as well: the menu camera turns with a drag either way.
    s.input = std::make_unique<SdlInput>(true);
    s.input->SetEventListener([](const SDL_Event& e) {
        if (S().parts.ui) S().parts.ui->OnEvent(e);
        // The drawable follows the window (high-density screens have more pixels than points).
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(S().window, &dw, &dh);
            Display::SetSize(dw, dh);
        }
    });
    Input::SetBackend(s.input.get());
    return true;
}

void Close() {
    State& s = S();
    if (!s.window) return;
    s.parts.Remove();
    s.input.reset();
    SDL_GL_DeleteContext(s.gl);
    SDL_DestroyWindow(s.window);
    s.gl = nullptr;
    s.window = nullptr;
    SDL_Quit();
}

bool isOpen() { return S().window != nullptr; }

void SetDrawing(bool on) { S().parts.SetDrawing(on); }

const WindowOptions& options() { return S().options; }

double lastDrawMilliseconds() { return S().parts.lastDrawMilliseconds(); }

void lastDrawCounts(long* drawCalls, long* triangles) { S().parts.lastDrawCounts(*drawCalls, *triangles); }

void Present() {
    if (S().window) SDL_GL_SwapWindow(S().window);
}

bool Capture(const std::string& path) {
    return S().window && CaptureScreen(path, Display::width(), Display::height());
}

// ---- what the module hands the game ----------------------------------------------------

const WindowCalls kCalls{&DisplayAvailable, &Open,    &Close,
                         &isOpen,           &SetDrawing, &Present,
                         &Capture,          &options, &lastDrawMilliseconds,
                         &lastDrawCounts};
}  // namespace

}  // namespace engine::desktop

// C linkage keeps the name unmangled for the lookup. The table is static, so the pointer holds
// while the module stays loaded.
extern "C" const engine::desktop::WindowCalls* vanta_desktop_window_calls() { return &engine::desktop::kCalls; }
