#pragma once
// The menu's showroom view: a finger drag (or the mouse standing in for one) turns the view
// around the target, the scroll wheel zooms; both ease.
#include "platform/core/Core.h"
#include "platform/input/Input.h"

namespace Vanta {

class MenuCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float zoomMultiplier = 8.f;
    float xSpeed = 120.f, ySpeed = 120.f;
    float yMinLimit = -20.f, yMaxLimit = 80.f;
    float distanceMin = 0.5f, distanceMax = 15.f;
    float distance = 5.f;
    bool canOrbit = true;
    float x = 0.f, y = 0.f;
    float velX = -4.f, velY = 18.f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    // Menu bindings: dragging only while the pointer is over the view's own area.
    void MouseOverRectTransform(bool isOver) { canOrbit = isOver; }
    void SetValues(float xVal, float yVal) {
        velX = xVal;
        velY = yVal;
    }
    static float ClampAngle(float angle, float min, float max);

    BOOST_DESCRIBE_CLASS(MenuCamera, (engine::Component),
                         (target, zoomMultiplier, xSpeed, ySpeed, yMinLimit, yMaxLimit, distanceMin, distanceMax,
                          distance, canOrbit, x, y, velX, velY),
                         (), ())

private:
    float newDistance = 5.f;
    bool orbit = false;
    engine::TouchPoint touch;
};

}  // namespace Vanta
