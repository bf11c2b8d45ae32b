#pragma once
// Keeps the minimap camera over the player: at an absolute height, turning with the
// player's heading when asked.
#include "platform/core/Core.h"

namespace Vanta {

class MinimapFollowTarget : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float height = 100.f;
    bool followPosition = false;
    bool followRotation = false;

    void OnFrame() override;
    void OnAfterFrame() override;

    BOOST_DESCRIBE_CLASS(MinimapFollowTarget, (engine::Component), (target, height, followPosition, followRotation), (), ())
};

}  // namespace Vanta
