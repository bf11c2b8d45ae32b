#pragma once
// Where the sound goes. The headless backend is silent (the sources keep time by
// themselves); the desktop one mixes with OpenAL, hearing of every start and stop and
// updating positions and gains once per tick in the engine's AudioUpdate phase.
#include <memory>

namespace engine {

class AudioSource;
class AudioClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void OnPlay(AudioSource& source) { (void)source; }
    virtual void OnOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) {
        (void)source, (void)clip, (void)volumeScale;
    }
    virtual void OnStop(AudioSource& source) { (void)source; }
    virtual void OnPause(AudioSource& source, bool paused) { (void)source, (void)paused; }
    virtual void OnDestroyed(AudioSource& source) { (void)source; }
    // Once per tick: positions, gains, pitches.
    virtual void Refresh() {}

    // The installed backend (never null while the engine runs; headless by default).
    static AudioBackend& current();
    // Takes effect at once; nullptr puts the headless backend back.
    static void Set(std::unique_ptr<AudioBackend> backend);
};

}  // namespace engine
