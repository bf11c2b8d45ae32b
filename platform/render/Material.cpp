/*
 * Finds textures, draw targets, shaders and materials by name, so that users of a name within a
 * world share one object. Material::Load reads the materials file on first need, builds the
 * material from its entry and caches it; shaders and textures named in the entry go through their
 * own Find. Bad values are logged and leave the defaults standing instead of failing the load. The
 * loaders registered at the end lead asset requests to the same functions.
 */
#include "platform/render/Material.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"

namespace engine {

// --- textures -------------------------------------------------------------------------------

namespace {
// The transparent comparator lets find take a string_view without building a string; inserting
// still needs one.
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Textures() {
    return World::Current().Part<std::map<std::string, std::shared_ptr<Texture>, std::less<>>, struct TexturesPart>();
}
std::map<std::string, std::shared_ptr<DrawTarget>, std::less<>>& RenderTextures() {
    return World::Current().Part<std::map<std::string, std::shared_ptr<DrawTarget>, std::less<>>, struct TexturesPart>();
}
}  // namespace

// Targets are searched first and without creating one, so a name counts as a target only once
// DrawTarget::Find has been called with it. Any other name gets a placeholder, which later calls
// return too.
std::shared_ptr<Texture> Texture::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    // A camera's target named in a scene and the picture showing it share one texture.
    if (auto rt = RenderTextures().find(name); rt != RenderTextures().end()) return rt->second;
    auto& slot = Textures()[std::string(name)];
    if (!slot) slot = std::make_shared<Texture>(std::string(name), 0, 0);
    return slot;
}

std::shared_ptr<DrawTarget> DrawTarget::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& slot = RenderTextures()[std::string(name)];
    if (!slot) {
        slot = std::make_shared<DrawTarget>(256, 256, 16);
        slot->name = std::string(name);
        // Agrees with the 256 by 256 size above; change the two together.
        slot->isPowerOfTwo = true;
    }
    return slot;
}

// --- shaders --------------------------------------------------------------------------------

bool Shader::Declares(std::string_view property) const {
    for (auto& p : properties)
        if (p == property) return true;
    return false;
}

namespace {
std::map<std::string, std::shared_ptr<Shader>, std::less<>>& Shaders() {
    return World::Current().Part<std::map<std::string, std::shared_ptr<Shader>, std::less<>>, struct ShadersPart>();
}

// The shaders the desktop renderer knows, with the properties each one reads.
struct KnownShader {
    const char* name;
    std::vector<std::string> properties;
    bool transparent;
};
const std::vector<KnownShader>& Known() {
    // Built once and shared by all worlds; Find copies the lists, so changing a Shader's
    // properties does not alter this table.
    static const std::vector<KnownShader> known = {
        {"Standard", {"color", "texture", "_Glossiness", "_Metallic", "_EmissionColor"}, false},
        {"Diffuse", {"color", "texture"}, false},
        {"Transparent/Diffuse", {"color", "texture"}, true},
        {"Unlit/Color", {"color"}, false},
        {"Unlit/Texture", {"texture"}, false},
        {"Unlit/Transparent", {"texture"}, true},
        {"Particles/Additive", {"_TintColor", "texture"}, true},
        {"Reflective/Mirror", {"texture", "_ReflectionTex"}, false},
        {"Skybox/Procedural", {"_Tint", "_Exposure"}, false},
        {"Skidmarks", {"color", "texture"}, true},
    };
    return known;
}
}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& slot = Shaders()[std::string(name)];
    if (!slot) {
        slot = std::make_shared<Shader>();
        slot->name = std::string(name);
        // Stands for names missing from the table, which are accepted without a message; a known
        // name replaces it below.
        slot->properties = {"color", "texture"};
        for (auto& k : Known())
            if (name == k.name) {
                slot->properties = k.properties;
                slot->transparent = k.transparent;
            }
        // Also covers names outside the table, such as "Transparent/Other". It only switches the
        // flag on, so "Skidmarks" keeps the value from its table row.
        if (name.find("Transparent") != std::string_view::npos) slot->transparent = true;
    }
    return slot;
}

// --- materials ------------------------------------------------------------------------------

Material::Material(std::shared_ptr<Shader> s) : shader(s ? std::move(s) : Shader::Find("Standard")) {}

// "color" lives in the plain member, so setting it by name or directly is the same; other names go
// to the map. SetTexture treats "texture" likewise.
void Material::SetColor(std::string_view property, const Color& c) {
    if (property == "color") color = c;
    else colors_.insert_or_assign(std::string(property), c);
}

// An unset color reads as white, as an unset float reads as 0 and an unset texture as null;
// HasProperty can tell a stored value from such a default.
Color Material::GetColor(std::string_view property) const {
    if (property == "color") return color;
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white : it->second;
}

void Material::SetFloat(std::string_view property, float v) { floats_.insert_or_assign(std::string(property), v); }

float Material::GetFloat(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.f : it->second;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> t) {
    if (property == "texture") texture = std::move(t);
    else textures_.insert_or_assign(std::string(property), std::move(t));
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    if (property == "texture") return texture;
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

// True also for a value that was set but that the shader does not declare. The color and texture
// members are not looked at, so setting them does not count here.
bool Material::HasProperty(std::string_view property) const {
    if (shader && shader->Declares(property)) return true;
    return colors_.count(property) || floats_.count(property) || textures_.count(property);
}

// Any drawOrder from 0 up wins, 0 included; a negative one leaves the choice to the shader. With
// -1, "Unlit/Transparent" gives 3000 and "Diffuse" gives 2000.
int Material::effectiveRenderQueue() const {
    if (drawOrder >= 0) return drawOrder;
    return shader && shader->transparent ? 3000 : 2000;
}

namespace {
struct MaterialCache {
    bool fileRead = false;
    Json file;  // the parsed materials.json (an empty object when missing or broken)
    std::map<std::string, std::shared_ptr<Material>, std::less<>> loaded;
};
MaterialCache& Cache() {
    return World::Current().Part<MaterialCache, struct CachePart>();
}

const char* kFile = "content/materials.json";

void ReadFile() {
    auto& c = Cache();
    // Set before anything can fail, so a missing or broken file is tried once and not again at
    // each Load, until ClearCache resets the flag.
    c.fileRead = true;
    c.file = Json::object();
    std::ifstream in(App::contentPath() + "/materials.json");
    if (!in) return;  // no file: every material is a plain one
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        Json j = Json::parse(ss.str());
        if (!j.is_object()) {
            Log::Error(std::string(kFile) + ": expected an object of materials by name");
            return;
        }
        c.file = std::move(j);
    } catch (const std::exception& e) {
        Log::Error(std::string(kFile) + ": not valid JSON: " + e.what());
    }
}

// Three numbers leave alpha at 1: [1, 0.5, 0] gives (1, 0.5, 0, 1). The range is not checked, and
// `out` is written only after every element has passed, so a failure leaves it as it was.
bool ReadColor(const Json& j, Color& out) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Fills `m` from its entry; a bad value logs and is skipped, the rest still applies.
void Apply(Material& m, const Json& e) {
    // Uses m.name, so the caller must set the name first, as Load does.
    const std::string where = std::string(kFile) + ": material \"" + m.name + "\": ";
    if (!e.is_object()) {
        Log::Error(where + "expected an object");
        return;
    }
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        bool ok = true;
        if (key == "shader") {
            // An empty name is refused because Shader::Find returns null for it, which would
            // replace the default shader.
            ok = v.is_string() && !v.get<std::string>().empty();
            if (ok) m.shader = Shader::Find(v.get<std::string>());
        } else if (key == "color") {
            ok = ReadColor(v, m.color);
        } else if (key == "texture") {
            // A JSON null is valid and means no texture.
            ok = v.is_string() || v.is_null();
            if (ok) m.texture = v.is_null() ? nullptr : Texture::Find(v.get<std::string>());
        } else if (key == "drawOrder") {
            ok = v.is_number_integer();
            if (ok) m.drawOrder = v.get<int>();
        } else if (key == "floats" || key == "colors" || key == "textures") {
            ok = v.is_object();
            // Starts at the end when the value is not an object, so nothing is read. The first bad
            // entry ends its group: those visited before it stay set, the rest of the group is not
            // applied, and the loop goes on to the next field.
            for (auto p = ok ? v.begin() : v.end(); ok && p != v.end(); ++p) {
                if (key == "floats") {
                    ok = p.value().is_number();
                    if (ok) m.SetFloat(p.key(), p.value().get<float>());
                } else if (key == "colors") {
                    Color c;
                    ok = ReadColor(p.value(), c);
                    if (ok) m.SetColor(p.key(), c);
                } else {
                    ok = p.value().is_string() || p.value().is_null();
                    if (ok) m.SetTexture(p.key(), p.value().is_null() ? nullptr : Texture::Find(p.value().get<std::string>()));
                }
            }
        } else {
            Log::Error(where + "unknown field \"" + key + "\"");
            continue;
        }
        if (!ok) Log::Error(where + "bad value for \"" + key + "\"");
    }
}
}  // namespace

// A name missing from the file is cached as well, so its warning appears once until the cache is
// cleared. Callers share the returned material, and a change made through one pointer shows for
// all of them.
std::shared_ptr<Material> Material::Load(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& c = Cache();
    if (auto it = c.loaded.find(name); it != c.loaded.end()) return it->second;
    if (!c.fileRead) ReadFile();
    auto m = std::make_shared<Material>();
    m->name = std::string(name);
    if (auto it = c.file.find(std::string(name)); it != c.file.end()) {
        Apply(*m, *it);
    } else {
        Log::Warning("Material \"" + std::string(name) + "\" is not in " + kFile + "; using a plain white material");
    }
    c.loaded[std::string(name)] = m;
    return m;
}

// Resets fileRead too, so the next Load of a name reads the file again. Shaders are kept, and
// objects still held by a shared_ptr elsewhere live on, apart from the new ones made under the
// same names.
void Material::ClearCache() {
    Cache() = MaterialCache{};
    Textures().clear();
    RenderTextures().clear();
}

namespace {
// The initialiser exists for its side effect, registering the loaders during static
// initialisation. The lambdas reach for the current world only when called, not here.
const bool kLoaders = [] {
    AssetLoaders::Register<Material>([](std::string_view n) { return Material::Load(n); });
    AssetLoaders::Register<Texture>([](std::string_view n) { return Texture::Find(n); });
    AssetLoaders::Register<DrawTarget>([](std::string_view n) { return DrawTarget::Find(n); });
    AssetLoaders::Register<Shader>([](std::string_view n) { return Shader::Find(n); });
    return true;
}();
}  // namespace

}  // namespace engine
