#pragma once
// The trackside camera: always at the trackside position nearest the player, aimed at the
// player, zooming in when near and out when far. Jumps, never glides, between positions.
#include <vector>

#include "platform/core/Core.h"

namespace Vanta {

class CinematicCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> CameraPositionsParent;
    std::vector<engine::Ref<engine::Transform>> cameraPositions;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    engine::Transform* GetClosestCameraPosition();

    BOOST_DESCRIBE_CLASS(CinematicCamera, (engine::Component), (target, CameraPositionsParent, cameraPositions), (), ())

private:
    engine::Ref<engine::Transform> closestPosition;
};

}  // namespace Vanta
