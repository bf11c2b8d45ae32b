/*
 * Puts the OpenGL renderer, the ImGui widget layer, the sound and the screenshot capturer into the
 * engine's models, and takes them out again. Install hands the renderer and the widget layer over
 * to those models and keeps raw pointers to both, which the drawing switch and the drawing figures
 * go through. Remove clears the pointers, so the figures read 0 outside an Install/Remove pair.
 * CaptureScreen uses none of this state, just the current OpenGL context.
 */
#include "platform/desktop/WindowParts.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/Png.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/ImGuiUi.h"
#include "platform/desktop/OpenAlAudio.h"
#include "platform/input/Input.h"
#include "platform/render/DrawnPose.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UiBackend.h"

namespace engine::desktop {

void WindowParts::Install(SDL_Window* window, void* glContext, const char* shaderVersion, int drawableHeight, bool sound,
                          bool (*capture)(const std::string&)) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init(shaderVersion);

    // The version is a static of the renderer class, so it is set before the first renderer is
    // constructed.
    GlRenderer::shaderVersion = shaderVersion;
    auto r = std::make_unique<GlRenderer>();
    // Taken before the std::move below empties the unique_ptr.
    renderer = r.get();
    auto u = std::make_unique<ImGuiUi>(*renderer, static_cast<float>(drawableHeight) / 720.f);
    ui = u.get();
    RenderBackend::Set(std::move(r));
    Ui::SetBackend(std::move(u));
    // Sound that fails to open costs a warning; the window carries on without it.
    if (sound) {
        std::string why;
        if (auto audio = OpenAlAudio::Open(why)) AudioBackend::Set(std::move(audio));
        else Log::Warning("Sound is off: " + why);
    }
    DrawnPose::SetEnabled(true);
    Screenshot::SetCapturer(capture);
    App::SetHeadless(false);
}

// The widget layer goes before the renderer, because it was built with a reference to it. ImGui's
// own shutdown waits until both are out of the engine.
void WindowParts::Remove() {
    Screenshot::SetCapturer(nullptr);
    DrawnPose::SetEnabled(false);
    Input::SetBackend(nullptr);
    AudioBackend::Set(nullptr);
    Ui::SetBackend(nullptr);
    RenderBackend::Set(nullptr);
    ui = nullptr;
    renderer = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void WindowParts::SetDrawing(bool on) const {
    if (renderer) renderer->SetDrawing(on);
    if (ui) ui->SetDrawing(on);
}

double WindowParts::lastDrawMilliseconds() const {
    return (renderer ? renderer->lastDrawMilliseconds() : 0.) + (ui ? ui->lastDrawMilliseconds() : 0.);
}

void WindowParts::lastDrawCounts(long& drawCalls, long& triangles) const {
    drawCalls = renderer ? renderer->lastDrawCalls() : 0;
    triangles = renderer ? renderer->lastTriangles() : 0;
}

bool CaptureScreen(const std::string& path, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows are packed without padding, matching the w * 4 bytes a row takes here.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The card's first row is the bottom one; a picture file starts at the top.
    std::vector<uint8_t> flipped(pixels.size());
    // With h = 720, picture row 0 is copied from buffer row 719.
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return WritePng(path, w, h, flipped.data());
}

}  // namespace engine::desktop
