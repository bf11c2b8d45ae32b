#include "platform/core/Content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/App.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Templates by path; a failed load is remembered (nullptr) so it is reported once.
std::map<std::string, SceneObject*, std::less<>>& Cache() {
    static std::map<std::string, SceneObject*, std::less<>> cache;
    return cache;
}

bool SafePath(std::string_view path) {
    return !path.empty() && path.find("..") == std::string_view::npos && path.front() != '/' &&
           path.find('\\') == std::string_view::npos;
}
}  // namespace

std::string Content::FilePath(std::string_view path, std::string_view extension) {
    return App::contentPath() + "/resources/" + std::string(path) + std::string(extension);
}

std::optional<std::string> Content::LoadText(std::string_view path) {
    if (!SafePath(path)) return std::nullopt;
    for (std::string_view ext : {".txt", ""}) {
        std::ifstream in(FilePath(path, ext), std::ios::binary);
        if (!in || fs::is_directory(FilePath(path, ext))) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    return std::nullopt;
}

bool Content::TemplateExists(std::string_view path) { return SafePath(path) && fs::exists(FilePath(path, ".json")); }

SceneObject* Content::LoadTemplate(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    SceneObject* result = nullptr;
    if (!SafePath(path) || !fs::exists(FilePath(path, ".json"))) {
        Log::Error("Template '" + std::string(path) + "' was not found in the resources folder.");
    } else {
        auto r = SceneLoader::ReadFile(FilePath(path, ".json"), "resources/" + std::string(path) + ".json", true);
        if (!r.ok()) {
            Log::Error(r.error);
        } else {
            result = r.roots.front();
            MarkAsTemplate(result);
        }
    }
    cache.emplace(std::string(path), result);
    return result;
}

std::vector<std::string> Content::List(std::string_view folder, std::string_view extension) {
    std::vector<std::string> names;
    if (!folder.empty() && !SafePath(folder)) return names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(App::contentPath() + "/resources/" + std::string(folder), ec))
        if (e.is_regular_file() && e.path().extension() == extension) names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Content::ClearCache() {
    for (auto& [path, g] : Cache()) delete g;
    Cache().clear();
}

void Content::MarkAsTemplate(SceneObject* g) {
    std::vector<Transform*> all{&g->transform()};
    g->transform().GetDescendants(all);
    for (Transform* t : all) t->sceneObject().isTemplate_ = true;
}

}  // namespace engine
