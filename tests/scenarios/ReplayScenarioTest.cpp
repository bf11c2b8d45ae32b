// Replays of real races: played back at normal speed they follow the recorded poses step by
// step, from memory and after a trip through a file; the runner saves, checks and refuses
// replay files as a player or a script would meet them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/store/Store.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Program.h"

namespace vanta_test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Vanta::ReplayManager;

// What a replay asks of the gaps between the bodies and their recorded poses at normal
// speed (the runner's --check asks the same). Each frame is put on the body and one physics
// step carries it on with the recorded inputs; wheel spin, suspension travel and the
// solver's contact memory are not recorded, so that step differs a little from the race's
// own: millimetres on open road, more where a vehicle meets a kerb or another racer. The
// next frame puts the body back, so the gap never adds up.
constexpr double kMeanGap = 0.02;    // metres
constexpr double kCloseShare = 0.97;  // of the steps within ReplayManager::kCloseGap

fs::path Folder(const std::string& name) {
    fs::path dir = fs::path(VANTA_TEST_OUTPUT_DIR) / "replay-scenarios" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A race on the first track, the player's vehicle driven by the computer like the runner does.
class ReplayOfARealRace : public EngineFixture {
protected:
    void SetUp() override {
        config.dataPath = Folder("in-memory-" + std::to_string(::getpid())).string();
        EngineFixture::SetUp();
        engine::Store::SetString("PlayerVehicle", "BikeA");
        engine::Store::SetString("RaceType", "Circuit");
        engine::Store::SetString("AiDifficulty", "Hard");
        engine::Store::SetInt("Opponents", 3);
        engine::Store::SetInt("Laps", 1);
        ASSERT_TRUE(engine::Scenes::LoadNow("Track1"));
    }
    void DriveFor(float seconds) {
        const int frames = static_cast<int>(seconds * 60.f);
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) {
                auto* human = p->Get<Vanta::PlayerControl>();
                if (human && human->enabled()) p->Get<Vanta::Statistics>()->AIMode();
            }
        }
    }
    // Plays the replay once through from its first frame; the gaps it measured.
    void PlayOnce(ReplayManager& replay) {
        replay.ResetPlaybackError();
        replay.ViewReplay();
        int previous = replay.CurrentFrame;
        for (int i = 0; i < replay.TotalFrames * 2; ++i) {
            Frames(1);
            if (replay.CurrentFrame < previous) break;
            previous = replay.CurrentFrame;
        }
    }
    void ExpectFollowed(const ReplayManager& replay) {
        ASSERT_GT(replay.comparedSamples, 0);
        const double mean = replay.positionGapSum / static_cast<double>(replay.comparedSamples);
        const double close = 1.0 - static_cast<double>(replay.samplesApart) / static_cast<double>(replay.comparedSamples);
        EXPECT_LE(mean, kMeanGap);
        EXPECT_GE(close, kCloseShare);
        EXPECT_GE(replay.comparedFrames, replay.TotalFrames - 4);
    }
};

TEST_F(ReplayOfARealRace, PlaybackFollowsTheRecordedPosesFromMemoryAndFromAFile) {
    DriveFor(30.f);
    ReplayManager* replay = ReplayManager::instance;
    ASSERT_NE(replay, nullptr);
    ASSERT_EQ(replay->replayState, ReplayManager::ReplayState::Recording);
    replay->StopRecording();
    ASSERT_GT(replay->TotalFrames, 1000);  // the race ran some 25 s after the countdown

    PlayOnce(*replay);
    ExpectFollowed(*replay);
    const float inMemory = replay->largestPositionGap;

    // The same race through the file's bytes and back onto the same racers.
    const Vanta::Recording taken = replay->TakeRecording();
    Vanta::Recording back;
    ASSERT_EQ(Vanta::DecodeRecording(Vanta::EncodeRecording(taken), back), "");
    ASSERT_EQ(replay->UseRecording(back), "");
    // Played from its file, the race ends as it did: each racer's place, time and best lap.
    for (size_t i = 0; i < taken.racers.size(); ++i) {
        const Vanta::Statistics* s = replay->racers[i].racer->sceneObject().Get<Vanta::Statistics>();
        ASSERT_TRUE(back.racers[i].resultKnown);
        EXPECT_EQ(s->rank, taken.racers[i].rank);
        EXPECT_EQ(s->finishedRace, taken.racers[i].finished);
        EXPECT_FLOAT_EQ(s->totalTimeCounter(), taken.racers[i].totalSeconds);
    }
    PlayOnce(*replay);
    ExpectFollowed(*replay);
    RecordProperty("largestGapInMemory", std::to_string(inMemory));
    RecordProperty("largestGapFromFile", std::to_string(replay->largestPositionGap));
}

// --- through the runner ---

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Outcome Vanta(const fs::path& dir, const std::string& arguments) {
    const fs::path err = dir / "stderr.txt";
    ProgramOutput p = RunProgram(std::string(VANTA_EXECUTABLE) + " " + arguments + " --store '" +
                                 (dir / "store.db").string() + "' 2>'" + err.string() + "'");
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return {p.exitCode, p.out, text};
}

TEST(ReplayRunner, SavesARaceAndPlaysItBackWithinTheTolerance) {
    for (const char* vehicle : {"BikeA", "CarA"}) {
        SCOPED_TRACE(vehicle);
        const fs::path dir = Folder(std::string("runner-") + vehicle);
        const std::string file = (dir / "race.replay").string();
        Outcome race = Vanta(dir, std::string("race --headless --laps 1 --opponents 4 --seed 5 --vehicle ") + vehicle +
                                  " --save-replay '" + file + "'");
        ASSERT_EQ(race.exitCode, 0) << race.err;
        Vanta::Recording rec;
        ASSERT_EQ(Vanta::ReadRecordingFile(file, rec), "");
        EXPECT_EQ(rec.track, "Track1");
        EXPECT_EQ(rec.playerVehicle, vehicle);
        ASSERT_EQ(rec.racers.size(), 5u);
        const double perRacerSecond = static_cast<double>(fs::file_size(file)) /
                                      (rec.frameCount() * static_cast<double>(rec.stepSeconds) * rec.racers.size());
        EXPECT_LE(perRacerSecond, 1000.0);
        RecordProperty(std::string("bytesPerRacerSecond") + vehicle, std::to_string(perRacerSecond));

        // Played back, the bodies follow their recorded poses closely.
        Outcome played = Vanta(dir, "race --headless --replay '" + file + "' --json");
        ASSERT_EQ(played.exitCode, 0) << played.err;
        const json result = json::parse(played.out, nullptr, false);
        ASSERT_TRUE(result.is_object()) << played.out;
        EXPECT_EQ(result["frames"].get<int>(), rec.frameCount());
        EXPECT_GE(result["comparedFrames"].get<int>(), rec.frameCount() - 4);
        EXPECT_LE(result["meanPositionGap"].get<double>(), kMeanGap);
        // Run again from its seed, the race is the recording to the bit.
        Outcome check = Vanta(dir, "race --headless --replay '" + file + "' --check --json");
        ASSERT_EQ(check.exitCode, 0) << check.err << check.out;
        EXPECT_TRUE(json::parse(check.out, nullptr, false).value("identical", false)) << check.out;

        // The game's own command plays it too (once through, without a window).
        Outcome play = Vanta(dir, "play --headless --replay '" + file + "'");
        EXPECT_EQ(play.exitCode, 0) << play.err;
        EXPECT_NE(play.out.find(std::to_string(rec.frameCount()) + " frames"), std::string::npos) << play.out;
    }
}

// A race recorded on a content folder of its own is checked on that folder: on the game's
// own content its tyres would differ and every frame with them.
TEST(ReplayRunner, ChecksARaceOnTheContentItWasRecordedWith) {
    const fs::path dir = Folder("other-content");
    const fs::path content = dir / "content";
    fs::copy(VANTA_SOURCE_DIR "/content", content, fs::copy_options::recursive);
    const fs::path car = content / "resources" / "Vehicles" / "CarA.json";
    std::string text;
    {
        std::ifstream in(car);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string grip = "\"peakGrip\": 1,";
    ASSERT_NE(text.find(grip), std::string::npos);
    for (size_t at = text.find(grip); at != std::string::npos; at = text.find(grip, at)) text.replace(at, grip.size(), "\"peakGrip\": 0.8,");
    std::ofstream(car, std::ios::binary | std::ios::trunc) << text;
    const std::string file = (dir / "race.replay").string();
    const std::string options = " --content '" + content.string() + "'";
    ASSERT_EQ(Vanta(dir, "race --headless --laps 1 --opponents 2 --seed 3 --vehicle CarA --max-seconds 40 --save-replay '" + file + "'" + options).exitCode, 0);
    Outcome check = Vanta(dir, "race --headless --replay '" + file + "' --check --json" + options);
    ASSERT_EQ(check.exitCode, 0) << check.err << check.out;
    EXPECT_TRUE(json::parse(check.out, nullptr, false).value("identical", false)) << check.out;
}

TEST(ReplayRunner, RefusesBadFilesWithOneMessage) {
    const fs::path dir = Folder("refusals");
    const std::string good = (dir / "good.replay").string();
    ASSERT_EQ(Vanta(dir, "race --headless --laps 1 --opponents 1 --max-seconds 30 --save-replay '" + good + "'").exitCode, 0);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const std::string& name, const std::string& content) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    std::string flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x01;
    std::string newer = bytes;
    newer[4] = 9;
    Vanta::Recording elsewhere;
    ASSERT_EQ(Vanta::ReadRecordingFile(good, elsewhere), "");
    elsewhere.track = "Moonbase";
    const std::string moon = (dir / "moon.replay").string();
    ASSERT_EQ(Vanta::WriteRecordingFile(moon, elsewhere), "");
    elsewhere.track = "Track1";
    elsewhere.kind = Vanta::Recording::Kind::Ghost;
    const std::string lap = (dir / "lap.ghost").string();
    ASSERT_EQ(Vanta::WriteRecordingFile(lap, elsewhere), "");

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {write("empty.replay", ""), "the file is empty"},
        {write("short.replay", bytes.substr(0, bytes.size() / 3)), "the file is truncated"},
        {write("flipped.replay", flipped), "the file is damaged (its checksum does not match)"},
        {write("newer.replay", newer), "format version 9, but this game reads versions 1 to 3"},
        {moon, "it is for the track 'Moonbase', which this game does not have"},
        {lap, "it is a ghost lap, not a replay"},
        {(dir / "missing.replay").string(), "cannot be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome r = Vanta(dir, "race --headless --replay '" + c.path + "' --check");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "vanta race: " + c.path + ": " + c.message + "\n");
    }
}

TEST(ReplayRunner, AGhostChangesNothingInTheTimeTrialItIsShownIn) {
    // The same time trial three times: with no ghost at all, then twice with one store, the
    // second time racing the lap the first kept from the line. The ghost of each best lap
    // drives beside the player through the laps after it; none of it may move the player.
    const std::string trial = "race --headless --json --track Harbour --type TimeTrial --vehicle CarA --difficulty Easy --seed 423";
    const fs::path none = Folder("ghost-none"), kept = Folder("ghost-kept");
    const Outcome without = Vanta(none, trial + " --set RaceManager.enableGhostVehicle=false");
    const Outcome first = Vanta(kept, trial);
    ASSERT_TRUE(fs::exists(kept / "ghosts" / "Harbour.ghost")) << first.err;
    const Outcome second = Vanta(kept, trial);
    std::vector<json> runs;
    for (const Outcome* o : {&without, &first, &second}) {
        ASSERT_EQ(o->exitCode, 0) << o->err;
        runs.push_back(json::parse(o->out));
    }
    for (size_t k = 1; k < runs.size(); ++k) {
        SCOPED_TRACE(k == 1 ? "ghosts of this race's laps" : "and the kept lap from the start");
        EXPECT_EQ(runs[k]["racers"][0]["lapSeconds"], runs[0]["racers"][0]["lapSeconds"]);
        EXPECT_EQ(runs[k]["poseHash"], runs[0]["poseHash"]);
    }
}

}  // namespace
}  // namespace vanta_test
