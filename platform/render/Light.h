#pragma once
// Lights, the sky and the scene-wide drawing settings.
#include <memory>

#include "platform/core/Core.h"
#include "platform/render/Material.h"

namespace engine {

class Light : public Component {
public:
    enum class Type { Directional, Point, Spot };
    BOOST_DESCRIBE_NESTED_ENUM(Type, Directional, Point, Spot)

    Type lightType = Type::Directional;  // ("type" in a scene file names the component)
    Color color = Color::white;
    float intensity = 1.f;
    float range = 10.f;      // metres (point and spot)
    float spotAngle = 30.f;  // degrees
    bool shadows = false;

    BOOST_DESCRIBE_CLASS(Light, (Component), (lightType, color, intensity, range, spotAngle, shadows), (), ())
};

// A camera's own sky (used when the camera clears to the skybox; else the scene's).
class Skybox : public Component {
public:
    std::shared_ptr<Material> material;
    BOOST_DESCRIBE_CLASS(Skybox, (Component), (material), (), ())
};

// Scene-wide drawing settings; reset at every engine start.
class DrawSettings {
public:
    static std::shared_ptr<Material> skybox();
    static void SetSkybox(std::shared_ptr<Material> material);
    static Color ambientLight();
    static void SetAmbientLight(const Color& c);
    static bool fog();
    static void SetFog(bool on);
    // Lights drawn per pixel (the mirrors turn them off for their own pass).
    static int pixelLightCount();
    static void SetPixelLightCount(int count);
    // Flips which faces count as front (a mirror draws its reflection inside out).
    static bool invertCulling();
    static void SetInvertCulling(bool invert);
    static void Reset();
};

}  // namespace engine
