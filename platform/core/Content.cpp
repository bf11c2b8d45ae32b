/*
 * Reads text resources and object templates from the resources folder, and keeps loaded templates,
 * as well as the errors of failed ones, in a cache belonging to the current world. LoadTemplate is
 * ReadTemplate plus logging; ReadTemplate asks the cache, then the list of templates being read,
 * then the disk through SceneLoader. The cache owns its templates, so pointers handed out hold
 * only until ClearCache.
 */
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
#include "platform/core/World.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Templates by path; a failed load is remembered (no object, its error) so it is reported once.
struct Cached {
    SceneObject* object = nullptr;
    std::string error;
    // Set only by LoadTemplate, so an error that ReadTemplate handed to an enclosing file can
    // still be logged once when this template is loaded directly.
    bool reported = false;
};
std::map<std::string, Cached, std::less<>>& Cache() {
    return World::Current().Part<std::map<std::string, Cached, std::less<>>, struct CachePart>();
}

// The templates being read right now, outermost first: a template placed inside one of
// them that is already on this list would include itself without end.
std::vector<std::string>& Reading() {
    return World::Current().Part<std::vector<std::string>, struct ReadingPart>();
}
// Far beyond any real content; only a generated chain of files gets here.
constexpr size_t kMaxTemplateNesting = 32;

bool SafePath(std::string_view path) {
    return !path.empty() && path.find("..") == std::string_view::npos && path.front() != '/' &&
           path.find('\\') == std::string_view::npos;
}

bool IsFile(const std::string& file) {
    std::error_code ec;  // a name too long or a folder we may not read is simply not a file
    return fs::is_regular_file(file, ec);
}
}  // namespace

std::string Content::FilePath(std::string_view path, std::string_view extension) {
    return App::contentPath() + "/resources/" + std::string(path) + std::string(extension);
}

std::optional<std::string> Content::LoadText(std::string_view path) {
    if (!SafePath(path)) return std::nullopt;
    // The .txt file wins; the empty extension then lets a caller give the full name, so
    // "notes.csv" is tried as notes.csv.txt and then as notes.csv.
    for (std::string_view ext : {".txt", ""}) {
        if (!IsFile(FilePath(path, ext))) continue;
        std::ifstream in(FilePath(path, ext), std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    return std::nullopt;
}

bool Content::TemplateExists(std::string_view path) { return SafePath(path) && IsFile(FilePath(path, ".json")); }

SceneObject* Content::LoadTemplate(std::string_view path) {
    TemplateLoad load = ReadTemplate(path);
    if (!load.object) {
        auto it = Cache().find(path);
        // Cycle and nesting errors are not cached, so they are logged on each call.
        if (it == Cache().end() || !it->second.reported) Log::Error(load.error);
        if (it != Cache().end()) it->second.reported = true;
    }
    return load.object;
}

Content::TemplateLoad Content::ReadTemplate(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return {it->second.object, it->second.error, false};
    auto& reading = Reading();
    // With X, A and B being read, a request for A gives the chain A → B → A; X lies outside the
    // loop and is left out.
    if (auto first = std::find(reading.begin(), reading.end(), path); first != reading.end()) {
        std::string chain;
        for (auto it = first; it != reading.end(); ++it) chain += *it + " → ";
        return {nullptr, "templates include each other: " + chain + std::string(path), true};
    }
    // The 33rd template in a chain is refused. Nothing is cached here, since the same template may
    // load from a shallower start.
    if (reading.size() >= kMaxTemplateNesting)
        return {nullptr, "templates are placed inside each other more than " + std::to_string(kMaxTemplateNesting) +
                             " deep (at \"" + std::string(path) + "\")", false};

    Cached entry;
    if (!SafePath(path) || !IsFile(FilePath(path, ".json"))) {
        entry.error = "Template '" + std::string(path) + "' was not found in the resources folder.";
    } else {
        reading.emplace_back(path);
        // Takes the name off even if ReadFile throws; left on the list, the path would be reported
        // as a cycle at its next read.
        struct Pop {
            std::vector<std::string>& list;
            ~Pop() { list.pop_back(); }
        } pop{reading};
        auto r = SceneLoader::ReadFile(FilePath(path, ".json"), "resources/" + std::string(path) + ".json", true);
        if (!r.ok()) {
            entry.error = r.error;
        } else {
            entry.object = r.roots.front();
            MarkAsTemplate(entry.object);
        }
    }
    // Failures are stored as well, so a file added or repaired later is seen only after
    // ClearCache.
    auto placed = cache.emplace(std::string(path), entry).first;
    return {placed->second.object, placed->second.error, false};
}

std::vector<std::string> Content::List(std::string_view folder, std::string_view extension) {
    std::vector<std::string> names;
    if (!folder.empty() && !SafePath(folder)) return names;
    std::error_code ec;
    // A folder that can't be opened sets ec and gives an empty result. An empty folder name lists
    // the resources folder itself.
    for (auto& e : fs::directory_iterator(App::contentPath() + "/resources/" + std::string(folder), ec))
        if (e.is_regular_file() && e.path().extension() == extension) names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Content::ClearCache() {
    for (auto& [path, entry] : Cache()) delete entry.object;
    Cache().clear();
}

void Content::MarkAsTemplate(SceneObject* g) {
    std::vector<Transform*> all{&g->transform()};
    g->transform().GetDescendants(all);
    for (Transform* t : all) t->sceneObject().isTemplate_ = true;
}

}  // namespace engine
