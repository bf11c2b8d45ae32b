#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/EngineInternal.h"
#include "platform/core/Layers.h"
#include "platform/core/Content.h"

namespace engine {

namespace {

const char* const kObjectKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                   "rotation", "scale", "components", "children", "template"};

}  // namespace

SceneObject* SceneLoader::BuildObject(const Json& j, Transform* parent, const std::string& parentPath, ReadContext& ctx,
                                     std::vector<SceneObject*>& roots) {
    if (!j.is_object()) ctx.Fail("expected an object, got " + reflect_detail::TypeName(j));
    std::string name = "SceneObject";
    SceneObject* placed = nullptr;
    if (j.contains("template")) {
        // A template placed in the file: its whole hierarchy, then this entry's changes.
        if (!j["template"].is_string()) ctx.Fail("\"template\" names a resource");
        const std::string res = j["template"].get<std::string>();
        SceneObject* t = Content::LoadTemplate(res);
        if (!t) ctx.Fail("template \"" + res + "\" is not available");
        placed = CopyForScene(*t);
        name = placed->name;
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) ctx.Fail("object name must be a string");
        name = j["name"].get<std::string>();
    }
    SceneObject* g = placed ? placed : new SceneObject(name);
    g->name = name;
    // Hang it in place first so that a failure below discards it with the rest.
    if (parent) {
        g->transform().parent_ = parent;
        parent->children_.push_back(&g->transform());
    } else {
        roots.push_back(g);
    }
    ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.component.clear();
    ctx.field.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kObjectKeys) known = known || it.key() == k;
        if (!known) {
            ctx.field = it.key();
            ctx.Fail("unknown key (an object has name, tag, layer, active, position, rotation, scale, components, children)");
        }
    }
    if (j.contains("tag")) {
        ctx.field = "tag";
        ReadValue(g->tag, j["tag"], ctx);
    }
    if (j.contains("layer")) {
        ctx.field = "layer";
        const Json& l = j["layer"];
        int layer = -1;
        if (l.is_string()) layer = Layers::Index(l.get<std::string>());
        else if (l.is_number_integer()) layer = l.get<int>();
        if (layer < 0 || layer >= 32) ctx.Fail("unknown layer " + l.dump());
        g->SetLayer(layer);
    }
    if (j.contains("active")) {
        ctx.field = "active";
        bool active = true;
        ReadValue(active, j["active"], ctx);
        g->SetActive(active);  // not live yet: only the flag changes
    }
    Transform& t = g->transform();
    if (j.contains("position")) {
        ctx.field = "position";
        ReadValue(t.localPosition_, j["position"], ctx);
    }
    if (j.contains("rotation")) {
        ctx.field = "rotation";
        ReadValue(t.localRotation_, j["rotation"], ctx);
    }
    if (j.contains("scale")) {
        ctx.field = "scale";
        ReadValue(t.localScale_, j["scale"], ctx);
    }
    ctx.field.clear();
    const std::string path = ctx.objectPath;
    if (j.contains("components")) {
        const Json& comps = j["components"];
        if (!comps.is_array()) {
            ctx.field = "components";
            ctx.Fail("expected an array of components");
        }
        std::vector<Component*> claimed;
        for (size_t i = 0; i < comps.size(); ++i) {
            const Json& cj = comps[i];
            ctx.objectPath = path;
            ctx.component.clear();
            ctx.field = "components[" + std::to_string(i) + "]";
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx.Fail("a component needs a \"type\" name");
            const std::string typeName = cj["type"].get<std::string>();
            const ComponentType* type = ComponentTypes::Find(typeName);
            if (!type) ctx.Fail("unknown component \"" + typeName + "\"");
            ctx.component = typeName;
            ctx.field.clear();
            // On a placed template, an entry of a type it already has changes that one.
            Component* c = nullptr;
            if (placed) {
                for (auto& existing : g->components())
                    if (existing->type() == type && std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end()) {
                        c = existing.get();
                        break;
                    }
            }
            if (!c) c = g->Add(*type);
            claimed.push_back(c);
            if (cj.contains("enabled")) {
                ctx.field = "enabled";
                bool on = true;
                ReadValue(on, cj["enabled"], ctx);
                c->SetEnabled(on);  // not live: only the flag
                ctx.field.clear();
            }
            type->read(*c, cj, ctx);
        }
    }
    ctx.component.clear();
    ctx.field.clear();
    if (j.contains("children")) {
        const Json& kids = j["children"];
        if (!kids.is_array()) {
            ctx.field = "children";
            ctx.Fail("expected an array of objects");
        }
        for (const Json& k : kids) BuildObject(k, &t, path, ctx, roots);
    }
    ctx.objectPath = path;
    return g;
}

SceneLoader::Result SceneLoader::Read(std::string_view file, std::string_view text, bool single) {
    Result result;
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        result.error = std::string(file) + ": not valid JSON: " + e.what();
        return result;
    }
    ReadContext ctx;
    ctx.file = std::string(file);
    std::vector<SceneObject*>& roots = result.roots;
    ctx.findObject = [&roots](std::string_view path) -> SceneObject* {
        if (path == "." && !roots.empty()) return roots.front();
        if (path.rfind("./", 0) == 0 && !roots.empty()) {
            Transform* t = roots.front()->transform().Find(path.substr(2));
            return t ? &t->sceneObject() : nullptr;
        }
        auto slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->name != rootName) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
        }
        return nullptr;
    };
    try {
        if (single) {
            BuildObject(doc, nullptr, "", ctx, roots);
        } else {
            if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
                ctx.Fail("a scene file is {\"objects\": [...]}");
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "objects" && it.key() != "name") {
                    ctx.field = it.key();
                    ctx.Fail("unknown key in a scene file");
                }
            for (const Json& o : doc["objects"]) BuildObject(o, nullptr, "", ctx, roots);
        }
        for (size_t i = 0; i < ctx.deferred.size(); ++i) ctx.deferred[i]();
    } catch (const ReadError& e) {
        Discard(roots);
        roots.clear();
        result.error = e.what();
    }
    return result;
}

SceneLoader::Result SceneLoader::ReadFile(const std::string& path, std::string_view displayName, bool single) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Result r;
        r.error = std::string(displayName) + ": cannot be read";
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Read(displayName, ss.str(), single);
}

void SceneLoader::MakeLive(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) internal::Core::AddLive(r);
}

void SceneLoader::Discard(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) delete r;
}

}  // namespace engine
