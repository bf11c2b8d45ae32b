#pragma once
// The widget model drawn and clicked through Dear ImGui. Every active widget under a UiLayer
// is drawn at its screen rectangle (so the layout scales with the window), layers by their
// sorting order and, within one, parents before children. The mouse (or a finger) presses
// the topmost widget that takes pointer events: buttons click when released over them,
// toggles flip, sliders drag, dropdowns open their list, input fields take typing, and the
// on-screen driving controls hear pointer down and up.
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/UI.h"

union SDL_Event;
struct ImFont;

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
    void Collect();
    void DrawWidget(Widget& w);
    void HandlePointer();
    Widget* HitTest(const Vector2& screenPoint) const;

    GlRenderer& renderer_;
    float uiScale_;
    std::vector<ImFont*> fonts_;  // smallest first
    std::vector<float> fontSizes_;
    std::vector<Widget*> drawOrder_;
    Ref<Widget> pressed_;
    Ref<Slider> dragging_;
    Ref<Dropdown> openDropdown_;
    Ref<InputField> editing_;
    char editBuffer_[256] = {};
    double lastDrawMs_ = 0;
    bool drawing_ = true;
};

}  // namespace engine::desktop
