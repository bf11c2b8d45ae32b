// Replay and ghost files: what comes back from a file is what went in, within the steps of
// its quantisation; a racer costs well under a kilobyte per simulated second; every kind of
// bad file is refused with its own message, and no bytes at all make the reader misbehave.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/math/Maths.h"
#include "replay/ReplayFile.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::Recording;
using Vanta::VehicleState;
namespace fs = std::filesystem;

// A car and a motorbike driving a wavy circle at racing speed for `seconds`, with the
// small jitter a real suspension gives; the bike leans into the turns.
Recording Drive(float seconds, Recording::Kind kind = Recording::Kind::Replay) {
    Recording rec;
    rec.kind = kind;
    rec.track = "Track1";
    rec.playerVehicle = "BikeA";
    rec.raceType = "Circuit";
    rec.difficulty = "Hard";
    rec.laps = 3;
    rec.opponents = 1;
    rec.seed = 0x1234567890abcdefull;
    rec.trackFingerprint = 0xfedcba0987654321ull;
    rec.lapSeconds = kind == Recording::Kind::Ghost ? 61.25f : 0.f;
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    const float dt = rec.stepSeconds;
    const int frames = static_cast<int>(seconds / dt);
    for (int r = 0; r < 2; ++r) {
        Recording::Racer racer;
        racer.name = r == 0 ? "You" : "Thaddeus Kite";
        racer.vehicle = r == 0 ? "Vanta Sprint" : "Vanta GT";
        racer.object = r == 0 ? "BikeA" : "CarA_AI";
        racer.player = r == 0;
        racer.motorbike = r == 0;
        const float radius = 180.f + 20.f * static_cast<float>(r);
        const float speed = 45.f + 5.f * static_cast<float>(r);
        for (int f = 0; f < frames; ++f) {
            const float t = static_cast<float>(f) * dt;
            const float a = speed * t / radius;
            const engine::Vector3 pos(radius * std::sin(a) + 1000.f, 3.f + std::sin(t * 0.7f) * 2.f + jitter(noise),
                                      radius * std::cos(a) - 500.f);
            const engine::Vector3 vel(speed * std::cos(a), std::cos(t * 0.7f) * 1.4f, -speed * std::sin(a));
            const float yaw = engine::Repeat(engine::kDegreesPerRadian * a + 90.f, 360.f);
            const engine::Quaternion rot = engine::Euler(jitter(noise) * 100.f, yaw, jitter(noise) * 100.f);
            const float steer = std::clamp(std::sin(t * 0.3f) * 0.4f + jitter(noise), -1.f, 1.f);
            const float throttle = f % 300 < 250 ? 1.f : 0.f;
            racer.frames.emplace_back(pos, rot, vel, engine::Vector3(0, speed / radius, jitter(noise)), throttle,
                                      1.f - throttle, r == 1 && f % 500 > 480 ? 1.f : 0.f, steer);
            if (racer.motorbike) racer.chassisFrames.emplace_back(engine::Euler(0.f, 0.f, -steer * 35.f));
        }
        rec.racers.push_back(std::move(racer));
    }
    return rec;
}

TEST(ReplayFile, RoundTripKeepsEveryValueWithinItsStep) {
    // The two kinds differ in lapSeconds as well: a replay carries 0 and a ghost 61.25, a value a
    // float holds exactly.
    for (const Recording::Kind kind : {Recording::Kind::Replay, Recording::Kind::Ghost}) {
        const Recording in = Drive(30.f, kind);
        const std::vector<uint8_t> bytes = Vanta::EncodeRecording(in);
        Recording out;
        ASSERT_EQ(Vanta::DecodeRecording(bytes, out), "");

        EXPECT_EQ(out.kind, kind);
        EXPECT_EQ(out.track, in.track);
        EXPECT_EQ(out.playerVehicle, in.playerVehicle);
        EXPECT_EQ(out.raceType, in.raceType);
        EXPECT_EQ(out.difficulty, in.difficulty);
        EXPECT_EQ(out.laps, in.laps);
        EXPECT_EQ(out.opponents, in.opponents);
        EXPECT_EQ(out.seed, in.seed);
        EXPECT_EQ(out.trackFingerprint, in.trackFingerprint);
        EXPECT_FLOAT_EQ(out.stepSeconds, in.stepSeconds);
        EXPECT_FLOAT_EQ(out.lapSeconds, in.lapSeconds);
        ASSERT_EQ(out.racers.size(), in.racers.size());
        for (size_t r = 0; r < in.racers.size(); ++r) {
            const Recording::Racer& a = in.racers[r];
            const Recording::Racer& b = out.racers[r];
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.vehicle, a.vehicle);
            EXPECT_EQ(b.object, a.object);
            EXPECT_EQ(b.player, a.player);
            EXPECT_EQ(b.motorbike, a.motorbike);
            ASSERT_EQ(b.frames.size(), a.frames.size());
            ASSERT_EQ(b.chassisFrames.size(), a.chassisFrames.size());
            // The worst error over all frames is gathered first and checked once after the loop,
            // so a failure reports one largest deviation per quantity instead of thousands of
            // lines.
            float position = 0, rotation = 0, input = 0, velocity = 0, chassis = 0;
            for (size_t f = 0; f < a.frames.size(); ++f) {
                const VehicleState& x = a.frames[f];
                const VehicleState& y = b.frames[f];
                position = std::max(position, engine::Distance(x.Position, y.Position));
                rotation = std::max(rotation, engine::Angle(x.Rotation, y.Rotation));
                velocity = std::max({velocity, engine::Distance(x.Velocity, y.Velocity),
                                     engine::Distance(x.AngularVelocity, y.AngularVelocity)});
                for (auto field : {&VehicleState::Throttle, &VehicleState::Brake, &VehicleState::Handbrake,
                                   &VehicleState::Steer})
                    input = std::max(input, std::fabs(x.*field - y.*field));
                // The car has no chassis frames to index. Its chassis error stays 0 and passes the
                // bound below.
                if (!a.chassisFrames.empty())
                    chassis = std::max(chassis, engine::Angle(a.chassisFrames[f].chassisRot, b.chassisFrames[f].chassisRot));
            }
            EXPECT_LE(position, 0.01f);
            EXPECT_LE(rotation, 0.1f);
            // The bit comparison further down covers only the vehicle frames; the lean is held by
            // this bound and by the re-encoding at the end.
            EXPECT_LE(chassis, 0.1f);
            EXPECT_LE(input, 1.f / 255.f);
            EXPECT_LE(velocity, 0.02f);
            // Rest and full travel come back exactly: a released pedal is not a light touch.
            EXPECT_EQ(b.frames[10].Brake, 0.f);
            EXPECT_EQ(b.frames[10].Throttle, 1.f);
            // The race in memory is already kept to the file's steps: what the file gives
            // back is it to the bit, so a replay watched at once and one watched from its
            // file are the same.
            for (size_t f = 0; f < a.frames.size(); ++f) {
                // Comparing bytes is stricter than comparing floats: 0 and -0 count as different
                // here.
                const VehicleState x = a.frames[f], y = b.frames[f];
                ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << f;
            }
        }
        // Encoding what was decoded must give the same file, so values do not drift when a
        // recording is loaded and saved again.
        EXPECT_EQ(Vanta::EncodeRecording(out), bytes);
    }
}

TEST(ReplayFile, ARacerCostsWellUnderAKilobytePerSimulatedSecond) {
    const Recording rec = Drive(120.f);
    // Two racers for 120 seconds make 240 racer seconds, so the limit allows 240,000 bytes for the
    // whole file, header and the motorbike's lean included.
    const double racerSeconds = 120.0 * static_cast<double>(rec.racers.size());
    const double perRacerSecond = static_cast<double>(Vanta::EncodeRecording(rec).size()) / racerSeconds;
    EXPECT_LE(perRacerSecond, 1000.0);
    RecordProperty("bytesPerRacerSecond", std::to_string(perRacerSecond));
}

// --- bad files ---

std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes) {
    // Recomputes the trailer so a change gets past the checksum into the decoder.
    bytes.resize(bytes.size() - 4);
    // The common CRC-32 in its reflected form, worked out bit by bit: the register starts with all
    // bits set and is inverted at the end. The last four bytes were dropped unread, so callers
    // must pass at least four; with fewer, the subtraction would wrap to a huge size.
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
    // The checksum is stored lowest byte first.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(c >> (8 * i)));
    return bytes;
}

TEST(ReplayFile, BadBytesAreRefusedEachWithItsReason) {
    const std::vector<uint8_t> good = Vanta::EncodeRecording(Drive(5.f));
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> b = good;
        b[at] ^= 0x10;
        return b;
    };
    auto version = [&](uint16_t v) {
        std::vector<uint8_t> b = good;
        b[4] = static_cast<uint8_t>(v);
        b[5] = static_cast<uint8_t>(v >> 8);
        return WithCrc(b);
    };
    std::vector<uint8_t> noFrames;
    {
        Recording empty = Drive(5.f);
        for (auto& r : empty.racers) r.frames.clear(), r.chassisFrames.clear();
        noFrames = Vanta::EncodeRecording(empty);
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "the file is empty"},
        {"other file", {'P', 'K', 3, 4, 0, 0}, "not a replay or ghost file"},
        {"three bytes", cut(3), "not a replay or ghost file"},
        {"cut in the version", cut(5), "the file is truncated"},
        {"cut in the header", cut(20), "the file is truncated"},
        {"cut in the frames", cut(good.size() / 2), "the file is truncated"},
        {"cut before the checksum", cut(good.size() - 2), "the file is truncated"},
        {"a byte too many", longer, "the file is damaged (bytes after its end)"},
        {"bit flipped in the track name", flipped(8), "the file is damaged (its checksum does not match)"},
        {"bit flipped in the frames", flipped(good.size() - 100), "the file is damaged (its checksum does not match)"},
        {"bit flipped in the checksum", flipped(good.size() - 1), "the file is damaged (its checksum does not match)"},
        {"newer version", version(4), "format version 4, but this game reads versions 1 to 3"},
        {"version 0", version(0), "format version 0, but this game reads versions 1 to 3"},
        {"no frames", noFrames, "the file holds no frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recording out;
        EXPECT_EQ(Vanta::DecodeRecording(c.bytes, out), c.message);
        EXPECT_TRUE(out.racers.empty());  // nothing half-read is handed on
    }
}

// A kept race keeps how each racer ended it, so that its results screen shows the race's
// results when it is played again; a file from before says it does not know them.
TEST(ReplayFile, EachRacersResultComesBackAndOlderFilesSayTheyHaveNone) {
    Recording rec = Drive(2.f);
    ASSERT_GE(rec.racers.size(), 1u);
    Recording::Racer& r = rec.racers[0];
    r.resultKnown = true;
    r.rank = 2;
    r.finished = true;
    r.knockedOut = false;
    r.totalSeconds = 183.12f;
    r.bestLapSeconds = 59.5f;
    Recording out;
    ASSERT_EQ(Vanta::DecodeRecording(Vanta::EncodeRecording(rec), out), "");
    const Recording::Racer& b = out.racers[0];
    EXPECT_TRUE(b.resultKnown && b.finished && !b.knockedOut);
    EXPECT_EQ(b.rank, 2);
    EXPECT_FLOAT_EQ(b.totalSeconds, 183.12f);
    EXPECT_FLOAT_EQ(b.bestLapSeconds, 59.5f);

    // The second version: the same header without the results (11 bytes a racer).
    std::vector<uint8_t> v2 = Vanta::EncodeRecording(rec);
    size_t at = 4 + 2 + 1;
    for (const std::string* t : {&rec.track, &rec.playerVehicle, &rec.raceType, &rec.difficulty}) at += 1 + t->size();
    at += 2 + 2 + 8 + 8 + 4 + 4 + 4 + 2;
    for (const auto& x : rec.racers) at += 3 + x.name.size() + x.vehicle.size() + x.object.size() + 1;
    at += 4 + 1 + rec.rulesBuild.size() + 2;
    v2.erase(v2.begin() + static_cast<long>(at), v2.begin() + static_cast<long>(at + 11 * rec.racers.size()));
    v2[4] = 2;
    ASSERT_EQ(Vanta::DecodeRecording(WithCrc(v2), out), "");
    EXPECT_FALSE(out.racers[0].resultKnown);
    EXPECT_EQ(out.frameCount(), rec.frameCount());
}

TEST(ReplayFile, AFileOfTheFirstVersionStillReads) {
    // The first version ends its header at the racers: without the frame rate, the rules'
    // build and the field changes (4 + 1 + 2 bytes when they are empty).
    const Recording rec = Drive(2.f);
    std::vector<uint8_t> b = Vanta::EncodeRecording(rec);
    size_t at = 4 + 2 + 1;
    for (const std::string* t : {&rec.track, &rec.playerVehicle, &rec.raceType, &rec.difficulty}) at += 1 + t->size();
    at += 2 + 2 + 8 + 8 + 4 + 4 + 4 + 2;
    for (const auto& r : rec.racers) at += 3 + r.name.size() + r.vehicle.size() + r.object.size() + 1;
    // ...nor the results of the third (11 bytes a racer).
    b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 7 + 11 * rec.racers.size()));
    b[4] = 1;
    Recording out;
    ASSERT_EQ(Vanta::DecodeRecording(WithCrc(b), out), "");
    EXPECT_EQ(out.frameCount(), rec.frameCount());
    EXPECT_EQ(out.framesPerSecond, 0.f);
    EXPECT_TRUE(out.rulesBuild.empty() && out.overrides.empty());

    // And what a race is run with comes back from the current one.
    Recording with = rec;
    with.framesPerSecond = 30;
    with.rulesBuild = "0.4.0 abc123";
    with.overrides = {"RaceManager.totalLaps=2", "RaceManager.eliminationTime=12.5"};
    ASSERT_EQ(Vanta::DecodeRecording(Vanta::EncodeRecording(with), out), "");
    EXPECT_EQ(out.framesPerSecond, 30.f);
    EXPECT_EQ(out.rulesBuild, with.rulesBuild);
    EXPECT_EQ(out.overrides, with.overrides);
}

TEST(ReplayFile, NoBytesMakeTheReaderMisbehave) {
    // Random changes, each also with the checksum made right again so the decoder itself
    // meets them: every outcome is a clean refusal or frames of the promised count.
    const std::vector<uint8_t> good = Vanta::EncodeRecording(Drive(2.f));
    // The fixed seed makes a failing run repeat.
    std::mt19937 random(2024);
    int accepted = 0;
    for (int run = 0; run < 10000; ++run) {
        std::vector<uint8_t> b = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            // The modulo needs a size above zero, which is why the cut below keeps at least one
            // byte. Later changes in the same run work on the shortened file.
            const size_t at = random() % b.size();
            switch (random() % 3) {
                case 0: b[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
                // The random byte can equal the old one, so a run may leave the file unchanged and
                // be rightly accepted.
                case 1: b[at] = static_cast<uint8_t>(random()); break;
                default: b.resize(std::max<size_t>(at, 1)); break;
            }
        }
        // Even runs get a matching checksum and reach the decoding behind it; odd runs keep
        // whatever checksum the changes left. Files of four bytes or fewer are passed on as they
        // are, since WithCrc first removes four.
        if (b.size() > 4 && run % 2 == 0) b = WithCrc(b);
        Recording out;
        const std::string problem = Vanta::DecodeRecording(b, out);
        if (problem.empty()) {
            ++accepted;
            for (const auto& r : out.racers) {
                // Every racer must hold the same number of frames, whatever counts the changed
                // bytes claimed.
                ASSERT_EQ(static_cast<int>(r.frames.size()), out.frameCount());
                for (const VehicleState& f : r.frames) {
                    ASSERT_TRUE(std::isfinite(f.Position.x) && std::isfinite(f.Rotation.w));
                    ASSERT_LE(std::fabs(f.Throttle), 1.f);
                }
            }
        } else {
            EXPECT_TRUE(out.racers.empty());
        }
    }
    // The count is only reported, not checked: how many changed files still decode is not a rule
    // of the format.
    RecordProperty("acceptedMutations", accepted);
}

// --- files and content ---

class ReplayFileOnDisk : public EngineFixture {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        // Ids come round again, so a leftover folder is removed first.
        dir = fs::path(VANTA_TEST_OUTPUT_DIR) / ("replay-files-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Set before the base SetUp runs, so the engine starts with its data path already pointing
        // here; the ghost path expected in the last test lies under it.
        config.dataPath = dir.string();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        // The engine goes down while its data folder still exists, and only then is the folder
        // deleted.
        EngineFixture::TearDown();
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(ReplayFileOnDisk, WritesByRenameAndNeverLeavesAHalfFile) {
    const std::string path = (dir / "deep" / "race.replay").string();
    const Recording first = Drive(3.f);
    ASSERT_EQ(Vanta::WriteRecordingFile(path, first), "");
    Recording back;
    ASSERT_EQ(Vanta::ReadRecordingFile(path, back), "");
    EXPECT_EQ(back.frameCount(), first.frameCount());

    // A second write replaces it whole; no temporary file stays behind.
    ASSERT_EQ(Vanta::WriteRecordingFile(path, Drive(4.f)), "");
    ASSERT_EQ(Vanta::ReadRecordingFile(path, back), "");
    EXPECT_EQ(back.frameCount(), Drive(4.f).frameCount());
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "deep")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    // A write that cannot land (a folder stands in the way) leaves what was there.
    fs::create_directories(dir / "taken.replay");
    std::ofstream(dir / "taken.replay" / "keep") << "x";
    EXPECT_EQ(Vanta::WriteRecordingFile((dir / "taken.replay").string(), first),
              (dir / "taken.replay").string() + " is a folder, not a file to write");
    EXPECT_TRUE(fs::exists(dir / "taken.replay" / "keep"));

    EXPECT_EQ(Vanta::ReadRecordingFile((dir / "missing.replay").string(), back),
              (dir / "missing.replay").string() + ": cannot be opened: No such file or directory");
    std::ofstream(dir / "empty.replay").close();
    EXPECT_EQ(Vanta::ReadRecordingFile((dir / "empty.replay").string(), back),
              (dir / "empty.replay").string() + ": the file is empty");
}

TEST_F(ReplayFileOnDisk, OnlyRegularFilesAreReadOrWritten) {
    // A pipe would hold the reader for ever, a device would be replaced by a plain file.
    const fs::path fifo = dir / "pipe.replay";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Recording back;
    EXPECT_EQ(Vanta::ReadRecordingFile(fifo.string(), back), fifo.string() + ": is a pipe, not a file to read");
    EXPECT_EQ(Vanta::WriteRecordingFile(fifo.string(), Drive(1.f)), fifo.string() + " is a pipe, not a file to write");
    EXPECT_EQ(Vanta::ReadRecordingFile("/dev/zero", back), "/dev/zero: is a device, not a file to read");
    EXPECT_EQ(Vanta::WriteRecordingFile("/dev/null", Drive(1.f)), "/dev/null is a device, not a file to write");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Vanta::ReadRecordingFile(dir.string(), back), dir.string() + ": is a folder, not a file to read");
}

// A page keeps its files by copying them on after each change: every replay or ghost that
// landed and every file removed is told, a write that did not land is not.
TEST_F(ReplayFileOnDisk, EveryFileLandedOrRemovedIsToldOnce) {
    std::vector<std::string> told;
    engine::File::SetChangeListener([&told](const std::string& path) { told.push_back(path); });
    const std::string replay = (dir / "replays" / "race.replay").string();
    ASSERT_EQ(Vanta::WriteRecordingFile(replay, Drive(1.f)), "");
    ASSERT_EQ(Vanta::WriteRecordingFile(Vanta::GhostFilePath("Track1"), Drive(1.f)), "");
    EXPECT_NE(Vanta::WriteRecordingFile("/dev/null", Drive(1.f)), "");
    EXPECT_TRUE(engine::File::Delete(replay));
    EXPECT_FALSE(engine::File::Delete(replay));
    EXPECT_EQ(told, (std::vector<std::string>{replay, Vanta::GhostFilePath("Track1"), replay}));
    engine::File::SetChangeListener(nullptr);
}

TEST_F(ReplayFileOnDisk, TheHeaderIsCheckedAgainstTheFileSizeBeforeTheRestIsRead) {
    const std::vector<uint8_t> good = Vanta::EncodeRecording(Drive(3.f));
    // The reader looks at the first bytes only: what they name must be the file's size.
    const std::span<const uint8_t> head(good.data(), 200);
    EXPECT_EQ(Vanta::RecordingSizeProblem(head, good.size()), "");
    EXPECT_EQ(Vanta::RecordingSizeProblem(head, good.size() - 1), "the file is truncated");
    EXPECT_EQ(Vanta::RecordingSizeProblem(head, uint64_t{900} << 20), "the file is damaged (bytes after its end)");
    EXPECT_EQ(Vanta::RecordingSizeProblem(std::span<const uint8_t>(good.data(), 10), good.size()), "");
    // A large file is refused from its first bytes (sparse, so the test writes next to nothing).
    const fs::path big = dir / "big.replay";
    {
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()), 200);
    }
    fs::resize_file(big, uint64_t{900} << 20);
    Recording back;
    EXPECT_EQ(Vanta::ReadRecordingFile(big.string(), back), big.string() + ": the file is damaged (bytes after its end)");
    fs::resize_file(big, (uint64_t{1} << 30) + 1);
    EXPECT_EQ(Vanta::ReadRecordingFile(big.string(), back),
              big.string() + ": not a replay or ghost file (" + std::to_string((uint64_t{1} << 30) + 1) + " bytes)");
}

TEST_F(ReplayFileOnDisk, TemporaryFilesOfKilledWritersAreClearedOnTheNextSave) {
    const fs::path path = dir / "race.replay";
    // A writer that is gone (no process has that id: above the kernel's limit) and one still
    // running (this test's parent).
    const fs::path stale = dir / "race.replay.tmp-999999999", live = dir / ("race.replay.tmp-" + std::to_string(::getppid()));
    const fs::path other = dir / "other.replay.tmp-999999999";
    for (const fs::path& p : {stale, live, other}) std::ofstream(p) << "half";
    ASSERT_EQ(Vanta::WriteRecordingFile(path.string(), Drive(1.f)), "");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));  // another file's business
}

TEST_F(ReplayFileOnDisk, OnlyTracksAndVehiclesOfThisGamePlay) {
    Recording rec = Drive(1.f);
    // Drive fills in a made-up fingerprint that matches no track, so it has to be cleared before
    // the other checks can be seen alone.
    rec.trackFingerprint = 0;  // not known: not checked
    EXPECT_EQ(Vanta::CheckRecordingContent(rec), "");
    rec.track = "Moonbase";
    EXPECT_EQ(Vanta::CheckRecordingContent(rec), "it is for the track 'Moonbase', which this game does not have");
    // Each wrong field is put right before the next is changed, so every message has a single
    // cause.
    rec.track = "Track1";
    rec.playerVehicle = "Hovercraft";
    EXPECT_EQ(Vanta::CheckRecordingContent(rec), "it is for the vehicle 'Hovercraft', which this game does not have");
    rec.playerVehicle = "BikeA";
    rec.trackFingerprint = Vanta::TrackFingerprint("Track1");
    // Zero stands for an unknown layout and skips the check, so a real track's fingerprint must
    // not be zero.
    EXPECT_NE(rec.trackFingerprint, 0u);
    EXPECT_EQ(Vanta::CheckRecordingContent(rec), "");
    rec.trackFingerprint ^= 1;  // laid out anew since
    EXPECT_EQ(Vanta::CheckRecordingContent(rec), "it was recorded on an earlier layout of the track 'Track1'");
    EXPECT_EQ(Vanta::GhostFilePath("Track1"), (dir / "ghosts" / "Track1.ghost").string());
}

}  // namespace
}  // namespace vanta_test
