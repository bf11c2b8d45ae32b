// The game's window in a web page: the page's canvas through SDL2 with a WebGL 2 context
// (OpenGL ES 3.0), and the one place that installs the browser's backends into the engine's
// models: the desktop's renderer and widget layer with the ES shader line, the browser's
// touches and tilt (BrowserInput), and sound through the browser's OpenAL. The browser build
// links this in place of platform/desktop/Window.cpp, which loads the desktop module.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <emscripten.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/Png.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/ImGuiUi.h"
#include "platform/desktop/OpenAlAudio.h"
#include "platform/desktop/ShaderText.h"
#include "platform/desktop/Window.h"
#include "platform/input/Input.h"
#include "platform/render/DrawnPose.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UiBackend.h"
#include "platform/web/BrowserInput.h"

namespace engine::desktop {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    WindowOptions options;
    std::unique_ptr<web::BrowserInput> input;
    GlRenderer* renderer = nullptr;  // owned by the render model
    ImGuiUi* ui = nullptr;           // owned by the widget model
};

State& S() {
    static State s;
    return s;
}

// The canvas's drawing buffer follows the page's size (the page sets the canvas's pixels).
void FollowCanvas() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(S().window, &w, &h);
    if (w > 0 && h > 0 && (w != Display::width() || h != Display::height())) Display::SetSize(w, h);
}

}  // namespace

bool Window::DisplayAvailable(std::string*) { return true; }  // a page always has its canvas

bool Window::Open(const WindowOptions& options, std::string& error) {
    State& s = S();
    if (s.window) return true;
    s.options = options;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("no canvas: ") + SDL_GetError();
        return false;
    }
    // WebGL 2 is OpenGL ES 3.0: the renderer's shaders start with the ES version line.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, options.width,
                                options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) {
        error = std::string("the canvas could not be used: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    s.gl = SDL_GL_CreateContext(s.window);
    if (!s.gl) {
        error = std::string("no WebGL 2: ") + SDL_GetError();
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.gl);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    Display::SetSize(w, h);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(s.window, s.gl);
    ImGui_ImplOpenGL3_Init(shaders::kEsVersion);

    GlRenderer::shaderVersion = shaders::kEsVersion;
    auto renderer = std::make_unique<GlRenderer>();
    s.renderer = renderer.get();
    auto ui = std::make_unique<ImGuiUi>(*s.renderer, static_cast<float>(h) / 720.f);
    s.ui = ui.get();
    RenderBackend::Set(std::move(renderer));
    Ui::SetBackend(std::move(ui));
    s.input = std::make_unique<web::BrowserInput>();
    s.input->SetEventListener([](const SDL_Event& e) {
        if (S().ui) S().ui->OnEvent(e);
    });
    Input::SetBackend(s.input.get());
    if (options.sound) {
        std::string why;
        if (auto audio = OpenAlAudio::Open(why)) AudioBackend::Set(std::move(audio));
        else Log::Warning("Sound is off: " + why);
    }
    DrawnPose::SetEnabled(true);
    Screenshot::SetCapturer([](const std::string& path) { return Window::Capture(path); });
    App::SetHeadless(false);
    return true;
}

void Window::Close() {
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

bool Window::isOpen() { return S().window != nullptr; }

void Window::SetDrawing(bool on) {
    if (S().renderer) S().renderer->SetDrawing(on);
    if (S().ui) S().ui->SetDrawing(on);
}

const WindowOptions& Window::options() { return S().options; }

double Window::lastDrawMilliseconds() {
    return (S().renderer ? S().renderer->lastDrawMilliseconds() : 0.) + (S().ui ? S().ui->lastDrawMilliseconds() : 0.);
}

void Window::lastDrawCounts(long& drawCalls, long& triangles) {
    drawCalls = S().renderer ? S().renderer->lastDrawCalls() : 0;
    triangles = S().renderer ? S().renderer->lastTriangles() : 0;
}

// The browser shows the canvas when the frame callback returns; here the next frame learns
// the canvas's new size, if the page was turned or resized.
void Window::Present() {
    if (S().window) FollowCanvas();
}

bool Window::Capture(const std::string& path) {
    if (!S().window) return false;
    const int w = Display::width(), h = Display::height();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return WritePng(path, w, h, flipped.data());
}

}  // namespace engine::desktop
#endif
