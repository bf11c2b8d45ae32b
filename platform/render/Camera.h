#pragma once
// Cameras: where the scene is seen from and how it is projected.
//
// Camera space looks down its own +Z like every object in the game (Y up, Z forward), but
// the projection follows the drawing convention of a camera looking down -Z, so
// worldToCameraMatrix() mirrors Z: a point 10 m in front of the camera has camera-space
// z = -10. projectionMatrix() maps that space to clip space with depth -1 (near) .. 1 (far).
// Both can be overridden (the mirror reflections do) and reset.
//
// Screen points are pixels from the lower left corner of the camera's target (its render
// texture, else the screen), with z the distance in front of the camera in metres;
// viewport points use 0..1 instead of pixels.
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/render/Material.h"

namespace engine {

using Matrix4x4 = Matrix4;

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    enum class Background { Sky, Plain, DepthOnly, Keep };
    BOOST_DESCRIBE_NESTED_ENUM(Background, Sky, Plain, DepthOnly, Keep)

    float fieldOfView = 60.f;      // vertical, degrees
    float nearDistance = 0.3f;    // metres
    float farDistance = 1000.f;   // metres
    float depth = 0.f;             // drawing order: lower draws first
    int drawnLayers = -1;          // layers drawn
    bool orthographic = false;
    float halfHeight = 5.f;  // half the view height, metres
    Background background = Background::Sky;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    std::shared_ptr<DrawTarget> drawTarget;  // null: the screen
    Vector4 rect{0, 0, 1, 1};  // viewport on the target: x, y, width, height in 0..1

    void OnCreate() override;
    void OnDestroyed() override;

    // Width / height of the viewport; SetAspect overrides until ResetAspect.
    float aspect() const;
    void SetAspect(float aspect);
    void ResetAspect();
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m);
    void ResetWorldToCameraMatrix();
    Matrix4x4 cameraToWorldMatrix() const;

    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m);
    void ResetProjectionMatrix();
    // The projection with its near plane replaced by `clipPlane` (camera space, as
    // (normal.xyz, d) with the visible side positive), far plane kept as close as it can.
    Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

    Vector3 ToScreen(const Vector3& world) const;
    Vector3 ToViewport(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Ray RayThroughPixel(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // Viewing settings of `other` (not its target, depth or matrices overrides).
    void CopyFrom(const Camera& other);

    // Draws this camera now, outside the normal order (a disabled camera renders only this
    // way). Camera::current() is this camera meanwhile.
    void Render();
    int renderCount() const { return renderCount_; }

    // The enabled camera tagged "MainCamera", else the first enabled camera; nullptr if none.
    static Camera* primary();
    // Enabled cameras on active objects, in creation order.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount();
    // The camera drawing right now. The engine calls OnBeforeDraw once per frame,
    // before the cameras draw, and reads as the main camera's drawing: outside a camera's own
    // Render this is the main camera (nullptr when there is none).
    static Camera* current();
    static void SetCurrent(Camera* camera);  // for the render backends

    BOOST_DESCRIBE_CLASS(Camera, (Component),
                         (fieldOfView, nearDistance, farDistance, depth, drawnLayers, orthographic,
                          halfHeight, background, backgroundColor, drawTarget, rect),
                         (), ())

private:
    friend class RenderBackend;
    Matrix4x4 worldToCamera_{1.f};
    Matrix4x4 projection_{1.f};
    float aspect_ = 0.f;
    bool customWorldToCamera_ = false;
    bool customProjection_ = false;
    bool customAspect_ = false;
    int renderCount_ = 0;
};

using CameraClearFlags = Camera::Background;

}  // namespace engine
