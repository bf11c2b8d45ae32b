#include "presentation/RacerPaint.h"

#include <array>

#include "platform/core/EnabledList.h"
#include "platform/render/MeshDrawer.h"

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

void RacerPaint::OnFirstFrame() {
    if (sceneObject().HasTag("Player")) return;
    // Opponents in the order they were made: the n-th gets the n-th colour.
    int n = 0;
    for (RacerPaint* other : engine::EnabledList<RacerPaint>::All())
        if (other != this && !other->sceneObject().destroyPending() && !other->sceneObject().HasTag("Player") &&
            other->GetInstanceID() < GetInstanceID())
            ++n;
    const engine::Color paint = PaletteColour(n);
    for (const auto& part : paintedParts)
        if (part && part->material()) part->material()->color = paint;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RacerPaint)
