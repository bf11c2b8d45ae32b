// Feeds arbitrary bytes to the replay and ghost reader: as bytes in memory, again with the
// checksum made right (so that the fuzzer's changes reach the decoder behind it), and as a
// file on disk through the reader a race and a time trial use, size check and content check
// included. Anything but a refusal with a message or a clean read is a fault: a crash, a
// sanitizer report, a hang or a leak. Built and run by `./vanta fuzz`.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/Core.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayFile.h"

namespace {

// What a clean read must hold: every racer the promised frames, all of them finite.
void CheckRead(const std::string& problem, const Vanta::Recording& rec) {
    if (!problem.empty()) {
        if (!rec.racers.empty()) __builtin_trap();  // nothing half-read is handed on
        return;
    }
    for (const auto& racer : rec.racers) {
        if (static_cast<int>(racer.frames.size()) != rec.frameCount()) __builtin_trap();
        if (!racer.chassisFrames.empty() && racer.chassisFrames.size() != racer.frames.size()) __builtin_trap();
        for (const Vanta::VehicleState& f : racer.frames)
            if (!std::isfinite(f.Position.x) || !std::isfinite(f.Rotation.w) || std::fabs(f.Steer) > 1.f) __builtin_trap();
    }
}

std::string FilePath() { return std::string(VANTA_FUZZ_DATA_DIR) + "/input-" + std::to_string(::getpid()) + ".ghost"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsole(false);
    engine::EngineConfig config;
    config.headless = true;
    config.contentPath = VANTA_CONTENT_DIR;
    config.dataPath = VANTA_FUZZ_DATA_DIR;
    engine::Engine::Init(config);
    return 0;
}

extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Vanta::Recording rec;
    CheckRead(Vanta::DecodeRecording(bytes, rec), rec);

    if (bytes.size() > 8) {
        const uint32_t crc = Vanta::Crc32(bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    }
    const std::string path = FilePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::string problem = Vanta::ReadRecordingFile(path, rec);
    CheckRead(problem, rec);
    if (problem.empty()) {
        (void)Vanta::CheckRecordingContent(rec);
        // What a time trial does with a kept lap before it races it or keeps a new one.
        float seconds = 0;
        if (Vanta::GhostVehicle::KeptLapSeconds(path, rec.track, seconds) && !(seconds > 0)) __builtin_trap();
    }
    ::unlink(path.c_str());
    return 0;
}
