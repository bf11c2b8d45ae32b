/*
 * Draws a planar mirror's picture into a texture whenever a camera that can see the mirror is
 * about to draw. The component listens to the render backend while enabled, and OnCameraDraw does
 * the work: it skips boxes out of view, reuses a matching picture already made this frame, or sets
 * up a paired camera with a reflected view and renders through it. The result goes to the
 * `_ReflectionTex` property of the mirror's materials. The list of drawn pictures and the flag for
 * a reflection in progress are shared between mirrors.
 */
#include "presentation/Reflection.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vanta {

using engine::Camera;
using engine::Matrix4;
using engine::Vector3;
using engine::Vector4;

namespace {
// Left out of every reflection, whatever `m_ReflectLayers` says: the mask clears bit 4, so a layer
// mask of 31 becomes 15.
constexpr int kWaterLayer = 4;

int TextureSizeFor(Reflection::ReflectionQuality quality) {
    switch (quality) {
        case Reflection::ReflectionQuality::Low: return 256;
        case Reflection::ReflectionQuality::Medium: return 512;
        case Reflection::ReflectionQuality::High: return 1024;
    }
    return 256;
}

// The reflections drawn in this frame, for each camera: another mirror in the same plane (a
// harbour's basins, all at the water's height) shows the same picture and takes it instead of
// drawing the whole scene once more.
struct DrawnReflection {
    // Compared by address only, never followed, so it may outlive the camera it names.
    const Camera* camera;
    int frame;
    Vector4 plane;
    int size, layers;
    // Weak, so the list does not keep a released mirror's texture alive; an expired entry is
    // dropped at the next lookup.
    std::weak_ptr<engine::DrawTarget> texture;
};
thread_local std::vector<DrawnReflection> s_Drawn;

// Expects unit normals, since the coefficients are compared as they stand. The same surface facing
// the other way has all signs flipped and counts as a different plane.
bool SamePlane(const Vector4& a, const Vector4& b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f &&
           std::abs(a.w - b.w) < 1e-3f;
}
}  // namespace

void Reflection::OnEnabled() { engine::RenderBackend::AddCameraListener(this); }

void Reflection::OnDisabled() {
    engine::RenderBackend::RemoveCameraListener(this);
    Release();
}

// After OnDisabled has already run, Release finds no texture and an empty list and has nothing
// left to do.
void Reflection::OnDestroyed() {
    engine::RenderBackend::RemoveCameraListener(this);
    Release();
}

// The reflection cameras go at the end of the tick rather than at once: a mirror may be let
// go of while the scene itself is being torn down, object by object.
void Reflection::Release() {
    if (m_ReflectionTexture) m_ReflectionTexture->Release();
    // An empty pointer is what makes CreateMirrorObjects build a new texture after re-enabling,
    // even though the remembered size still matches.
    m_ReflectionTexture.reset();
    for (auto& [drawing, mirror] : m_ReflectionCameras)
        if (mirror) engine::Destroy(&mirror->sceneObject());
    m_ReflectionCameras.clear();
}

namespace {
// All eight corners of the box beyond one side of the camera's view: the mirror cannot be seen
// from it, and its reflection (a whole second picture of the scene) is not drawn for it.
bool OutOfView(Camera& camera, const engine::Bounds& b) {
    // In clip space a point is inside when x, y and z each lie between -w and w. A corner with x =
    // 5 and w = 3 is beyond the right side. The box is rejected only when one side counts all 8
    // corners; a large box with corners beyond opposite sides is kept.
    const engine::Matrix4x4 toClip = camera.projectionMatrix() * camera.worldToCameraMatrix();
    int beyond[6] = {};
    const Vector3 lo = b.min(), hi = b.max();
    for (int i = 0; i < 8; ++i) {
        const Vector4 c = toClip * Vector4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.f);
        beyond[0] += c.x < -c.w;
        beyond[1] += c.x > c.w;
        beyond[2] += c.y < -c.w;
        beyond[3] += c.y > c.w;
        beyond[4] += c.z < -c.w;
        beyond[5] += c.z > c.w;
    }
    for (int n : beyond)
        if (n == 8) return true;
    return false;
}
}  // namespace

void Reflection::OnCameraDraw(Camera& current) {
    // The flag is up while a mirror camera renders, so a call arriving from that rendering ends
    // here instead of starting a reflection within a reflection.
    if (!isRunning() || s_InsideRendering) return;
    auto* drawer = Get<engine::MeshDrawer>();
    if (!drawer || !drawer->enabled() || drawer->sharedMaterials.empty() || !drawer->assetMaterial()) return;
    if (OutOfView(current, drawer->bounds())) return;
    const Vector3 pos = transform().position();
    const Vector3 normal = transform().up();
    // The plane is normal·x + d = 0, raised along the normal by the clip offset. With the normal
    // straight up, a height of 2 and an offset of 0.05, d is -2.05.
    const float d = -engine::Dot(normal, pos) - m_ClipPlaneOffset;
    const Vector4 plane{normal.x, normal.y, normal.z, d};
    const int frame = engine::RenderBackend::current().framesDrawn(), size = TextureSizeFor(reflectionQuality);
    std::erase_if(s_Drawn, [&](const DrawnReflection& r) { return r.frame != frame || r.texture.expired(); });
    for (const DrawnReflection& r : s_Drawn)
        if (r.camera == &current && r.size == size && r.layers == m_ReflectLayers && SamePlane(r.plane, plane)) {
            const std::shared_ptr<engine::DrawTarget> shared = r.texture.lock();
            for (const auto& m : drawer->sharedMaterials)
                if (m && m->HasProperty("_ReflectionTex")) m->SetTexture("_ReflectionTex", shared);
            return;
        }
    s_InsideRendering = true;

    Camera* mirror = CreateMirrorObjects(&current);
    const int oldPixelLights = engine::DrawSettings::pixelLightCount();
    if (m_DisablePixelLights) engine::DrawSettings::SetPixelLightCount(0);
    UpdateCameraModes(&current, mirror);

    const Matrix4 reflection = CalculateReflectionMatrix(plane);
    const Vector3 oldPos = current.transform().position();
    const Vector3 newPos = Vector3(reflection * Vector4(oldPos, 1.f));
    // The reflection applies to world points first, then the drawing camera's view. This must
    // precede CameraSpacePlane, which reads the matrix back from the mirror camera.
    mirror->SetWorldToCameraMatrix(current.worldToCameraMatrix() * reflection);
    const Vector4 clip = CameraSpacePlane(*mirror, pos, normal, 1.f);
    // The oblique projection puts the near plane on the mirror's surface, so geometry behind the
    // surface does not show up in the picture.
    mirror->SetProjectionMatrix(current.CalculateObliqueMatrix(clip));
    mirror->drawnLayers = ~(1 << kWaterLayer) & m_ReflectLayers;
    mirror->drawTarget = m_ReflectionTexture;

    // A reflection reverses the winding of triangles; without inverted culling the front faces
    // would be dropped and the back faces drawn.
    engine::DrawSettings::SetInvertCulling(true);
    mirror->transform().SetPosition(newPos);
    const Vector3 euler = current.transform().worldEulerDegrees();
    mirror->transform().SetWorldEulerDegrees({0.f, euler.y, euler.z});
    mirror->Render();
    mirror->transform().SetPosition(oldPos);
    engine::DrawSettings::SetInvertCulling(false);

    for (const auto& m : drawer->sharedMaterials)
        if (m && m->HasProperty("_ReflectionTex")) m->SetTexture("_ReflectionTex", m_ReflectionTexture);
    // Recorded only after rendering, so a later mirror in the same plane takes a finished picture.
    s_Drawn.push_back({&current, frame, plane, size, m_ReflectLayers, m_ReflectionTexture});
    if (m_DisablePixelLights) engine::DrawSettings::SetPixelLightCount(oldPixelLights);
    s_InsideRendering = false;
}

Camera* Reflection::ReflectionCameraFor(const Camera& camera) const {
    for (const auto& [drawing, mirror] : m_ReflectionCameras)
        if (drawing.get() == &camera) return mirror.get();
    return nullptr;
}

Camera* Reflection::CreateMirrorObjects(Camera* current) {
    m_TextureSize = TextureSizeFor(reflectionQuality);
    // A change of quality takes effect at the next draw: going from Medium to High replaces the
    // 512 texture with one of 1024.
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        if (m_ReflectionTexture) m_ReflectionTexture->Release();
        m_ReflectionTexture = std::make_shared<engine::DrawTarget>(m_TextureSize, m_TextureSize, 16);
        m_ReflectionTexture->name = "__MirrorReflection" + std::to_string(GetInstanceID());
        m_ReflectionTexture->isPowerOfTwo = true;
        m_OldReflectionTextureSize = m_TextureSize;
    }
    // Reflection cameras of drawing cameras that are gone go with them.
    std::erase_if(m_ReflectionCameras, [](const auto& entry) {
        if (entry.first) return false;
        if (entry.second) engine::Destroy(&entry.second->sceneObject());
        return true;
    });
    if (Camera* known = ReflectionCameraFor(*current)) return known;
    engine::SceneObject* g = engine::CreateSceneObject("Mirror Refl Camera id" + std::to_string(GetInstanceID()) + " for " +
                                                       std::to_string(current->GetInstanceID()));
    Camera* mirror = g->Add<Camera>();
    g->Add<engine::Skybox>();
    // Kept disabled because OnCameraDraw renders it explicitly, once the matrices and target are
    // set.
    mirror->SetEnabled(false);
    g->transform().SetPositionAndRotation(transform().position(), transform().rotation());
    m_ReflectionCameras.emplace_back(current, mirror);
    return mirror;
}

// Runs before each reflection is drawn, so changes to the source's field of view, clip distances
// or sky carry over. A sky background without a material switches the mirror's own skybox off.
void Reflection::UpdateCameraModes(const Camera* src, Camera* dest) {
    if (!dest || !src) return;
    dest->background = src->background;
    dest->backgroundColor = src->backgroundColor;
    if (src->background == Camera::Background::Sky) {
        const auto* sky = src->Get<engine::Skybox>();
        auto* mySky = dest->Get<engine::Skybox>();
        if (mySky) {
            if (!sky || !sky->material) {
                mySky->SetEnabled(false);
            } else {
                mySky->SetEnabled(true);
                mySky->material = sky->material;
            }
        }
    }
    dest->farDistance = src->farDistance;
    dest->nearDistance = src->nearDistance;
    dest->orthographic = src->orthographic;
    dest->fieldOfView = src->fieldOfView;
    dest->SetAspect(src->aspect());
    dest->halfHeight = src->halfHeight;
}

// The plane through the offset surface point, in the camera's space. The normal is transformed
// with w = 0 so that translation leaves it alone. A surface point at (0, -3, 0) with normal (0, 1,
// 0) gives (0, 1, 0, 3). A negative `sideSign` flips all four values.
Vector4 Reflection::CameraSpacePlane(const Camera& cam, const Vector3& pos, const Vector3& normal, float sideSign) const {
    const Vector3 offsetPos = pos + normal * m_ClipPlaneOffset;
    const Matrix4 m = cam.worldToCameraMatrix();
    const Vector3 cpos = Vector3(m * Vector4(offsetPos, 1.f));
    const Vector3 cnormal = engine::Normalized(Vector3(m * Vector4(normal, 0.f))) * sideSign;
    return {cnormal.x, cnormal.y, cnormal.z, -engine::Dot(cpos, cnormal)};
}

// Needs a unit normal, or the result also scales. For the plane (0, 1, 0, -2), height 2, a camera
// at y = 5 lands at -5 + 4 = -1, as far below the surface as it was above.
Matrix4 Reflection::CalculateReflectionMatrix(const Vector4& p) {
    // Rows as written; GLM keeps columns, so m[column][row].
    Matrix4 m(1.f);
    m[0][0] = 1.f - 2.f * p.x * p.x;
    m[1][0] = -2.f * p.x * p.y;
    m[2][0] = -2.f * p.x * p.z;
    m[3][0] = -2.f * p.x * p.w;
    m[0][1] = -2.f * p.y * p.x;
    m[1][1] = 1.f - 2.f * p.y * p.y;
    m[2][1] = -2.f * p.y * p.z;
    m[3][1] = -2.f * p.y * p.w;
    m[0][2] = -2.f * p.z * p.x;
    m[1][2] = -2.f * p.z * p.y;
    m[2][2] = 1.f - 2.f * p.z * p.z;
    m[3][2] = -2.f * p.z * p.w;
    m[0][3] = m[1][3] = m[2][3] = 0.f;
    m[3][3] = 1.f;
    return m;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::Reflection)
