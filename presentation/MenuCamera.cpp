/*
 * Turns and zooms a view around the target by easing x, y and distance toward goals. The goal
 * angles are velX and velY, in degrees despite their names. OnFrame notes whether exactly one
 * finger is down; OnAfterFrame moves the goals, eases toward them and rebuilds the camera's pose.
 */
#include "presentation/MenuCamera.h"

#include "presentation/PlayerCamera.h"

namespace Vanta {

void MenuCamera::OnFirstFrame() {
    canOrbit = true;
    newDistance = distance;
    velX = -4.f;
    velY = 18.f;
}

void MenuCamera::OnFrame() { orbit = engine::Input::TouchCount() == 1; }

void MenuCamera::OnAfterFrame() {
    if (!target) return;
    const float dt = engine::Clock::frameDelta();
    if (canOrbit && orbit) {
        touch = engine::Input::Touch(0);
        if (touch.phase == engine::TouchPhase::Moved) {
            // At the default speed a deltaPosition of 10 shifts the goal by 10 * 120 * 0.02 = 24
            // degrees.
            velX += touch.deltaPosition.x * xSpeed * 0.02f;
            velY -= touch.deltaPosition.y * ySpeed * 0.02f;
        }
    }
    y = engine::Lerp(y, velY, dt);
    x = engine::Lerp(x, velX, dt);
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    // Clamping the goal too stops a long drag from building up beyond the limit, which would delay
    // the turn back.
    velY = ClampAngle(velY, yMinLimit, yMaxLimit);
    const engine::Quaternion r = engine::Euler(y, x, 0.f);
    newDistance = engine::Clamp(newDistance, distanceMin, distanceMax);
    newDistance -= engine::Input::Axis("Mouse ScrollWheel") * zoomMultiplier;
    distance = engine::Lerp(distance, newDistance, dt);
    transform().SetRotation(r);
    transform().SetPosition(target->position() + r * engine::Vector3(0.f, 0.f, -distance));
}

float MenuCamera::ClampAngle(float angle, float min, float max) { return PlayerCamera::ClampAngle(angle, min, max); }

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::MenuCamera)
