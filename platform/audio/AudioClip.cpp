#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"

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

// In double: two minutes into a piece a float phase would wander audibly.
float Tone(float hz, float t) { return static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(hz) * static_cast<double>(t))); }

// Quick attack, exponential fade.
float Pluck(float t, float decay) { return std::min(1.f, t * 200.f) * std::exp(-decay * t); }

// A piece of music in a minor key, long enough that a race does not hear it go round: seven
// sections of eight bars (A A B A C B A), one chord a bar. The lead picks chord and scale
// notes from a hash of its place in the section, so a section comes back recognisably with
// its closing bars changed; a bass in eighths on the chord's root, a soft pad, and a kick,
// snare and hat (the C section drops the kick and snare for four bars). It fades in and out
// so that one track hands over to the next without a click.
struct Piece {
    float root;   // the key's note, Hz
    float bpm;
    uint32_t seed;

    static constexpr int kBarsPerSection = 8;
    static constexpr int kSections = 7;
    static constexpr int kBars = kBarsPerSection * kSections;

    float Length() const { return static_cast<float>(kBars) * 4.f * 60.f / bpm; }

    static uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        uint32_t x = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du ^ d * 0x27D4EB2Fu;
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        x *= 0x297A2D39u;
        x ^= x >> 15;
        return x;
    }
    static float Semis(float hz, float semitones) { return hz * std::pow(2.f, semitones / 12.f); }

    float operator()(float t) const {
        // Chord roots in semitones above the key, and whether the chord is minor.
        static const int kRoots[3][kBarsPerSection] = {{0, 8, 3, 10, 0, 8, 5, 7},
                                                       {5, 0, 10, 3, 8, 5, 7, 7},
                                                       {8, 10, 0, 0, 8, 10, 7, 7}};
        static const bool kMinor[3][kBarsPerSection] = {{true, false, false, false, true, false, true, false},
                                                        {true, true, false, false, false, true, false, false},
                                                        {false, false, true, true, false, false, false, false}};
        static const int kPlan[kSections] = {0, 0, 1, 0, 2, 1, 0};  // A A B A C B A
        const float beatLength = 60.f / bpm;
        const float eighth = beatLength * 0.5f;
        const int step = static_cast<int>(t / eighth);  // eighths since the start
        const float inStep = t - static_cast<float>(step) * eighth;
        const int bar = std::min(step / 8, kBars - 1);
        const int section = bar / kBarsPerSection;
        const int kind = kPlan[section];
        const int barIn = bar % kBarsPerSection;
        const int stepIn = step % 8;
        // How many times this kind of section came before: the closing bars vary with it.
        int occurrence = 0;
        for (int i = 0; i < section; ++i) occurrence += kPlan[i] == kind;
        const int chord = kRoots[kind][barIn];
        const int third = kMinor[kind][barIn] ? 3 : 4;
        const float bass = Semis(root * 0.5f, static_cast<float>(chord > 6 ? chord - 12 : chord));
        float out = 0.f;

        // Lead.
        const uint32_t variant = barIn >= 6 ? static_cast<uint32_t>(occurrence) : 0u;
        const uint32_t h = Hash(seed, static_cast<uint32_t>(kind * 16 + barIn), static_cast<uint32_t>(stepIn), variant);
        const bool rest = (stepIn != 0 && h % 5 == 0) || (kind == 2 && barIn < 4 && stepIn % 2 == 1);
        if (!rest) {
            static const int kScale[7] = {0, 2, 3, 5, 7, 8, 10};
            const int tones[5] = {0, third, 7, 12, 12 + third};
            const int note = stepIn % 2 == 0 ? chord + tones[(h >> 3) % 5]
                                             : kScale[(h >> 3) % 7] + ((h >> 7) % 2 ? 12 : 0);
            const float f = Semis(root, static_cast<float>(note > 20 ? note - 12 : note));
            const float env = std::min(1.f, inStep * 300.f) * std::exp(-5.f * inStep);
            out += 0.22f * env * (Tone(f, t) + 0.3f * Tone(2.f * f, t) + 0.12f * Tone(3.f * f, t));
        }

        // Bass: eighths on the chord's root, the fourth and eighth held back.
        if (stepIn != 3 && stepIn != 7) {
            const float env = std::min(1.f, inStep * 200.f) * std::exp(-4.f * inStep);
            out += 0.26f * env * (Tone(bass, t) + 0.45f * Tone(2.f * bass, t));
        }

        // Pad: the chord, swelling over each bar.
        const float inBar = t - static_cast<float>(bar) * 8.f * eighth;
        const float swell = std::min(1.f, inBar / (2.f * beatLength)) * 0.05f;
        out += swell * (Tone(Semis(root, static_cast<float>(chord)), t) +
                        Tone(Semis(root, static_cast<float>(chord + third)), t) +
                        Tone(Semis(root, static_cast<float>(chord + 7)), t));

        // Drums.
        const bool drums = !(kind == 2 && barIn < 4);
        if (drums && stepIn % 4 == 0) {  // kick on beats one and three, its pitch falling
            const float f = 45.f + 80.f * std::exp(-30.f * inStep);
            out += 0.45f * std::sin(kTwoPi * f * inStep) * std::exp(-10.f * inStep);
        }
        if (drums && stepIn % 4 == 2) out += 0.16f * Noise(t) * std::exp(-16.f * inStep);  // snare
        if (stepIn % 2 == 1) out += 0.05f * Noise(t * 1.7f) * std::exp(-60.f * inStep);   // hat

        // In and out.
        const float length = Length();
        out *= std::min(1.f, t / 0.5f) * std::min(1.f, std::max(0.f, (length - t) / 2.f));
        return out;
    }
};

struct Song {
    float length;
    AudioClip::Generator generator;
};
Song Music(float root, float bpm, uint32_t seed) {
    Piece piece{root, bpm, seed};
    return {piece.Length(), piece};
}

struct Entry {
    float length;
    AudioClip::Generator generator;
};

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
        // Background music: about two minutes a piece.
        {"music1", {Music(220.f, 124.f, 1).length, Music(220.f, 124.f, 1).generator}},
        {"music2", {Music(196.f, 138.f, 2).length, Music(196.f, 138.f, 2).generator}},
        {"music3", {Music(247.f, 108.f, 3).length, Music(247.f, 108.f, 3).generator}},
        {"menu", {Music(175.f, 92.f, 4).length, Music(175.f, 92.f, 4).generator}},
    };
    return registry;
}

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Loaded() {
    return World::Current().Part<std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>, struct LoadedPart>();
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
