/*
 * Keeps time for sounds and passes their events to a replaceable backend. Each source has its own
 * clock, clock_, which Sync moves on by the game time passed multiplied by the pitch; playing,
 * time and the one-shots are all worked out by comparing that clock with stored start and end
 * marks. Changes of pitch or pause sync first, because otherwise the stretch already played would
 * be counted under the new state. The volumes, the listener's pause, the source list and the
 * backend are shared through the AudioState of the current World.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioBackend.h"
#include "platform/core/World.h"

namespace engine {

namespace {
struct AudioState {
    float volume = 1.f;
    float musicVolume = 1.f, effectsVolume = 1.f;
    bool paused = false;
    std::vector<AudioSource*> sources;
    std::unique_ptr<AudioBackend> backend = std::make_unique<AudioBackend>();
};
AudioState& S() {
    return World::Current().Part<AudioState, struct SPart>();
}

const bool kModule = Engine::RegisterModule(
    "audio", 120,
    [] {
        S().volume = 1.f;
        S().musicVolume = S().effectsVolume = 1.f;
        S().paused = false;
        // The hook looks the backend up on every call, so one installed later through Set is the
        // one refreshed.
        Engine::AddPhaseHook(EnginePhase::AudioUpdate, [] { S().backend->Refresh(); });
    },
    nullptr);
}  // namespace

// --- backend ---------------------------------------------------------------------------------

AudioBackend& AudioBackend::current() { return *S().backend; }

void AudioBackend::Set(std::unique_ptr<AudioBackend> backend) {
    // A null backend puts a fresh default one in place, so callers can use S().backend without a
    // null check.
    S().backend = backend ? std::move(backend) : std::make_unique<AudioBackend>();
}

// --- listener --------------------------------------------------------------------------------

float AudioListener::volume() { return S().volume; }

// NaN is caught separately because it compares false with both bounds and a clamp cannot be relied
// on to remove it.
void AudioListener::SetVolume(float v) { S().volume = std::isnan(v) ? 0.f : ClampUnit(v); }

float AudioListener::musicVolume() { return S().musicVolume; }
float AudioListener::effectsVolume() { return S().effectsVolume; }

void AudioListener::SetGroupVolumes(float music, float effects) {
    S().musicVolume = std::isnan(music) ? 0.f : ClampUnit(music);
    S().effectsVolume = std::isnan(effects) ? 0.f : ClampUnit(effects);
}

bool AudioListener::pause() { return S().paused; }

void AudioListener::SetPause(bool paused) {
    if (paused == S().paused) return;
    // Every clock catches up under the old state before the new one applies.
    for (AudioSource* s : S().sources) s->Sync();
    S().paused = paused;
}

// --- source: lifecycle -------------------------------------------------------------------------

void AudioSource::OnEnabled() {
    // Enabling can happen many times but the source is listed once, and it stays listed while
    // disabled until OnDestroyed.
    if (!registered_) {
        S().sources.push_back(this);
        registered_ = true;
        oneShots_.reserve(4);
    }
    // Game time that passed before this moment must not count as played, so the clock resumes from
    // here.
    syncedAt_ = Now();
    if (autoplay && clip) Play();
}

void AudioSource::OnDisabled() {
    if (playing_ || !oneShots_.empty()) Stop();
}

void AudioSource::OnDestroyed() {
    if (!registered_) return;
    auto& all = S().sources;
    // The pointer leaves the shared list before the backend hears of it, so all() no longer offers
    // this source during that call.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    registered_ = false;
    S().backend->OnDestroyed(*this);
}

// --- source: the clock -------------------------------------------------------------------------

double AudioSource::Now() const { return Clock::nowPrecise(); }

bool AudioSource::ClockRuns() const { return !paused_ && !(S().paused && !playsWhilePaused); }

void AudioSource::Sync() const {
    const double now = Now();
    // At pitch 1.5, 2 s of game time add 3 s to clock_. When the clock is held nothing is added,
    // yet syncedAt_ still moves, so paused time is dropped for good and not made up on resuming.
    if (ClockRuns() && now > syncedAt_) clock_ += (now - syncedAt_) * static_cast<double>(pitch.get());
    syncedAt_ = now;
}

void AudioSource::SetPitchThunk(void* self, float p) {
    auto* s = static_cast<AudioSource*>(self);
    s->Sync();  // the part already played counts at the old pitch
    s->pitch.SetRaw(std::isnan(p) || p < 0.f ? 0.f : p);
}

void AudioSource::SetVolumeThunk(void* self, float v) {
    static_cast<AudioSource*>(self)->volume.SetRaw(std::isnan(v) ? 0.f : ClampUnit(v));
}

// --- source: playing ---------------------------------------------------------------------------

void AudioSource::Play() {
    Sync();
    paused_ = false;
    if (!clip) {
        playing_ = false;  // an empty clip is silence
        return;
    }
    // A restart only moves the mark; clock_ itself never goes back, since the end times of running
    // one-shots are measured on it.
    clipStart_ = clock_;
    playing_ = true;
    S().backend->OnPlay(*this);
}

void AudioSource::Stop() {
    Sync();
    // Noted before the state is cleared, so the backend is told only when there was something to
    // stop.
    const bool was = playing_ || !oneShots_.empty();
    playing_ = false;
    paused_ = false;
    oneShots_.clear();
    if (was) S().backend->OnStop(*this);
}

void AudioSource::Pause() {
    if (paused_) return;
    Sync();
    paused_ = true;
    S().backend->OnPause(*this, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    Sync();
    paused_ = false;
    S().backend->OnPause(*this, false);
}

void AudioSource::PlayOnce(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c) return;
    Sync();
    // The end is a clock reading, not a game time: a 3 s clip started at clock 10 ends at 13,
    // which at pitch 1.5 comes after 2 s of game time. Later pitch changes and pauses therefore
    // need no correction here.
    oneShots_.push_back({c, clock_ + c->length(), volumeScale});
    S().backend->OnOneShot(*this, *c, volumeScale);
}

bool AudioSource::playing() const {
    if (paused_) return false;
    Sync();
    // Finished one-shots are dropped only when someone asks, which is why oneShots_ is mutable. A
    // paused source returns earlier and keeps its entries.
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [&](const OneShot& o) { return o.ends <= clock_; }),
                    oneShots_.end());
    const bool main = playing_ && clip && (loop || clock_ - clipStart_ < clip->length());
    return main || !oneShots_.empty();
}

int AudioSource::oneShotsPlaying() const {
    playing();  // prunes the finished ones
    return static_cast<int>(oneShots_.size());
}

float AudioSource::time() const {
    if (!playing_ || !clip) return 0.f;
    Sync();
    const double t = clock_ - clipStart_, len = clip->length();
    if (len <= 0) return 0.f;
    // With clock_ 6 s past the start of a 4 s clip, a looping source reads 2 and a single play
    // reads 4.
    return static_cast<float>(loop ? std::fmod(t, len) : std::min(t, len));
}

void AudioSource::SetTime(float seconds) {
    Sync();
    // Seeking shifts the start mark instead of the clock: at clock 10, seeking to 3 puts the start
    // at 7. Negative times count as 0.
    clipStart_ = clock_ - std::max(0.f, seconds);
}

float AudioSource::effectiveVolume() const {
    if (mute) return 0.f;
    return volume.get() * AudioListener::volume() * (music ? S().musicVolume : S().effectsVolume);
}

AudioSource* AudioSource::PlayAt(std::shared_ptr<AudioClip> c, const Vector3& position, float vol) {
    if (!c) return nullptr;
    SceneObject* go = CreateSceneObject("One shot audio");
    go->transform().SetPosition(position);
    auto* src = go->Add<AudioSource>();
    src->clip = c;
    src->positional = 1.f;
    // These are set after Add, so the new source has no clip yet if it is enabled on being added,
    // and playback waits for the explicit Play below.
    src->volume = vol;
    src->Play();
    // The object goes when the clip has played through on the game clock.
    Destroy(go, c->length());
    return src;
}

const std::vector<AudioSource*>& AudioSource::all() { return S().sources; }

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::AudioListener)
ENGINE_REGISTER_COMPONENT(engine::AudioSource)
