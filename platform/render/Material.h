#pragma once
// Textures, shaders and materials: assets shared by name, not scene objects.
//
// Scene files name them by resource name. Materials come from content/materials.json:
//
//     {
//       "Ghost":  {"shader": "Transparent/Diffuse", "color": [1, 1, 1, 0.3]},
//       "Mirror": {"shader": "Reflective/Mirror", "textures": {"texture": "Water"}},
//       "Road":   {"shader": "Diffuse", "texture": "Asphalt", "drawOrder": 2000,
//                  "floats": {"_Glossiness": 0.1}, "colors": {"_EmissionColor": [0, 0, 0, 1]}}
//     }
//
// Every field is optional. A name that is not in the file gets a plain white material of
// that name and one warning. Loading the same name twice gives the same shared material:
// change a renderer's own copy (Drawer::material()) rather than the shared one.
//
// Property names: "color" is `color`, "texture" is `texture`; anything else lives in
// the material's own tables. HasProperty is true for what the shader declares and for
// whatever has been set on the material.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Maths.h"

namespace engine {

class Texture {
public:
    Texture() = default;
    Texture(std::string name, int width, int height) : name(std::move(name)), width(width), height(height) {}
    virtual ~Texture() = default;

    std::string name;
    int width = 0;
    int height = 0;

    // The shared texture of that name (created on first use; size 0 until the desktop
    // backend loads its image).
    static std::shared_ptr<Texture> Find(std::string_view name);
};

// An off-screen image a camera draws into (mirror reflections, the minimap).
class DrawTarget : public Texture {
public:
    DrawTarget(int width, int height, int depthBits = 16) : Texture({}, width, height), depth(depthBits) {}

    int depth = 16;           // depth buffer bits
    bool isPowerOfTwo = false;
    bool created = false;     // the desktop backend allocates on Create
    void Create() { created = true; }
    void Release() { created = false; }

    // The shared render texture of that name, 256×256 when first made (scene files use
    // this for a camera's drawTarget and a RawImage's texture).
    static std::shared_ptr<DrawTarget> Find(std::string_view name);
};

class Shader {
public:
    std::string name;
    std::vector<std::string> properties;  // texture, colour and number properties it reads
    bool transparent = false;

    bool Declares(std::string_view property) const;

    // The shared shader of that name, made on first use: never null for a non-empty name
    // (nullptr for ""). Known names declare their usual properties; others declare
    // "color" and "texture".
    static std::shared_ptr<Shader> Find(std::string_view name);
};

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader = nullptr);
    Material(const Material& other) = default;  // a full copy: name, shader and every value
    Material& operator=(const Material& other) = default;

    std::string name;
    std::shared_ptr<Shader> shader;
    Color color = Color::white;
    std::shared_ptr<Texture> texture;
    int drawOrder = -1;  // -1: the shader's own (2000 opaque, 3000 transparent)

    void SetColor(std::string_view property, const Color& c);
    Color GetColor(std::string_view property) const;  // white when unset
    void SetFloat(std::string_view property, float v);
    float GetFloat(std::string_view property) const;  // 0 when unset
    void SetTexture(std::string_view property, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    int effectiveRenderQueue() const;

    // The shared material of that name from content/materials.json (see above).
    static std::shared_ptr<Material> Load(std::string_view name);
    // Forgets the loaded materials (the engine does this at every start-up).
    static void ClearCache();

private:
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

}  // namespace engine
