// vanta play: the game in a window, from the first scene of the build (the consent scene, then
// the menus); --track, --vehicle, --type... go straight into that race, --scene loads a scene by name.
// Without a display (or with --headless) the same race runs headless instead.
#include "app/PlayCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/RaceCommand.h"
#include "app/RaceReplay.h"
#include "app/RaceRunner.h"
#include "app/Session.h"
#include "control/MobileControlManager.h"
#include "app/Autopilot.h"
#include "app/InputScript.h"
#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/core/Core.h"
#include "platform/desktop/Window.h"
#include "platform/store/Store.h"
#include "presentation/CameraManager.h"
#include "presentation/FramerateCounter.h"
#include "presentation/PlayerCamera.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "shell/SavedReplays.h"

namespace app {

namespace {

using Vanta::RaceManager;

constexpr const char* kUsage =
    "usage: vanta play [--scene NAME | --track NAME] [--vehicle NAME] [--type RACETYPE] [--laps N]\n"
    "                  [--opponents N] [--difficulty Easy|Meduim|Hard] [--autopilot] [--touch] [--fullscreen] [--no-sound] [--fps-counter]\n"
    "                  [--view chase|fixed|first-person|cinematic] [--starting-grid]\n"
    "                  [--screenshot FILE.png --frames N] [--stats] [--max-seconds S]\n"
    "                  [--seed N] [--store PATH] [--content DIR] [--fps N] [--headless] [--replay FILE]\n"
    "                  [--input-script FILE]\n";

int Usage(const std::string& problem) {
    std::cerr << "vanta play: " << problem << "\n" << kUsage;
    return 2;
}

// The computer drives the player's vehicle (a demo), and takes it back whenever the race
// hands it to the player, as a time trial does at its start line.
void KeepComputerDriving(engine::Ref<Vanta::Statistics>& player) {
    if (!player) {
        if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) player = p->Get<Vanta::Statistics>();
    }
    if (!player || !RaceManager::instance) return;
    auto* human = player->Get<Vanta::PlayerControl>();
    if (human && human->enabled()) {
        player->AIMode();
        if (auto* ai = player->Get<Vanta::OpponentControl>()) {
            DriveAsItsOpponentDoes(*ai);
            ai->SetDifficulty(ai->difficulty);  // its own preset: see Autopilot.h
        }
    }
}

// The player templates drive with keyboard or pad, right for a desktop; --touch puts the
// player on the on-screen buttons instead, pressed with the mouse as with a finger.
bool UseOnScreenControls() {
    engine::SceneObject* p = engine::Scene::FindByTag("Player");
    auto* control = p ? p->Get<Vanta::PlayerControl>() : nullptr;
    if (!control) return false;
    control->inputType = Vanta::PlayerControl::InputTypes::Mobile;
    if (Vanta::MobileControlManager::instance) Vanta::MobileControlManager::instance->UpdateControls(control);
    return true;
}

// --view: once the race runs, the player camera's view (or the trackside camera) asked for.
bool ChooseView(const std::string& view) {
    const RaceManager* rm = RaceManager::instance;
    if (!rm || rm->_raceState != RaceManager::RaceState::Racing) return false;
    if (view == "cinematic") {
        if (Vanta::CameraManager::instance) Vanta::CameraManager::instance->ActivateCinematicCamera();
        return true;
    }
    auto* camera = engine::Scene::FindFirst<Vanta::PlayerCamera>();
    if (!camera) return true;
    using Mode = Vanta::PlayerCamera::CameraMode;
    const Mode wanted = view == "fixed" ? Mode::Fixed : view == "first-person" ? Mode::FirstPerson : Mode::Chase;
    for (size_t i = 0; i <= camera->markers().size() && camera->cameraMode != wanted; ++i) camera->SwitchCameras();
    return true;
}

struct FrameTimes {
    double tick = 0, draw = 0, present = 0, drawCalls = 0, triangles = 0;
    int frames = 0;
};

}  // namespace

int RunPlayCommand(const std::vector<std::string>& args) {
    Options o(args);
    if (o.Flag("--help") || o.Flag("-h")) {
        std::cout << kUsage;
        return 0;
    }
    const bool headlessAsked = o.Flag("--headless");
    o.Flag("--window");  // the window is the default; kept for older scripts
    const bool autopilot = o.Flag("--autopilot");
    const bool touch = o.Flag("--touch");
    const bool fullscreen = o.Flag("--fullscreen");
    const bool noSound = o.Flag("--no-sound");
    const bool stats = o.Flag("--stats");
    Vanta::FramerateCounter::alwaysShown = o.Flag("--fps-counter");
    const bool startingGrid = o.Flag("--starting-grid");
    auto scene = o.Value("--scene");
    auto track = o.Value("--track");
    auto vehicle = o.Value("--vehicle");
    auto type = o.Value("--type");
    auto laps = o.Value("--laps");
    auto opponents = o.Value("--opponents");
    auto difficulty = o.Value("--difficulty");
    auto maxSeconds = o.Value("--max-seconds");
    auto screenshot = o.Value("--screenshot");
    auto framesText = o.Value("--frames");
    auto replayFile = o.Value("--replay");
    auto view = o.Value("--view");
    auto scriptFile = o.Value("--input-script");
    SessionOptions so;
    const std::string sessionError = TakeSessionOptions(o, so);
    if (!o.error.empty()) return Usage(o.error);
    if (!sessionError.empty()) return Usage(sessionError);
    if (!o.rest().empty()) return Usage("unknown option '" + o.rest().front() + "'");
    if (scene && track) return Usage("--scene and --track each choose what to play; give one");
    if (view && *view != "chase" && *view != "fixed" && *view != "first-person" && *view != "cinematic")
        return Usage("--view takes chase, fixed, first-person or cinematic");

    double seconds = 0;  // 0: until the window closes
    if (maxSeconds && *maxSeconds != "0") {
        const std::string problem = ParseMaxSeconds(*maxSeconds, seconds);
        if (!problem.empty()) return Usage(problem + " (0: until the window closes)");
    }
    if (scene && scene->empty()) return Usage("--scene needs a scene name");
    long long frames = 0;
    if (framesText && (!ParseInt(*framesText, frames) || frames < 1)) return Usage("--frames takes a number of frames above 0");
    if (screenshot && !framesText) frames = 1;
    if (framesText && !screenshot && !stats) return Usage("--frames goes with --screenshot FILE.png or --stats");
    // A scripted player plays until its last step; it takes its pictures with its own steps.
    InputScript script;
    if (scriptFile) {
        if (screenshot || stats) return Usage("--input-script takes its screenshots with its own steps, not --screenshot or --stats");
        std::string problem;
        if (!script.Load(*scriptFile, problem)) {
            std::cerr << "vanta play: " << problem << "\n";
            return 2;
        }
    }

    // The race the menus would set up: the race command's own options, handed on as they are.
    std::vector<std::string> race{"--headless", "--seed", std::to_string(static_cast<long long>(so.seed)), "--fps",
                                  std::to_string(so.fps)};
    if (!so.storePath.empty()) race.insert(race.end(), {"--store", so.storePath});
    if (!so.contentPath.empty()) race.insert(race.end(), {"--content", so.contentPath});
    if (maxSeconds) race.insert(race.end(), {"--max-seconds", *maxSeconds});
    if (replayFile) race.insert(race.end(), {"--replay", *replayFile});
    for (auto [flag, value] : {std::pair{"--track", track}, {"--vehicle", vehicle}, {"--type", type}, {"--laps", laps},
                               {"--opponents", opponents}, {"--difficulty", difficulty}})
        if (value) race.insert(race.end(), {flag, *value});

    std::string why;
    const bool window = !headlessAsked && engine::desktop::Window::DisplayAvailable(&why);
    if (!window && !scriptFile) {
        if (!headlessAsked) std::cerr << "vanta play: no display (" << why << "); running the race headless.\n";
        if (screenshot) return Usage("--screenshot needs a display (try xvfb-run)");
        if (scene) {
            Session session(so);
            if (!engine::Scenes::LoadNow(*scene)) {
                std::cerr << "vanta play: scene '" << *scene << "' could not be loaded\n";
                return 1;
            }
            session.ReportStoreProblems();
            const long long n = static_cast<long long>((seconds > 0 ? seconds : 60) * so.fps + 0.5);
            for (long long i = 0; i < n && !engine::App::quitRequested(); ++i) engine::Engine::Tick();
            session.ReportStoreProblems();
            std::cout << "played '" << engine::Scenes::Active().name << "' for " << engine::Clock::realNow() << " s ("
                      << engine::Clock::frame() << " frames)\n";
            return 0;
        }
        // The race's options are checked here so that what is wrong is said about play.
        if (std::string problem = CheckRaceOptions(race); !problem.empty()) return Usage(problem);
        return RunRaceCommand(race);
    }

    // From here on the game runs in the window, or headless for a scripted player: the same
    // scenes and widgets, laid out and clicked alike, with nothing drawn.
    if (!window && !headlessAsked) std::cerr << "vanta play: no display (" << why << "); the script plays headless.\n";
    so.headless = !window;
    Session session(so);
    session.ReportStoreProblems();
    // The race options are checked by the race command's own rules before the window opens
    // (without --max-seconds: here 0 means until the window closes, and play took it already),
    // so that a race in the window is the race `vanta race` runs from the same options.
    // Any option of a race (or of driving one) goes straight into that race; none starts the game.
    const bool raceAsked = track || vehicle || type || laps || opponents || difficulty || autopilot || touch || startingGrid || view;
    std::vector<std::string> raceChecked;
    for (size_t i = 0; i < race.size(); ++i) {
        if (race[i] == "--max-seconds") ++i;
        else raceChecked.push_back(race[i]);
    }
    RaceOptions asked;
    if (std::string problem = CheckRaceOptions(raceChecked, &asked); !problem.empty()) return Usage(problem);
    const std::string trackName = asked.trackName;
    const RaceManager::RaceType raceType = asked.raceType;
    const std::string difficultyName = asked.difficultyName;
    const auto vehicles = engine::Content::List("PlayerVehicles");
    const long long lapCount = asked.laps, opponentCount = asked.opponents;

    engine::desktop::WindowOptions wo;
    wo.fullscreen = fullscreen;
    if (const char* size = std::getenv("VANTA_WINDOW_SIZE")) std::sscanf(size, "%dx%d", &wo.width, &wo.height);
    wo.touch = touch;
    wo.sound = !noSound && !screenshot && !scriptFile;
    wo.vsync = !screenshot && !stats && !scriptFile;
    wo.hidden = screenshot.has_value();
    if (window && !engine::desktop::Window::Open(wo, why)) {
        if (scriptFile) {
            std::cerr << "vanta play: " << why << "\n";
            return 1;
        }
        std::cerr << "vanta play: " << why << "; running the race headless.\n";
        return RunRaceCommand(race);
    }

    // A kept replay plays on its own track with the replay panel; exiting it shows the results.
    if (replayFile) {
        Vanta::Recording rec;
        std::string why = ReadReplay(*replayFile, rec);
        if (why.empty()) {
            why = StartReplay(rec);
            if (!why.empty()) why = *replayFile + ": " + why;
        }
        if (!why.empty()) {
            if (window) engine::desktop::Window::Close();
            std::cerr << "vanta play: " << why << "\n";
            return 2;
        }
    } else if (!scene && raceAsked) {
        namespace K = Vanta::SavedKeys;
        if (vehicle || !engine::Store::Has(K::PlayerVehicle)) engine::Store::SetString(K::PlayerVehicle, vehicle ? *vehicle : vehicles.front());
        engine::Store::SetString(K::RaceType, engine::EnumName(raceType));
        engine::Store::SetString(K::AiDifficulty, difficultyName);
        engine::Store::SetInt(K::Opponents, static_cast<int>(raceType == RaceManager::RaceType::TimeTrial ? 0 : opponentCount));
        engine::Store::SetInt(K::Laps, static_cast<int>(lapCount));
    }
    // Without a scene or a race asked for, the game starts where a player's does: build position 0.
    const std::string name = scene ? *scene : raceAsked ? trackName : engine::Scenes::NameAt(0);
    if (!replayFile && !engine::Scenes::LoadNow(name)) {
        if (window) engine::desktop::Window::Close();
        std::cerr << "vanta play: scene '" << name << "' could not be loaded\n";
        return 1;
    }
    // The grid screen before the countdown, as a track may have it: the race waits for START.
    if (startingGrid && RaceManager::instance) RaceManager::instance->showStartingGrid = true;

    engine::Ref<Vanta::Statistics> player;
    FrameTimes times;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const float fixedFrame = 1.f / so.fps;
    long long frame = 0;
    int code = 0;
    bool touchSet = false, viewSet = false, fieldTold = false;
    if (scriptFile) engine::Input::SetOverlay(&script);
    const InputScript::Capture capture = window ? +[](const std::string& path) { return engine::desktop::Window::Capture(path); } : nullptr;
    while (!engine::App::quitRequested()) {
        const auto start = Clock::now();
        // Screenshots and measurements advance exact frames; a player's window follows the wall clock.
        float dt = std::chrono::duration<float>(start - last).count();
        last = start;
        if (screenshot || stats || scriptFile || frame == 0) dt = fixedFrame;
        // A screenshot needs only its own frame drawn (and one before it, for the minimap),
        // unless the frame time is asked for too: then every frame is drawn and counted.
        if (screenshot && window && !stats) engine::desktop::Window::SetDrawing(frame + 2 >= frames);
        engine::Engine::Tick(std::clamp(dt, 0.f, 0.1f));
        if (autopilot) KeepComputerDriving(player);
        else if (touch && !touchSet) touchSet = UseOnScreenControls();
        if (view && !viewSet) viewSet = ChooseView(*view);
        // A replay picked from the saved replays screen starts between frames, on its own track.
        if (std::string file = SavedReplays::TakeRequest(); !file.empty()) {
            Vanta::Recording rec;
            std::string why = ReadReplay(file, rec);
            if (why.empty()) why = StartReplay(rec);
            if (!why.empty()) engine::Log::Warning("The replay " + file + " cannot be watched: " + why);
        }
        // The racers are spawned on the first frame: a track with fewer grid slots than asked
        // for races fewer, and says so, as the race command does.
        if (opponents && !fieldTold && !replayFile && RaceManager::instance && frame >= 1) {
            fieldTold = true;
            const RaceManager& rm = *RaceManager::instance;
            if (rm._raceType != RaceManager::RaceType::TimeTrial && rm.totalRacers != opponentCount + 1) {
                const std::string what = engine::Scenes::Active().name + " races " + std::to_string(rm.totalRacers - 1) +
                                         " opponents, not the --opponents " + std::to_string(opponentCount) + " asked for";
                std::cerr << "vanta play: " << what << "\n";
                engine::Log::Warning(what);
            }
        }
        const auto ticked = Clock::now();
        ++frame;
        if (scriptFile) {
            std::string failed;
            if (!script.Advance(capture, failed)) {
                std::cerr << "vanta play: " << failed << "\n";
                code = 1;
                break;
            }
            if (script.finished()) {
                std::cout << "input script " << *scriptFile << " finished after " << frame << " frames\n";
                break;
            }
        }
        if (screenshot && frame >= frames) {
            if (!engine::desktop::Window::Capture(*screenshot)) {
                std::cerr << "vanta play: could not write " << *screenshot << "\n";
                code = 1;
            } else {
                std::cout << "wrote " << *screenshot << " after " << frame << " frames";
                // What a headless run of the same race to the same frame ends with.
                if (RaceManager::instance && !replayFile) std::cout << ", race pose hash " << PoseHash();
                std::cout << "\n";
            }
            break;
        }
        if (window) engine::desktop::Window::Present();
        const auto presented = Clock::now();
        if (frame > 1) {  // the first frame uploads every mesh: not a frame a player waits for each time
            times.tick += std::chrono::duration<double, std::milli>(ticked - start).count();
            times.draw += window ? engine::desktop::Window::lastDrawMilliseconds() : 0;
            long calls = 0, triangles = 0;
            if (window) engine::desktop::Window::lastDrawCounts(calls, triangles);
            times.drawCalls += static_cast<double>(calls);
            times.triangles += static_cast<double>(triangles);
            times.present += std::chrono::duration<double, std::milli>(presented - ticked).count();
            ++times.frames;
        }
        if (stats && frames > 0 && frame >= frames) break;
        if (seconds > 0 && engine::Clock::realNow() >= seconds) break;
    }
    if (stats && times.frames > 0) {
        const double n = times.frames;
        const double total = (times.tick + times.present) / n, drawing = (times.draw + times.present) / n;
        std::printf("frames %d at %dx%d: %.2f ms a frame, drawing %.2f ms (%.2f ms handing the scene and widgets to "
                    "OpenGL, %.2f ms until the picture is shown), outside drawing %.2f ms (%.0f%%)\n",
                    times.frames, engine::Display::width(), engine::Display::height(), total, drawing, times.draw / n,
                    times.present / n, total - drawing, 100.0 * (total - drawing) / total);
        std::printf("%.0f draw calls and %.0f triangles a frame\n", times.drawCalls / n, times.triangles / n);
    }
    engine::Input::SetOverlay(nullptr);
    if (window) engine::desktop::Window::Close();
    session.ReportStoreProblems();
    return code;
}

}  // namespace app
