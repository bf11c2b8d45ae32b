#pragma once
// Paints an opponent's body in a colour of its own, so that a field of copies of the same
// few vehicles can be told apart at a glance. The player's vehicle, and the ghost and the
// replay's copies of it, wear the paint and rims bought for it in the menu.
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class MeshDrawer;
}

namespace Vanta {

class RacerPaint : public engine::Component {
public:
    std::vector<engine::Ref<engine::MeshDrawer>> paintedParts;  // the parts that carry the paint
    std::vector<engine::Ref<engine::MeshDrawer>> rimParts;      // the wheels' rims
    std::string vehicle;  // the template name the menu's choices for it are stored under
    engine::Color colour{0, 0, 0, 0};  // a paint of its own before any bought (alpha 0: the template's)

    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // The palette colour of the n-th painted racer.
    static engine::Color PaletteColour(int n);

    // "r g b a" as the menu stores a colour; false (and `out` untouched) for anything else.
    static bool ReadColour(const std::string& text, engine::Color& out);
    static std::string ColourText(const engine::Color& c);

    BOOST_DESCRIBE_CLASS(RacerPaint, (engine::Component), (paintedParts, rimParts, vehicle, colour), (), ())
};

}  // namespace Vanta
