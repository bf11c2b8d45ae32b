#pragma once
// Turns a flat object into a mirror: whenever a camera is about to draw it, the scene as seen
// in the mirror plane (through the object's origin, along its up axis) is drawn into a
// square texture by a hidden reflection camera kept for that camera, and the texture goes
// to the object's materials that read "_ReflectionTex". The reflection camera's projection
// is clipped at the mirror plane, so nothing behind the mirror shows in it.
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Core.h"
#include "platform/render/Render.h"

namespace Vanta {

class Reflection : public engine::Component, public engine::CameraDrawListener {
public:
    enum class ReflectionQuality { Low = 0, Medium = 1, High = 2 };
    BOOST_DESCRIBE_NESTED_ENUM(ReflectionQuality, Low, Medium, High)

    ReflectionQuality reflectionQuality = ReflectionQuality::Low;
    float m_ClipPlaneOffset = 0.02f;
    int m_ReflectLayers = -1;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // The drawing hook: `camera` is about to draw this object.
    void OnCameraDraw(engine::Camera& camera) override;
    int drawnLayer() const override { return sceneObject().layer(); }

    engine::Camera* CreateMirrorObjects(engine::Camera* currentCamera);
    static void UpdateCameraModes(const engine::Camera* src, engine::Camera* dest);
    engine::Vector4 CameraSpacePlane(const engine::Camera& cam, const engine::Vector3& pos, const engine::Vector3& normal,
                                     float sideSign) const;
    static engine::Matrix4 CalculateReflectionMatrix(const engine::Vector4& plane);

    const std::shared_ptr<engine::DrawTarget>& reflectionTexture() const { return m_ReflectionTexture; }
    int reflectionCameraCount() const { return static_cast<int>(m_ReflectionCameras.size()); }
    engine::Camera* ReflectionCameraFor(const engine::Camera& camera) const;

    BOOST_DESCRIBE_CLASS(Reflection, (engine::Component), (reflectionQuality, m_ClipPlaneOffset, m_ReflectLayers), (), ())

private:
    void Release();

    bool m_DisablePixelLights = true;
    int m_TextureSize = 256;
    std::vector<std::pair<engine::Ref<engine::Camera>, engine::Ref<engine::Camera>>> m_ReflectionCameras;
    std::shared_ptr<engine::DrawTarget> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
    static inline thread_local bool s_InsideRendering = false;
};

}  // namespace Vanta
