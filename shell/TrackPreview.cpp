/*
 * Turns a text list of track nodes into a picture made of small Image pieces. Each frame OnFrame
 * compares the ground Image's sprite with the layout last shown; on a change it hides the groups,
 * then shows the stored one or has Build make it. Build fits the nodes into the picture in pixels
 * and calls Place, which converts each piece back to screen fractions. built_ keeps the groups by
 * layout name until the screen's shape changes.
 */
#include "shell/TrackPreview.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"

using engine::Vector2;

std::vector<Vector2> TrackPreview::ParseLayout(const std::string& text) {
    std::vector<Vector2> points;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        float x = 0.f, z = 0.f;
        // A line that does not start with two finite numbers is skipped, so one bad line does not
        // spoil the rest.
        if (!(l >> x >> z) || !std::isfinite(x) || !std::isfinite(z)) continue;
        points.push_back({x, z});
    }
    // Too few points give the same empty result as an unreadable text, which is the one failure
    // Build tests for.
    if (points.size() < 3) points.clear();
    return points;
}

int TrackPreview::pieceCount() const {
    auto it = built_.find(shown_);
    if (it == built_.end() || !it->second) return 0;
    // Build makes two pieces per node in each of two passes and one start line, so three nodes
    // give 13.
    return it->second->transform().childCount();
}

void TrackPreview::OnFrame() {
    engine::Image* ground = sceneObject().Get<engine::Image>();
    if (!ground) return;
    const float w = static_cast<float>(std::max(1, engine::Display::width()));
    const float h = static_cast<float>(std::max(1, engine::Display::height()));
    // Pieces are laid out in screen fractions, so a window of another shape lays them out anew.
    if (std::abs(w / h - aspect_) > 1e-3f) {
        for (auto& [name, group] : built_)
            if (group) engine::Destroy(group.get());
        // Emptying the map also makes the test below fail, so the current layout is rebuilt
        // although the sprite's name has not changed.
        built_.clear();
        aspect_ = w / h;
    }
    // contains() is also true for a null group, so a layout that failed to load is not read and
    // warned about again every frame.
    if (ground->sprite == shown_ && built_.contains(shown_)) return;
    for (auto& [name, group] : built_)
        if (group) group->SetActiveFlag(false);
    shown_ = ground->sprite;
    auto it = built_.find(shown_);
    engine::SceneObject* group = it != built_.end() ? it->second.get() : Build(shown_);
    built_[shown_] = engine::Ref<engine::SceneObject>(group);
    if (group) group->SetActiveFlag(true);
}

engine::SceneObject* TrackPreview::Build(const std::string& layout) {
    if (layout.empty()) return nullptr;
    const std::optional<std::string> text = engine::Content::LoadText(layout);
    const std::vector<Vector2> points = text ? ParseLayout(*text) : std::vector<Vector2>{};
    if (points.empty()) {
        engine::Log::Warning("The track picture '" + layout + "' could not be read; the card shows no track.");
        return nullptr;
    }
    // OnFrame has already returned if there is no Image, so the pointer is not tested here.
    const engine::Image* ground = sceneObject().Get<engine::Image>();
    const float W = static_cast<float>(std::max(1, engine::Display::width()));
    const float H = static_cast<float>(std::max(1, engine::Display::height()));
    // The picture's rectangle in pixels, y up.
    const Vector2 centre = (ground->anchor + ground->position) * Vector2(W, H);
    const Vector2 size = ground->size * Vector2(W, H);
    Vector2 lo = points[0], hi = points[0];
    for (const Vector2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The margin is taken off both sides. A 400 by 300 picture with margin 0.1 loses 60 and leaves
    // 340 by 240; a track of 100 by 80 metres then gets min(3.4, 3) = 3 pixels per metre.
    const float room = std::min(size.x, size.y) * margin * 2.f;
    // At least one metre each way, so nodes all in one line do not cause a division by zero.
    const Vector2 span = glm::max(hi - lo, Vector2(1.f));
    const float scale = std::min((size.x - room) / span.x, (size.y - room) / span.y);
    const Vector2 mid = (lo + hi) * 0.5f;
    // Seen from above: x to the right, z up the screen.
    std::vector<Vector2> px(points.size());
    for (size_t i = 0; i < points.size(); ++i) px[i] = centre + (points[i] - mid) * scale;

    engine::SceneObject* group = engine::CreateSceneObject("Layout " + layout, &transform());
    // On a screen 1000 pixels high the default road is 12 pixels wide and the kerb 19.2, so 3.6
    // show on either side.
    const float road = roadWidth * H, edge = road * 1.6f;
    // The kerbs first and the road over them; a round piece at every node closes the corners.
    for (int pass = 0; pass < 2; ++pass) {
        const float width = pass == 0 ? edge : road;
        const engine::Color& color = pass == 0 ? edgeColor : roadColor;
        for (size_t i = 0; i < px.size(); ++i) {
            // The modulo joins the last node back to the first and closes the loop.
            const Vector2 a = px[i], b = px[(i + 1) % px.size()];
            const Vector2 d = b - a;
            const float len = glm::length(d);
            Place(*group, "Road", (a + b) * 0.5f, {len, width}, std::atan2(d.y, d.x) * 57.29578f, color, false);
            Place(*group, "Corner", a, {width, width}, 0.f, color, true);
        }
    }
    // The start line: a bar across the road at the first node.
    const Vector2 d = px[1] - px[0];
    Place(*group, "StartLine", px[0], {road * 0.6f, edge * 1.6f}, std::atan2(d.y, d.x) * 57.29578f, startColor, false);
    return group;
}

void TrackPreview::Place(engine::SceneObject& group, const std::string& name, Vector2 centre, Vector2 sizePx, float turnDeg,
                         const engine::Color& color, bool disc) {
    const float W = static_cast<float>(std::max(1, engine::Display::width()));
    const float H = static_cast<float>(std::max(1, engine::Display::height()));
    engine::SceneObject* g = engine::CreateSceneObject(name, &group.transform());
    auto* img = g->Add<engine::Image>();
    // With the anchor at zero, position alone carries the centre as a fraction of the screen.
    img->anchor = {0.f, 0.f};
    img->position = centre / Vector2(W, H);
    img->size = sizePx / Vector2(W, H);
    img->color = color;
    img->takesPointer = false;
    if (disc) img->sprite = "Disc";
    if (turnDeg != 0.f) g->transform().SetLocalEulerDegrees({0.f, 0.f, turnDeg});
}

ENGINE_REGISTER_COMPONENT(TrackPreview)
