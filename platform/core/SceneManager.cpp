/*
 * Loads scenes in two stages: a file is first read into objects that are not live, then those
 * objects replace the current scene. LoadSceneNow runs both stages at once. LoadScene reads at
 * once but parks the result in a single slot, and LoadSceneAsync queues even the reading;
 * ProcessPending finishes both kinds, so it has to be called regularly. The slot, the queue, the
 * active scene and the contents of build.json share one static state.
 */
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Application.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// A scene that has been read but not activated. The roots are plain pointers, so dropping a ready
// one without SceneLoader::Discard would leak its objects.
struct Pending {
    std::string name;
    std::vector<GameObject*> roots;
    bool ready = false;
};
struct SceneState {
    std::vector<std::string> buildScenes;
    nlohmann::json settings = nlohmann::json::object();
    SceneInfo active;
    Pending pending;
    std::vector<std::pair<std::shared_ptr<AsyncOperation>, Pending>> async;
};
// The state is built on first use and lives until the program ends, so references to its members
// stay valid between calls.
SceneState& St() {
    static SceneState s;
    return s;
}

std::string ScenePath(std::string_view name) { return Application::contentPath() + "/scenes/" + std::string(name) + ".json"; }

// Reads a scene file into objects that are not yet live; logs and returns false on error.
bool Prepare(std::string_view name, Pending& out) {
    // The result is written only after a successful read, so on failure the caller's Pending keeps
    // ready at false.
    const std::string path = ScenePath(name);
    // Separators and ".." are refused so that a name cannot lead out of the scenes folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
        !fs::exists(path)) {
        Debug::LogError("Scene '" + std::string(name) +
                        "' couldn't be loaded because it is not a scene of this build (no content/scenes/" +
                        std::string(name) + ".json).");
        return false;
    }
    auto result = SceneLoader::ReadFile(path, "scenes/" + std::string(name) + ".json", false);
    if (!result.ok()) {
        Debug::LogError(result.error);
        return false;
    }
    out.name = std::string(name);
    out.roots = std::move(result.roots);
    out.ready = true;
    return true;
}

// Swaps the prepared scene in. The active scene's details are set before MakeLive because that
// runs OnCreate and OnEnabled, and code there may ask which scene is active. The build index is -1
// for a scene that exists on disk but is not listed in build.json.
void Activate(Pending& p) {
    internal::Core::DestroyAllObjects(true);
    SceneState& s = St();
    s.active.name = p.name;
    s.active.buildIndex = SceneManager::GetBuildIndexByName(p.name);
    s.active.isLoaded = true;
    SceneLoader::MakeLive(p.roots);
    p = {};
}
}  // namespace

void SceneManager::LoadBuildSettings() {
    SceneState& s = St();
    // Old values go first, so a missing or broken build.json leaves an empty list and an empty
    // settings object, not those of an earlier call.
    s.buildScenes.clear();
    s.settings = nlohmann::json::object();
    const std::string path = Application::contentPath() + "/build.json";
    std::ifstream in(path);
    if (!in) return;  // a bare content folder (tests) has no build list
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns parse exceptions off; a syntax error gives a discarded value, tested
    // next.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError("build.json: not valid JSON; the build has no scene list.");
        return;
    }
    // Entries that are not strings are skipped and take no index: ["A", 3, "B"] puts B at index 1.
    if (j.contains("scenes") && j["scenes"].is_array())
        for (auto& n : j["scenes"])
            if (n.is_string()) s.buildScenes.push_back(n.get<std::string>());
    if (j.contains("settings") && j["settings"].is_object()) s.settings = j["settings"];
    if (j.contains("layers") && j["layers"].is_object())
        for (auto it = j["layers"].begin(); it != j["layers"].end(); ++it)
            if (it.value().is_string()) LayerMask::SetLayerName(std::atoi(it.key().c_str()), it.value().get<std::string>());
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(St().buildScenes.size()); }

// An index outside the list gives an empty name, which the index overloads of LoadScene and
// LoadSceneAsync take as "not listed".
std::string SceneManager::GetSceneNameByBuildIndex(int index) {
    auto& b = St().buildScenes;
    if (index < 0 || index >= static_cast<int>(b.size())) return {};
    return b[static_cast<size_t>(index)];
}

// Returns the first match if a name is listed twice, and -1 if it is not listed.
int SceneManager::GetBuildIndexByName(std::string_view name) {
    auto& b = St().buildScenes;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == name) return static_cast<int>(i);
    return -1;
}

// Lists what is on disk, whether or not build.json names it. With the error code, a missing folder
// gives an empty list; sorting is needed because directory order is unspecified.
std::vector<std::string> SceneManager::AllSceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(Application::contentPath() + "/scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool SceneManager::SceneExists(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && fs::exists(ScenePath(name));
}

SceneInfo SceneManager::GetActiveScene() { return St().active; }

// True means the file was read, not that the scene is active: the switch waits for ProcessPending.
// Reading comes first, so a failed request leaves an earlier parked one in place.
bool SceneManager::LoadScene(std::string_view name) {
    Pending p;
    if (!Prepare(name, p)) return false;
    SceneState& s = St();
    if (s.pending.ready) SceneLoader::Discard(s.pending.roots);  // the later request wins
    s.pending = std::move(p);
    return true;
}

bool SceneManager::LoadScene(int buildIndex) {
    std::string name = GetSceneNameByBuildIndex(buildIndex);
    if (name.empty()) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not in the build's scene list.");
        return false;
    }
    return LoadScene(name);
}

bool SceneManager::LoadSceneNow(std::string_view name) {
    Pending p;
    if (!Prepare(name, p)) return false;
    Activate(p);
    return true;
}

// The name is not checked here. A bad one shows up as a failed operation once ProcessPending tries
// to read the file.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->scene = std::string(name);
    op->framesLeft = 2;  // read on the next frame, report progress, then activate
    St().async.emplace_back(op, Pending{});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    std::string name = GetSceneNameByBuildIndex(buildIndex);
    if (name.empty()) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it is not in the build's scene list.");
        // The caller gets an operation that is already failed and done, never null, and it does
        // not enter the queue.
        auto op = std::make_shared<AsyncOperation>();
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    return LoadSceneAsync(name);
}

void SceneManager::ProcessPending() {
    SceneState& s = St();
    if (s.pending.ready) {
        // The slot is emptied before activation because callbacks of the new scene may call
        // LoadScene and fill it again. Moving leaves the ready flag set, hence the explicit reset.
        Pending p = std::move(s.pending);
        s.pending = {};
        Activate(p);
    }
    // Asynchronous loads move one step per frame.
    for (size_t i = 0; i < s.async.size();) {
        auto& [op, pending] = s.async[i];
        if (!pending.ready && !op->failed_) {
            // Below 0.5 a call only raises progress to 0.5; the next call reads the file and sets
            // 0.9; a later one activates, once the caller allows it.
            if (op->progress_ < 0.5f) {
                op->progress_ = 0.5f;
            } else if (!Prepare(op->scene, pending)) {
                op->failed_ = true;
                op->done_ = true;
            } else {
                op->progress_ = 0.9f;
            }
        } else if (pending.ready && op->allowSceneActivation) {
            // The operation is kept and the entry erased before Activate: erasing destroys what op
            // and pending refer to, and callbacks that start another asynchronous load can
            // reallocate the queue.
            auto keep = op;
            Pending p = std::move(pending);
            s.async.erase(s.async.begin() + static_cast<long>(i));
            Activate(p);
            keep->progress_ = 1.f;
            keep->done_ = true;
            continue;
        }
        // Failed reads leave the queue here. The index stays put after an erase because the next
        // entry has moved into its place.
        if (op->done_) {
            s.async.erase(s.async.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
}

// Discards objects that were read but never activated and forgets the active scene. The scene list
// and settings stay.
void SceneManager::Reset() {
    SceneState& s = St();
    if (s.pending.ready) SceneLoader::Discard(s.pending.roots);
    for (auto& [op, p] : s.async)
        if (p.ready) SceneLoader::Discard(p.roots);
    s.async.clear();
    s.pending = {};
    s.active = {};
}

// Only string values count: a setting stored as the number 3 gives the fallback.
std::string SceneManager::BuildSetting(std::string_view key, std::string_view fallback) {
    auto& st = St().settings;
    auto it = st.find(std::string(key));
    if (it == st.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

const nlohmann::json& SceneManager::BuildSettings() { return St().settings; }

}  // namespace engine
