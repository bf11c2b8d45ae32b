#pragma once
// The widget model drawn through Dear ImGui. Every active widget under a UiLayer is drawn at
// its screen rectangle (so the layout scales with the window), layers by their sorting order
// and, within one, parents before children. Pointer presses and clicks are the widget
// input's (platform/ui/WidgetInput.h), the same as headless; this draws the open list and the
// text box of the field being edited, which takes typing.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/UI.h"

union SDL_Event;
struct ImFont;
struct ImVec4;

namespace engine::desktop {

class GlRenderer;

class ImGuiUi : public UiBackend {
public:
    ImGuiUi(GlRenderer& renderer, float uiScale);
    ~ImGuiUi() override;

    void Draw() override;
    void SetDrawing(bool on) { drawing_ = on; }
    void OnEvent(const SDL_Event& e);

    double lastDrawMilliseconds() const { return lastDrawMs_; }

    // The font best drawn at `pixels` (the widget layer keeps a few sizes).
    ImFont* FontFor(float pixels) const;

private:
    void DrawWidget(Widget& w);
    // r: the rectangle as ImGui has it (left, top, right, bottom).
    void DrawDial(const Dial& d, const ImVec4& r, float alpha, float scale);
    void DrawOpenList();
    void DrawEditBox();

    GlRenderer& renderer_;
    float uiScale_;
    std::vector<ImFont*> fonts_;  // smallest first
    std::vector<float> fontSizes_;
    char editBuffer_[256] = {};
    // What the edit box held when last drawn, and a number in its name: text put into the
    // field from elsewhere (a scripted player types) starts the box afresh on that text, as
    // the box keeps its own copy while it is being typed into.
    std::string editShown_;
    int editBox_ = 0;
    double lastDrawMs_ = 0;
    bool drawing_ = true;
};

}  // namespace engine::desktop
