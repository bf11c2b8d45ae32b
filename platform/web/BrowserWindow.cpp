// The game's window in a web page: the page's canvas through SDL2 with a WebGL 2 context
// (OpenGL ES 3.0), and the one place that installs the browser's backends into the engine's
// models: the desktop's renderer and widget layer with the ES shader line, the browser's
// touches and tilt (BrowserInput), and sound through the browser's OpenAL. The browser build
// links this in place of platform/desktop/Window.cpp, which loads the desktop module.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/App.h"
#include "platform/desktop/ImGuiUi.h"
#include "platform/desktop/WindowParts.h"
#include "platform/desktop/ShaderText.h"
#include "platform/desktop/Window.h"
#include "platform/input/Input.h"
#include "platform/web/BrowserInput.h"

namespace engine::desktop {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    WindowOptions options;
    std::unique_ptr<web::BrowserInput> input;
    WindowParts parts;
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

    s.parts.Install(s.window, s.gl, shaders::kEsVersion, h, options.sound, [](const std::string& path) { return Window::Capture(path); });
    s.input = std::make_unique<web::BrowserInput>();
    s.input->SetEventListener([](const SDL_Event& e) {
        if (S().parts.ui) S().parts.ui->OnEvent(e);
    });
    Input::SetBackend(s.input.get());
    return true;
}

void Window::Close() {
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

bool Window::isOpen() { return S().window != nullptr; }

void Window::SetDrawing(bool on) { S().parts.SetDrawing(on); }

const WindowOptions& Window::options() { return S().options; }

double Window::lastDrawMilliseconds() { return S().parts.lastDrawMilliseconds(); }

void Window::lastDrawCounts(long& drawCalls, long& triangles) { S().parts.lastDrawCounts(drawCalls, triangles); }

// The browser shows the canvas when the frame callback returns; here the next frame learns
// the canvas's new size, if the page was turned or resized.
void Window::Present() {
    if (S().window) FollowCanvas();
}

bool Window::Capture(const std::string& path) {
    return S().window && CaptureScreen(path, Display::width(), Display::height());
}

}  // namespace engine::desktop
#endif
