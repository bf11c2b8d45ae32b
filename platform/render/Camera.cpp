#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/World.h"
#include "platform/render/RenderBackend.h"

namespace engine {

namespace {
// Every awake camera in creation order (main() and the drawing walk read this, so finding
// the main camera does not search the scene).
std::vector<Camera*>& Cameras() {
    return World::Current().Part<std::vector<Camera*>, struct CamerasPart>();
}
Camera*& Explicit() {
    return World::Current().Part<Camera*, struct CurrentPart>();
}
bool Usable(const Camera* c) { return c->enabled() && c->sceneObject().activeWithParents() && !c->destroyPending(); }
float SignOrZero(float v) { return v > 0 ? 1.f : (v < 0 ? -1.f : 0.f); }
}  // namespace

void Camera::OnCreate() {
    auto& all = Cameras();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Camera::OnDestroyed() {
    auto& all = Cameras();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (Explicit() == this) Explicit() = nullptr;
}

// --- viewport -------------------------------------------------------------------------------

int Camera::pixelWidth() const {
    const int w = drawTarget ? drawTarget->width : Display::width();
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * rect.z)));
}

int Camera::pixelHeight() const {
    const int h = drawTarget ? drawTarget->height : Display::height();
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * rect.w)));
}

float Camera::aspect() const {
    if (customAspect_) return aspect_;
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

void Camera::SetAspect(float a) {
    aspect_ = a > 0 ? a : 1.f;
    customAspect_ = true;
}

void Camera::ResetAspect() { customAspect_ = false; }

// --- matrices -------------------------------------------------------------------------------

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customWorldToCamera_) return worldToCamera_;
    // The inverse of the camera's pose without scale, then Z mirrored so that what lies in
    // front (+Z in the game) sits at negative z, as the projection expects.
    const Transform& t = transform();
    Matrix4x4 pose = glm::translate(Matrix4x4(1.f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::scale(Matrix4x4(1.f), Vector3(1, 1, -1)) * glm::inverse(pose);
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
    worldToCamera_ = m;
    customWorldToCamera_ = true;
}

void Camera::ResetWorldToCameraMatrix() { customWorldToCamera_ = false; }

Matrix4x4 Camera::cameraToWorldMatrix() const { return glm::inverse(worldToCameraMatrix()); }

Matrix4x4 Camera::projectionMatrix() const {
    if (customProjection_) return projection_;
    const float a = aspect();
    if (orthographic) {
        const float h = halfHeight;
        return glm::ortho(-h * a, h * a, -h, h, nearDistance, farDistance);
    }
    return glm::perspective(fieldOfView * kRadiansPerDegree, a, nearDistance, farDistance);
}

void Camera::SetProjectionMatrix(const Matrix4x4& m) {
    projection_ = m;
    customProjection_ = true;
}

void Camera::ResetProjectionMatrix() { customProjection_ = false; }

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
    // Replace the near plane (row 2 of the projection, less row 3) by the clip plane, scaled
    // so that the far plane passes through the corner of the view opposite the plane: that
    // keeps depth precision as good as the plane allows.
    Matrix4x4 m = projectionMatrix();
    const Vector4 corner(SignOrZero(clipPlane.x), SignOrZero(clipPlane.y), 1.f, 1.f);
    const Vector4 q = glm::inverse(m) * corner;
    const float dq = glm::dot(clipPlane, q);
    if (std::abs(dq) < 1e-12f) return m;  // a plane through the eye: nothing sensible to do
    const Vector4 c = clipPlane * (2.f / dq);
    // GLM is column-major: m[column][row].
    m[0][2] = c.x - m[0][3];
    m[1][2] = c.y - m[1][3];
    m[2][2] = c.z - m[2][3];
    m[3][2] = c.w - m[3][3];
    return m;
}

// --- points and rays ------------------------------------------------------------------------

Vector3 Camera::ToViewport(const Vector3& world) const {
    const Vector4 view = worldToCameraMatrix() * Vector4(world, 1.f);
    const Vector4 clip = projectionMatrix() * view;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

Vector3 Camera::ToScreen(const Vector3& world) const {
    const Vector3 v = ToViewport(world);
    const float tw = static_cast<float>(drawTarget ? drawTarget->width : Display::width());
    const float th = static_cast<float>(drawTarget ? drawTarget->height : Display::height());
    return {rect.x * tw + v.x * static_cast<float>(pixelWidth()), rect.y * th + v.y * static_cast<float>(pixelHeight()), v.z};
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Matrix4x4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
    const float x = viewport.x * 2.f - 1.f, y = viewport.y * 2.f - 1.f;
    Vector4 n = inv * Vector4(x, y, -1.f, 1.f);
    Vector4 f = inv * Vector4(x, y, 1.f, 1.f);
    const Vector3 nearPoint = Vector3(n) / n.w, farPoint = Vector3(f) / f.w;
    return {nearPoint, Normalized(farPoint - nearPoint)};
}

Ray Camera::RayThroughPixel(const Vector3& screen) const {
    const float tw = static_cast<float>(drawTarget ? drawTarget->width : Display::width());
    const float th = static_cast<float>(drawTarget ? drawTarget->height : Display::height());
    return ViewportPointToRay({(screen.x - rect.x * tw) / static_cast<float>(pixelWidth()),
                               (screen.y - rect.y * th) / static_cast<float>(pixelHeight()), screen.z});
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    // Along the ray through the point, to `viewport.z` metres in front of the camera.
    const Ray r = ViewportPointToRay(viewport);
    const Vector3 fwd = transform().forward();
    const float along = Dot(r.direction, fwd);
    if (std::abs(along) < 1e-9f) return r.origin;
    const float t = (viewport.z - Dot(r.origin - transform().position(), fwd)) / along;
    return r.GetPoint(t);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const float tw = static_cast<float>(drawTarget ? drawTarget->width : Display::width());
    const float th = static_cast<float>(drawTarget ? drawTarget->height : Display::height());
    return ViewportToWorldPoint({(screen.x - rect.x * tw) / static_cast<float>(pixelWidth()),
                                 (screen.y - rect.y * th) / static_cast<float>(pixelHeight()), screen.z});
}

void Camera::CopyFrom(const Camera& o) {
    fieldOfView = o.fieldOfView;
    nearDistance = o.nearDistance;
    farDistance = o.farDistance;
    drawnLayers = o.drawnLayers;
    orthographic = o.orthographic;
    halfHeight = o.halfHeight;
    background = o.background;
    backgroundColor = o.backgroundColor;
    rect = o.rect;
    customAspect_ = o.customAspect_;
    aspect_ = o.aspect_;
}

// --- drawing --------------------------------------------------------------------------------

void Camera::Render() {
    Camera* previous = Explicit();
    Explicit() = this;
    ++renderCount_;
    RenderBackend::current().RenderCamera(*this);
    Explicit() = previous;
}

Camera* Camera::primary() {
    Camera* first = nullptr;
    for (Camera* c : Cameras()) {
        if (!Usable(c)) continue;
        if (c->HasTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Cameras())
        if (Usable(c)) out.push_back(c);
    return out;
}

int Camera::allCamerasCount() {
    int n = 0;
    for (Camera* c : Cameras()) n += Usable(c) ? 1 : 0;
    return n;
}

Camera* Camera::current() { return Explicit() ? Explicit() : primary(); }
void Camera::SetCurrent(Camera* camera) { Explicit() = camera; }

// --- the backend ----------------------------------------------------------------------------

std::vector<CameraDrawListener*>& CameraListeners();

void RenderBackend::Draw() {
    // Reused between frames: drawing allocates nothing once the scene's cameras are known.
    thread_local std::vector<Camera*> order;
    order.clear();
    for (Camera* c : Cameras())
        if (Usable(c)) order.push_back(c);
    // By depth, in the order they came when equal; an insertion sort, since a sort that
    // keeps that order takes a buffer from the heap each time and there are only a few.
    for (size_t i = 1; i < order.size(); ++i) {
        Camera* c = order[i];
        size_t j = i;
        for (; j > 0 && c->depth < order[j - 1]->depth; --j) order[j] = order[j - 1];
        order[j] = c;
    }
    Camera* previous = Explicit();
    // A listener may render other cameras on the way (a mirror's): copied, so that one
    // that goes away meanwhile is not called.
    thread_local std::vector<CameraDrawListener*> listeners;
    for (Camera* c : order) {
        Explicit() = c;
        listeners = CameraListeners();
        for (CameraDrawListener* l : listeners) {
            const auto& now = CameraListeners();
            if (std::find(now.begin(), now.end(), l) == now.end()) continue;
            if (c->drawnLayers & (1 << l->drawnLayer())) l->OnCameraDraw(*c);
        }
        Explicit() = c;
        ++c->renderCount_;
        RenderCamera(*c);
    }
    Explicit() = previous;
    ++frames_;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Camera)
