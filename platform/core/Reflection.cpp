/*
 * Backs the templates of the header with the parts that need no type parameter: error texts,
 * colour parsing, template references and the process-wide tables of component types and asset
 * loaders. Both tables are filled through registration and then searched by the reader and by
 * whoever creates components. Read problems leave here as a ReadError that carries the place in
 * the file.
 */
#include "platform/core/Reflection.h"

#include <cstdio>
#include <typeindex>

#include "platform/core/Log.h"
#include "platform/core/Content.h"

namespace engine {

// Builds the place from the parts that are set, for example: file: object "Root/Child",
// RaceManager.raceRewards[1].currency. With no component the last part becomes ", field name"
// instead.
std::string ReadContext::Where() const {
    std::string w = file;
    if (!objectPath.empty()) w += ": object \"" + objectPath + "\"";
    if (!component.empty()) w += ", " + component;
    if (!field.empty()) w += (component.empty() ? ", field " : ".") + field;
    return w;
}

void ReadContext::Fail(const std::string& problem) const { throw ReadError(Where() + ": " + problem); }

// Built on first call, so a loader registered during static initialisation finds the map ready
// whatever the order of the source files.
std::unordered_map<const std::type_info*, AssetLoaders::Fn>& AssetLoaders::Map() {
    static std::unordered_map<const std::type_info*, Fn> map;
    return map;
}

SceneObject* LoadTemplateForReference(std::string_view resource, const ReadContext& ctx) {
    // A template that is missing or broken logs its own error; the reference stays empty
    // and only the feature that needs it goes without.
    // A template that refers to itself (through any chain) is the referring file's own fault.
    Content::TemplateLoad load = Content::ReadTemplate(resource);
    if (load.cycle) ctx.Fail(load.error);
    if (load.object) return load.object;
    Content::LoadTemplate(resource);  // logs the reason, once
    Log::Warning(ctx.Where() + ": template \"" + std::string(resource) + "\" is not available");
    return nullptr;
}

namespace reflect_detail {
std::string TypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "a value";
    }
}

std::string ShortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

bool ParseHexColor(std::string_view text, float rgba[4]) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    // Takes one pair of digits per channel: "#FF8000" has 7 characters, so i runs 0 to 2 and gives
    // 1, 128/255 and 0. A bad digit returns false with earlier channels already written.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char ch = text[1 + i * 2 + k];
            v <<= 4;
            if (ch >= '0' && ch <= '9') v |= unsigned(ch - '0');
            else if (ch >= 'a' && ch <= 'f') v |= unsigned(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') v |= unsigned(ch - 'A' + 10);
            else return false;
        }
        rgba[i] = static_cast<float>(v) / 255.f;
    }
    if (text.size() == 7) rgba[3] = 1.f;
    return true;
}
}  // namespace reflect_detail

namespace {
// The unique_ptrs keep each ComponentType at a fixed address while the vector grows, which the raw
// pointers in both maps, and those handed out by Find and All, rely on.
struct Registry {
    std::vector<std::unique_ptr<ComponentType>> types;
    std::unordered_map<std::string, const ComponentType*> byName;
    std::unordered_map<std::type_index, const ComponentType*> byType;
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

void ComponentTypes::Register(ComponentType type) {
    Registry& r = Reg();
    // The first registration wins. Names come without their namespace, so two types called the
    // same in different namespaces collide here.
    if (r.byName.count(type.name)) {
        std::fprintf(stderr, "component type %s registered twice\n", type.name.c_str());
        return;
    }
    auto owned = std::make_unique<ComponentType>(std::move(type));
    // Must be taken before the push_back below, while the size still equals the place the type is
    // about to get.
    owned->index = r.types.size();
    r.byName[owned->name] = owned.get();
    r.byType[std::type_index(*owned->info)] = owned.get();
    r.types.push_back(std::move(owned));
}

const ComponentType* ComponentTypes::Find(std::string_view name) {
    auto& m = Reg().byName;
    auto it = m.find(std::string(name));
    return it == m.end() ? nullptr : it->second;
}

const ComponentType* ComponentTypes::Find(const std::type_info& info) {
    auto& m = Reg().byType;
    auto it = m.find(std::type_index(info));
    return it == m.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentTypes::All() {
    std::vector<const ComponentType*> out;
    for (auto& t : Reg().types) out.push_back(t.get());
    return out;
}

}  // namespace engine
