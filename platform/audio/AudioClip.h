#pragma once
// Sound clips: mono float samples with a length in seconds. The game's sounds are made by
// code (tones, noise, envelopes), so nothing is loaded from disk; samples are computed the
// first time something (the desktop mixer) asks for them, so headless runs only keep time.
//
// Scene files name clips by resource name through a small registry of generated clips:
//   "engine" "nitro" "skid" "crash" "crash2" "beep" "countdown" "start" "checkpoint"
//   "speedtrap" "click" "button" "music1" "music2" "music3" "menu" (the music: about two
//   minutes a piece)
// An unknown name logs one warning and leaves the field empty (an empty clip plays silence).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    using Generator = std::function<float(float t)>;  // sample at time t seconds, -1..1

    std::string name;
    int samples = 0;
    int frequency = 22050;
    int channels = 1;

    float length() const { return frequency > 0 ? static_cast<float>(samples) / static_cast<float>(frequency) : 0.f; }
    // The samples (computed on first use).
    const std::vector<float>& data() const;

    // A clip of `lengthSeconds` at `frequency` samples per second; `generator` may be empty
    // (silence).
    static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds, int frequency, Generator generator);
    // The shared clip of that name from the registry (nullptr after a warning when unknown).
    static std::shared_ptr<AudioClip> Load(std::string_view name);
    // Adds a generated clip to the registry (replacing one of that name).
    static void Register(std::string name, float lengthSeconds, Generator generator);
    static std::vector<std::string> registeredNames();

private:
    Generator generator_;
    mutable std::vector<float> data_;
    mutable bool generated_ = false;
};

}  // namespace engine
