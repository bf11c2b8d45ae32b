// vanta race --headless: one race driven by the computer, as fast as the machine allows.
// It stores the race preferences the race menu would store, loads the track, gives the
// player's vehicle to the computer driver, runs the race to its end and reports it: a
// results table (or one JSON object with --json), an event stream with --events, a plot
// of the racers' paths with --plot.
#include "app/RaceCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/RacePlot.h"
#include "app/RaceReplay.h"
#include "app/Session.h"
#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/core/Core.h"
#include "platform/store/Store.h"
#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

namespace app {

namespace {

using Vanta::RaceManager;
using Vanta::Statistics;
using json = nlohmann::json;

constexpr const char* kUsage =
    "usage: vanta race --headless [--track SCENE] [--vehicle NAME] [--type RACETYPE] [--laps N]\n"
    "                  [--opponents N] [--difficulty Easy|Meduim|Hard] [--seed N] [--store PATH]\n"
    "                  [--max-seconds S] [--fps N] [--json] [--events FILE] [--plot FILE.png]\n"
    "                  [--set TYPE.FIELD=VALUE]... [--save-replay FILE]\n"
    "       vanta race --headless --replay FILE [--check] [--json]\n"
    "       vanta race --list [--json]\n"
    "  race types: Circuit LapKnockout TimeTrial SpeedTrap Checkpoints Elimination Drift\n";

int Usage(const std::string& problem) {
    std::cerr << "vanta race: " << problem << "\n" << kUsage;
    return 2;
}

// Scenes that hold a race manager are tracks.
std::vector<std::string> TrackNames() {
    std::vector<std::string> tracks;
    for (const std::string& name : engine::Scenes::AllNames()) {
        std::ifstream in(engine::App::contentPath() + "/scenes/" + name + ".json");
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str().find("\"RaceManager\"") != std::string::npos) tracks.push_back(name);
    }
    return tracks;
}

struct FieldOverride {
    const engine::ComponentType* type = nullptr;
    std::string field;
    json value;
    std::string text;
};

// "--set RaceManager.eliminationTime=10": the value is read as JSON when it can be
// (numbers, true/false, "quoted", [arrays]) and as plain text otherwise (enum names).
bool ParseOverride(const std::string& spec, FieldOverride& out, std::string& error) {
    auto dot = spec.find('.');
    auto eq = spec.find('=');
    if (dot == std::string::npos || eq == std::string::npos || eq < dot) {
        error = "--set takes TYPE.FIELD=VALUE, got '" + spec + "'";
        return false;
    }
    std::string typeName = spec.substr(0, dot);
    out.field = spec.substr(dot + 1, eq - dot - 1);
    out.text = spec;
    std::string value = spec.substr(eq + 1);
    out.type = engine::ComponentTypes::Find(typeName);
    if (!out.type) {
        error = "--set: no component type '" + typeName + "'";
        return false;
    }
    if (std::find(out.type->fields.begin(), out.type->fields.end(), out.field) == out.type->fields.end()) {
        error = "--set: " + typeName + " has no field '" + out.field + "'";
        return false;
    }
    out.value = json::parse(value, nullptr, false);
    if (out.value.is_discarded()) out.value = value;
    // Try it on a fresh component, so a wrong value is refused before the race starts.
    auto probe = out.type->create();
    engine::ReadContext ctx;
    ctx.file = "--set";
    ctx.component = typeName;
    try {
        if (!out.value.is_string() || out.value.get<std::string>().find('/') == std::string::npos) {
            out.type->setField(*probe, out.field, out.value, ctx);
            for (auto& f : ctx.deferred) f();
        }
    } catch (const engine::ReadError& e) {
        error = std::string("--set ") + spec + ": " + e.what();
        return false;
    }
    return true;
}

bool ApplyOverride(const FieldOverride& o, std::string& error) {
    for (engine::SceneObject* g : engine::Scene::Objects()) {
        if (!g) continue;
        for (auto& c : g->components()) {
            if (c->type() != o.type) continue;
            engine::ReadContext ctx;
            ctx.file = "--set";
            ctx.objectPath = g->name;
            ctx.component = o.type->name;
            ctx.findObject = [](std::string_view path) { return engine::Scene::FindByName(path); };
            try {
                o.type->setField(*c, o.field, o.value, ctx);
                for (auto& f : ctx.deferred) f();
            } catch (const engine::ReadError& e) {
                error = e.what();
                return false;
            }
        }
    }
    return true;
}

// Watches the race each frame and turns what changed into events.
class Observer {
public:
    explicit Observer(std::ostream* events) : events_(events) {
        logId_ = engine::Log::AddListener([this](const engine::LogEntry& e) {
            Emit({{"type", "log"}, {"level", engine::LogLevelName(e.level)}, {"text", e.text}});
            if (e.text.rfind("Reward Currency : ", 0) == 0) rewardCurrency_ = std::atoi(e.text.c_str() + 18);
            if (e.text.rfind("Reward Vehicle : ", 0) == 0) rewardVehicle_ = e.text.substr(17);
            if (e.text.rfind("Reward Track : ", 0) == 0) rewardTrack_ = e.text.substr(15);
        });
        shownId_ = Vanta::RaceUI::AddShownListener([this](Vanta::RaceUI::Shown what, const std::string& text) {
            if (what == Vanta::RaceUI::Shown::Countdown) Emit({{"type", "countdown"}, {"text", text}});
            else if (what == Vanta::RaceUI::Shown::RaceInfo) Emit({{"type", "info"}, {"text", text}});
            else if (what == Vanta::RaceUI::Shown::DriftStatus) Emit({{"type", "drift"}, {"text", text}});
        });
    }
    ~Observer() {
        engine::Log::RemoveListener(logId_);
        Vanta::RaceUI::RemoveShownListener(shownId_);
    }

    void Frame() {
        RaceManager* rm = RaceManager::instance;
        if (!rm) return;
        if (!haveState_ || rm->_raceState != state_) {
            state_ = rm->_raceState;
            haveState_ = true;
            Emit({{"type", "state"}, {"state", engine::EnumName(state_)}});
        }
        // The field is fixed once spawned; a fresh look twice a second catches late arrivals.
        if (engine::Clock::frame() % 30 == 1 || racers_.empty()) {
            racers_.clear();
            for (Statistics* s : engine::Scene::FindAll<Statistics>(true)) racers_.emplace_back(s);
        }
        for (const engine::Ref<Statistics>& ref : racers_) {
            Statistics* s = ref.get();
            if (!s) continue;
            Seen& seen = seen_[s->GetInstanceID()];
            const std::string name = s->racerDetails.racerName;
            const engine::Vector3 pos = s->transform().position();
            if (!seen.known) {
                seen = {true, s->lap, s->checkpoint, s->speedRecord, s->knockedOut, s->finishedRace, pos, 0};
                continue;
            }
            // No vehicle covers 8 m in one frame: a jump that long is a respawn.
            if (engine::Distance(pos, seen.position) > 8.f) ++seen.respawns;
            seen.position = pos;
            if (s->lap > seen.lap && seen.lap > 0) {
                for (int l = seen.lap; l < s->lap; ++l) {
                    Emit({{"type", "lap"}, {"racer", name}, {"lap", l}, {"lapSeconds", s->prevLapCounter()}});
                    if (s->IsPlayer()) ++playerLaps_;
                }
            }
            seen.lap = s->lap;
            if (s->checkpoint > seen.checkpoint) {
                for (int c = seen.checkpoint; c < s->checkpoint; ++c)
                    Emit({{"type", "checkpoint"}, {"racer", name}, {"kind", "TimeCheckpoint"}});
                seen.checkpoint = s->checkpoint;
            }
            if (s->speedRecord > seen.speed) {
                Emit({{"type", "checkpoint"}, {"racer", name}, {"kind", "SpeedTrap"}, {"speed", s->speedRecord - seen.speed}});
                seen.speed = s->speedRecord;
            }
            if (s->knockedOut && !seen.knockedOut) Emit({{"type", "knockout"}, {"racer", name}});
            seen.knockedOut = s->knockedOut;
            if (s->finishedRace && !seen.finished && !s->knockedOut) Emit({{"type", "finish"}, {"racer", name}, {"rank", s->rank}});
            seen.finished = s->finishedRace;
        }
        if (rm->raceCompleted && !rewardSent_) {
            rewardSent_ = true;
            Emit({{"type", "reward"}, {"currency", rewardCurrency_}, {"vehicleUnlock", rewardVehicle_}, {"trackUnlock", rewardTrack_}});
        }
    }

    int playerLaps() const { return playerLaps_; }
    int rewardCurrency() const { return rewardCurrency_; }
    // Every racer finished or out, and the race state settled on its end.
    bool Settled() const {
        RaceManager* rm = RaceManager::instance;
        if (!rm || racers_.empty()) return false;
        for (const engine::Ref<Statistics>& s : racers_)
            if (s && !s->finishedRace && !s->knockedOut) return false;
        return rm->_raceState == RaceManager::RaceState::Complete || rm->_raceState == RaceManager::RaceState::KnockedOut;
    }
    int respawns(const Statistics* s) const {
        auto it = seen_.find(s->GetInstanceID());
        return it == seen_.end() ? 0 : it->second.respawns;
    }

private:
    struct Seen {
        bool known = false;
        int lap = 0;
        int checkpoint = 0;
        float speed = 0;
        bool knockedOut = false;
        bool finished = false;
        engine::Vector3 position{0};
        int respawns = 0;
    };
    void Emit(json event) {
        if (!events_) return;
        json line = {{"t", engine::Clock::nowPrecise()}};
        line.update(event);
        *events_ << line.dump() << '\n';
    }
    std::ostream* events_;
    int logId_ = 0, shownId_ = 0;
    bool haveState_ = false;
    RaceManager::RaceState state_{};
    std::map<uint32_t, Seen> seen_;  // by instance id: a stable order
    std::vector<engine::Ref<Statistics>> racers_;
    int playerLaps_ = 0;
    int rewardCurrency_ = 0;
    std::string rewardVehicle_, rewardTrack_;
    bool rewardSent_ = false;
};

// FNV-1a over the raw bits of every racer's position and rotation, in creation order:
// two runs that agree here ended in exactly the same place.
std::string PoseHash() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (Statistics* s : engine::Scene::FindAll<Statistics>(true)) {
        engine::Vector3 p = s->transform().position();
        engine::Quaternion q = s->transform().rotation();
        float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        mix(v, sizeof v);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// A drift racer's score, or nothing for a racer that does not score drifts.
const Vanta::DriftPointController* DriftScore(const Statistics* s) {
    const auto* d = s->Get<Vanta::DriftPointController>();
    return d && d->enabled() ? d : nullptr;
}

const char* MedalName(int rank) {
    switch (rank) {
        case 1: return "gold";
        case 2: return "silver";
        case 3: return "bronze";
        default: return "none";
    }
}

json RacerJson(Statistics* s, int respawns) {
    json r = {{"name", s->racerDetails.racerName},
            {"vehicle", s->racerDetails.vehicleName},
            {"player", s->IsPlayer()},
            {"rank", s->rank},
            {"lap", s->lap},
            {"finished", s->finishedRace},
            {"knockedOut", s->knockedOut},
            {"bestLap", s->bestLapTime},
            {"bestLapSeconds", s->bestLapCounter()},
            {"totalTime", s->totalRaceTime},
            {"totalSeconds", s->totalTimeCounter()},
            {"respawns", respawns}};
    if (const auto* d = DriftScore(s))
        r["drift"] = {{"points", d->totalDriftPoints},
                      {"bestDrift", d->bestDrift},
                      {"longestDrift", d->longestDrift},
                      {"medal", MedalName(s->rank)}};
    return r;
}

}  // namespace

int RunRaceCommand(const std::vector<std::string>& args) {
    Options o(args);
    const bool list = o.Flag("--list");
    const bool asJson = o.Flag("--json");
    const bool headless = o.Flag("--headless");
    auto track = o.Value("--track");
    auto vehicle = o.Value("--vehicle");
    auto type = o.Value("--type");
    auto laps = o.Value("--laps");
    auto opponents = o.Value("--opponents");
    auto difficulty = o.Value("--difficulty");
    auto maxSeconds = o.Value("--max-seconds");
    auto eventsPath = o.Value("--events");
    auto plotPath = o.Value("--plot");
    auto sets = o.Values("--set");
    auto saveReplay = o.Value("--save-replay");
    auto replayFile = o.Value("--replay");
    const bool check = o.Flag("--check");
    SessionOptions so;
    const std::string sessionError = TakeSessionOptions(o, so);
    if (!o.error.empty()) return Usage(o.error);
    if (!sessionError.empty()) return Usage(sessionError);
    if (!o.rest().empty()) return Usage("unknown option '" + o.rest().front() + "'");

    if (list) {
        const auto tracks = TrackNames();
        const auto vehicles = engine::Content::List("PlayerVehicles");
        if (asJson) {
            std::cout << json{{"tracks", tracks}, {"vehicles", vehicles}}.dump() << "\n";
        } else {
            std::cout << "tracks:\n";
            for (auto& t : tracks) std::cout << "  " << t << "\n";
            std::cout << "vehicles:\n";
            for (auto& v : vehicles) std::cout << "  " << v << "\n";
        }
        return 0;
    }
    if (!headless) return Usage("races run with --headless (the window plays through `vanta play`)");
    if (check && !replayFile) return Usage("--check goes with --replay FILE");
    if (replayFile) return PlayRaceReplay(*replayFile, check, asJson, so);

    // Options, checked before anything runs.
    so.quietLog = asJson;
    const std::string trackName = track ? *track : "Track1";
    if (!engine::Scenes::Exists(trackName)) return Usage("unknown track '" + trackName + "'");
    const auto vehicles = engine::Content::List("PlayerVehicles");
    if (vehicles.empty()) return Usage("there are no vehicles in content/resources/PlayerVehicles");
    const std::string vehicleName = vehicle ? *vehicle : vehicles.front();
    if (std::find(vehicles.begin(), vehicles.end(), vehicleName) == vehicles.end())
        return Usage("unknown vehicle '" + vehicleName + "'");
    RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
    if (type && !engine::EnumFromName(*type, raceType)) return Usage("unknown race type '" + *type + "'");
    long long lapCount = 3, opponentCount = 5;
    const long long seedValue = static_cast<long long>(so.seed);
    if (laps && (!ParseInt(*laps, lapCount) || lapCount < 1 || lapCount > 1000)) return Usage("--laps takes a number from 1 to 1000");
    if (opponents && (!ParseInt(*opponents, opponentCount) || opponentCount < 0 || opponentCount > 99))
        return Usage("--opponents takes a number from 0 to 99");
    std::string difficultyName = "Meduim";
    if (difficulty) {
        difficultyName = *difficulty == "Medium" ? "Meduim" : *difficulty;
        Vanta::OpponentControl::AiDifficulty d{};
        if (!engine::EnumFromName(difficultyName, d) || d == Vanta::OpponentControl::AiDifficulty::Custom)
            return Usage("--difficulty takes Easy, Meduim or Hard");
    }
    double limit = 1200;
    if (maxSeconds && (!ParseFloat(*maxSeconds, limit) || limit <= 0)) return Usage("--max-seconds takes seconds above 0");
    std::vector<FieldOverride> overrides;
    for (const std::string& s : sets) {
        FieldOverride fo;
        std::string error;
        if (!ParseOverride(s, fo, error)) return Usage(error);
        overrides.push_back(std::move(fo));
    }
    std::ofstream eventsFile;
    if (eventsPath) {
        eventsFile.open(*eventsPath, std::ios::trunc);
        if (!eventsFile) return Usage("cannot write " + *eventsPath);
    }

    const auto wallStart = std::chrono::steady_clock::now();
    Session session(so);
    Observer observer(eventsPath ? &eventsFile : nullptr);

    // What the race menu stores when the player presses the race button.
    namespace K = Vanta::SavedKeys;
    engine::Store::SetString(K::PlayerVehicle, vehicleName);
    engine::Store::SetString(K::RaceType, engine::EnumName(raceType));
    engine::Store::SetString(K::AiDifficulty, difficultyName);
    engine::Store::SetInt(K::Opponents, static_cast<int>(raceType == RaceManager::RaceType::TimeTrial ? 0 : opponentCount));
    engine::Store::SetInt(K::Laps, static_cast<int>(lapCount));

    if (!engine::Scenes::LoadNow(trackName)) {
        std::cerr << "vanta race: track '" << trackName << "' could not be loaded\n";
        return 1;
    }
    for (const FieldOverride& fo : overrides) {
        std::string error;
        if (!ApplyOverride(fo, error)) {
            std::cerr << "vanta race: --set " << fo.text << ": " << error << "\n";
            return 2;
        }
    }
    RaceManager* rm = RaceManager::instance;
    if (!rm) {
        std::cerr << "vanta race: '" << trackName << "' has no race manager\n";
        return 1;
    }

    RacePlot plot;
    engine::Ref<Statistics> playerStats;
    const int maxFrames = static_cast<int>(limit * so.fps + 0.5);
    int frame = 0;
    for (; frame < maxFrames; ++frame) {
        engine::Engine::Tick();
        // The computer drives the player's vehicle from the start, and takes it back
        // whenever the race hands it to the player (a time trial does at its start line).
        if (!playerStats) {
            if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) playerStats = p->Get<Statistics>();
        }
        if (playerStats) {
            auto* human = playerStats->Get<Vanta::PlayerControl>();
            if (human && human->enabled()) {
                playerStats->AIMode();
                if (auto* ai = playerStats->Get<Vanta::OpponentControl>()) ai->SetDifficulty(rm->aiDifficulty);
            }
        }
        observer.Frame();
        if (plotPath && frame % 6 == 0) plot.Sample();
        rm = RaceManager::instance;
        if (!rm) break;
        if (raceType == RaceManager::RaceType::TimeTrial) {
            if (observer.playerLaps() >= lapCount) break;
        } else if (observer.Settled()) {
            break;
        }
    }
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    auto racers = engine::Scene::FindAll<Statistics>(true);
    std::stable_sort(racers.begin(), racers.end(), [](Statistics* a, Statistics* b) {
        int ra = a->rank > 0 ? a->rank : 1 << 20, rb = b->rank > 0 ? b->rank : 1 << 20;
        return ra < rb;
    });
    const std::string stateName = rm ? engine::EnumName(rm->_raceState) : "none";
    if (plotPath) plot.Write(*plotPath);
    if (eventsFile.is_open()) eventsFile.flush();

    if (asJson) {
        json result = {{"track", trackName},
                       {"raceType", engine::EnumName(raceType)},
                       {"laps", lapCount},
                       {"seed", seedValue},
                       {"simulatedSeconds", engine::Clock::nowPrecise()},
                       {"wallSeconds", wallSeconds},
                       {"state", stateName},
                       {"poseHash", PoseHash()},
                       {"racers", json::array()}};
        for (Statistics* s : racers) result["racers"].push_back(RacerJson(s, observer.respawns(s)));
        result["rewardCurrency"] = observer.rewardCurrency();
        std::cout << result.dump(2) << "\n";
    } else {
        std::printf("%s, %s, %lld laps, seed %lld: %s after %.1f simulated s (%.2f s wall)\n", trackName.c_str(),
                    engine::EnumName(raceType).c_str(), lapCount, seedValue, stateName.c_str(), engine::Clock::nowPrecise(),
                    wallSeconds);
        std::printf("%-4s %-22s %-16s %-4s %-10s %-10s %s\n", "rank", "racer", "vehicle", "lap", "best lap", "total", "");
        for (Statistics* s : racers) {
            std::printf("%-4d %-22s %-16s %-4d %-10s %-10s %s%s\n", s->rank, s->racerDetails.racerName.c_str(),
                        s->racerDetails.vehicleName.c_str(), s->lap, s->bestLapTime.c_str(), s->totalRaceTime.c_str(),
                        s->IsPlayer() ? "(player) " : "", s->knockedOut ? "knocked out" : (s->finishedRace ? "finished" : ""));
        }
        for (Statistics* s : racers)
            if (const auto* d = DriftScore(s))
                std::printf("drift: %s points (best %s, longest %.2f s), medal %s, reward %d\n",
                            engine::FormatN0(d->totalDriftPoints).c_str(), engine::FormatN0(d->bestDrift).c_str(),
                            d->longestDrift, MedalName(s->rank), observer.rewardCurrency());
    }
    if (frame >= maxFrames) std::cerr << "vanta race: stopped at the time limit of " << limit << " s\n";
    if (saveReplay) return SaveRaceReplay(*saveReplay, false);
    return 0;
}

}  // namespace app
