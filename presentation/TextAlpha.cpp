/*
 * Each frame sets the alpha of a text label from the time since launch, skipping a label that is
 * missing, disabled or empty.
 */
#include "presentation/TextAlpha.h"

#include <cmath>

#include "platform/ui/Widget.h"

namespace Vanta {

void TextAlpha::OnFirstFrame() { text = Get<engine::Text>(); }

void TextAlpha::OnFrame() {
    if (!text || !text->enabled() || text->text.empty()) return;
    text->color.a = AlphaAt(engine::Clock::sinceLaunch(), fadeSpeed);
}

float TextAlpha::AlphaAt(float seconds, float speed) {
    // At speed 2, 0.25 s gives 0.5 and 0.75 s gives 1.5, which folds back to 0.5.
    const float f = engine::Repeat(seconds * speed, 2.f);
    return f <= 1.f ? f : 2.f - f;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::TextAlpha)
