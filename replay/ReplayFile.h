#pragma once
// Replays and ghost laps kept on disk, so a race can be watched again, shared, and a
// time-trial ghost raced against the next time the game runs.
//
// The file is ours, small and versioned:
//   header   magic "VREC", format version, kind (replay or ghost), the race it came from
//            (track and a fingerprint of its layout, player vehicle, race type,
//            difficulty, laps, opponents, seed), the
//            physics step, the lap time of a ghost, the frame count, and per racer its
//            name, vehicle, template and what it is (player, motorbike, chassis frames);
//            from version 2 the frame rate, the build of the rules and the field changes
//            the race ran with;
//   payload  per racer, every frame in the compact code of replay/FrameCoder.h (values
//            quantised, coded as the difference from a prediction out of the frames
//            before it), one stream per racer from its first frame to its last;
//   trailer  a CRC-32 of everything before it.
// A file that is short, of another version, damaged or otherwise wrong is refused with one
// message that says what is wrong; the reader never trusts a length it has not checked.
// Files are written under a temporary name and renamed over the old one, so a kill or a
// full disk leaves either the old file or the new one, never half of one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "replay/ReplayManager.h"

namespace Vanta {

struct Recording {
    enum class Kind : uint8_t { Replay = 1, Ghost = 2 };
    // 2: the frame rate, the rules' build and the --set changes the race ran with.
    // 3: each racer's result.
    static constexpr uint16_t kVersion = 3;

    struct Racer {
        std::string name;      // the racer's name
        std::string vehicle;   // the vehicle's name as the results show it
        std::string object;    // the template it was copied from (its object's name)
        bool player = false;   // the player's vehicle
        bool motorbike = false;
        FrameList<VehicleState> frames;
        FrameList<MotorbikeChassisState> chassisFrames;  // empty, or one per frame
        // The racer's result when the race was kept, for the results screen of a replay
        // played later (not known in files of older versions).
        bool resultKnown = false;
        int rank = 0;
        bool finished = false, knockedOut = false;
        float totalSeconds = 0;
        float bestLapSeconds = 0;  // 0: no lap completed
    };

    Kind kind = Kind::Replay;
    std::string track;          // the track scene
    std::string playerVehicle;  // the player's vehicle template below PlayerVehicles/
    std::string raceType;       // by name, so the enum may grow
    std::string difficulty;
    int laps = 0;
    int opponents = 0;
    uint64_t seed = 0;
    // A hash of the track's scene file when it was recorded (0: not known). A track laid out
    // anew since would have the racers float above or sink into the road: such a file is refused.
    uint64_t trackFingerprint = 0;
    float stepSeconds = 0.02f;  // the physics step the frames were taken at
    float lapSeconds = 0;       // a ghost: the lap's time
    // How the race was run, so that it can be run again (empty or 0: not known).
    float framesPerSecond = 0;
    std::string rulesBuild;              // the game's version and commit
    std::vector<std::string> overrides;  // TYPE.FIELD=VALUE, in the order applied
    std::vector<Racer> racers;

    int frameCount() const { return racers.empty() ? 0 : static_cast<int>(racers.front().frames.size()); }
};

// The bytes of a recording. Every racer must hold frameCount() frames.
std::vector<uint8_t> EncodeRecording(const Recording& recording);
// Reads bytes back; returns an empty text on success, else what is wrong with them.
std::string DecodeRecording(std::span<const uint8_t> bytes, Recording& out);

// Files: the text returned is empty on success, else one message naming the file.
std::string WriteRecordingFile(const std::string& path, const Recording& recording);
// Reads only a regular file, and only once the sizes its header names are the file's.
std::string ReadRecordingFile(const std::string& path, Recording& out);
// What is wrong with a file of `fileSize` bytes whose first bytes are `head`, as far as the
// header tells; empty when nothing is (yet).
std::string RecordingSizeProblem(std::span<const uint8_t> head, uint64_t fileSize);
// Whether this build can play it: the track (as it was laid out then) and the player's
// vehicle must exist.
std::string CheckRecordingContent(const Recording& recording);
// The fingerprint of a track's scene file as this build has it (0 when there is none).
uint64_t TrackFingerprint(const std::string& track);

// Where the best time-trial lap of a track is kept: beside the store in use.
std::string GhostFilePath(const std::string& track);

// The checksum a replay or ghost file ends with: CRC-32 of every byte before it.
uint32_t Crc32(const uint8_t* data, size_t n);

}  // namespace Vanta
