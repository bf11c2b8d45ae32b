#pragma once
// Reads scene and template files into objects. One format for both:
//
//   object: { "name": "Finish", "tag": "FinishLine", "layer": "Default", "active": true,
//             "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [...],
//             "components": [ { "type": "BoxShape", "isTrigger": true, ... } ],
//             "children": [ object, ... ] }
//   An object may start from a template: { "template": "UI/RaceUI", "name": ..., ... }
//   places a copy of that resource's whole hierarchy (references inside it point into the
//   copy), then applies the entry's own keys, components and children on top.
//   scene file:    { "objects": [ object, ... ] }
//   template file: one object
//
// Any fault (not JSON, an unknown component or field, a value of the wrong type, a
// reference to nothing) refuses the whole file with one error naming the file, the
// object path and the field; nothing of it is created.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflection.h"

namespace engine {

class SceneLoader {
public:
    struct Result {
        std::vector<SceneObject*> roots;  // created, not yet live
        std::string error;               // empty on success
        bool ok() const { return error.empty(); }
    };

    // Reads `text` (named `file` in messages). The objects are built but not live: the
    // caller makes them live (scene) or keeps them as a template.
    static Result Read(std::string_view file, std::string_view text, bool single);
    static Result ReadFile(const std::string& path, std::string_view displayName, bool single);

    // Makes built objects live: each object, parents first, runs OnCreate/OnEnabled.
    static void MakeLive(const std::vector<SceneObject*>& roots);
    // Destroys objects that were built but never went live.
    static void Discard(const std::vector<SceneObject*>& roots);

private:
    static SceneObject* BuildObject(const Json& j, Transform* parent, const std::string& parentPath, ReadContext& ctx,
                                   std::vector<SceneObject*>& roots);
};

}  // namespace engine
