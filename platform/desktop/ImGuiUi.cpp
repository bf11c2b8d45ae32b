/*
 * Draws the game's widgets with Dear ImGui, mostly as plain shapes on draw lists rather than as
 * ImGui controls. Once per frame the widgets from WidgetInput are painted by type on the
 * background list, then the focus frame, the open dropdown's rows and the box for the field being
 * edited. That order of layers matters: the edit box is a real ImGui window above the background
 * list, and the rows use the foreground list above both. Widget rectangles have their origin at
 * the bottom left and are flipped before drawing. The font atlas built at construction is also
 * handed to the renderer for 3D text.
 */
#include "platform/desktop/ImGuiUi.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/input/Input.h"

namespace engine::desktop {

namespace {

// Widget font sizes are set for a screen 720 pixels high; a bigger window draws them bigger.
constexpr float kReferenceHeight = 720.f;
constexpr float kPi = 3.14159265f;

// Tried in this order; the first that exists as a regular file supplies all the sizes, so the bold
// face is preferred.
const char* kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

// Channels are clamped before scaling, so out-of-range colours saturate instead of spilling into
// the neighbouring byte; 0.5 becomes 127.5 and rounds to 128. The extra alpha multiplies the
// colour's own, which is how a widget's combined alpha fades it.
ImU32 ToImColor(const Color& c, float alpha = 1.f) {
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}

// The widget's rectangle in ImGui's pixels (top left origin).
ImVec4 Rect(const Widget& w) {
    // ScreenRect gives x, y, width, height from the bottom left; the result is left, top, right,
    // bottom. On a 720 high screen (100, 50, 200, 40) becomes (100, 630, 300, 670). Callers
    // therefore read z and w as edges, not as sizes.
    const Vector4 r = w.ScreenRect();
    const float h = static_cast<float>(Display::height());
    return {r.x, h - (r.y + r.w), r.x + r.z, h - r.y};
}

bool Inside(const ImVec4& r, const ImVec2& p) { return p.x >= r.x && p.x <= r.z && p.y >= r.y && p.y <= r.w; }

}  // namespace

// Needs a current ImGui context and an initialised OpenGL backend, since it reads ImGui's IO and
// creates the font texture at once. The renderer is kept by reference and must outlive this
// object.
ImGuiUi::ImGuiUi(GlRenderer& renderer, float uiScale) : renderer_(renderer), uiScale_(uiScale) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the widget layer is saved between runs
    io.LogFilename = nullptr;
    const char* file = nullptr;
    std::error_code ec;  // a font we may not read is a font we do not have
    for (const char* f : kFontFiles)
        if (std::filesystem::is_regular_file(f, ec)) {
            file = f;
            break;
        }
    // First and last character of one range, ended by 0. It is static because the atlas keeps the
    // pointer and reads it only when the glyphs are baked, after this loop.
    static const ImWchar kLatin[] = {0x0020, 0x00FF, 0};
    // Sizes must stay in ascending order: FontFor takes the first that is big enough and treats
    // the last as the largest.
    for (float size : {14.f, 20.f, 28.f, 40.f, 64.f, 104.f}) {
        ImFont* font = nullptr;
        if (file) font = io.Fonts->AddFontFromFileTTF(file, size, nullptr, kLatin);
        // Also reached when a file was found but gave no font, so fonts_ gets an entry for every
        // size and its indices keep matching fontSizes_.
        if (!font) {
            ImFontConfig config;
            config.SizePixels = size;
            font = io.Fonts->AddFontDefault(&config);
        }
        fonts_.push_back(font);
        fontSizes_.push_back(size);
    }
    if (!file) Log::Warning("No DejaVu font found (package fonts-dejavu-core): widgets use the built-in font");
    // Has to follow the font loop, because it bakes the fonts added so far, and precede the next
    // line, because TexID is only set once the texture exists.
    ImGui_ImplOpenGL3_CreateFontsTexture();
    renderer_.SetFontAtlas(static_cast<unsigned>(reinterpret_cast<intptr_t>(io.Fonts->TexID)));
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 6.f;
    style.FrameRounding = 4.f;
    // Multiplies the values already in the style, so the roundings above must be set first: at a
    // scale of 2 they become 12 and 8. A second call would scale them again.
    style.ScaleAllSizes(uiScale_);
}

ImGuiUi::~ImGuiUi() = default;

// The edit box gets its keystrokes and the button hover its mouse position through this, so events
// must arrive before the Draw that should show them.
void ImGuiUi::OnEvent(const SDL_Event& e) { ImGui_ImplSDL2_ProcessEvent(&e); }

// Picks the smallest baked size of at least 95% of the wanted one, so text is mostly shrunk, which
// stays sharper than enlarging. 42 pixels needs 39.9 and gets the 40 font; 30 needs 28.5, so 28 is
// passed over for 40. Above the largest size, the 104 font is stretched.
ImFont* ImGuiUi::FontFor(float pixels) const {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fontSizes_[i] >= pixels * 0.95f) return fonts_[i];
    return fonts_.back();
}

void ImGuiUi::Draw() {
    // Leaves before any ImGui frame is begun, so NewFrame and Render stay paired; lastDrawMs_
    // keeps its earlier value.
    if (!drawing_) return;
    const auto start = std::chrono::steady_clock::now();
    // The backends go first: they supply the display size, time and input that ImGui::NewFrame
    // reads.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Painted in the order Collect returns them, so a later widget covers an earlier one.
    for (Widget* w : WidgetInput::Collect()) DrawWidget(*w);
    if (Control* f = WidgetInput::focused()) {
        // The keyboard and pad focus: a bright frame around the control, a little outside it.
        const ImVec4 r = Rect(*f);
        const float g = 4.f * static_cast<float>(Display::height()) / kReferenceHeight;
        ImGui::GetBackgroundDrawList()->AddRect(ImVec2(r.x - g, r.y - g), ImVec2(r.z + g, r.w + g), IM_COL32(255, 210, 60, 255), g * 1.5f, 0, g);
    }
    DrawOpenList();
    DrawEditBox();
    // Closes the frame and builds the draw data, so everything above must have been added by now.
    ImGui::Render();
    glViewport(0, 0, Display::width(), Display::height());
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    lastDrawMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Tests the widget's type from top to bottom and returns at the first match. A class derived from
// one tested earlier would be drawn as that one, so a more specific type has to be tested before
// its base. Types not listed draw nothing.
void ImGuiUi::DrawWidget(Widget& w) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec4 r = Rect(w);
    const float alpha = w.CombinedAlpha();
    if (alpha <= 0.001f) return;
    const float scale = static_cast<float>(Display::height()) / kReferenceHeight;

    if (auto* text = dynamic_cast<Text*>(&w)) {
        if (text->text.empty()) return;
        // The font size grows with the window: size 20 on a 1080 high screen gives 20 * 1.5 * 1.1
        // = 33 pixels, drawn from the 40 font.
        const float px = static_cast<float>(text->fontSize) * scale * 1.1f;
        ImFont* font = FontFor(px);
        const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.f, text->text.c_str());
        // The alignment is read as a 3 by 3 grid: the remainder picks left, centre or right, the
        // quotient top, middle or bottom. Value 5 gives 2 and 1, right and middle. Reordering the
        // enum would move text. Nothing wraps or clips, so long text runs past the rectangle.
        const int a = static_cast<int>(text->alignment);
        const float x = (a % 3 == 0) ? r.x : (a % 3 == 1) ? (r.x + r.z - size.x) * 0.5f : r.z - size.x;
        const float y = (a / 3 == 0) ? r.y : (a / 3 == 1) ? (r.y + r.w - size.y) * 0.5f : r.w - size.y;
        // A soft dark edge keeps light text readable over a bright sky or road.
        const float o = std::max(1.f, px / 18.f);
        dl->AddText(font, px, ImVec2(x + o, y + o), IM_COL32(0, 0, 0, static_cast<int>(160 * alpha * text->color.a)), text->text.c_str());
        dl->AddText(font, px, ImVec2(x, y), ToImColor(text->color, alpha), text->text.c_str());
        return;
    }
    if (auto* image = dynamic_cast<Image*>(&w)) {
        const ImU32 col = ToImColor(image->color, alpha);
        const bool isButton = w.sceneObject().Get<Button>() != nullptr;
        const float round = isButton ? std::min(r.z - r.x, r.w - r.y) * 0.18f : 0.f;
        // The sprite name is tested before the image type, so these two are drawn as whole discs
        // even when the image is of the Filled type.
        if (image->sprite == "Disc" || image->sprite == "NoEntry") {
            const ImVec2 c((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
            const float radius = std::min(r.z - r.x, r.w - r.y) * 0.5f;
            if (image->sprite == "NoEntry") {
                // White rim, the coloured disc, the white bar across: read at a glance.
                dl->AddCircleFilled(c, radius, IM_COL32(255, 255, 255, static_cast<int>(255 * alpha * image->color.a)), 48);
                dl->AddCircleFilled(c, radius * 0.88f, col, 48);
                const float hw = radius * 0.62f, hh = radius * 0.16f;
                dl->AddRectFilled(ImVec2(c.x - hw, c.y - hh), ImVec2(c.x + hw, c.y + hh),
                                  IM_COL32(255, 255, 255, static_cast<int>(255 * alpha * image->color.a)), hh * 0.3f);
            } else {
                dl->AddCircleFilled(c, radius, col, 48);
            }
        } else if (image->imageType == Image::Type::Filled) {
            const float f = image->fill;
            if (image->fillMethod == Image::FillMethod::Horizontal) {
                dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + (r.z - r.x) * f, r.w), col);
            } else if (image->fillMethod == Image::FillMethod::Vertical) {
                // Screen y grows downwards, so the fill rises by moving its top edge: a quarter of
                // a bar from 200 to 300 starts at 275.
                dl->AddRectFilled(ImVec2(r.x, r.w - (r.w - r.y) * f), ImVec2(r.z, r.w), col);
            } else {
                const ImVec2 c((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
                const float radius = std::min(r.z - r.x, r.w - r.y) * 0.5f;
                // Minus a quarter turn is straight up, and with y pointing down growing angles run
                // clockwise. A fill of 0.25 therefore ends pointing right. The centre is the first
                // point of the path, so the filled shape is a pie slice.
                const float start = -kPi * 0.5f;
                dl->PathLineTo(c);
                dl->PathArcTo(c, radius, start, start + f * 2.f * kPi, 48);
                dl->PathFillConvex(col);
            }
        } else if (const float turn = w.transform().worldEulerDegrees().z; std::abs(std::remainder(turn, 360.f)) > 0.01f) {
            // A turned picture (the speedometer's needle) turns about its centre; screen y
            // points down, so a positive turn (anticlockwise) goes the other way here.
            const float a = -turn * kPi / 180.f, c = std::cos(a), sn = std::sin(a);
            const ImVec2 m((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
            const float hx = (r.z - r.x) * 0.5f, hy = (r.w - r.y) * 0.5f;
            auto P = [&](float x, float y) { return ImVec2(m.x + x * c + y * sn, m.y - x * sn + y * c); };
            dl->AddQuadFilled(P(-hx, -hy), P(hx, -hy), P(hx, hy), P(-hx, hy), col);
        } else {
            // Also taken when the angle is within 0.01 degrees of a whole turn, such as 359.995,
            // so rounding in the transform does not count as a turn.
            dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.z, r.w), col, round);
        }
        // Drawn after the picture so that it lies on top: a dark veil when the button cannot be
        // used, otherwise a bright outline under the mouse.
        if (auto* b = w.sceneObject().Get<Button>()) {
            const ImVec2 m = ImGui::GetIO().MousePos;
            if (!b->IsInteractable()) dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.z, r.w), IM_COL32(30, 30, 30, static_cast<int>(150 * alpha)), round);
            else if (Inside(r, m)) dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.z, r.w), IM_COL32(255, 255, 255, static_cast<int>(200 * alpha)), round, 0, 2.f * scale);
        }
        return;
    }
    if (auto* dial = dynamic_cast<Dial*>(&w)) {
        DrawDial(*dial, r, alpha, scale);
        return;
    }
    if (auto* raw = dynamic_cast<RawImage*>(&w)) {
        const unsigned id = renderer_.TextureId(raw->texture.get());
        // Without a texture the whole widget is left out, its white frame included.
        if (!id) return;
        // Textures drawn by cameras have their first row at the bottom.
        dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)), ImVec2(r.x, r.y), ImVec2(r.z, r.w), ImVec2(0, 1),
                     ImVec2(1, 0), ToImColor(raw->color, alpha));
        dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.z, r.w), IM_COL32(255, 255, 255, static_cast<int>(180 * alpha)), 0, 0, 2.f * scale);
        return;
    }
    if (auto* slider = dynamic_cast<Slider*>(&w)) {
        const float cy = (r.y + r.w) * 0.5f, th = std::max(4.f, (r.w - r.y) * 0.25f);
        // The filled part ends at the knob's centre: between 100 and 300, a normalized value of
        // 0.25 puts it at 150. At either end part of the knob reaches outside the rectangle.
        const float x = r.x + (r.z - r.x) * slider->normalizedValue();
        dl->AddRectFilled(ImVec2(r.x, cy - th * 0.5f), ImVec2(r.z, cy + th * 0.5f), IM_COL32(60, 60, 70, static_cast<int>(220 * alpha)), th);
        dl->AddRectFilled(ImVec2(r.x, cy - th * 0.5f), ImVec2(x, cy + th * 0.5f), IM_COL32(255, 190, 40, static_cast<int>(255 * alpha)), th);
        dl->AddCircleFilled(ImVec2(x, cy), (r.w - r.y) * 0.4f, IM_COL32(240, 240, 240, static_cast<int>(255 * alpha)));
        return;
    }
    if (auto* toggle = dynamic_cast<Toggle*>(&w)) {
        // The box is the largest square that fits, at the left edge and centred in height. The
        // mark is inset by a fifth on each side, leaving 60% of the width.
        const float s = std::min(r.z - r.x, r.w - r.y);
        const ImVec2 a(r.x, (r.y + r.w - s) * 0.5f), b(r.x + s, (r.y + r.w + s) * 0.5f);
        dl->AddRectFilled(a, b, IM_COL32(235, 235, 235, static_cast<int>(255 * alpha)), s * 0.15f);
        if (toggle->checked) dl->AddRectFilled(ImVec2(a.x + s * 0.2f, a.y + s * 0.2f), ImVec2(b.x - s * 0.2f, b.y - s * 0.2f),
                                            IM_COL32(40, 150, 60, static_cast<int>(255 * alpha)), s * 0.1f);
        return;
    }
    if (auto* dd = dynamic_cast<Dropdown*>(&w)) {
        dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.z, r.w), IM_COL32(240, 240, 240, static_cast<int>(235 * alpha)), 4.f);
        // With a caption object set, the chosen text is not drawn here; captionText is only the
        // fallback.
        if (!dd->caption) {
            const float px = (r.w - r.y) * 0.55f;
            dl->AddText(FontFor(px), px, ImVec2(r.x + px * 0.4f, r.y + (r.w - r.y - px) * 0.5f), IM_COL32(20, 20, 20, 255), dd->captionText.c_str());
        }
        // Arrow size and place follow the height: 40 pixels high gives 10, with the centre 20 in
        // from the right edge.
        const float s = (r.w - r.y) * 0.25f;
        const ImVec2 c(r.z - s * 2.f, (r.y + r.w) * 0.5f);
        dl->AddTriangleFilled(ImVec2(c.x - s, c.y - s * 0.5f), ImVec2(c.x + s, c.y - s * 0.5f), ImVec2(c.x, c.y + s * 0.7f), IM_COL32(40, 40, 40, 255));
        return;
    }
    if (auto* field = dynamic_cast<InputField*>(&w)) {
        if (WidgetInput::editing() == field) return;  // the edit box stands in its place
        dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.z, r.w), IM_COL32(250, 250, 250, static_cast<int>(235 * alpha)), 4.f);
        const float px = (r.w - r.y) * 0.55f;
        const bool empty = field->text->empty();
        dl->AddText(FontFor(px), px, ImVec2(r.x + px * 0.4f, r.y + (r.w - r.y - px) * 0.5f),
                    empty ? IM_COL32(120, 120, 120, 255) : IM_COL32(20, 20, 20, 255),
                    empty ? field->placeholder.c_str() : field->text->c_str());
        return;
    }
}

void ImGuiUi::DrawDial(const Dial& d, const ImVec4& r, float alpha, float scale) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec2 c((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
    const float radius = std::min(r.z - r.x, r.w - r.y) * 0.5f;
    // Degrees clockwise from up to a point on the screen (y down) at distance k.
    auto At = [&](float degrees, float k) {
        // Sine for x and minus cosine for y make 0 degrees point up and 90 point right. Everything
        // placed around the dial goes through this, so it must agree with the angles DirectionOf
        // and NeedleDirection return.
        const float a = degrees * kPi / 180.f;
        return ImVec2(c.x + std::sin(a) * k, c.y - std::cos(a) * k);
    };
    const ImU32 scaleCol = ToImColor(d.scaleColor, alpha);
    dl->AddCircleFilled(c, radius, ToImColor(d.color, alpha), 64);
    dl->AddCircle(c, radius, ToImColor({1.f, 1.f, 1.f, 0.35f}, alpha), 64, std::max(1.f, 2.f * scale));
    // The last fifth of the scale in red, where the engine is near its limit.
    if (d.maxValue > 0.f) {
        const int n = 24;
        // The band is cut into 24 flat pieces between these two directions, so it looks curved;
        // over 48 degrees each piece would span 2. Interpolating the angle works whichever way the
        // scale runs.
        const float from = d.DirectionOf(d.maxValue * 0.8f), to = d.DirectionOf(d.maxValue);
        for (int i = 0; i < n; ++i) {
            const float a0 = from + (to - from) * i / n, a1 = from + (to - from) * (i + 1) / n;
            dl->AddQuadFilled(At(a0, radius * 0.92f), At(a1, radius * 0.92f), At(a1, radius * 0.84f), At(a0, radius * 0.84f),
                              ToImColor({0.9f, 0.15f, 0.1f, 0.85f}, alpha));
        }
    }
    const float px = std::max(9.f, radius * 0.17f);
    ImFont* font = FontFor(px);
    if (d.maxValue > 0.f && d.tickStep > 0.f) {
        // The small addition keeps a quotient such as 10.9999 from being cut to 10, which would
        // lose the last tick. The loop includes both ends, so there is one more mark than steps.
        const int ticks = static_cast<int>(d.maxValue / d.tickStep + 1e-3f);
        for (int i = 0; i <= ticks; ++i) {
            const float v = d.tickStep * static_cast<float>(i);
            // A tick is numbered when it lies within half a step of a multiple of numberStep,
            // which tolerates float error. With ticks every 10 and numbers every 20, 30 is 10 away
            // and stays minor, while 40 is 0 away and is numbered. A numberStep of 0 gives no
            // numbers.
            const bool major = d.numberStep > 0.f && std::abs(std::remainder(v, d.numberStep)) < d.tickStep * 0.5f;
            const float dir = d.DirectionOf(v);
            dl->AddLine(At(dir, radius * (major ? 0.74f : 0.82f)), At(dir, radius * 0.92f), scaleCol,
                        std::max(1.f, (major ? 2.5f : 1.2f) * scale));
            if (!major) continue;
            char label[16];
            std::snprintf(label, sizeof label, "%d", static_cast<int>(std::lround(v)));
            const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.f, label);
            const ImVec2 at = At(dir, radius * 0.6f);
            dl->AddText(font, px, ImVec2(at.x - size.x * 0.5f, at.y - size.y * 0.5f), scaleCol, label);
        }
    }
    if (!d.unit.empty()) {  // above the hub, inside the ring of numbers
        const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.f, d.unit.c_str());
        dl->AddText(font, px, ImVec2(c.x - size.x * 0.5f, c.y - radius * 0.3f - size.y * 0.5f),
                    ToImColor({1.f, 1.f, 1.f, 0.7f}, alpha), d.unit.c_str());
    }
    // The pointer: a tapered blade from behind the hub to near the rim.
    const float dir = d.NeedleDirection();
    const ImU32 needleCol = ToImColor(d.needleColor, alpha);
    // Two triangles share a base across the hub, one reaching forward and a short one behind. The
    // hub disc, at 9% of the radius, is drawn after them to cover the joint, whose half width is
    // 5%.
    dl->AddTriangleFilled(At(dir, radius * 0.86f), At(dir + 90.f, radius * 0.05f), At(dir - 90.f, radius * 0.05f), needleCol);
    dl->AddTriangleFilled(At(dir + 180.f, radius * 0.16f), At(dir + 90.f, radius * 0.05f), At(dir - 90.f, radius * 0.05f), needleCol);
    dl->AddCircleFilled(c, radius * 0.09f, ToImColor({0.15f, 0.15f, 0.15f, 1.f}, alpha), 24);
    dl->AddCircle(c, radius * 0.09f, needleCol, 24, std::max(1.f, 1.5f * scale));
}

void ImGuiUi::DrawOpenList() {
    // The open list is laid out and clicked by the widget input; here it is only drawn, light
    // text on dark rows, the chosen row and the one under the mouse lit.
    Dropdown* dd = WidgetInput::openDropdown();
    if (!dd) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float h = static_cast<float>(Display::height());
    const Vector3 mouse = Input::mousePosition();
    // The mouse is passed in the input's own coordinates, without the flip the drawing needs. A
    // highlighted option, when there is one, replaces the row under the mouse, so at most one row
    // is lit.
    int hovered = WidgetInput::OptionAt({mouse.x, mouse.y});
    if (WidgetInput::highlightedOption() >= 0) hovered = WidgetInput::highlightedOption();
    for (int i = 0; i < static_cast<int>(dd->options.size()); ++i) {
        const Vector4 o = WidgetInput::OptionRect(i);
        const ImVec2 a(o.x, h - (o.y + o.w)), b(o.x + o.z, h - o.y);
        // The lit row is tested first, so it hides the colour of the chosen row when they are the
        // same.
        const ImU32 back = i == hovered ? IM_COL32(255, 170, 40, 245) : i == dd->value ? IM_COL32(70, 80, 110, 245) : IM_COL32(30, 34, 46, 245);
        dl->AddRectFilled(a, b, back);
        dl->AddRect(a, b, IM_COL32(200, 200, 210, 200));
        const float px = o.w * 0.55f;
        dl->AddText(FontFor(px), px, ImVec2(a.x + px * 0.4f, a.y + (o.w - px) * 0.5f), IM_COL32(255, 255, 255, 255),
                    dd->options[static_cast<size_t>(i)].c_str());
    }
}

void ImGuiUi::DrawEditBox() {
    // The field being edited takes typing through an ImGui text box over it; the widget input
    // keeps the text (a scripted player types into the same), confirms it on Return or a click
    // elsewhere.
    InputField* field = WidgetInput::editing();
    if (!field) return;
    const ImVec4 r = Rect(*field);
    std::string& text = WidgetInput::editText();
    // An active ImGui text box keeps its own copy of the text and ignores changes to the buffer.
    // When the text was changed from outside since the last frame, a new number gives the box a
    // new ID, so it starts afresh from the buffer.
    if (text != editShown_) ++editBox_;
    // Text longer than the buffer is cut to fit and always terminated; the cut version is what
    // gets copied back below.
    std::snprintf(editBuffer_, sizeof editBuffer_, "%s", text.c_str());
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.z - r.x, r.w - r.y));
    ImGui::PushFont(FontFor((r.w - r.y) * 0.5f));
    bool submitted = false;
    if (ImGui::Begin("##edit", nullptr, ImGuiWindowFlags_NoDecoration)) {
        // Asked for every frame, so typing goes to the box without a click.
        ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(-1);
        ImGui::PushID(editBox_);
        submitted = ImGui::InputText("##text", editBuffer_, sizeof editBuffer_, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::PopID();
    }
    // End is needed even when Begin returns false, so it stands outside the if; the font is popped
    // to match its push.
    ImGui::End();
    ImGui::PopFont();
    // Copied back every frame, not only on Return, so the widget input always has the current
    // typing. Remembering the same text in editShown_ keeps the user's own keystrokes from
    // counting as an outside change next frame.
    text = editBuffer_;
    editShown_ = text;
    // Comes last so that the final keystrokes are already in the text when it is confirmed.
    if (submitted) WidgetInput::SubmitEditing();
}

}  // namespace engine::desktop
