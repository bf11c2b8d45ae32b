#pragma once
// Content below content/resources/: text files ("RacerNames" → RacerNames.txt) and
// object templates ("PlayerVehicles/Bike" → PlayerVehicles/Bike.json). Templates are
// read once and kept; copies are made with Copy.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class Content {
public:
    // The text, or nothing when no such resource exists.
    static std::optional<std::string> LoadText(std::string_view path);
    // The template, or nullptr (with a logged error) when missing or broken.
    static SceneObject* LoadTemplate(std::string_view path);
    // The same without logging, for a file that places or references a template: its own
    // error then carries the reason. `cycle` marks a template that is already being read
    // further up (it would include itself); `error` then names the chain.
    struct TemplateLoad {
        SceneObject* object = nullptr;
        std::string error;
        bool cycle = false;
    };
    static TemplateLoad ReadTemplate(std::string_view path);
    static bool TemplateExists(std::string_view path);
    // Resource names (without extension) directly in a folder, sorted.
    static std::vector<std::string> List(std::string_view folder, std::string_view extension = ".json");
    // Absolute file name for a resource path and extension.
    static std::string FilePath(std::string_view path, std::string_view extension);
    static void ClearCache();

private:
    static void MarkAsTemplate(SceneObject* g);
};

}  // namespace engine
