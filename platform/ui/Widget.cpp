/*
 * Derives what drawing and input need from a widget's fields and its place in the object tree.
 * Interaction and opacity are worked out on each call by walking up the parents, so a changed
 * FadeGroup counts at once.
 */
#include "platform/ui/Widget.h"

#include <cmath>

namespace engine {

Vector4 Widget::ScreenRect() const {
    const float w = static_cast<float>(Display::width());
    const float h = static_cast<float>(Display::height());
    const Vector2 centre = anchor + position;
    // On a 1000 by 500 display, the default anchor, position and size give (400, 230, 200, 40).
    return {(centre.x - size.x * 0.5f) * w, (centre.y - size.y * 0.5f) * h, size.x * w, size.y * h};
}

bool Widget::IsInteractableInHierarchy() const {
    if (!isRunning()) return false;
    // The walk starts at the widget's own object, so a FadeGroup beside it counts too.
    for (Transform* t = &transform(); t; t = t->parent()) {
        auto* group = t->sceneObject().Get<FadeGroup>();
        if (group && group->enabled() && !group->interactable) return false;
    }
    return true;
}

float Widget::CombinedAlpha() const {
    float a = 1.f;
    for (Transform* t = &transform(); t; t = t->parent()) {
        auto* group = t->sceneObject().Get<FadeGroup>();
        // Clamped before multiplying, so no group can undo another's fade: 0.5 under 2.0 stays
        // 0.5.
        if (group && group->enabled()) a *= ClampUnit(group->alpha);
    }
    return a;
}

// --- Image --------------------------------------------------------------------------------

void Image::OnCreate() { ClampFill(this, fill.get()); }

void Image::ClampFill(void* self, float v) {
    // NaN (a gauge divided by a zero capacity) shows as empty rather than poisoning the bar.
    static_cast<Image*>(self)->fill.SetRaw(std::isnan(v) ? 0.f : ClampUnit(v));
}

// --- Dial ---------------------------------------------------------------------------------

float Dial::NeedleDirection() const {
    const float turn = needle ? needle->localEulerDegrees().z : startAngle;
    // Euler angles come back in 0..360: a turn of -100 reads 260.
    const float z = std::remainder(turn, 360.f);
    // With the defaults, a turn read as 260 becomes -100 and points straight up (0); 140 gives
    // -240, a full turn from DirectionOf(240) = 120.
    return zeroDirection - z;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::UiLayer)
ENGINE_REGISTER_COMPONENT(engine::FadeGroup)
ENGINE_REGISTER_COMPONENT(engine::Text)
ENGINE_REGISTER_COMPONENT(engine::Image)
ENGINE_REGISTER_COMPONENT(engine::RawImage)
ENGINE_REGISTER_COMPONENT(engine::Dial)
