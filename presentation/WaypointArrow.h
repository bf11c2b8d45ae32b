#pragma once
// Turns the scene's "WaypointArrow" object toward the carrier's next path node, in the
// horizontal plane, while the race runs.
#include "platform/core/Core.h"

namespace Vanta {

class Statistics;

class WaypointArrow : public engine::Component {
public:
    float rotateSpeed = 2.f;
    bool show = true;

    void OnFirstFrame() override;
    void OnFrame() override;

    BOOST_DESCRIBE_CLASS(WaypointArrow, (engine::Component), (rotateSpeed, show), (), ())

private:
    engine::Ref<Statistics> _stats;
    engine::Ref<engine::Transform> waypointArrow;
};

}  // namespace Vanta
