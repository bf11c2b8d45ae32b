#pragma once
// A marker hovering high above a racer and turning with its heading, for overhead views
// such as the minimap. The race manager makes one per racer from the player or opponent
// pointer template and sets `target`.
#include "platform/core/Core.h"

namespace Vanta {

class RacerPointer : public engine::Component {
public:
    engine::Ref<engine::Transform> target;  // the racer followed
    float height = 25.f;                    // m above the racer's height at the start

    void OnFirstFrame() override;
    void OnFrame() override;

    float wantedHeight() const { return wantedHeight_; }

    BOOST_DESCRIBE_CLASS(RacerPointer, (engine::Component), (target, height), (), ())

private:
    // Absolute height, fixed before the first frame: the marker does not bob over jumps.
    float wantedHeight_ = 0.f;
};

}  // namespace Vanta
