#include "presentation/RacerPaint.h"

#include <array>
#include <cstdio>

#include "platform/core/EnabledList.h"
#include "platform/render/MeshDrawer.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"

namespace Vanta {

namespace {
// Strong, distinct hues first; later racers get lighter and darker shades of them.
constexpr std::array<engine::Color, 10> kPalette = {{{0.85f, 0.12f, 0.1f, 1.f},
                                                     {0.1f, 0.3f, 0.85f, 1.f},
                                                     {0.1f, 0.65f, 0.25f, 1.f},
                                                     {0.95f, 0.55f, 0.05f, 1.f},
                                                     {0.6f, 0.15f, 0.75f, 1.f},
                                                     {0.05f, 0.7f, 0.75f, 1.f},
                                                     {0.95f, 0.35f, 0.6f, 1.f},
                                                     {0.95f, 0.95f, 0.95f, 1.f},
                                                     {0.55f, 0.35f, 0.15f, 1.f},
                                                     {0.6f, 0.8f, 0.1f, 1.f}}};
}  // namespace

// Each new racer counts the painted ones made before it: they are kept in a list rather than
// found by walking the whole scene, which for a full grid grew with the square of the field.
void RacerPaint::OnEnabled() { engine::EnabledList<RacerPaint>::Add(this); }
void RacerPaint::OnDisabled() { engine::EnabledList<RacerPaint>::Remove(this); }
void RacerPaint::OnDestroyed() { engine::EnabledList<RacerPaint>::Remove(this); }

engine::Color RacerPaint::PaletteColour(int n) {
    const int i = ((n % 10) + 10) % 10;
    const float shade = 1.f - 0.35f * static_cast<float>((n / 10) % 3);
    const engine::Color c = kPalette[static_cast<size_t>(i)];
    return {c.r * shade, c.g * shade, c.b * shade, 1.f};
}

bool RacerPaint::ReadColour(const std::string& text, engine::Color& out) {
    engine::Color c;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%f %f %f %f %c", &c.r, &c.g, &c.b, &c.a, &rest) != 4) return false;
    for (float v : {c.r, c.g, c.b, c.a})
        if (!(v >= 0.f && v <= 1.f)) return false;
    out = c;
    return true;
}

std::string RacerPaint::ColourText(const engine::Color& c) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g %.4g %.4g %.4g", c.r, c.g, c.b, c.a);
    return text;
}

namespace {
// The stored colour on each part's own material; the part's alpha (a ghost's) stays.
void Wear(const std::vector<engine::Ref<engine::MeshDrawer>>& parts, const std::string& key) {
    const std::string text = engine::Store::GetString(key);
    if (text.empty()) return;
    engine::Color c;
    if (!RacerPaint::ReadColour(text, c)) {
        engine::Log::Warning("The stored colour '" + key + "' is not \"r g b a\" (" + text + "); the racer keeps its own");
        return;
    }
    for (const auto& part : parts)
        if (part && part->material()) {
            const float alpha = part->material()->color.a;
            part->material()->color = {c.r, c.g, c.b, alpha};
        }
}
}  // namespace

void RacerPaint::OnFirstFrame() {
    if (!sceneObject().HasTag("Opponent")) {
        if (colour.a > 0.f)
            for (const auto& part : paintedParts)
                if (part && part->material()) part->material()->color = colour;
        if (vehicle.empty()) return;
        Wear(paintedParts, SavedKeys::BodyPaint(vehicle));
        Wear(rimParts, SavedKeys::RimPaint(vehicle));
        return;
    }
    // Opponents in the order they were made: the n-th gets the n-th colour.
    int n = 0;
    for (RacerPaint* other : engine::EnabledList<RacerPaint>::All())
        if (other != this && !other->sceneObject().destroyPending() && other->sceneObject().HasTag("Opponent") &&
            other->GetInstanceID() < GetInstanceID())
            ++n;
    const engine::Color paint = PaletteColour(n);
    for (const auto& part : paintedParts)
        if (part && part->material()) part->material()->color = paint;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RacerPaint)
