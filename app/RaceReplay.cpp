/*
 * Carries a race recording from the replay manager to a file and back. On the way out, the frames
 * are taken over and stamped with the frame rate, build and field changes of the run, which the
 * file needs to be raced again. On the way in, a file that passes the kind test is either put on
 * the racers of its loaded track and ticked through once, or turned back into race options whose
 * fresh recording is compared bit by bit with the old one. Inner steps report failure as a text,
 * empty for success, and the functions that return an exit code print it.
 */
#include "app/RaceReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/JsonText.h"
#include "app/RaceRunner.h"
#include "app/Version.h"
#include "platform/core/Core.h"
#include "platform/store/Store.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"

namespace app {

// Works on the live replay manager, so it must be called while the race's session still exists, as
// RunRace does at its end. On a refusal rec is left as the caller passed it.
std::string TakeRaceRecording(const RaceOptions& o, Vanta::Recording& rec) {
    Vanta::ReplayManager* replay = Vanta::ReplayManager::instance;
    if (!replay) return "the track has no replay manager";
    // A race cut off by the time limit is kept up to where it stopped.
    if (replay->replayState == Vanta::ReplayManager::ReplayState::Recording) replay->StopRecording();
    if (replay->TotalFrames <= 0) {
        const Vanta::RaceManager* rm = Vanta::RaceManager::instance;
        if (rm && rm->_raceType == Vanta::RaceManager::RaceType::TimeTrial) return "nothing was recorded (a time trial keeps no replay)";
        return "nothing was recorded (the race stopped before it started)";
    }
    // The race ends here: the frames are handed over rather than held twice.
    rec = replay->HandOverRecording();
    // How the race was run, so that `--check` can run it again.
    rec.framesPerSecond = o.session.fps;
    rec.rulesBuild = VersionText();
    // Only the texts are kept, as they were typed: CheckRaceReplay parses them again with
    // ParseOverride. The list is emptied first so that it holds this run's changes and no others.
    rec.overrides.clear();
    for (const FieldOverride& fo : o.overrides) rec.overrides.push_back(fo.text);
    return {};
}

// Both ways to fail, nothing to take and a file that cannot be written, give 1, with the reason on
// stderr.
int SaveRaceReplay(const std::string& path, bool quiet, const RaceOptions& o) {
    Vanta::Recording rec;
    if (std::string why = TakeRaceRecording(o, rec); !why.empty()) {
        std::cerr << "vanta race: --save-replay: " << why << "\n";
        return 1;
    }
    const std::string problem = Vanta::WriteRecordingFile(path, rec);
    if (!problem.empty()) {
        std::cerr << "vanta race: " << problem << "\n";
        return 1;
    }
    if (!quiet) {
        // With an error_code, a failed size query does not throw once the replay has been written.
        std::error_code ec;
        const size_t bytes = static_cast<size_t>(std::filesystem::file_size(path, ec));
        // For example, 3000 frames of 0.02 s with 4 racers make 240 racer-seconds, so a file of
        // 480000 bytes is reported as 2000 B per racer-second. With no racer-seconds the rate is
        // given as 0 instead of dividing by zero.
        const double racerSeconds = static_cast<double>(rec.frameCount()) * rec.stepSeconds * rec.racers.size();
        std::fprintf(stderr, "vanta race: replay saved to %s: %d frames of %zu racers, %zu bytes, %.0f B per racer-second\n",
                     path.c_str(), rec.frameCount(), rec.racers.size(), bytes, racerSeconds > 0 ? bytes / racerSeconds : 0.0);
    }
    return 0;
}

// A reading problem comes before the kind test. When a ghost lap is refused, rec has already been
// passed to the reader, so callers must go by the returned text and not by what rec holds.
std::string ReadReplay(const std::string& path, Vanta::Recording& rec) {
    std::string problem = Vanta::ReadRecordingFile(path, rec);
    if (problem.empty() && rec.kind != Vanta::Recording::Kind::Replay) problem = path + ": it is a ghost lap, not a replay";
    return problem;
}

// The order matters: the content and step checks come first, so a recording they refuse changes
// neither the store nor the scene. Then come the stored choices, the track, the field, one tick to
// spawn it, and only then the recording itself.
std::string StartReplay(const Vanta::Recording& rec) {
    if (std::string why = Vanta::CheckRecordingContent(rec); !why.empty()) return why;
    // The tolerance lets float rounding pass but no real change of rate: 50 steps a second against
    // 60 is 0.02 s against 0.01667 s, a difference of 0.0033.
    if (std::abs(rec.stepSeconds - engine::Clock::stepDelta()) > 1e-6f)
        return "it was recorded at " + std::to_string(1.f / rec.stepSeconds) + " steps a second, this game runs " +
               std::to_string(1.f / engine::Clock::stepDelta());
    // What the race menu would have stored for that race.
    namespace K = Vanta::SavedKeys;
    // These must be stored before LoadNow, because the race reads them as it loads. A recording
    // without a race type or difficulty leaves the stored one in place, and a lap count below 1
    // becomes 1.
    engine::Store::SetString(K::PlayerVehicle, rec.playerVehicle);
    if (!rec.raceType.empty()) engine::Store::SetString(K::RaceType, rec.raceType);
    if (!rec.difficulty.empty()) engine::Store::SetString(K::AiDifficulty, rec.difficulty);
    engine::Store::SetInt(K::Opponents, rec.opponents);
    engine::Store::SetInt(K::Laps, std::max(1, rec.laps));
    if (!engine::Scenes::LoadNow(rec.track)) return "its track '" + rec.track + "' could not be loaded";
    // Must stand between the load and the tick: the tick spawns the racers, so the field has to be
    // arranged by then.
    if (std::string why = Vanta::ReplayManager::ArrangeField(rec); !why.empty()) return why;
    engine::Engine::Tick();  // the racers are spawned before the first frame
    Vanta::ReplayManager* replay = Vanta::ReplayManager::instance;
    if (!replay) return "its track has no replay manager";
    if (std::string why = replay->UseRecording(rec); !why.empty()) return why;
    replay->ViewReplay();
    return {};
}

namespace {

// Where a frame of the race run again first parts from the recording.
struct Difference {
    // The other fields mean something only when this is true.
    bool found = false;
    int frame = 0;
    // The racer is empty when the difference concerns the whole field, as with a different number
    // of racers.
    std::string racer, what;
    // Its unit depends on what: metres for position, degrees for rotation and lean, a sum of
    // absolute differences for inputs. It is 0 where nothing can be measured, such as a race that
    // ended early.
    double gap = 0;
};

// The recorded race sets the measure: its frame count bounds the loop, so further frames of the
// race run again are not a difference. Each recorded racer must hold frameCount frames.
Difference FirstDifference(const Vanta::Recording& recorded, const Vanta::Recording& again) {
    Difference d;
    auto differs = [&](int frame, const std::string& racer, const std::string& what, double gap) {
        d = {true, frame, racer, what, gap};
    };
    if (again.racers.size() != recorded.racers.size()) {
        differs(0, "", "the race run again has " + std::to_string(again.racers.size()) + " racers, the recording " +
                           std::to_string(recorded.racers.size()), 0);
        return d;
    }
    const int frames = recorded.frameCount();
    // Frame by frame across the field, so that what is reported is the earliest moment.
    for (int f = 0; f < frames; ++f) {
        for (size_t i = 0; i < recorded.racers.size(); ++i) {
            const auto& a = recorded.racers[i];
            const auto& b = again.racers[i];
            // Racers are paired by their place in the list, so the names and objects are compared
            // once, on the first frame, before any state of the pair.
            if (f == 0 && (a.name != b.name || a.object != b.object)) {
                differs(0, a.name, "the racer run again is " + b.name + " (" + b.object + ")", 0);
                return d;
            }
            if (static_cast<size_t>(f) >= b.frames.size()) {
                differs(f, a.name, "the race run again ended here", 0);
                return d;
            }
            const Vanta::VehicleState x = a.frames[static_cast<size_t>(f)], y = b.frames[static_cast<size_t>(f)];
            // Compares raw bits, which is stricter than comparing values: 0.0 and -0.0 already
            // differ here.
            if (std::memcmp(&x, &y, sizeof x) != 0) {
                // Names the first group that differs, in the order position, rotation, velocity,
                // inputs; the last branch also takes whatever the earlier tests call equal. The
                // inputs gap is a sum: throttle 1.0 against 0.75 and brake 0 against 0.5 give
                // 0.75. A velocity gap covers the linear part only, so it can be 0 when just the
                // spin differs.
                if (x.Position != y.Position) differs(f, a.name, "position", engine::Distance(x.Position, y.Position));
                else if (!(x.Rotation == y.Rotation)) differs(f, a.name, "rotation", engine::Angle(x.Rotation, y.Rotation));
                else if (x.Velocity != y.Velocity || x.AngularVelocity != y.AngularVelocity)
                    differs(f, a.name, "velocity", engine::Distance(x.Velocity, y.Velocity));
                else differs(f, a.name, "inputs", std::fabs(x.Throttle - y.Throttle) + std::fabs(x.Brake - y.Brake) +
                                                         std::fabs(x.Steer - y.Steer) + std::fabs(x.Handbrake - y.Handbrake));
                return d;
            }
            // Lean is optional in a recording: a racer recorded without it is not compared on it,
            // but one recorded with it must have it in the race run again too.
            if (!a.chassisFrames.empty()) {
                if (static_cast<size_t>(f) >= b.chassisFrames.size()) {
                    differs(f, a.name, "the race run again has no lean here", 0);
                    return d;
                }
                const auto p = a.chassisFrames[static_cast<size_t>(f)].chassisRot, q = b.chassisFrames[static_cast<size_t>(f)].chassisRot;
                if (!(p == q)) {
                    differs(f, a.name, "lean", engine::Angle(p, q));
                    return d;
                }
            }
        }
    }
    return d;
}

}  // namespace

// Gives 2 when the file's content, race type or field changes are refused, 1 when the race cannot
// be run again or differs, and 0 when every recorded frame matches.
int CheckRaceReplay(const std::string& path, const Vanta::Recording& rec, bool asJson, const std::string& contentPath) {
    // The race again, as the file says it was run, on a store of its own: the player's saved
    // game is neither read nor changed. It runs on the content the check was pointed at, as
    // a race recorded with --content must be checked with the same folder.
    RaceOptions race;
    race.session.storePath = ":memory:";
    race.session.contentPath = contentPath;
    race.session.seed = rec.seed;
    race.session.quietLog = true;
    std::vector<std::string> notes;
    // The frame rate has to match because RunRace ticks the engine once per frame at this rate.
    if (rec.framesPerSecond > 0) {
        race.session.fps = rec.framesPerSecond;
    } else {
        notes.push_back("the file does not say its frame rate (an older file): 60 frames a second are assumed");
    }
    // Another build is only noted and does not stop the check; the comparison of the frames
    // decides.
    if (!rec.rulesBuild.empty() && rec.rulesBuild != VersionText())
        notes.push_back("recorded by vanta " + rec.rulesBuild + ", run again by vanta " + VersionText());
    race.trackName = rec.track;
    race.vehicleName = rec.playerVehicle;
    if (!rec.raceType.empty() && !engine::EnumFromName(rec.raceType, race.raceType)) {
        std::cerr << "vanta race: " << path << ": its race type '" << rec.raceType << "' is not one of this game\n";
        return 2;
    }
    race.laps = std::max(1, rec.laps);
    race.opponents = rec.opponents;
    if (!rec.difficulty.empty()) race.difficultyName = rec.difficulty;
    // Long enough for the countdown before the recording starts and every recorded frame.
    race.maxSeconds = std::min(kMaxSeconds, rec.frameCount() * static_cast<double>(rec.stepSeconds) + 60.0);
    Vanta::Recording again;
    // Asking for the recording also makes RunRace leave the replay manager's recording on, which a
    // headless race may otherwise switch off. RunRace writes through this pointer at its end, so
    // the target must outlive that call.
    race.recordingOut = &again;
    {
        // The field changes are checked against this build's components once its engine runs.
        SessionOptions probe;
        probe.storePath = ":memory:";
        probe.contentPath = contentPath;
        probe.quietLog = true;
        // Lives only to the end of this block, so it is gone before RunRace opens its own session.
        Session session(probe);
        if (std::string why = Vanta::CheckRecordingContent(rec); !why.empty()) {
            std::cerr << "vanta race: " << path << ": " << why << "\n";
            return 2;
        }
        // Every text is tried before the race starts, so one bad change refuses the file with 2.
        for (const std::string& text : rec.overrides) {
            FieldOverride fo;
            std::string error;
            if (!ParseOverride(text, fo, error)) {
                std::cerr << "vanta race: " << path << ": " << error << "\n";
                return 2;
            }
        }
    }
    for (const std::string& text : rec.overrides) {
        FieldOverride fo;
        std::string error;
        // The result is not looked at: a text that does not parse has already returned 2 above.
        ParseOverride(text, fo, error);
        race.overrides.push_back(std::move(fo));
    }
    RaceResult result;
    std::string error;
    const int code = RunRace(race, result, error);
    // RunRace may give 1 or 2; here either becomes 1, since 2 is kept for a file that is refused.
    if (code != 0) {
        std::cerr << "vanta race: " << path << ": the race could not be run again: " << error << "\n";
        return 1;
    }
    // The recording goes first, as FirstDifference takes the frame count and the presence of lean
    // from its first argument.
    const Difference d = FirstDifference(rec, again);
    const int frames = rec.frameCount();
    const double step = rec.stepSeconds;
    if (asJson) {
        nlohmann::json out = {{"replay", path},
                              {"track", rec.track},
                              {"seed", rec.seed},
                              {"racers", rec.racers.size()},
                              {"frames", frames},
                              {"seconds", frames * step},
                              {"framesRunAgain", again.frameCount()},
                              {"identical", !d.found},
                              {"notes", notes}};
        // The key is present only when something differs. Its seconds are recording time: frame
        // 150 at 0.02 s a step is 3 s.
        if (d.found)
            out["firstDifference"] = {{"frame", d.frame}, {"seconds", d.frame * step}, {"racer", d.racer}, {"what", d.what}, {"gap", d.gap}};
        std::cout << JsonText(out, 2) << "\n";
    } else {
        for (const std::string& n : notes) std::cerr << "vanta race: " << path << ": " << n << "\n";
        if (!d.found) {
            std::printf("%s: %s run again from seed %llu: all %d frames of %zu racers are as recorded\n", path.c_str(),
                        rec.track.c_str(), static_cast<unsigned long long>(rec.seed), frames, rec.racers.size());
        } else {
            std::printf("%s: %s run again from seed %llu: frame %d (%.2f s) is the first that differs: %s%s%s", path.c_str(),
                        rec.track.c_str(), static_cast<unsigned long long>(rec.seed), d.frame, d.frame * step, d.racer.c_str(),
                        d.racer.empty() ? "" : ": ", d.what.c_str());
            // Only these kinds have a gap with a unit worth printing; for the others, such as a
            // missing racer or an early end, the text already says it all.
            if (d.what == "position") std::printf(" %.4f m from the recording", d.gap);
            else if (d.what == "rotation" || d.what == "lean") std::printf(" %.3f degrees from the recording", d.gap);
            else if (d.what == "velocity" || d.what == "inputs") std::printf(" not as recorded");
            std::printf("\n");
        }
    }
    return d.found ? 1 : 0;
}

// The file is read before any session is opened. A check takes only the content folder from the
// session options, because the rest comes from the recording.
int PlayRaceReplay(const std::string& path, bool check, bool asJson, SessionOptions so) {
    Vanta::Recording rec;
    if (std::string problem = ReadReplay(path, rec); !problem.empty()) {
        std::cerr << "vanta race: " << problem << "\n";
        return 2;
    }
    if (check) return CheckRaceReplay(path, rec, asJson, so.contentPath);
    so.quietLog = so.quietLog || asJson;
    Session session(so);
    if (std::string why = StartReplay(rec); !why.empty()) {
        std::cerr << "vanta race: " << path << ": " << why << "\n";
        return 2;
    }
    // Not tested for null: StartReplay returns an empty text only after it has found the manager.
    Vanta::ReplayManager* replay = Vanta::ReplayManager::instance;

    // Once through: frames 1 to count - 2 are shown, then play starts again at frame 0.
    const int frames = replay->TotalFrames;
    // Engine steps per tick: at 60 frames a second and a step of 0.02 s it is about 0.83, so 1000
    // recorded frames need about 1200 ticks, and the limit below becomes about 1300. The limit
    // ends the loop even if the replay never starts over.
    const double stepsPerFrame = engine::Clock::stepDelta() > 0 ? 1.0 / so.fps / engine::Clock::stepDelta() : 1.0;
    const long long maxTicks = static_cast<long long>(frames / stepsPerFrame) + 100;
    int previous = replay->CurrentFrame;
    for (long long t = 0; t < maxTicks; ++t) {
        engine::Engine::Tick();
        // A lower frame number means play has started over. An equal one is no end, since a tick
        // shorter than a step can pass without a new frame.
        if (replay->CurrentFrame < previous) break;
        previous = replay->CurrentFrame;
    }
    const double seconds = frames * static_cast<double>(rec.stepSeconds);
    // The replay manager gathers the gaps during the ticks above, so they are read after the loop;
    // without samples the mean is 0.
    const double meanGap = replay->comparedSamples > 0 ? replay->positionGapSum / replay->comparedSamples : 0.0;
    if (asJson) {
        nlohmann::json out = {{"replay", path},
                              {"track", rec.track},
                              {"racers", rec.racers.size()},
                              {"frames", frames},
                              {"seconds", seconds},
                              {"comparedFrames", replay->comparedFrames},
                              {"largestPositionGap", replay->largestPositionGap},
                              {"largestRotationGapDegrees", replay->largestRotationGapDegrees},
                              {"meanPositionGap", meanGap}};
        std::cout << JsonText(out, 2) << "\n";
    } else {
        std::printf("%s: %s, %zu racers, %d frames (%.1f s) played\n", path.c_str(), rec.track.c_str(), rec.racers.size(),
                    frames, seconds);
    }
    // Gaps are reported, not judged: a replay that was played gives 0 whatever their size.
    return 0;
}

}  // namespace app
