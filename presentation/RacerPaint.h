#pragma once
// Paints an opponent's body in a colour of its own, so that a field of copies of the same
// few vehicles can be told apart at a glance. The player's vehicle keeps its own paint.
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class MeshDrawer;
}

namespace Vanta {

class RacerPaint : public engine::Component {
public:
    std::vector<engine::Ref<engine::MeshDrawer>> paintedParts;  // the parts that carry the paint

    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // The palette colour of the n-th painted racer.
    static engine::Color PaletteColour(int n);

    BOOST_DESCRIBE_CLASS(RacerPaint, (engine::Component), (paintedParts), (), ())
};

}  // namespace Vanta
