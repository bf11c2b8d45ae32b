#include "app/RaceRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "app/JsonText.h"
#include "app/RacePlot.h"
#include "app/RaceWatch.h"
#include "app/RaceReplay.h"
#include "app/Autopilot.h"
#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/core/Core.h"
#include "platform/store/PinnedStore.h"
#include "platform/store/Store.h"
#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceEvents.h"
#include "race/SavedKeys.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "race/rules/RaceRules.h"

namespace app {

namespace {

using Vanta::RaceEvent;
using Vanta::RaceEvents;
using Vanta::RaceManager;
using Vanta::Statistics;
using json = nlohmann::json;

// Deeper below the racing line than this, a racer is under the road or outside the
// barriers on the ground beneath the track.
constexpr float kBelowRoad = 1.5f;
// Moving less than this over kStillWindow seconds while racing, a racer is pinned: the
// window is longer than a stuck driver takes to ask for a respawn (10 s) and get it.
constexpr float kStillDistance = 1.f;
// FindFaults uses the same figure as its limit: the Recorder only measures the longest still
// spell, and one of exactly 15 s already counts as pinned.
constexpr float kStillWindow = 15.f;

// Where a racer is on the lap, in metres from the line.
float LapMetres(const Vanta::ProgressTracker& tracker) {
    // A missing or zero-length circuit gives 0, so callers need not check, and the division below
    // cannot be by zero.
    const Vanta::WaypointCircuit* line = tracker.circuit();
    const float length = line ? line->Length() : 0.f;
    if (length <= 0) return 0;
    // floor also wraps progress behind the line into the lap: on a 1000 m circuit, 2350 becomes
    // 350 and -20 becomes 980, where a plain remainder would stay negative.
    return tracker.progressDistance - std::floor(tracker.progressDistance / length) * length;
}

// Sets the field on the components of that type in the scene at the time of the call. Finding none
// is not an error. The first refused value ends the walk, and components already changed keep
// their new value.
bool ApplyOverride(const FieldOverride& o, std::string& error) {
    for (engine::SceneObject* g : engine::Scene::Objects()) {
        if (!g) continue;
        for (auto& c : g->components()) {
            if (c->type() != o.type) continue;
            engine::ReadContext ctx;
            ctx.file = "--set";
            ctx.objectPath = g->name;
            ctx.component = o.type->name;
            // Lets a value that names a scene object be resolved against the loaded scene; the
            // trial in ParseOverride has no such lookup.
            ctx.findObject = [](std::string_view path) { return engine::Scene::FindByName(path); };
            try {
                o.type->setField(*c, o.field, o.value, ctx);
                // Work that setField put off is run at once and inside the try, so a ReadError
                // from it is reported like one from setField itself.
                for (auto& f : ctx.deferred) f();
            } catch (const engine::ReadError& e) {
                error = e.what();
                return false;
            }
        }
    }
    return true;
}

// Keeps what the race reports and measures what it does not, and writes the event stream.
class Recorder {
public:
    Recorder(std::ostream* events, RacePlot* plot, RaceWatch& watch) : events_(events), plot_(plot), watch_(watch) {
        raceId_ = RaceEvents::Connect([this](const RaceEvent& e) { Heard(e); });
        logId_ = engine::Log::Connect([this](const engine::LogEntry& e) {
            Emit({{"type", "log"}, {"level", engine::LogLevelName(e.level)}, {"text", e.text}});
        });
        shownId_ = Vanta::RaceUI::AddShownListener([this](Vanta::RaceUI::Shown what, const std::string& text) {
            if (!events_) return;
            if (what == Vanta::RaceUI::Shown::Countdown) Emit({{"type", "countdown"}, {"text", text}});
            else if (what == Vanta::RaceUI::Shown::RaceInfo) Emit({{"type", "info"}, {"text", text}});
            else if (what == Vanta::RaceUI::Shown::DriftStatus) Emit({{"type", "drift"}, {"text", text}});
        });
    }
    ~Recorder() {
        RaceEvents::Disconnect(raceId_);
        engine::Log::Disconnect(logId_);
        Vanta::RaceUI::RemoveShownListener(shownId_);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Once a frame: the race state, and the measurements of every racer.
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
            // Into the same list each time: the look allocates nothing once the field is known.
            racers_.clear();
            for (engine::SceneObject* g : engine::Scene::Objects())
                if (g && !g->destroyPending())
                    if (Statistics* s = g->Get<Statistics>()) racers_.push_back({s, s->Get<Vanta::ProgressTracker>(), &Of(s)});
        }
        const float dt = engine::Clock::frameDelta();
        const double now = engine::Clock::nowPrecise();
        watch_.BeginFrame(*rm);
        for (const Watched& w : racers_) {
            Statistics* s = w.stats.get();
            if (!s) continue;
            watch_.Racer(*s, w.tracker.get());
            Track& t = *w.track;
            const engine::Vector3 pos = s->transform().position();
            const bool racing = rm->raceStarted && !s->finishedRace && !s->knockedOut;
            // Below the road: measured against the line where the racer's progress is.
            const Vanta::ProgressTracker* tracker = w.tracker.get();
            const float along = tracker ? LapMetres(*tracker) : 0.f;
            if (tracker && racing && pos.y < tracker->progressPoint.position.y - kBelowRoad) {
                t.belowNow += dt;
                if (t.belowNow > t.longestBelow) {
                    t.longestBelow = t.belowNow;
                    t.belowAt = along;
                }
            } else {
                t.belowNow = 0;
            }
            if (!racing) {
                t.stillSince = now;
                t.stillFrom = pos;
            } else if (engine::Distance(pos, t.stillFrom) > kStillDistance) {
                t.stillSince = now;
                t.stillFrom = pos;
            } else if (static_cast<float>(now - t.stillSince) > t.longestStill) {
                t.longestStill = static_cast<float>(now - t.stillSince);
                t.stillAt = along;
            }
        }
    }

    // The race is over: the trace's last lines.
    void Close() {
        if (!watch_.Close()) return;
        for (const Watched& w : racers_)
            if (Statistics* s = w.stats.get()) watch_.Racer(*s, w.tracker.get());
    }

    // Every racer finished or out, and the race state settled on its end.
    bool Settled() const {
        RaceManager* rm = RaceManager::instance;
        // An empty field is not a finished one: without this test a race whose racers have not
        // been looked over yet could pass the loop below.
        if (!rm || racers_.empty()) return false;
        for (const Watched& w : racers_)
            if (const Statistics* s = w.stats.get(); s && !s->finishedRace && !s->knockedOut) return false;
        // Racers being done is not enough; the race manager must also have reached an end state,
        // which may come some frames later.
        return rm->_raceState == RaceManager::RaceState::Complete || rm->_raceState == RaceManager::RaceState::KnockedOut;
    }
    int playerLaps() const { return playerLaps_; }

    // Copies the measurements into a record. It uses find rather than Of, which would add an
    // entry, so a racer never measured or heard of leaves the record's own defaults.
    void Fill(Statistics* s, RacerRecord& r) const {
        auto it = tracks_.find(s);
        if (it == tracks_.end()) return;
        const Track& t = it->second;
        r.respawns = t.respawns;
        r.laps = t.laps;
        r.crossed = t.crossed;
        r.finishRank = t.finishRank;
        r.longestBelowRoad = t.longestBelow;
        r.longestStill = t.longestStill;
        r.belowRoadAt = t.belowAt;
        r.stillAt = t.stillAt;
    }
    // Without a reward event this gives unpaid, rank 0 and currency 0.
    void FillReward(RaceResult& result) const {
        result.rewardPaid = rewardSeen_;
        result.rewardRank = rewardRank_;
        result.rewardCurrency = rewardCurrency_;
    }

private:
    struct Track {
        int respawns = 0;
        // Set by a respawn, moved into the LapRecord when the lap ends, then cleared. FindFaults
        // uses it to excuse a slow lap.
        bool respawnedThisLap = false;
        std::vector<LapRecord> laps;
        // Both stay 0 until the finish event, so crossed above 0 means the racer has crossed the
        // line to finish.
        int crossed = 0, finishRank = 0;
        float belowNow = 0, longestBelow = 0, longestStill = 0;
        double stillSince = 0;
        engine::Vector3 stillFrom{0};
        float belowAt = 0, stillAt = 0;  // metres into the lap where the longest spells were
    };
    // Creates an empty entry on first use, so events and frames may reach a racer in either order.
    Track& Of(const Statistics* s) { return tracks_[s]; }

    void Heard(const RaceEvent& e) {
        static const std::string kNobody;
        const std::string& name = e.racer ? e.racer->racerDetails.racerName : kNobody;
        switch (e.kind) {
            case RaceEvent::Kind::Lap: {
                Track& t = Of(e.racer);
                t.laps.push_back({e.lapSeconds, t.respawnedThisLap});
                t.respawnedThisLap = false;
                if (e.racer->IsPlayer()) ++playerLaps_;
                Emit({{"type", "lap"}, {"racer", name}, {"lap", e.lap}, {"lapSeconds", e.lapSeconds}, {"lapTimer", e.lapTimer}});
                break;
            }
            case RaceEvent::Kind::Checkpoint:
                Emit({{"type", "checkpoint"}, {"racer", name}, {"kind", "TimeCheckpoint"}, {"timeAdded", e.value}});
                break;
            case RaceEvent::Kind::SpeedTrap:
                Emit({{"type", "checkpoint"}, {"racer", name}, {"kind", "SpeedTrap"}, {"speed", e.value}});
                break;
            case RaceEvent::Kind::Respawn: {
                if (!e.racer) break;
                Track& t = Of(e.racer);
                ++t.respawns;
                t.respawnedThisLap = true;
                if (plot_) plot_->Respawned(e.racer, e.from, e.to);
                Emit({{"type", "respawn"}, {"racer", name}, {"cause", e.cause}, {"from", {e.from.x, e.from.y, e.from.z}}, {"to", {e.to.x, e.to.y, e.to.z}}});
                break;
            }
            case RaceEvent::Kind::Knockout:
                Emit({{"type", "knockout"}, {"racer", name}, {"rank", e.rank}});
                break;
            case RaceEvent::Kind::Finish: {
                Track& t = Of(e.racer);
                t.crossed = ++crossings_;
                t.finishRank = e.rank;
                watch_.Finished(*e.racer);
                Emit({{"type", "finish"}, {"racer", name}, {"rank", e.rank}, {"crossed", t.crossed}});
                break;
            }
            case RaceEvent::Kind::Reward:
                rewardSeen_ = true;
                rewardRank_ = e.rank;
                rewardCurrency_ = e.currency;
                Emit({{"type", "reward"}, {"rank", e.rank}, {"currency", e.currency}, {"vehicleUnlock", e.vehicleUnlock}, {"trackUnlock", e.trackUnlock}});
                break;
        }
    }

    // Stamps the event with the simulated time and writes it. Callers need not check for a stream,
    // as nothing happens without one.
    void Emit(json event) {
        if (!events_) return;
        json line = {{"t", engine::Clock::nowPrecise()}};
        line.update(event);
        *events_ << JsonText(line) << '\n';
    }

    std::ostream* events_;
    RacePlot* plot_;
    RaceWatch& watch_;
    int raceId_ = 0, logId_ = 0, shownId_ = 0;
    bool haveState_ = false;
    RaceManager::RaceState state_{};
    // The field as last looked over, with what each racer is measured by.
    struct Watched {
        engine::Ref<Statistics> stats;
        engine::Ref<Vanta::ProgressTracker> tracker;
        Track* track;  // in tracks_, whose entries stay put
    };
    std::vector<Watched> racers_;
    // A std::map does not move its entries when others are added, and none are erased here, so the
    // pointers in racers_ stay valid. A container that relocates its elements would break them.
    std::map<const Statistics*, Track> tracks_;
    int playerLaps_ = 0, crossings_ = 0;
    bool rewardSeen_ = false;
    int rewardRank_ = 0, rewardCurrency_ = 0;
};

// Takes a copy because it sorts. An odd count gives the middle value, an even one the mean of the
// middle two: 60, 62, 64 and 90 give 63. No laps give 0, which FindFaults takes as nothing to
// compare with.
float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// A rank of 0, meaning unranked, also gives "none".
const char* MedalName(int rank) {
    switch (rank) {
        case 1: return "gold";
        case 2: return "silver";
        case 3: return "bronze";
        default: return "none";
    }
}

std::string Metres(double m) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f m", m);
    return text;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

}  // namespace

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
        // Seven floats side by side have no padding between them, so only pose bits are hashed.
        // Equality is exact: even 0.0 and -0.0 give different bits.
        float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        mix(v, sizeof v);
    }
    // Room for 16 hex digits and the terminating zero; leading zeros are kept, so the text has a
    // fixed length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool ParseOverride(const std::string& text, FieldOverride& out, std::string& error) {
    auto dot = text.find('.');
    auto eq = text.find('=');
    // The first dot must come before the first equals sign. "mass=0.5" has its only dot inside the
    // value and is refused, while later dots and equals signs belong to the value.
    if (dot == std::string::npos || eq == std::string::npos || eq < dot) {
        error = "--set takes TYPE.FIELD=VALUE, got '" + text + "'";
        return false;
    }
    std::string typeName = text.substr(0, dot);
    // For "Car.mass=1.5" the dot is at 3 and the equals sign at 8, so four characters from
    // position 4 give "mass".
    out.field = text.substr(dot + 1, eq - dot - 1);
    out.text = text;
    std::string value = text.substr(eq + 1);
    out.type = engine::ComponentTypes::Find(typeName);
    if (!out.type) {
        error = "--set: no component type '" + typeName + "'";
        return false;
    }
    if (std::find(out.type->fields.begin(), out.type->fields.end(), out.field) == out.type->fields.end()) {
        error = "--set: " + typeName + " has no field '" + out.field + "'";
        return false;
    }
    // Read as JSON when it can be (numbers, true/false, "quoted", [arrays]), else as plain
    // text (enum names).
    out.value = json::parse(value, nullptr, false);
    // With exceptions turned off, parse returns a discarded value for text that is not JSON, such
    // as a bare word or nothing at all; it is then kept as a string.
    if (out.value.is_discarded()) out.value = value;
    // Tried on a fresh component, so a wrong value is refused before the race starts.
    auto probe = out.type->create();
    engine::ReadContext ctx;
    ctx.file = "--set";
    ctx.component = typeName;
    try {
        // A string with a slash is not tried here, since this context cannot look up scene
        // objects. Such a value is first tested when ApplyOverride sets it on the loaded track.
        if (!out.value.is_string() || out.value.get<std::string>().find('/') == std::string::npos) {
            out.type->setField(*probe, out.field, out.value, ctx);
            for (auto& f : ctx.deferred) f();
        }
    } catch (const engine::ReadError& e) {
        error = std::string("--set ") + text + ": " + e.what();
        return false;
    }
    return true;
}

// A race option the track would not take: a line on stderr and a warning in the log (and
// so in the event stream); the result tells what ran.
void WarnNotTaken(const std::string& what) {
    engine::Log::Warning(what);  // on stderr too, --json or not
}

int RunRace(const RaceOptions& o, RaceResult& result, std::string& error) {
    std::ofstream eventsFile;
    if (o.eventsPath) {
        eventsFile.open(*o.eventsPath, std::ios::trunc);
        if (!eventsFile) {
            error = "cannot write " + *o.eventsPath;
            return 2;
        }
    }
    std::ofstream traceFile;
    if (o.tracePath) {
        traceFile.open(*o.tracePath, std::ios::trunc);
        if (!traceFile) {
            error = "cannot write " + *o.tracePath;
            return 2;
        }
    }
    const auto wallStart = std::chrono::steady_clock::now();
    Session session(o.session);
    // Nothing shows a headless race.
    if (o.session.headless) engine::Display::SetShown(false);
    RacePlot plot;
    RaceWatch watch(o.tracePath ? &traceFile : nullptr);
    Recorder recorder(o.eventsPath ? &eventsFile : nullptr, o.plotPath ? &plot : nullptr, watch);
    session.ReportStoreProblems();
    // The errors of loading the track and spawning its racers, for a race that cannot start.
    std::vector<std::string> loadErrors;
    struct Listening {
        int id;
        ~Listening() { engine::Log::Disconnect(id); }
    } errorListener{engine::Log::Connect([&loadErrors](const engine::LogEntry& e) {
        if (e.level == engine::LogLevel::Error && loadErrors.size() < 20) loadErrors.push_back(e.text);
    })};

    // What the race menu stores when the player presses the race button. The race reads these
    // back as it loads; pinned, they stay this race's own while another game or race on the
    // same store file stores its own.
    namespace K = Vanta::SavedKeys;
    engine::PinnedStore pinned(session.store());
    pinned.Pin(K::PlayerVehicle, o.vehicleName);
    pinned.Pin(K::RaceType, std::string(engine::EnumName(o.raceType)));
    pinned.Pin(K::AiDifficulty, o.difficultyName);
    pinned.Pin(K::Opponents, o.raceType == RaceManager::RaceType::TimeTrial ? 0 : o.opponents);
    pinned.Pin(K::Laps, o.laps);
    // The computer drives the player's vehicle here, so the player's touch settings have no
    // say in the race: auto-acceleration would press the throttle in the frame a time trial
    // hands the vehicle over.
    pinned.Hold(K::AutoAcceleration, std::nullopt);
    engine::Store::Use(&pinned);
    struct Unpin {
        Session& session;
        ~Unpin() { engine::Store::Use(&session.store()); }
    } unpin{session};

    if (!engine::Scenes::LoadNow(o.trackName)) {
        error = "track '" + o.trackName + "' could not be loaded";
        return 1;
    }
    for (const FieldOverride& fo : o.overrides) {
        std::string why;
        if (!ApplyOverride(fo, why)) {
            error = "--set " + fo.text + ": " + why;
            return 2;
        }
    }
    RaceManager* rm = RaceManager::instance;
    if (!rm) {
        error = "'" + o.trackName + "' has no race manager";
        return 1;
    }
    // A race type whose markers the track lacks cannot be raced there: a checkpoints race
    // would time everyone out, a speed-trap race pay places on sums of nothing.
    if (const std::string missing = rm->MissingFor(rm->_raceType); !missing.empty()) {
        error = o.trackName + " has no " + missing + " for a " + engine::EnumName(rm->_raceType) +
                " race (vanta race --list says which race types each track offers)";
        return 2;
    }
    // A track that keeps its own race settings races those; the race that runs is what the
    // result reports, and what it did not take is said.
    if (o.typeAsked && rm->_raceType != o.raceType)
        WarnNotTaken(o.trackName + " races " + engine::EnumName(rm->_raceType) + ", not the --type " +
                     engine::EnumName(o.raceType) + " asked for");
    if (o.lapsAsked && rm->totalLaps != o.laps)
        WarnNotTaken(o.trackName + " races " + std::to_string(rm->totalLaps) + " laps, not the --laps " +
                     std::to_string(o.laps) + " asked for");
    // The replay keeps a record of every racer at every step, the largest part of a long
    // race's memory; a headless race records only the one it is asked to save (or that
    // its track plays by itself at the end).
    if (o.session.headless && !o.saveReplayPath && !o.recordingOut && !rm->autoStartReplay) rm->enableReplay = false;
    const bool timeTrial = rm->_raceType == RaceManager::RaceType::TimeTrial;
    const int lapsToRace = rm->totalLaps;

    engine::Ref<Statistics> playerStats;
    const int maxFrames = static_cast<int>(o.maxSeconds * o.session.fps + 0.5);
    int frame = 0;
    for (; frame < maxFrames; ++frame) {
        engine::Engine::Tick();
        if (frame == 0) {
            // The racers are spawned on the first frame; a race short of them cannot run.
            const int spawned = static_cast<int>(engine::Scene::FindAll<Statistics>(true).size());
            if (spawned == 0 || (spawned < rm->totalRacers && !loadErrors.empty())) {
                error = "the race could not spawn its racers (" + std::to_string(spawned) + " of " +
                        std::to_string(rm->totalRacers) + ")";
                if (loadErrors.empty()) error += " and logged no error";
                for (const std::string& e : loadErrors) error += "\n  " + e;
                return 1;
            }
            if (o.opponentsAsked && !timeTrial && rm->totalRacers != o.opponents + 1)
                WarnNotTaken(o.trackName + " races " + std::to_string(rm->totalRacers - 1) + " opponents, not the --opponents " +
                             std::to_string(o.opponents) + " asked for");
        }
        // The computer drives the player's vehicle from the start, and takes it back
        // whenever the race hands it to the player (a time trial does at its start line).
        if (!playerStats) {
            if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) playerStats = p->Get<Statistics>();
        }
        if (playerStats) {
            auto* human = playerStats->Get<Vanta::PlayerControl>();
            if (human && human->enabled()) {
                playerStats->AIMode();
                if (auto* ai = playerStats->Get<Vanta::OpponentControl>()) {
                    DriveAsItsOpponentDoes(*ai);
                    ai->SetDifficulty(ai->difficulty);  // its own preset: see Autopilot.h
                }
            }
        }
        recorder.Frame();
        if (o.plotPath && frame % 6 == 0) plot.Sample();
        if (o.afterFrame) o.afterFrame();
        rm = RaceManager::instance;
        if (!rm) break;
        if (timeTrial ? recorder.playerLaps() >= lapsToRace : recorder.Settled()) break;
    }

    recorder.Close();
    result.track = o.trackName;
    result.raceType = engine::EnumName(rm ? rm->_raceType : o.raceType);
    result.seed = static_cast<long long>(o.session.seed);
    result.simulatedSeconds = engine::Clock::nowPrecise();
    result.state = rm ? engine::EnumName(rm->_raceState) : "none";
    result.poseHash = PoseHash();
    result.hitTimeLimit = frame >= maxFrames;
    result.lapsToRace = lapsToRace;
    auto racers = engine::Scene::FindAll<Statistics>(true);
    std::stable_sort(racers.begin(), racers.end(), [](Statistics* a, Statistics* b) {
        int ra = a->rank > 0 ? a->rank : 1 << 20, rb = b->rank > 0 ? b->rank : 1 << 20;
        return ra < rb;
    });
    for (Statistics* s : racers) {
        RacerRecord r;
        r.name = s->racerDetails.racerName;
        r.vehicle = s->racerDetails.vehicleName;
        r.player = s->IsPlayer();
        r.rank = s->rank;
        r.lap = s->lap;
        r.finished = s->finishedRace;
        r.knockedOut = s->knockedOut;
        r.bestLap = s->bestLapTime;
        r.bestLapSeconds = s->bestLapCounter();
        r.totalTime = s->totalRaceTime();
        r.totalSeconds = s->totalTimeCounter();
        if (const auto* d = s->Get<Vanta::DriftPointController>(); d && d->enabled()) {
            r.drifts = true;
            r.driftPoints = d->totalDriftPoints;
            r.bestDrift = d->bestDrift;
            r.longestDrift = d->longestDrift;
        }
        recorder.Fill(s, r);
        watch.Fill(*s, r);
        result.lapsRaced = std::max(result.lapsRaced, static_cast<int>(r.laps.size()));
        result.racers.push_back(std::move(r));
    }
    recorder.FillReward(result);
    watch.Fill(result);
    if (rm && result.rewardPaid && result.rewardRank >= 1 && result.rewardRank <= static_cast<int>(rm->raceRewards.size()))
        result.expectedCurrency = rm->raceRewards[static_cast<size_t>(result.rewardRank - 1)].currency;
    const std::string bestKey = K::BestTimeFloat(o.trackName);
    result.bestTimeStored = engine::Store::Has(bestKey);
    result.bestTime = result.bestTimeStored ? engine::Store::GetFloat(bestKey) : 0.f;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    session.ReportStoreProblems();
    result.storeProblem = session.storeProblem();
    if (o.plotPath) result.plotFailed = !plot.Write(*o.plotPath);
    if (eventsFile.is_open()) {
        eventsFile.close();
        result.eventsFailed = eventsFile.fail();
    }
    if (traceFile.is_open()) {
        traceFile.close();
        result.traceFailed = traceFile.fail();
    }
    FindFaults(result);
    if (o.saveReplayPath) result.saveReplayCode = SaveRaceReplay(*o.saveReplayPath, false, o);
    if (o.recordingOut) {
        if (std::string why = TakeRaceRecording(o, *o.recordingOut); !why.empty()) {
            error = why;
            return 1;
        }
    }
    return 0;
}

void FindFaults(RaceResult& r) {
    auto fault = [&](const char* kind, const std::string& text) {
        r.faults.push_back(text);
        r.faultKinds.push_back(kind);
    };
    if (r.hitTimeLimit) fault("timeLimit", "the race reached the time limit at " + Seconds(r.simulatedSeconds));
    // Finishing by laps, the rank is the order of crossing the line. A speed-trap race ranks
    // by the speeds taken and a drift race by the medal.
    RaceManager::RaceType type = RaceManager::RaceType::Circuit;
    engine::EnumFromName(r.raceType, type);
    const Vanta::RaceRules& rules = Vanta::RaceRules::Of(type);
    const bool byLaps = rules.RanksByCrossing();
    std::vector<float> all;
    for (const RacerRecord& racer : r.racers)
        for (const LapRecord& l : racer.laps) all.push_back(l.seconds);
    const float median = Median(all);
    for (const RacerRecord& racer : r.racers) {
        if (byLaps && racer.crossed > 0 && racer.finishRank != racer.crossed)
            fault("rankOrder", racer.name + " crossed the line " + std::to_string(racer.crossed) + ". but finished ranked " +
                                   std::to_string(racer.finishRank));
        for (size_t k = 0; k < racer.laps.size(); ++k) {
            const LapRecord& l = racer.laps[k];
            if (!l.respawned && median > 0 && l.seconds > 1.5f * median)
                fault("slowLap", racer.name + "'s lap " + std::to_string(k + 1) + " took " + Seconds(l.seconds) +
                                     ", over 1.5 times the median lap of " + Seconds(median));
        }
        if (racer.longestBelowRoad >= 1.f)
            fault("belowRoad", racer.name + " was below the road for " + Seconds(racer.longestBelowRoad) + ", " +
                                   Metres(racer.belowRoadAt) + " into the lap");
        if (racer.longestStill >= kStillWindow)
            fault("pinned", racer.name + " hardly moved for " + Seconds(racer.longestStill) + " while racing, " +
                                Metres(racer.stillAt) + " into the lap");
    }
    // Every place of the final table is held once (a drift race ranks by medal).
    if (!rules.ScoredByDrifting()) {
        std::vector<int> held(r.racers.size() + 1, 0);
        for (const RacerRecord& racer : r.racers)
            if (racer.rank >= 1 && racer.rank <= static_cast<int>(r.racers.size())) ++held[static_cast<size_t>(racer.rank)];
        for (size_t rank = 1; rank < held.size(); ++rank)
            if (held[rank] != 1)
                fault("rankTable", "rank " + std::to_string(rank) + " is held by " + std::to_string(held[rank]) +
                                       " racers in the final table");
    }
    if (r.rewardPaid) {
        const RacerRecord* player = nullptr;
        for (const RacerRecord& racer : r.racers)
            if (racer.player) player = &racer;
        if (player && player->finishRank != r.rewardRank)
            fault("reward", "the reward was paid for rank " + std::to_string(r.rewardRank) + ", the player finished " +
                                std::to_string(player->finishRank));
        if (r.rewardCurrency != r.expectedCurrency)
            fault("reward", "the reward paid " + std::to_string(r.rewardCurrency) + " for rank " +
                                std::to_string(r.rewardRank) + ", which pays " + std::to_string(r.expectedCurrency));
    }
    if (r.bestTimeStored && r.bestTime <= 0)
        fault("bestTime", "the stored best time of " + r.track + " is " + std::to_string(r.bestTime));
}

json ResultJson(const RaceResult& r) {
    json out = {{"track", r.track},
                {"raceType", r.raceType},
                {"laps", r.lapsRaced},
                {"seed", r.seed},
                {"simulatedSeconds", r.simulatedSeconds},
                {"wallSeconds", r.wallSeconds},
                {"state", r.state},
                {"timeLimitReached", r.hitTimeLimit},
                {"poseHash", r.poseHash},
                {"racers", json::array()},
                {"faults", r.faults},
                {"faultKinds", r.faultKinds}};
    out["rewardCurrency"] = r.rewardCurrency;
    size_t stops = 0;
    int hard = 0;
    for (const RacerRecord& s : r.racers) {
        stops += s.stopsAt.size();
        hard += s.hardContacts;
    }
    out["stops"] = stops;
    out["hardContacts"] = hard;
    out["leadChanges"] = r.leadChanges;
    out["spreadSeconds"] = r.spreadSeconds >= 0 ? json(r.spreadSeconds) : json(nullptr);
    for (const RacerRecord& s : r.racers) {
        json laps = json::array(), respawnLaps = json::array();
        for (size_t k = 0; k < s.laps.size(); ++k) {
            laps.push_back(s.laps[k].seconds);
            if (s.laps[k].respawned) respawnLaps.push_back(k + 1);
        }
        out["racers"].push_back({{"name", s.name},
                                 {"vehicle", s.vehicle},
                                 {"player", s.player},
                                 {"rank", s.rank},
                                 {"lap", s.lap},
                                 {"finished", s.finished},
                                 {"knockedOut", s.knockedOut},
                                 {"crossed", s.crossed},
                                 {"bestLap", s.bestLap},
                                 {"bestLapSeconds", s.bestLapSeconds},
                                 {"totalTime", s.totalTime},
                                 {"totalSeconds", s.totalSeconds},
                                 {"lapSeconds", laps},
                                 {"respawns", s.respawns},
                                 {"respawnLaps", respawnLaps},
                                 {"stops", s.stopsAt.size()},
                                 {"stopsAt", s.stopsAt},
                                 {"hardContacts", s.hardContacts},
                                 {"barrierContacts", s.barrierContacts},
                                 {"racerContacts", s.racerContacts}});
        if (s.drifts)
            out["racers"].back()["drift"] = {{"points", s.driftPoints},
                                             {"bestDrift", s.bestDrift},
                                             {"longestDrift", s.longestDrift},
                                             {"medal", MedalName(s.rank)}};
    }
    if (r.rewardPaid) out["reward"] = {{"rank", r.rewardRank}, {"currency", r.rewardCurrency}};
    // Whether what the race paid and set reached the store file.
    out["saved"] = r.storeProblem.empty();
    if (!r.storeProblem.empty()) out["storeProblem"] = r.storeProblem;
    return out;
}

void PrintResultTable(const RaceResult& r) {
    const int laps = r.lapsToRace > 0 ? r.lapsToRace : r.lapsRaced;
    std::printf("%s, %s, %d %s, seed %lld: %s after %.1f simulated s (%.2f s wall)%s\n", r.track.c_str(),
                r.raceType.c_str(), laps, laps == 1 ? "lap" : "laps", r.seed, r.state.c_str(), r.simulatedSeconds,
                r.wallSeconds, r.hitTimeLimit ? ", stopped at the time limit" : "");
    std::printf("%-4s %-22s %-16s %-4s %-20s %-20s %s\n", "rank", "racer", "vehicle", "lap", "best lap", "total", "");
    auto both = [](const std::string& text, float seconds) {
        if (text.empty()) return std::string("-");
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%s %8.2f s", text.c_str(), seconds);
        return std::string(buffer);
    };
    for (const RacerRecord& s : r.racers) {
        // A finisher's counter has moved on to the lap after the last: it shows the last.
        const int lap = r.lapsToRace > 0 ? std::min(s.lap, r.lapsToRace) : s.lap;
        std::printf("%-4d %-22s %-16s %-4d %-20s %-20s %s%s\n", s.rank, s.name.c_str(), s.vehicle.c_str(), lap,
                    both(s.bestLap, s.bestLapSeconds).c_str(), both(s.totalTime, s.totalSeconds).c_str(),
                    s.player ? "(player) " : "", s.knockedOut ? "knocked out" : (s.finished ? "finished" : ""));
    }
    for (const RacerRecord& s : r.racers)
        if (s.drifts)
            std::printf("drift: %s points (best %s, longest %.2f s), medal %s, reward %d\n",
                        engine::FormatN0(s.driftPoints).c_str(), engine::FormatN0(s.bestDrift).c_str(), s.longestDrift,
                        MedalName(s.rank), r.rewardCurrency);
    for (const std::string& f : r.faults) std::printf("fault: %s\n", f.c_str());
}

}  // namespace app
