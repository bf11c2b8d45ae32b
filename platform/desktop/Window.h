#pragma once
// The game's desktop window: SDL2 with an OpenGL 3.3 core context, and the one place that
// installs the desktop backends (drawing, widgets, sound, devices) into the engine's models.
//
// The loop stays outside: a front end calls Engine::Tick(dt) and then Present() once per
// frame, so a browser build can drive the same frame from its own callback. Events are read
// in the input backend's Poll, inside the engine's input refresh.
//
// The window lives in the desktop module (DesktopWindow.h), loaded from beside the program
// by the first DisplayAvailable or Open: a headless run never loads the window's libraries.
// Without the module there is no display, and the reason says why.
#include <string>

namespace engine::desktop {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool hidden = false;       // screenshots under a virtual display need no visible window
    bool vsync = true;
    bool touch = false;        // the player drives with the on-screen controls
    bool sound = true;
    std::string title = "vanta";
};

class Window {
public:
    // Opens the window and installs the desktop backends; false with `error` set when there
    // is no display or no OpenGL 3.3 (the caller runs headless instead).
    static bool Open(const WindowOptions& options, std::string& error);
    // Puts the headless backends back and closes the window.
    static void Close();
    static bool isOpen();

    // Off: ticks draw nothing (a screenshot run only draws the frames it keeps).
    static void SetDrawing(bool on);

    // Shows the frame just drawn.
    static void Present();
    // The frame just drawn as a PNG (before Present).
    static bool Capture(const std::string& path);

    static const WindowOptions& options();
    // Milliseconds the last frame spent handing the scene and the widgets to OpenGL (what the
    // card, or the software rasteriser, does with them shows in Present).
    static double lastDrawMilliseconds();
    // Draw calls and triangles the last frame's scene handed to OpenGL (shadow map and sky
    // included; the widgets not).
    static void lastDrawCounts(long& drawCalls, long& triangles);
    // Whether SDL can make a window here at all (a display server answers).
    static bool DisplayAvailable(std::string* why = nullptr);
};

}  // namespace engine::desktop
