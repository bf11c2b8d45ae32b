#include "app/RaceReplay.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/JsonText.h"
#include "platform/core/Core.h"
#include "platform/store/Store.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"

namespace app {

// At normal speed each frame is put on the body and the physics carries it for one step
// with the recorded inputs. The step cannot come out exactly as it did in the race: wheel
// spin, suspension travel and the solver's contact memory are not recorded, and positions
// are kept to 4 mm. On open road that is a few millimetres (the mean gap is under 1 cm);
// in the steps where a vehicle meets a kerb, a wall or another racer the same small
// differences meet a stiff contact and the step can land up to about a metre away. The
// next frame puts the body back, so the gap never adds up. The check therefore asks that
// the gaps stay small on average and that almost every step lands within 5 cm, and reports
// the largest gap beside them.
const double kReplayMeanGapTolerance = 0.02;  // metres
const double kReplayCloseShare = 0.97;        // of the steps within ReplayManager::kCloseGap

int SaveRaceReplay(const std::string& path, bool quiet) {
    Vanta::ReplayManager* replay = Vanta::ReplayManager::instance;
    if (!replay) {
        std::cerr << "vanta race: --save-replay: the track has no replay manager\n";
        return 1;
    }
    // A race cut off by the time limit is kept up to where it stopped.
    if (replay->replayState == Vanta::ReplayManager::ReplayState::Recording) replay->StopRecording();
    if (replay->TotalFrames <= 0) {
        std::cerr << "vanta race: --save-replay: nothing was recorded (a time trial keeps no replay)\n";
        return 1;
    }
    // The race ends here: the frames go to the file rather than being held twice.
    const Vanta::Recording rec = replay->HandOverRecording();
    const std::string problem = Vanta::WriteRecordingFile(path, rec);
    if (!problem.empty()) {
        std::cerr << "vanta race: " << problem << "\n";
        return 1;
    }
    if (!quiet) {
        std::error_code ec;
        const size_t bytes = static_cast<size_t>(std::filesystem::file_size(path, ec));
        const double racerSeconds = static_cast<double>(rec.frameCount()) * rec.stepSeconds * rec.racers.size();
        std::fprintf(stderr, "vanta race: replay saved to %s: %d frames of %zu racers, %zu bytes, %.0f B per racer-second\n",
                     path.c_str(), rec.frameCount(), rec.racers.size(), bytes, racerSeconds > 0 ? bytes / racerSeconds : 0.0);
    }
    return 0;
}

std::string ReadReplay(const std::string& path, Vanta::Recording& rec) {
    std::string problem = Vanta::ReadRecordingFile(path, rec);
    if (problem.empty() && rec.kind != Vanta::Recording::Kind::Replay) problem = path + ": it is a ghost lap, not a replay";
    return problem;
}

std::string StartReplay(const Vanta::Recording& rec) {
    if (std::string why = Vanta::CheckRecordingContent(rec); !why.empty()) return why;
    if (std::abs(rec.stepSeconds - engine::Clock::stepDelta()) > 1e-6f)
        return "it was recorded at " + std::to_string(1.f / rec.stepSeconds) + " steps a second, this game runs " +
               std::to_string(1.f / engine::Clock::stepDelta());
    // What the race menu would have stored for that race.
    namespace K = Vanta::SavedKeys;
    engine::Store::SetString(K::PlayerVehicle, rec.playerVehicle);
    if (!rec.raceType.empty()) engine::Store::SetString(K::RaceType, rec.raceType);
    if (!rec.difficulty.empty()) engine::Store::SetString(K::AiDifficulty, rec.difficulty);
    engine::Store::SetInt(K::Opponents, rec.opponents);
    engine::Store::SetInt(K::Laps, std::max(1, rec.laps));
    if (!engine::Scenes::LoadNow(rec.track)) return "its track '" + rec.track + "' could not be loaded";
    if (std::string why = Vanta::ReplayManager::ArrangeField(rec); !why.empty()) return why;
    engine::Engine::Tick();  // the racers are spawned before the first frame
    Vanta::ReplayManager* replay = Vanta::ReplayManager::instance;
    if (!replay) return "its track has no replay manager";
    if (std::string why = replay->UseRecording(rec); !why.empty()) return why;
    replay->ViewReplay();
    return {};
}

int PlayRaceReplay(const std::string& path, bool check, bool asJson, SessionOptions so) {
    Vanta::Recording rec;
    if (std::string problem = ReadReplay(path, rec); !problem.empty()) {
        std::cerr << "vanta race: " << problem << "\n";
        return 2;
    }
    so.quietLog = so.quietLog || asJson;
    Session session(so);
    if (std::string why = StartReplay(rec); !why.empty()) {
        std::cerr << "vanta race: " << path << ": " << why << "\n";
        return 2;
    }
    Vanta::ReplayManager* replay = Vanta::ReplayManager::instance;

    // Once through: frames 1 to count - 2 are shown, then play starts again at frame 0.
    const int frames = replay->TotalFrames;
    const double stepsPerFrame = engine::Clock::stepDelta() > 0 ? 1.0 / so.fps / engine::Clock::stepDelta() : 1.0;
    const long long maxTicks = static_cast<long long>(frames / stepsPerFrame) + 100;
    int previous = replay->CurrentFrame;
    for (long long t = 0; t < maxTicks; ++t) {
        engine::Engine::Tick();
        if (replay->CurrentFrame < previous) break;
        previous = replay->CurrentFrame;
    }
    const double seconds = frames * static_cast<double>(rec.stepSeconds);
    const double meanGap = replay->comparedSamples > 0 ? replay->positionGapSum / replay->comparedSamples : 0.0;
    const double closeShare =
        replay->comparedSamples > 0 ? 1.0 - static_cast<double>(replay->samplesApart) / replay->comparedSamples : 1.0;
    const bool within = meanGap <= kReplayMeanGapTolerance && closeShare >= kReplayCloseShare;
    if (asJson) {
        nlohmann::json out = {{"replay", path},
                              {"track", rec.track},
                              {"racers", rec.racers.size()},
                              {"frames", frames},
                              {"seconds", seconds},
                              {"comparedFrames", replay->comparedFrames},
                              {"largestPositionGap", replay->largestPositionGap},
                              {"largestRotationGapDegrees", replay->largestRotationGapDegrees},
                              {"meanPositionGap", meanGap},
                              {"shareWithin5cm", closeShare},
                              {"meanGapTolerance", kReplayMeanGapTolerance},
                              {"closeShareTolerance", kReplayCloseShare},
                              {"withinTolerance", within}};
        std::cout << JsonText(out, 2) << "\n";
    } else {
        std::printf("%s: %s, %zu racers, %d frames (%.1f s) played\n", path.c_str(), rec.track.c_str(), rec.racers.size(),
                    frames, seconds);
        if (check)
            std::printf("largest gap to the recorded poses over %d steps: %.4f m, %.3f degrees, mean %.4f m, %.2f %% within 5 cm (asked: mean up to %.2f m, %.0f %% within 5 cm): %s\n",
                        replay->comparedFrames, replay->largestPositionGap, replay->largestRotationGapDegrees, meanGap, 100 * closeShare,
                        kReplayMeanGapTolerance, 100 * kReplayCloseShare, within ? "ok" : "too far");
    }
    return check && !within ? 1 : 0;
}

}  // namespace app
