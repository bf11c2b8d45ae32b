/*
 * Plays the audio model's sources through OpenAL. Play, stop and pause calls act at once on an
 * OpenAL source kept per audio source, or on a fixed pool of voices for one-shots, and Refresh
 * then brings the listener, placing and play state back in line with the model. The maps and the
 * pool hold plain addresses that Refresh follows, so OnDestroyed has to run before an audio
 * source's memory goes.
 */
#include "platform/desktop/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace engine::desktop {

namespace {
constexpr int kShotSources = 24;
}

// Each failure gives back what was already made, sets error and returns null. An object therefore
// exists only with its context current, which the constructor's OpenAL calls depend on.
std::unique_ptr<OpenAlAudio> OpenAlAudio::Open(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound output device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound device would not start";
        return nullptr;
    }
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(device, context));
}

OpenAlAudio::OpenAlAudio(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    // Gain is full up to the reference distance and falls as its inverse beyond: with a minimum of
    // 5, a listener 10 away hears 5 / 10 = half. Past the maximum distance it falls no further.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    shots_.resize(kShotSources);
    for (Shot& s : shots_) alGenSources(1, &s.al);
}

OpenAlAudio::~OpenAlAudio() {
    // Sources go before buffers because OpenAL refuses to delete a buffer still attached to a
    // source, and the context goes last because the deletes need it current.
    for (auto& [k, s] : sources_) alDeleteSources(1, &s);
    for (Shot& s : shots_) alDeleteSources(1, &s.al);
    for (auto& [k, b] : buffers_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

// A clip is converted on its first use and then found by its address, so later changes to its
// samples are not heard.
unsigned OpenAlAudio::BufferFor(const AudioClip& clip) {
    auto it = buffers_.find(&clip);
    if (it != buffers_.end()) return it->second;
    const std::vector<float>& data = clip.data();
    std::vector<int16_t> pcm(data.size());
    // A sample of 0.5 becomes 16000. Without the clamp, samples well beyond 1 would not fit in 16
    // bits.
    for (size_t i = 0; i < data.size(); ++i) pcm[i] = static_cast<int16_t>(std::clamp(data[i], -1.f, 1.f) * 32000.f);
    unsigned b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip.frequency);
    buffers_[&clip] = b;
    return b;
}

unsigned OpenAlAudio::SourceFor(AudioSource& source) {
    auto it = sources_.find(&source);
    if (it != sources_.end()) return it->second;
    unsigned s = 0;
    alGenSources(1, &s);
    sources_[&source] = s;
    return s;
}

void OpenAlAudio::Place(unsigned al, const AudioSource& source, float volumeScale) {
    const bool positional = source.positional >= 0.5f;
    // A source that is not positional sits at the origin relative to the listener, so neither
    // distance nor direction alters it.
    alSourcei(al, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
    const Vector3 p = positional ? source.transform().position() : Vector3(0, 0, 0);
    // OpenAL's space is right handed: our Z forward is its -Z.
    alSource3f(al, AL_POSITION, p.x, p.y, -p.z);
    alSourcef(al, AL_REFERENCE_DISTANCE, std::max(0.01f, source.minDistance));
    alSourcef(al, AL_MAX_DISTANCE, std::max(source.minDistance, source.maxDistance));
    alSourcef(al, AL_GAIN, source.effectiveVolume() * volumeScale);
    // Pitch follows the clock: pitch 1 at half speed plays at 0.5, and slower clocks stay at that
    // floor.
    alSourcef(al, AL_PITCH, std::clamp(static_cast<float>(source.pitch) * std::max(0.01f, Clock::scale()), 0.5f, 2.f));
}

void OpenAlAudio::OnPlay(AudioSource& source) {
    if (!source.clip || source.clip->samples == 0) return;
    const unsigned al = SourceFor(source);
    // OpenAL rejects a new buffer on a source that is playing or paused, so it is stopped first.
    alSourceStop(al);
    alSourcei(al, AL_BUFFER, static_cast<ALint>(BufferFor(*source.clip)));
    alSourcei(al, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    Place(al, source, 1.f);
    alSourcef(al, AL_SEC_OFFSET, source.time());
    alSourcePlay(al);
}

void OpenAlAudio::OnOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) {
    if (clip.samples == 0) return;
    // The oldest finished pool voice, else the first one.
    Shot* pick = &shots_.front();
    // With every voice sounding, pick stays on the first, whose sound is cut off.
    for (Shot& s : shots_) {
        ALint state = 0;
        alGetSourcei(s.al, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            pick = &s;
            break;
        }
    }
    alSourceStop(pick->al);
    alSourcei(pick->al, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
    alSourcei(pick->al, AL_LOOPING, AL_FALSE);
    pick->owner = &source;
    pick->volumeScale = volumeScale;
    Place(pick->al, source, volumeScale);
    alSourcePlay(pick->al);
}

void OpenAlAudio::OnStop(AudioSource& source) {
    if (auto it = sources_.find(&source); it != sources_.end()) alSourceStop(it->second);
    for (Shot& s : shots_)
        if (s.owner == &source) {
            alSourceStop(s.al);
            s.owner = nullptr;
        }
}

void OpenAlAudio::OnPause(AudioSource& source, bool paused) {
    auto it = sources_.find(&source);
    if (it == sources_.end()) return;
    // Resuming asks the model first, so a source stopped while paused stays silent.
    if (paused) alSourcePause(it->second);
    else if (source.playing()) alSourcePlay(it->second);
}

void OpenAlAudio::OnDestroyed(AudioSource& source) {
    OnStop(source);
    if (auto it = sources_.find(&source); it != sources_.end()) {
        alDeleteSources(1, &it->second);
        sources_.erase(it);
    }
    for (Shot& s : shots_)
        if (s.owner == &source) s.owner = nullptr;
}

void OpenAlAudio::Refresh() {
    alListenerf(AL_GAIN, AudioListener::volume());
    if (AudioListener* l = Scene::FindFirst<AudioListener>()) {
        const Transform& t = l->transform();
        const Vector3 p = t.position(), f = t.forward(), u = t.up();
        alListener3f(AL_POSITION, p.x, p.y, -p.z);
        // OpenAL takes the forward vector, then the up vector, both with Z turned round like the
        // positions.
        const float orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    // The world stands still (pause, replay pause): so does its sound.
    const bool frozen = Clock::scale() <= 0.f || AudioListener::pause();
    for (auto& [source, al] : sources_) {
        ALint state = 0;
        alGetSourcei(al, AL_SOURCE_STATE, &state);
        const bool should = source->playing() && source->isRunning() && !(frozen && !source->playsWhilePaused);
        if (should) {
            Place(al, *source, 1.f);
            // Only a paused voice is started again here; one that has run out stays silent until
            // OnPlay.
            if (state == AL_PAUSED) alSourcePlay(al);
        } else if (state == AL_PLAYING) {
            // Pausing keeps the place in the clip for when the world moves again, while stopping
            // gives it up.
            if (frozen && source->playing()) alSourcePause(al);
            else alSourceStop(al);
        }
    }
    for (Shot& s : shots_)
        if (s.owner) {
            ALint state = 0;
            alGetSourcei(s.al, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && state != AL_PAUSED) s.owner = nullptr;
            else Place(s.al, *s.owner, s.volumeScale);
        }
}

}  // namespace engine::desktop
