/*
 * Lists the saved replays in a panel and remembers which one the player picks. Open fills the rows
 * from List and keeps the matching file paths in shown_, Watch turns a row number into a path, and
 * TakeRequest hands that path over once. The request is held outside the component, so it does not
 * depend on the panel's object staying alive.
 */
#include "shell/SavedReplays.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/App.h"
#include "replay/ReplayFile.h"
#include "shell/MenuManager.h"
#include "shell/UiWiring.h"

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use and lasts until the program ends, so a request
// outlives a scene change. An empty string means no request.
std::string& Requested() {
    static std::string file;
    return file;
}

// The names a player knows: the race menu's for its tracks and vehicles, else the file's own.
std::string TrackName(const std::string& scene) {
    if (auto* menu = engine::Scene::FindFirst<Vanta::MenuManager>())
        for (const auto& t : menu->menuTracks)
            if (t.sceneName == scene) return t.name;
    return scene;
}
std::string VehicleName(const std::string& resource) {
    if (auto* menu = engine::Scene::FindFirst<Vanta::MenuManager>())
        for (const auto& v : menu->menuVehicles)
            if (v.resourceName == resource) return v.name;
    return resource;
}

// "TRACK-YYYYMMDD-HHMMSS.replay" as the results screen names them: "YYYY-MM-DD HH:MM".
std::string WhenSaved(const fs::path& file) {
    const std::string stem = file.stem().string();
    // The date and time part, with its leading dash, is always 16 characters, so it is found from
    // the end and the track name may contain dashes itself. For "Oval-20240131-235959" the stem
    // has 20 characters, dash is 4, the second dash is at 13, and the result is "2024-01-31
    // 23:59". The length test keeps the unsigned subtraction from wrapping; a name of another
    // shape gives an empty string.
    const size_t dash = stem.size() >= 16 ? stem.size() - 16 : std::string::npos;
    if (dash != std::string::npos && stem[dash] == '-' && stem[dash + 9] == '-') {
        const std::string d = stem.substr(dash + 1, 8), t = stem.substr(dash + 10, 6);
        if (std::all_of(d.begin(), d.end(), ::isdigit) && std::all_of(t.begin(), t.end(), ::isdigit))
            return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "  " + t.substr(0, 2) + ":" + t.substr(2, 2);
    }
    return "";
}

}  // namespace

std::vector<SavedReplays::Entry> SavedReplays::List(const std::string& folder, size_t most) {
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    std::error_code ec;
    // The error_code forms report failures without throwing: a folder that is missing or cannot be
    // read just gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->path().extension() != ".replay" || !it->is_regular_file(e)) continue;
        files.emplace_back(it->last_write_time(e), it->path());
    }
    // Newest first; equal times fall back to the path in descending order, so the order stays the
    // same from one call to the next.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second > b.second; });
    std::vector<Entry> out;
    for (const auto& [when, path] : files) {
        // Tested against the accepted entries, not the files visited, so a skipped file takes no
        // row. With most at 3 and a ghost lap as the newest file, the next three good replays are
        // still listed. Files beyond the last needed one are never read.
        if (out.size() >= most) break;
        Vanta::Recording rec;
        const std::string problem = Vanta::ReadRecordingFile(path.string(), rec);
        if (!problem.empty() || rec.kind != Vanta::Recording::Kind::Replay) {
            engine::Log::Warning("A saved replay is left off the list: " + path.string() + ": " +
                                 (problem.empty() ? "it is a ghost lap" : problem));
            continue;
        }
        std::string line = TrackName(rec.track) + "    " + VehicleName(rec.playerVehicle);
        if (const std::string saved = WhenSaved(path); !saved.empty()) line += "    " + saved;
        out.push_back({path.string(), line});
    }
    return out;
}

void SavedReplays::Open() {
    // Asking for at most lines.size() entries gives each entry a row, which keeps the index in
    // shown_ equal to the row number that Watch receives.
    const auto entries = List((fs::path(engine::App::dataPath()) / "replays").string(), lines.size());
    shown_.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool used = i < entries.size();
        if (lines[i]) {
            lines[i]->text = used ? entries[i].line : "";
            lines[i]->sceneObject().SetActiveFlag(used);
        }
        if (i < watchButtons.size() && watchButtons[i]) watchButtons[i]->SetActiveFlag(used);
        if (used) shown_.push_back(entries[i].path);
    }
    if (emptyNote) emptyNote->sceneObject().SetActiveFlag(entries.empty());
    if (panel) panel->SetActiveFlag(true);
}

void SavedReplays::Close() {
    if (panel) panel->SetActiveFlag(false);
}

// Rows count from 0. A row without an entry is ignored and leaves an earlier request in place; a
// valid one replaces it.
void SavedReplays::Watch(int row) {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    Requested() = shown_[static_cast<size_t>(row)];
}

// Empties the request while returning it, so a second call gets an empty string; request() looks
// without clearing.
std::string SavedReplays::TakeRequest() { return std::exchange(Requested(), std::string()); }
const std::string& SavedReplays::request() { return Requested(); }

ENGINE_REGISTER_COMPONENT(SavedReplays)

namespace {
// Runs during static initialisation. The && chain stops at the first On that returns false, and
// the later actions would then not be registered.
[[maybe_unused]] const bool kActions = shell_wiring::On("SavedReplays", "Open", &SavedReplays::Open) &&
                                       shell_wiring::On("SavedReplays", "Close", &SavedReplays::Close) &&
                                       shell_wiring::On("SavedReplays", "Watch", &SavedReplays::Watch);
}  // namespace
