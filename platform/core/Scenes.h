#pragma once
// Scenes are JSON files in content/scenes/; content/build.json lists the build's scenes
// (position 0 first) and the build's settings. A load replaces every object that is not
// marked to survive loads; it takes effect at the end of the tick that asked for it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class SceneObject;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;  // -1: not in the build list
    bool isLoaded = false;
};

// An asynchronous load: progress runs 0..0.9 while the scene is read, and stays at 0.9
// while activation is held; it reaches 1 (isDone) once the new scene is running.
class SceneLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowActivation = true;

private:
    friend class Scenes;
    std::string scene;
    float progress_ = 0;
    int framesLeft = 0;
    bool done_ = false;
    bool failed_ = false;
};

class Scenes {
public:
    // Reads the build list from <content>/build.json (called by Engine::Init).
    static void LoadBuildSettings();

    static int BuildCount();
    static std::string NameAt(int index);
    static int PositionOf(std::string_view name);
    // Every scene file in content/scenes (the build list's and the rest), by name.
    static std::vector<std::string> AllNames();
    static bool Exists(std::string_view name);

    // The scene running now, and the one that ran before it (empty name at the first).
    static SceneInfo Active();
    static SceneInfo Previous();

    // Queue a load for the end of this tick. The file is read now: a file that is
    // missing or broken is refused with one logged error and the current scene runs on.
    static bool Load(std::string_view name);
    static bool Load(int buildIndex);
    // Read and activate at once (tests, the runner's first scene).
    static bool LoadNow(std::string_view name);
    static std::shared_ptr<SceneLoad> LoadAsync(std::string_view name);
    static std::shared_ptr<SceneLoad> LoadAsync(int buildIndex);

    // A build setting from build.json's "settings" object (ad-unit ids, links...).
    static std::string BuildSetting(std::string_view key, std::string_view fallback = "");
    static const nlohmann::json& BuildSettings();

    // Engine internals: run a queued load (end of tick) and poll asynchronous ones.
    static void ProcessPending();
    static void Reset();
};

}  // namespace engine
