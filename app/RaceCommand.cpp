// vanta race --headless: one race driven by the computer, as fast as the machine allows,
// or one race per seed with --seeds, judged together. This file reads the options and
// prints; the race itself runs in RaceRunner, the seeds in RaceSweep.
#include "app/RaceCommand.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/JsonText.h"
#include "app/RaceReplay.h"
#include "app/RaceRunner.h"
#include "app/RaceSweep.h"
#include "app/Session.h"
#include "control/OpponentControl.h"
#include "platform/core/Core.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/App.h"
#include "race/RaceManager.h"

namespace app {

namespace {

using Vanta::RaceManager;
using json = nlohmann::json;

constexpr const char* kUsage =
    "usage: vanta race --headless [--track SCENE] [--vehicle NAME] [--type RACETYPE] [--laps N]\n"
    "                  [--opponents N] [--difficulty Easy|Meduim|Hard] [--seed N] [--store PATH]\n"
    "                  [--max-seconds S] [--fps N] [--json] [--events FILE] [--plot FILE.png]\n"
    "                  [--set TYPE.FIELD=VALUE]... [--save-replay FILE] [--content DIR] [--trace FILE]\n"
    "       vanta race --headless --replay FILE [--check] [--json]\n"
    "       vanta race --headless --seeds A-B [--jobs N] [the options above but --seed, --store,\n"
    "                  --events, --plot] [--trace DIR] [--json]   one race per seed, judged together\n"
    "       vanta race --list [--json]\n"
    "       vanta race --help\n"
    "  race types: Circuit LapKnockout TimeTrial SpeedTrap Checkpoints Elimination Drift\n";

int Usage(const std::string& problem) {
    std::cerr << "vanta race: " << problem << "\n" << kUsage;
    return 2;
}

struct TrackInfo {
    std::string name;
    std::vector<std::string> raceTypes;         // those it offers
    std::map<std::string, std::string> lacks;  // what it lacks for the others, by type
    bool takesPreferences = false;              // races the type asked for, else its own
    RaceManager::RaceType ownType{};
};

// The race types a read race manager's track has the markers for, and what it lacks for the others.
TrackInfo Offered(const std::string& name, const RaceManager& rm) {
    TrackInfo t{name, {}, {}, rm.loadRacePreferences, rm._raceType};
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<RaceManager::RaceType>>([&](auto e) {
        const std::string missing = rm.MissingFor(e.value);
        if (missing.empty()) t.raceTypes.push_back(e.name);
        else t.lacks[e.name] = missing;
    });
    return t;
}

// Scenes whose objects carry a race manager are tracks: each scene file is read as a
// scene (objects built, never made live) and looked through.
std::vector<TrackInfo> Tracks() {
    std::vector<TrackInfo> tracks;
    for (const std::string& name : engine::Scenes::AllNames()) {
        const std::string path = engine::App::contentPath() + "/scenes/" + name + ".json";
        engine::SceneLoader::Result read = engine::SceneLoader::ReadFile(path, name, false);
        if (!read.ok()) {
            std::cerr << "vanta race: " << read.error << "\n";
            continue;
        }
        const RaceManager* rm = nullptr;
        for (engine::SceneObject* root : read.roots)
            if (root && !rm) rm = root->Get<RaceManager>() ? root->Get<RaceManager>() : root->FindInChildren<RaceManager>(true);
        if (rm) tracks.push_back(Offered(name, *rm));
        engine::SceneLoader::Discard(read.roots);
    }
    // The templates the scenes placed were cached on the way; no engine runs here to free them.
    engine::Content::ClearCache();
    return tracks;
}

int List(bool asJson) {
    // The engine is set up for the reading (the loaders of meshes, terrains, materials), with
    // a store of its own in memory: a list changes nothing on disk.
    SessionOptions so;
    so.storePath = ":memory:";
    so.quietLog = true;
    so.contentPath = engine::App::contentPath();  // as --content or $VANTA_CONTENT named it
    Session session(so);
    const auto tracks = Tracks();
    const auto vehicles = engine::Content::List("PlayerVehicles");
    if (asJson) {
        json names = json::array(), types = json::object();
        for (const TrackInfo& t : tracks) {
            names.push_back(t.name);
            types[t.name] = t.raceTypes;
        }
        std::cout << JsonText(json{{"tracks", names}, {"raceTypes", types}, {"vehicles", vehicles}}) << "\n";
        return 0;
    }
    std::cout << "tracks (and the race types each offers):\n";
    for (const TrackInfo& t : tracks) {
        std::cout << "  " << t.name << ":";
        for (const std::string& type : t.raceTypes) std::cout << " " << type;
        std::cout << "\n";
    }
    std::cout << "vehicles:\n";
    for (auto& v : vehicles) std::cout << "  " << v << "\n";
    return 0;
}

// Fields a race cannot run with, refused as the options that set them are: TYPE.FIELD, the
// lowest and highest value, and what to say.
struct FieldBounds {
    const char* field;
    double lowest, highest;
    const char* message;
};
constexpr FieldBounds kFieldBounds[] = {
    {"RaceManager.totalLaps", 1, 1000, "takes a number of laps from 1 to 1000"},
    {"RaceManager.eliminationTime", 1e-3, kMaxSeconds, "takes seconds above 0"},
};

// Why the race cannot run on its track (a type whose markers the track lacks); empty when
// it can. The scenes are read as --list reads them, with an engine of their own.
std::string RefusedRace(const RaceOptions& race) {
    SessionOptions so;
    so.storePath = ":memory:";
    so.quietLog = true;
    Session session(so);
    for (const TrackInfo& t : Tracks()) {
        if (t.name != race.trackName) continue;
        const std::string type = engine::EnumName(t.takesPreferences ? race.raceType : t.ownType);
        const auto lack = t.lacks.find(type);
        if (lack == t.lacks.end()) return {};
        return t.name + " has no " + lack->second + " for a " + type +
               " race (vanta race --list says which race types each track offers)";
    }
    return {};
}

std::string CheckFieldBounds(const FieldOverride& fo) {
    const std::string name = fo.type ? std::string(fo.type->name) + "." + fo.field : fo.field;
    for (const FieldBounds& b : kFieldBounds) {
        if (name != b.field) continue;
        const bool number = fo.value.is_number();
        const double v = number ? fo.value.get<double>() : 0;
        if (!number || !(v >= b.lowest && v <= b.highest)) return "--set " + name + " " + b.message + ", got '" + fo.text.substr(fo.text.find('=') + 1) + "'";
    }
    return {};
}

// Whether a player vehicle is a car: its template (or the template it places) carries a
// Car_Controller. Read from the files, so it needs no engine.
bool IsCar(const std::string& vehicle) {
    std::string path = "PlayerVehicles/" + vehicle;
    for (int depth = 0; depth < 4; ++depth) {
        std::ifstream in(engine::Content::FilePath(path, ".json"));
        const json j = json::parse(in, nullptr, false);
        if (!j.is_object()) return false;
        for (const json& c : j.value("components", json::array()))
            if (c.is_object() && c.value("type", "") == "Car_Controller") return true;
        if (!j.contains("template") || !j["template"].is_string()) return false;
        path = j["template"].get<std::string>();
    }
    return false;
}

// Reads the race options; an empty text when they are all right.
std::string ParseRaceOptions(Options& o, RaceOptions& race) {
    auto track = o.Value("--track");
    auto vehicle = o.Value("--vehicle");
    auto type = o.Value("--type");
    auto laps = o.Value("--laps");
    auto opponents = o.Value("--opponents");
    auto difficulty = o.Value("--difficulty");
    auto maxSeconds = o.Value("--max-seconds");
    race.eventsPath = o.Value("--events");
    race.plotPath = o.Value("--plot");
    race.saveReplayPath = o.Value("--save-replay");
    race.tracePath = o.Value("--trace");
    auto sets = o.Values("--set");
    const std::string sessionError = TakeSessionOptions(o, race.session);
    if (!o.error.empty()) return o.error;
    if (!sessionError.empty()) return sessionError;
    if (!o.rest().empty()) return "unknown option '" + o.rest().front() + "'";

    if (track) race.trackName = *track;
    if (!engine::Scenes::Exists(race.trackName)) return "unknown track '" + race.trackName + "'";
    const auto vehicles = engine::Content::List("PlayerVehicles");
    if (vehicles.empty()) return "there are no vehicles in content/resources/PlayerVehicles";
    if (type && !engine::EnumFromName(*type, race.raceType)) return "unknown race type '" + *type + "'";
    race.vehicleName = vehicle ? *vehicle : vehicles.front();
    // Drifting scores only in a car: a drift race without a named vehicle takes the first car.
    if (!vehicle && race.raceType == RaceManager::RaceType::Drift)
        for (const std::string& v : vehicles)
            if (IsCar(v)) {
                race.vehicleName = v;
                break;
            }
    if (std::find(vehicles.begin(), vehicles.end(), race.vehicleName) == vehicles.end())
        return "unknown vehicle '" + race.vehicleName + "'";
    long long lapCount = race.laps, opponentCount = race.opponents;
    if (laps && (!ParseInt(*laps, lapCount) || lapCount < 1 || lapCount > 1000)) return "--laps takes a number from 1 to 1000";
    if (opponents && (!ParseInt(*opponents, opponentCount) || opponentCount < 0 || opponentCount > 99))
        return "--opponents takes a number from 0 to 99";
    race.laps = static_cast<int>(lapCount);
    race.opponents = static_cast<int>(opponentCount);
    if (difficulty) {
        race.difficultyName = *difficulty == "Medium" ? "Meduim" : *difficulty;
        Vanta::OpponentControl::AiDifficulty d{};
        if (!engine::EnumFromName(race.difficultyName, d) || d == Vanta::OpponentControl::AiDifficulty::Custom)
            return "--difficulty takes Easy, Meduim or Hard";
    }
    if (maxSeconds) {
        const std::string problem = ParseMaxSeconds(*maxSeconds, race.maxSeconds);
        if (!problem.empty()) return problem;
    }
    if (race.plotPath)
        if (std::string why = engine::File::CheckWritable(*race.plotPath); !why.empty()) return "cannot write the plot: " + why;
    // A replay goes to a regular file or a new name, never over a device or a pipe.
    if (race.saveReplayPath)
        if (std::string why = engine::File::CheckWritable(*race.saveReplayPath); !why.empty()) return "--save-replay: " + why;
    race.typeAsked = type.has_value();
    race.lapsAsked = laps.has_value();
    race.opponentsAsked = opponents.has_value();
    for (const std::string& text : sets) {
        FieldOverride fo;
        std::string error;
        if (!ParseOverride(text, fo, error)) return error;
        if (std::string why = CheckFieldBounds(fo); !why.empty()) return why;
        race.overrides.push_back(std::move(fo));
    }
    return {};
}

// Every file the race was to write, written whole, or the run failed (said on stderr when
// `tell`).
int RaceStatus(const RaceOptions& race, const RaceResult& result, bool tell) {
    int status = result.saveReplayCode;
    if (result.plotFailed) {
        if (tell) std::cerr << "vanta race: could not write the plot " << *race.plotPath << "\n";
        status = 1;
    }
    if (result.eventsFailed) {
        if (tell) std::cerr << "vanta race: could not write the events to " << *race.eventsPath << "\n";
        status = 1;
    }
    if (result.traceFailed) {
        if (tell) std::cerr << "vanta race: could not write the trace to " << *race.tracePath << "\n";
        status = 1;
    }
    if (!result.storeProblem.empty()) {
        if (tell) std::cerr << "vanta race: what the race paid and set was not saved: " << result.storeProblem << "\n";
        status = 1;
    }
    return status;
}

}  // namespace

std::string CheckRaceOptions(const std::vector<std::string>& args, RaceOptions* parsed) {
    Options o(args);
    o.Flag("--headless");
    o.Flag("--json");
    o.Value("--replay");
    RaceOptions race;
    std::string problem = ParseRaceOptions(o, race);
    if (parsed) *parsed = std::move(race);
    return problem;
}

int RunRaceCommand(const std::vector<std::string>& args) {
    Options o(args);
    if (o.Flag("--help") || o.Flag("-h")) {
        std::cout << kUsage;
        return 0;
    }
    const bool list = o.Flag("--list");
    const bool asJson = o.Flag("--json");
    const bool headless = o.Flag("--headless");
    if (list) {
        SessionOptions ignored;  // the shared options change nothing in a list
        const std::string problem = TakeSessionOptions(o, ignored);
        if (!o.error.empty()) return Usage(o.error);
        if (!problem.empty()) return Usage(problem);
        if (!o.rest().empty()) return Usage("unknown option '" + o.rest().front() + "'");
        return List(asJson);
    }
    auto seeds = o.Value("--seeds");
    auto jobs = o.Value("--jobs");
    auto replayFile = o.Value("--replay");
    const bool check = o.Flag("--check");
    if (!headless) return Usage("races run with --headless (the window plays through `vanta play`)");
    if (check && !replayFile) return Usage("--check goes with --replay FILE");
    if (replayFile) {
        SessionOptions so;
        const std::string problem = TakeSessionOptions(o, so);
        if (!o.error.empty()) return Usage(o.error);
        if (!problem.empty()) return Usage(problem);
        if (!o.rest().empty()) return Usage("unknown option '" + o.rest().front() + "'");
        return PlayRaceReplay(*replayFile, check, asJson, so);
    }
    if (seeds || jobs) {
        if (!seeds) return Usage("--jobs goes with --seeds A-B");
        SweepOptions sweep;
        sweep.asJson = asJson;
        if (!o.error.empty()) return Usage(o.error);
        if (!ParseSeedRange(*seeds, sweep.firstSeed, sweep.lastSeed))
            return Usage("--seeds takes a seed or a range A-B, got '" + *seeds + "'");
        // Counted without overflow: the ends may be any whole numbers.
        const unsigned long long span = static_cast<unsigned long long>(sweep.lastSeed) - static_cast<unsigned long long>(sweep.firstSeed);
        if (span >= static_cast<unsigned long long>(kMostSeeds))
            return Usage("--seeds runs at most " + std::to_string(kMostSeeds) + " races at once; " + *seeds + " is " +
                         (span == ~0ull ? std::string("more") : std::to_string(span + 1)) + " races");
        if (jobs) {
            long long n = 0;
            if (!ParseInt(*jobs, n) || n < 1 || n > 256) return Usage("--jobs takes a number from 1 to 256");
            sweep.jobs = static_cast<int>(n);
        }
        // Every race gets its seed and a store of its own, and one race has one event file.
        for (const char* own : {"--seed", "--store", "--events", "--plot", "--save-replay"})
            for (const std::string& a : o.rest())
                if (a == own || a.rfind(std::string(own) + "=", 0) == 0)
                    return Usage(std::string(own) + " takes one race; --seeds runs many");
        // A trace folder takes one file per seed.
        if (auto trace = o.Value("--trace")) {
            std::error_code ec;
            std::filesystem::create_directories(*trace, ec);
            if (!std::filesystem::is_directory(*trace, ec) || access(trace->c_str(), W_OK) != 0)
                return Usage("--trace with --seeds takes a folder that can be written, got '" + *trace + "'");
            sweep.traceDir = *trace;
        }
        sweep.raceArgs = o.rest();
        // The race options are checked once here, before any race runs.
        Options check(o.rest());
        RaceOptions race;
        const std::string problem = ParseRaceOptions(check, race);
        if (!problem.empty()) return Usage(problem);
        if (const std::string refused = RefusedRace(race); !refused.empty()) return Usage(refused);
        return RunSweep(sweep);
    }

    RaceOptions race;
    race.session.quietLog = asJson;
    const std::string problem = ParseRaceOptions(o, race);
    if (!problem.empty()) return Usage(problem);

    RaceResult result;
    std::string error;
    const int code = RunRace(race, result, error);
    if (code != 0) {
        if (code == 2) return Usage(error);
        std::cerr << "vanta race: " << error << "\n";
        return code;
    }
    if (asJson) std::cout << JsonText(ResultJson(result), 2) << "\n";
    else PrintResultTable(result);
    if (result.hitTimeLimit) std::cerr << "vanta race: stopped at the time limit of " << race.maxSeconds << " s\n";
    return RaceStatus(race, result, true);
}

int RunRaceInThread(const std::vector<std::string>& args, nlohmann::json& result) {
    Options o(args);
    RaceOptions race;
    race.session.quietLog = true;
    if (!ParseRaceOptions(o, race).empty()) return 2;
    RaceResult run;
    std::string error;
    if (const int code = RunRace(race, run, error); code != 0) return code;
    result = ResultJson(run);
    return RaceStatus(race, run, false);
}

}  // namespace app
