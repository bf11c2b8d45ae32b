#pragma once
// What the desktop window and the web page's canvas share once their OpenGL context is made:
// the renderer and widget layer installed into the engine's models, the sound, the screenshot
// capturer, the frame's drawing figures, and taking it all down again. Each window keeps its
// own context, device input and size handling.
#include <string>

struct SDL_Window;

namespace engine::desktop {

class GlRenderer;
class ImGuiUi;

struct WindowParts {
    GlRenderer* renderer = nullptr;  // owned by the render model
    ImGuiUi* ui = nullptr;           // owned by the widget model

    // With the context current: the widget library on the window, our renderer and widget
    // layer (shaders of `shaderVersion`) as the engine's, sound when asked, drawn poses on and
    // the screenshot capturer set. drawableHeight scales the widgets (720 pixels: 1).
    void Install(SDL_Window* window, void* glContext, const char* shaderVersion, int drawableHeight, bool sound,
                 bool (*capture)(const std::string&));
    // Takes back what Install set, the device input included, and shuts the widget library.
    void Remove();

    void SetDrawing(bool on) const;
    double lastDrawMilliseconds() const;
    void lastDrawCounts(long& drawCalls, long& triangles) const;
};

// The picture on the screen's buffer as a PNG file (width x height pixels, opaque).
bool CaptureScreen(const std::string& path, int width, int height);

}  // namespace engine::desktop
