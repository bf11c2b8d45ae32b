/*
 * Keeps a playlist running on one source and plays short sounds through others. StartMusic makes
 * the music source, PlayMusicTrack puts a clip on it, and OnFrame notices when that clip has ended
 * and picks the next. Signal and named sounds go through the source on this object, while sounds
 * at a place in the world get sources of their own. Until StartMusic has run, bgmAudio is empty
 * and the playlist code does nothing.
 */
#include "presentation/SoundManager.h"

#include "platform/audio/Audio.h"
#include "platform/core/App.h"
#include "platform/store/Store.h"
#include "platform/ui/Control.h"
#include "race/SavedKeys.h"

namespace Vanta {

// The manager created last becomes the shared instance. The source may be absent, so
// PlayDefaultSound and PlaySound check for it before playing.
void SoundManager::OnCreate() {
    instance = this;
    audioSource = Get<engine::AudioSource>();
    SetVolume();
}

// With the other two start settings nothing plays until a caller runs StartMusic.
void SoundManager::OnFirstFrame() {
    if (musicStart == MusicStart::Immediate) StartMusic();
}

void SoundManager::OnFrame() {
    if (!bgmAudio) return;
    if (!bgmAudio->playing() && !backgroundMusic.empty()) {
        if (playMode == PlayMode::Random) {
            NewRandomTrack();
        } else {
            // Wraps to the start after the last track: with three tracks the order is 0, 1, 2, 0.
            trackIndex = (trackIndex + 1) % static_cast<int>(backgroundMusic.size());
            PlayMusicTrack(trackIndex);
        }
    }
    bgmAudio->volume = musicVolume;
}

void SoundManager::OnDestroyed() {
    // A manager that has since been replaced must not clear its successor's registration.
    if (instance.get() == this) instance.reset();
}

engine::AudioSource* SoundManager::MusicSource() const { return bgmAudio.get(); }

void SoundManager::SetVolume() {
    engine::AudioListener::SetVolume(engine::Store::Has(SavedKeys::MasterVolume) ? engine::Store::GetFloat(SavedKeys::MasterVolume)
                                                                                  : 1.f);
    // The player's share of it for the music and for everything else.
    engine::AudioListener::SetGroupVolumes(engine::Store::GetFloat(SavedKeys::MusicVolume, 1.f),
                                           engine::Store::GetFloat(SavedKeys::EffectsVolume, 1.f));
}

// Does nothing on a second call, because bgmAudio is already set, so two playlists never overlap.
void SoundManager::StartMusic() {
    if (backgroundMusic.empty() || bgmAudio) return;
    engine::SceneObject* g = engine::CreateSceneObject("Background Music");
    engine::AudioSource* src = g->Add<engine::AudioSource>();
    // Playback waits for PlayMusicTrack below, which assigns the clip first.
    src->autoplay = false;
    src->loop = backgroundMusic.size() == 1;  // a single track loops and never ends
    src->positional = 0.f;
    src->music = true;
    src->volume = musicVolume;
    bgmAudio = src;
    const int count = static_cast<int>(backgroundMusic.size());
    PlayMusicTrack(playMode == PlayMode::Random ? engine::Random::Range(0, count) : 0);
}

// An index outside the playlist is ignored, leaving the current track and lastIndex_ as they were.
void SoundManager::PlayMusicTrack(int index) {
    if (!bgmAudio || index < 0 || index >= static_cast<int>(backgroundMusic.size())) return;
    bgmAudio->clip = backgroundMusic[static_cast<size_t>(index)];
    bgmAudio->Play();
    lastIndex_ = index;
}

void SoundManager::NewRandomTrack() {
    const int count = static_cast<int>(backgroundMusic.size());
    if (count == 0) return;
    // Draws again until the track differs from the last one. The count check matters: with a
    // single track the loop could never end.
    int next = engine::Random::Range(0, count);
    while (count > 1 && next == lastIndex_) next = engine::Random::Range(0, count);
    PlayMusicTrack(next);
}

void SoundManager::PlayDefaultSound(const std::shared_ptr<engine::AudioClip>& c) {
    if (!audioSource) return;
    audioSource->positional = 0.f;
    audioSource->PlayOnce(c);
}

void SoundManager::PlaySound(const std::string& name, bool sound2D) {
    if (!audioSource) return;
    // The source is shared, so each call sets its own mode, 0 for flat and 1 for positional.
    audioSource->positional = sound2D ? 0.f : 1.f;
    for (const auto& s : additionalGameSounds)
        if (s.soundName == name) audioSource->PlayOnce(s.sound);
}

void SoundManager::PlaySoundAtLocation(const std::string& name, const engine::Vector3& location) {
    if (audioSource) audioSource->positional = 1.f;
    for (const auto& s : additionalGameSounds)
        if (s.soundName == name) engine::AudioSource::PlayAt(s.sound, location, 1.f);
}

void SoundManager::PlayClip(const std::shared_ptr<engine::AudioClip>& clip, const engine::Vector3& position,
                            float volume, float minDistance) {
    // A sound of its own object for every hard knock: where nothing shows the race (a
    // headless run) nobody hears one either, and a field of racers would make and destroy
    // objects by the hundred.
    if (!engine::Display::shown()) return;
    engine::SceneObject* g = engine::CreateSceneObject("One shot audio");
    g->transform().SetPosition(position);
    engine::AudioSource* src = g->Add<engine::AudioSource>();
    src->autoplay = false;
    src->positional = 1.f;
    src->clip = clip;
    src->volume = volume;
    src->minDistance = minDistance;
    src->Play();
    // The object lives as long as its clip; a null clip gives a delay of 0.
    engine::Destroy(g, clip ? clip->length() : 0.f);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::SoundManager)

namespace {
// Menu buttons play their click through the scene's sound manager.
[[maybe_unused]] const bool kSoundActions = engine::UiActions::Register(
    "SoundManager", "PlaySound",
    [](engine::Component& c, const std::string& name) { static_cast<Vanta::SoundManager&>(c).PlaySound(name, true); });
}  // namespace
