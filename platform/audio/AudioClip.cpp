/*
 * Makes sound clips out of functions of time and hands out one shared clip per name. Load looks
 * among the clips already built, then in the table of recipes, and has Create turn a recipe into a
 * clip. Create only fixes the sample count; the samples wait until the first data() call. Register
 * replaces a recipe and drops the clip built from the old one.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace engine {

const std::vector<float>& AudioClip::data() const {
    // The flag marks the work as done, since an empty vector is also the right result for a clip
    // of zero samples. Changing samples or frequency after this point does not rebuild the data.
    if (!generated_) {
        generated_ = true;
        data_.assign(static_cast<size_t>(samples), 0.f);
        if (generator_) {
            const float dt = 1.f / static_cast<float>(frequency);
            // Time is worked out from the index instead of adding dt up, so rounding errors do not
            // pile up: at 22050 Hz, sample 11025 sits at 0.5 s.
            for (int i = 0; i < samples; ++i) data_[static_cast<size_t>(i)] = Clamp(generator_(static_cast<float>(i) * dt), -1.f, 1.f);
        }
    }
    return data_;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds, int frequency, Generator generator) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    // data() divides by the frequency, so zero or less is replaced here.
    clip->frequency = frequency > 0 ? frequency : 22050;
    // Rounds up so a part sample still counts: 0.15 s at 22050 Hz is about 3307.5, giving 3308.
    // The small allowance keeps a product a hair above a whole number from gaining a sample. A
    // negative length gives no samples.
    const double n = std::ceil(static_cast<double>(std::max(0.f, lengthSeconds)) * clip->frequency - 1e-6);
    clip->samples = static_cast<int>(n);
    clip->generator_ = std::move(generator);
    return clip;
}

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Noise from the sample time alone: the same sound every run, and the game's random
// source is left alone.
float Noise(float t) {
    // Time is cut into steps of 1/44100 s and each step number is scrambled into 32 bits. Going
    // through a signed 64-bit integer keeps a negative time well defined.
    uint32_t x = static_cast<uint32_t>(static_cast<int64_t>(t * 44100.f));
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    // Maps the 32-bit range onto -1..1. Step 0 stays 0 through the mixing, so t = 0 gives -1.
    return static_cast<float>(x) / 2147483648.f - 1.f;
}

float Tone(float hz, float t) { return std::sin(kTwoPi * hz * t); }

// Quick attack, exponential fade.
float Pluck(float t, float decay) { return std::min(1.f, t * 200.f) * std::exp(-decay * t); }

// A little tune over a minor chord: one note per beat, a bass every bar.
AudioClip::Generator Music(float root, float bpm) {
    // Root and tempo are captured by value because the generator outlives this call.
    return [root, bpm](float t) {
        // Offsets in semitones from the root; 12 doubles the frequency.
        static const float steps[8] = {0, 3, 7, 10, 12, 10, 7, 3};
        const float beat = 60.f / bpm;
        const int n = static_cast<int>(t / beat);
        // Seconds into the current note, which restart its fade. At 120 bpm a beat is 0.5 s, so t
        // = 1.3 is in beat 2, 0.3 s in, and plays step 7 (about 330 Hz over a root of 220).
        const float in = t - static_cast<float>(n) * beat;
        const float note = root * std::pow(2.f, steps[n % 8] / 12.f);
        const float bar = std::fmod(t, beat * 4.f);
        return 0.35f * Tone(note, t) * Pluck(in, 4.f) + 0.25f * Tone(root / 2.f, t) * Pluck(bar, 1.f);
    };
}

struct Entry {
    float length;
    AudioClip::Generator generator;
};

// A static inside a function is built on first use, so Register also works from another file's
// static initializer. The transparent comparator lets Load search by string_view without building
// a string.
std::map<std::string, Entry, std::less<>>& Registry() {
    static std::map<std::string, Entry, std::less<>> registry = {
        // Looping sounds: whole cycles so the loop point does not click.
        {"engine", {1.f, [](float t) { return 0.5f * Tone(110.f, t) + 0.25f * Tone(220.f, t) + 0.12f * Tone(330.f, t) + 0.05f * Noise(t); }}},
        {"nitro", {1.f, [](float t) { return 0.5f * Noise(t) * (0.8f + 0.2f * Tone(8.f, t)); }}},
        {"skid", {1.f, [](float t) { return 0.4f * Noise(t) * (0.7f + 0.3f * Tone(30.f, t)) + 0.2f * Tone(900.f, t); }}},
        // One-shots.
        {"crash", {0.8f, [](float t) { return Noise(t) * Pluck(t, 6.f); }}},
        {"crash2", {0.6f, [](float t) { return (0.7f * Noise(t) + 0.3f * Tone(60.f, t)) * Pluck(t, 8.f); }}},
        {"beep", {0.15f, [](float t) { return 0.6f * Tone(880.f, t) * Pluck(t, 10.f); }}},
        {"countdown", {0.3f, [](float t) { return 0.6f * Tone(660.f, t) * Pluck(t, 8.f); }}},
        {"start", {0.6f, [](float t) { return 0.6f * Tone(1320.f, t) * Pluck(t, 4.f); }}},
        {"checkpoint", {0.3f, [](float t) { return 0.5f * Tone(t < 0.12f ? 784.f : 1046.f, t) * Pluck(std::fmod(t, 0.12f), 12.f); }}},
        {"speedtrap", {0.4f, [](float t) { return 0.5f * Tone(600.f + 1500.f * t, t) * Pluck(t, 5.f); }}},
        {"click", {0.05f, [](float t) { return Noise(t) * Pluck(t, 80.f); }}},
        {"button", {0.08f, [](float t) { return 0.6f * Tone(1200.f, t) * Pluck(t, 50.f); }}},
        // Background music.
        {"music1", {30.f, Music(220.f, 120.f)}},
        {"music2", {24.f, Music(196.f, 140.f)}},
        {"music3", {36.f, Music(247.f, 100.f)}},
    };
    return registry;
}

// Holds a share of every clip it lists, so a clip stays alive with no source using it until
// Register drops it.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Loaded() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> loaded;
    return loaded;
}

constexpr int kFrequency = 22050;

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view name) {
    if (auto it = Loaded().find(name); it != Loaded().end()) return it->second;
    auto reg = Registry().find(name);
    // Failures are not remembered: each Load of an unknown name warns again, and a name registered
    // later is found.
    if (reg == Registry().end()) {
        std::string line = "Sound clip \"";
        line.append(name).append("\" does not exist; that sound stays silent");
        Log::Warning(line);
        return nullptr;
    }
    auto clip = Create(std::string(name), reg->second.length, kFrequency, reg->second.generator);
    Loaded()[std::string(name)] = clip;
    return clip;
}

void AudioClip::Register(std::string name, float lengthSeconds, Generator generator) {
    // Must come before the name is moved from. Holders of the old clip keep the old sound; the
    // next Load builds the new one.
    Loaded().erase(name);
    Registry()[std::move(name)] = {lengthSeconds, std::move(generator)};
}

std::vector<std::string> AudioClip::registeredNames() {
    std::vector<std::string> names;
    for (auto& [n, e] : Registry()) names.push_back(n);
    return names;
}

namespace {
// The constant exists only so that the lambda runs during static initialization.
const bool kLoader = [] {
    AssetLoaders::Register<AudioClip>([](std::string_view n) { return AudioClip::Load(n); });
    return true;
}();
}  // namespace

}  // namespace engine
