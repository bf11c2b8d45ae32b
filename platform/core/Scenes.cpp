/*
 * Turns scene files into built but not yet live objects, then swaps them in for the running scene.
 * Prepare reads a file into a Pending before anything is destroyed, so a bad file leaves the
 * current scene running; Activate clears the old objects and makes the new ones live. Load keeps
 * one queued Pending, LoadAsync a list of them, and ProcessPending advances both; LoadNow does the
 * two steps at once. The state belongs to the current World.
 */
#include "platform/core/Scenes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/App.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// While ready is true, roots holds objects that are not live and must go to either Activate or
// Discard.
struct Pending {
    std::string name;
    std::vector<SceneObject*> roots;
    bool ready = false;
};
struct SceneState {
    std::vector<std::string> buildScenes;
    nlohmann::json settings = nlohmann::json::object();
    SceneInfo active;
    SceneInfo previous;
    Pending pending;
    std::vector<std::pair<std::shared_ptr<SceneLoad>, Pending>> async;
};
SceneState& St() {
    return World::Current().Part<SceneState, struct SPart>();
}

std::string ScenePath(std::string_view name) { return App::contentPath() + "/scenes/" + std::string(name) + ".json"; }

// A name too long for the file system or a folder we may not read is simply no scene.
bool SceneFileExists(std::string_view name) {
    std::error_code ec;
    // The name is checked before any path is built, and the error code makes exists() return false
    // instead of throwing.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           fs::exists(ScenePath(name), ec);
}

// Reads a scene file into objects that are not yet live; logs and returns false on error.
bool Prepare(std::string_view name, Pending& out) {
    const std::string path = ScenePath(name);
    if (!SceneFileExists(name)) {
        Log::Error("Scene '" + std::string(name) +
                        "' couldn't be loaded because it is not a scene of this build (no content/scenes/" +
                        std::string(name) + ".json).");
        return false;
    }
    auto result = SceneLoader::ReadFile(path, "scenes/" + std::string(name) + ".json", false);
    if (!result.ok()) {
        Log::Error(result.error);
        return false;
    }
    // Filled in only after a successful read, so on failure `out` keeps what it had.
    out.name = std::string(name);
    out.roots = std::move(result.roots);
    out.ready = true;
    return true;
}

void Activate(Pending& p) {
    internal::Core::DestroyAllObjects(true);
    SceneState& s = St();
    if (s.active.isLoaded) s.previous = s.active;
    s.active.name = p.name;
    s.active.buildIndex = Scenes::PositionOf(p.name);
    s.active.isLoaded = true;
    // The scene info is already updated here, so an OnCreate that asks for Active() gets the new
    // scene.
    SceneLoader::MakeLive(p.roots);
    p = {};
}
}  // namespace

void Scenes::LoadBuildSettings() {
    SceneState& s = St();
    // Emptied first, so a missing or broken file leaves no list from an earlier read.
    s.buildScenes.clear();
    s.settings = nlohmann::json::object();
    const std::string path = App::contentPath() + "/build.json";
    std::ifstream in(path);
    if (!in) return;  // a bare content folder (tests) has no build list
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("build.json: not valid JSON; the build has no scene list.");
        return;
    }
    // Entries that are not strings take no position: ["Menu", 5, "Race"] gives Race index 1.
    if (j.contains("scenes") && j["scenes"].is_array())
        for (auto& n : j["scenes"])
            if (n.is_string()) s.buildScenes.push_back(n.get<std::string>());
    if (j.contains("settings") && j["settings"].is_object()) s.settings = j["settings"];
    if (j.contains("layers") && j["layers"].is_object())
        for (auto it = j["layers"].begin(); it != j["layers"].end(); ++it)
            if (it.value().is_string()) {
                // A layer number too large for an int is no layer (atoi would be undefined there).
                const long layer = std::strtol(it.key().c_str(), nullptr, 10);
                // Keys are layer numbers as text: "8" names layer 8, while "32" and "-1" are
                // skipped.
                if (layer >= 0 && layer < 32) Layers::SetName(static_cast<int>(layer), it.value().get<std::string>());
            }
}

int Scenes::BuildCount() { return static_cast<int>(St().buildScenes.size()); }

std::string Scenes::NameAt(int index) {
    auto& b = St().buildScenes;
    if (index < 0 || index >= static_cast<int>(b.size())) return {};
    return b[static_cast<size_t>(index)];
}

// A name listed twice gives its first position.
int Scenes::PositionOf(std::string_view name) {
    auto& b = St().buildScenes;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Scenes::AllNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(App::contentPath() + "/scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Scenes::Exists(std::string_view name) {
    return SceneFileExists(name);
}

SceneInfo Scenes::Active() { return St().active; }
SceneInfo Scenes::Previous() { return St().previous; }

bool Scenes::Load(std::string_view name) {
    Pending p;
    // Read before the queue is touched, so a failed request leaves an earlier queued scene in
    // place.
    if (!Prepare(name, p)) return false;
    SceneState& s = St();
    if (s.pending.ready) SceneLoader::Discard(s.pending.roots);  // the later request wins
    s.pending = std::move(p);
    return true;
}

bool Scenes::Load(int buildIndex) {
    std::string name = NameAt(buildIndex);
    if (name.empty()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not in the build's scene list.");
        return false;
    }
    return Load(name);
}

// A load already queued is left alone and still runs at the next ProcessPending.
bool Scenes::LoadNow(std::string_view name) {
    Pending p;
    if (!Prepare(name, p)) return false;
    Activate(p);
    return true;
}

std::shared_ptr<SceneLoad> Scenes::LoadAsync(std::string_view name) {
    auto op = std::make_shared<SceneLoad>();
    op->scene = std::string(name);
    op->framesLeft = 2;  // read on the next frame, report progress, then activate
    // Nothing is read yet; a missing file shows up later as failed() on the returned handle.
    St().async.emplace_back(op, Pending{});
    return op;
}

std::shared_ptr<SceneLoad> Scenes::LoadAsync(int buildIndex) {
    std::string name = NameAt(buildIndex);
    if (name.empty()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not in the build's scene list.");
        // A handle that is already finished, so callers can poll it as usual; isDone() alone does
        // not mean success.
        auto op = std::make_shared<SceneLoad>();
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    return LoadAsync(name);
}

void Scenes::ProcessPending() {
    SceneState& s = St();
    if (s.pending.ready) {
        // Moved out first, because callbacks run by Activate may call Load and queue another
        // scene; Activate empties its argument at the end and would wipe that request.
        Pending p = std::move(s.pending);
        s.pending = {};
        Activate(p);
    }
    // Asynchronous loads move one step per frame.
    for (size_t i = 0; i < s.async.size();) {
        auto& [op, pending] = s.async[i];
        if (!pending.ready && !op->failed_) {
            // One pass sets 0.5, the next reads the file and sets 0.9, and a third activates and
            // sets 1. While allowActivation is false the entry waits at 0.9 with its objects
            // built.
            if (op->progress_ < 0.5f) {
                op->progress_ = 0.5f;
            } else if (!Prepare(op->scene, pending)) {
                op->failed_ = true;
                op->done_ = true;
            } else {
                op->progress_ = 0.9f;
            }
        } else if (pending.ready && op->allowActivation) {
            // op refers into the element erased below, so the shared pointer is copied. The erase
            // comes before Activate, whose callbacks may add entries and move the vector.
            auto keep = op;
            Pending p = std::move(pending);
            s.async.erase(s.async.begin() + static_cast<long>(i));
            Activate(p);
            keep->progress_ = 1.f;
            keep->done_ = true;
            continue;
        }
        if (op->done_) {
            // Reached by failed loads; i stays, as the next entry has moved into this slot.
            s.async.erase(s.async.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
}

// Objects already live are not touched here, nor are the build list and settings.
void Scenes::Reset() {
    SceneState& s = St();
    if (s.pending.ready) SceneLoader::Discard(s.pending.roots);
    for (auto& [op, p] : s.async)
        if (p.ready) SceneLoader::Discard(p.roots);
    s.async.clear();
    s.pending = {};
    s.active = {};
    s.previous = {};
}

std::string Scenes::BuildSetting(std::string_view key, std::string_view fallback) {
    auto& st = St().settings;
    auto it = st.find(std::string(key));
    // A value of another type, such as a number, counts as absent and gives the fallback.
    if (it == st.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

const nlohmann::json& Scenes::BuildSettings() { return St().settings; }

}  // namespace engine
