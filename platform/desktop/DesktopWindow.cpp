#include "platform/desktop/DesktopWindow.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/Png.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/ImGuiUi.h"
#include "platform/desktop/OpenAlAudio.h"
#include "platform/desktop/SdlInput.h"
#include "platform/input/Input.h"
#include "platform/render/DrawnPose.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UiBackend.h"

namespace engine::desktop {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    WindowOptions options;
    std::unique_ptr<SdlInput> input;
    GlRenderer* renderer = nullptr;  // owned by the render model
    ImGuiUi* ui = nullptr;           // owned by the widget model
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

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(s.window, s.gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    auto renderer = std::make_unique<GlRenderer>();
    s.renderer = renderer.get();
    auto ui = std::make_unique<ImGuiUi>(*s.renderer, static_cast<float>(h) / 720.f);
    s.ui = ui.get();
    RenderBackend::Set(std::move(renderer));
    Ui::SetBackend(std::move(ui));
    // The mouse is always one finger as well: the menu camera turns with a drag either way.
    s.input = std::make_unique<SdlInput>(true);
    s.input->SetEventListener([](const SDL_Event& e) {
        if (S().ui) S().ui->OnEvent(e);
        // The drawable follows the window (high-density screens have more pixels than points).
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(S().window, &dw, &dh);
            Display::SetSize(dw, dh);
        }
    });
    Input::SetBackend(s.input.get());
    if (options.sound) {
        std::string why;
        if (auto audio = OpenAlAudio::Open(why)) AudioBackend::Set(std::move(audio));
        else Log::Warning("Sound is off: " + why);
    }
    DrawnPose::SetEnabled(true);
    Screenshot::SetCapturer([](const std::string& path) { return Capture(path); });
    App::SetHeadless(false);
    return true;
}

void Close() {
    State& s = S();
    if (!s.window) return;
    Screenshot::SetCapturer(nullptr);
    DrawnPose::SetEnabled(false);
    Input::SetBackend(nullptr);
    AudioBackend::Set(nullptr);
    Ui::SetBackend(nullptr);
    RenderBackend::Set(nullptr);
    s.ui = nullptr;
    s.renderer = nullptr;
    s.input.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(s.gl);
    SDL_DestroyWindow(s.window);
    s.gl = nullptr;
    s.window = nullptr;
    SDL_Quit();
}

bool isOpen() { return S().window != nullptr; }

void SetDrawing(bool on) {
    if (S().renderer) S().renderer->SetDrawing(on);
    if (S().ui) S().ui->SetDrawing(on);
}

const WindowOptions& options() { return S().options; }

double lastDrawMilliseconds() {
    return (S().renderer ? S().renderer->lastDrawMilliseconds() : 0.) + (S().ui ? S().ui->lastDrawMilliseconds() : 0.);
}

void lastDrawCounts(long* drawCalls, long* triangles) {
    *drawCalls = S().renderer ? S().renderer->lastDrawCalls() : 0;
    *triangles = S().renderer ? S().renderer->lastTriangles() : 0;
}

void Present() {
    if (S().window) SDL_GL_SwapWindow(S().window);
}

bool Capture(const std::string& path) {
    if (!S().window) return false;
    const int w = Display::width(), h = Display::height();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The card's first row is the bottom one; a picture file starts at the top.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return WritePng(path, w, h, flipped.data());
}

// ---- what the module hands the game ----------------------------------------------------

const WindowCalls kCalls{&DisplayAvailable, &Open,    &Close,
                         &isOpen,           &SetDrawing, &Present,
                         &Capture,          &options, &lastDrawMilliseconds,
                         &lastDrawCounts};
}  // namespace

}  // namespace engine::desktop

extern "C" const engine::desktop::WindowCalls* vanta_desktop_window_calls() { return &engine::desktop::kCalls; }
