// vanta in a web page: the game from the first scene of the build (the consent scene, then the
// menus), on the page's canvas, driven by the browser's frame callback one frame at a time.
// The player drives with the on-screen controls (touch, or the mouse as one finger). The store
// file sits in /store, a folder the page keeps in IndexedDB (index.html reads it back before
// the game starts; every write copies it there again).
//
// The page's address may ask for a race straight away, as `vanta play --track ...` does:
// ?track=Track1&vehicle=CarA&type=Circuit&laps=1&opponents=5&seed=3&autopilot
// and &frames=N runs N exact frames of 1/60 s and stops.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/RaceCommand.h"
#include "app/RaceReplay.h"
#include "app/RaceRunner.h"
#include "app/Session.h"
#include "app/Version.h"
#include "control/MobileControlManager.h"
#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/core/Core.h"
#include "platform/audio/AudioBackend.h"
#include "platform/desktop/OpenAlAudio.h"
#include "platform/desktop/Window.h"
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "platform/ui/WidgetInput.h"
#include "platform/web/SyncedStore.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "shell/SavedReplays.h"

namespace {

using Vanta::RaceManager;

struct Page {
    std::unique_ptr<app::Session> session;
    std::unique_ptr<engine::web::SyncedStore> store;
    double last = 0;
    long long frame = 0;
    // --frames N: exact frames of 1/60 s each, then the page stops (as `vanta play --screenshot
    // --frames N` does: the pose hash there is the one a headless race ends with at N/60 s).
    long long exactFrames = 0;
    bool autopilot = false;
    engine::Ref<Vanta::PlayerControl> touchSet;  // the player whose controls are on screen
    engine::Ref<Vanta::Statistics> player;
    // Frame times since the counters were last cleared: what the page's tests report.
    double tickMs = 0, drawMs = 0;
    long long timedFrames = 0;
};

Page& P() {
    static Page p;
    return p;
}

// Every player the menus spawn drives with the on-screen panel, as a phone's player does.
void UseOnScreenControls() {
    Page& p = P();
    if (p.touchSet) return;
    engine::SceneObject* o = engine::Scene::FindByTag("Player");
    auto* control = o ? o->Get<Vanta::PlayerControl>() : nullptr;
    if (!control) return;
    control->inputType = Vanta::PlayerControl::InputTypes::Mobile;
    if (Vanta::MobileControlManager::instance) Vanta::MobileControlManager::instance->UpdateControls(control);
    p.touchSet = control;
}

// The computer drives the player's vehicle (asked for by the page's address, or by a test).
void KeepComputerDriving() {
    Page& p = P();
    if (!p.player) {
        if (engine::SceneObject* o = engine::Scene::FindByTag("Player")) p.player = o->Get<Vanta::Statistics>();
    }
    if (!p.player || !RaceManager::instance) return;
    auto* human = p.player->Get<Vanta::PlayerControl>();
    if (human && human->enabled()) {
        p.player->AIMode();
        if (auto* ai = p.player->Get<Vanta::OpponentControl>()) {
            app::DriveAsItsOpponentDoes(*ai);
            ai->SetDifficulty(ai->difficulty);  // its own preset: see Autopilot.h
        }
    }
}

void Frame() {
    Page& p = P();
    const double now = emscripten_get_now();
    // The first frame has no frame before it; a tab brought back after a while moves on by
    // at most a tenth of a second, as the desktop window does.
    const float dt = p.frame == 0 || p.exactFrames > 0 ? 1.f / 60.f
                                                       : std::clamp(static_cast<float>((now - p.last) / 1000.0), 0.f, 0.1f);
    p.last = now;
    engine::Engine::Tick(dt);
    if (p.autopilot) KeepComputerDriving();
    else UseOnScreenControls();
    if (std::string file = SavedReplays::TakeRequest(); !file.empty()) {
        Vanta::Recording rec;
        std::string why = app::ReadReplay(file, rec);
        if (why.empty()) why = app::StartReplay(rec);
        if (!why.empty()) engine::Log::Warning("The replay " + file + " cannot be watched: " + why);
    }
    engine::desktop::Window::Present();
    p.tickMs += emscripten_get_now() - now;
    p.drawMs += engine::desktop::Window::lastDrawMilliseconds();
    ++p.timedFrames;
    if (++p.frame == 1) EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    if (p.exactFrames > 0 && p.frame >= p.exactFrames) {
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.onFramesDone) Module.onFramesDone(); });
        return;
    }
    if (engine::App::quitRequested()) {
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.onQuit) Module.onQuit(); });
    }
}

std::string Arg(const std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return "";
}

std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

// What the page's tests ask the running game (called from JavaScript by name).
extern "C" {

// The texts on screen and their rectangles in canvas pixels from the top left, as JSON.
EMSCRIPTEN_KEEPALIVE const char* vanta_shown_texts() {
    static std::string json;
    json = "[";
    const float h = static_cast<float>(engine::Display::height());
    for (const auto& l : engine::WidgetInput::VisibleLabels()) {
        if (json.size() > 1) json += ",";
        json += "{\"text\":" + JsonText(l.text) + ",\"x\":" + std::to_string(l.rect.x) + ",\"y\":" +
                std::to_string(h - l.rect.y - l.rect.w) + ",\"w\":" + std::to_string(l.rect.z) + ",\"h\":" +
                std::to_string(l.rect.w) + "}";
    }
    json += "]";
    return json.c_str();
}

// The race as it stands, as JSON: its state, the player's speed and the frame times.
EMSCRIPTEN_KEEPALIVE const char* vanta_status() {
    static std::string json;
    Page& p = P();
    const RaceManager* rm = RaceManager::instance;
    json = "{\"version\":" + JsonText(app::VersionText()) + ",\"scene\":" + JsonText(engine::Scenes::Active().name) + ",\"frames\":" + std::to_string(p.frame);
    if (rm) {
        json += ",\"raceState\":" + JsonText(engine::EnumName(rm->_raceState)) + ",\"racers\":" + std::to_string(rm->totalRacers) +
                ",\"raceStarted\":" + (rm->raceStarted ? "true" : "false");
        json += ",\"poseHash\":" + JsonText(app::PoseHash());
    }
    engine::SceneObject* o = engine::Scene::FindByTag("Player");
    auto* control = o ? o->Get<Vanta::PlayerControl>() : nullptr;
    if (control) json += ",\"touchControls\":" + std::string(control->inputType == Vanta::PlayerControl::InputTypes::Mobile ? "true" : "false");
    if (o) {
        const engine::Vector3 at = o->transform().position();
        json += ",\"player\":[" + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) + "]";
    }
    json += ",\"sound\":" + std::string(dynamic_cast<engine::desktop::OpenAlAudio*>(&engine::AudioBackend::current()) ? "true" : "false");
    json += ",\"touches\":" + std::to_string(engine::Input::TouchCount());
    const engine::Vector3 tilt = engine::Input::Tilt();
    json += ",\"tilt\":[" + std::to_string(tilt.x) + "," + std::to_string(tilt.y) + "," + std::to_string(tilt.z) + "]";
    const double n = static_cast<double>(std::max(1LL, p.timedFrames));
    json += ",\"timedFrames\":" + std::to_string(p.timedFrames) + ",\"tickMs\":" + std::to_string(p.tickMs / n) +
            ",\"drawMs\":" + std::to_string(p.drawMs / n) + ",\"currency\":" +
            std::to_string(engine::Store::GetInt(Vanta::SavedKeys::Currency)) + "}";
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void vanta_clear_frame_times() {
    P().tickMs = P().drawMs = 0;
    P().timedFrames = 0;
}

// The computer takes the player's vehicle (on) for the rest of the race.
EMSCRIPTEN_KEEPALIVE void vanta_autopilot(int on) { P().autopilot = on != 0; }

}  // extern "C"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Page& p = P();
    app::SessionOptions so;
    so.storePath = "/store/store.db";
    so.headless = false;
    if (const std::string seed = Arg(args, "--seed"); !seed.empty()) so.seed = std::strtoull(seed.c_str(), nullptr, 10);
    p.session = std::make_unique<app::Session>(so);
    p.store = std::make_unique<engine::web::SyncedStore>(p.session->store());
    engine::Store::Use(p.store.get());
    engine::web::SyncedStore::KeepFilesIn(engine::App::dataPath());
    p.session->ReportStoreProblems();
    p.autopilot = std::find(args.begin(), args.end(), "--autopilot") != args.end();
    if (const std::string frames = Arg(args, "--frames"); !frames.empty()) p.exactFrames = std::max(1LL, std::atoll(frames.c_str()));

    engine::desktop::WindowOptions wo;
    wo.width = EM_ASM_INT({ return Module.canvas.width; });
    wo.height = EM_ASM_INT({ return Module.canvas.height; });
    wo.touch = true;
    std::string why;
    if (!engine::desktop::Window::Open(wo, why)) {
        engine::Log::Error("vanta: " + why);
        return 1;
    }
    // A race asked for by the page's address, with the race menu's own settings; else the
    // game starts where a player's does.
    std::string scene = engine::Scenes::NameAt(0);
    if (const std::string track = Arg(args, "--track"); !track.empty()) {
        std::vector<std::string> race{"--headless", "--track", track};
        for (const char* option : {"--vehicle", "--type", "--laps", "--opponents", "--difficulty"})
            if (std::string v = Arg(args, option); !v.empty()) race.insert(race.end(), {option, v});
        app::RaceOptions asked;
        if (std::string problem = app::CheckRaceOptions(race, &asked); !problem.empty()) {
            engine::Log::Error("vanta: " + problem);
            return 2;
        }
        namespace K = Vanta::SavedKeys;
        const std::string vehicle = Arg(args, "--vehicle");
        if (!vehicle.empty() || !engine::Store::Has(K::PlayerVehicle))
            engine::Store::SetString(K::PlayerVehicle, !vehicle.empty() ? vehicle : engine::Content::List("PlayerVehicles").front());
        engine::Store::SetString(K::RaceType, engine::EnumName(asked.raceType));
        engine::Store::SetString(K::AiDifficulty, asked.difficultyName);
        engine::Store::SetInt(K::Opponents, static_cast<int>(asked.raceType == RaceManager::RaceType::TimeTrial ? 0 : asked.opponents));
        engine::Store::SetInt(K::Laps, static_cast<int>(asked.laps));
        scene = asked.trackName;
    }
    if (!engine::Scenes::LoadNow(scene)) {
        engine::Log::Error("vanta: scene '" + scene + "' could not be loaded");
        return 1;
    }
    p.last = emscripten_get_now();
    // The browser calls Frame before each repaint; main returns at once and the page lives on.
    emscripten_set_main_loop(&Frame, 0, 0);
    return 0;
}
