#include "app/PlayCommand.h"

#include <cstdlib>
#include <iostream>

#include "app/RaceCommand.h"
#include "app/Session.h"
#include "platform/core/Core.h"

namespace app {

namespace {
constexpr const char* kUsage =
    "usage: vanta play [--scene NAME] [--autopilot] [--headless] [--max-seconds S] [--fps N]\n"
    "                  [--seed N] [--store PATH] [--window]\n";

int Usage(const std::string& problem) {
    std::cerr << "vanta play: " << problem << "\n" << kUsage;
    return 2;
}
}  // namespace

int RunPlayCommand(const std::vector<std::string>& args) {
    Options o(args);
    const bool headlessAsked = o.Flag("--headless");
    const bool windowAsked = o.Flag("--window");
    o.Flag("--autopilot");  // the window's computer driver for the player; headless always drives itself
    auto scene = o.Value("--scene");
    auto maxSeconds = o.Value("--max-seconds");
    SessionOptions so;
    const std::string sessionError = TakeSessionOptions(o, so);
    if (!o.error.empty()) return Usage(o.error);
    if (!sessionError.empty()) return Usage(sessionError);
    if (!o.rest().empty()) return Usage("unknown option '" + o.rest().front() + "'");

    double seconds = 60;
    if (maxSeconds && (!ParseFloat(*maxSeconds, seconds) || seconds < 0)) return Usage("--max-seconds takes seconds");

    const bool haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    if (!headlessAsked && (windowAsked || haveDisplay)) {
        std::cerr << "vanta play: the desktop window is not part of this build yet; running headless.\n";
    }
    so.headless = true;
    if (!scene) {
        // The menus are not built yet either: the game's one playable thing is a race.
        std::cerr << "vanta play: the menus are not part of this build yet; here is a race on the first track.\n";
        std::vector<std::string> race{"--headless", "--seed", std::to_string(static_cast<long long>(so.seed)), "--fps",
                                      std::to_string(so.fps)};
        if (!so.storePath.empty()) race.insert(race.end(), {"--store", so.storePath});
        if (maxSeconds) race.insert(race.end(), {"--max-seconds", *maxSeconds});
        return RunRaceCommand(race);
    }

    Session session(so);
    const std::string name = scene ? *scene : engine::Scenes::NameAt(0);
    if (name.empty()) {
        std::cerr << "vanta play: the build has no scenes (content/build.json)\n";
        return 1;
    }
    if (!engine::Scenes::LoadNow(name)) {
        std::cerr << "vanta play: scene '" << name << "' could not be loaded\n";
        return 1;
    }
    const int frames = static_cast<int>(seconds * so.fps + 0.5);
    for (int i = 0; i < frames && !engine::App::quitRequested(); ++i) engine::Engine::Tick();
    std::cout << "played '" << engine::Scenes::Active().name << "' for "
              << engine::Clock::realNow() << " s (" << engine::Clock::frame() << " frames)\n";
    return 0;
}

}  // namespace app
