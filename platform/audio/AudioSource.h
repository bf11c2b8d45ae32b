#pragma once
// The listener and the sources. Sources keep time on the game clock: a clip plays for
// length / pitch seconds of game time and then stops by itself (unless it loops), one-shots
// likewise, and everything stands still while the time scale is 0 or the listener is
// paused. Nothing runs per frame: a source works out where it is when asked, so changing
// `pitch` mid-clip goes through its setter to keep the playhead right.
//
// Volume: `volume` is kept in 0..1 whatever is written; what is heard is
// volume × AudioListener::volume() × the volume of the source's group, music or effects
// (nothing while muted).
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Core.h"
#include "platform/ui/Property.h"

namespace engine {

class AudioListener : public Component {
public:
    // Master volume of the whole game, 0..1 (reset to 1 at every engine start).
    static float volume();
    static void SetVolume(float v);
    // The two groups a player sets apart: music, and every other sound. 0..1 each, 1 at
    // every engine start.
    static float musicVolume();
    static float effectsVolume();
    static void SetGroupVolumes(float music, float effects);
    // Pausing stops the clock of every source (except those that ignore it).
    static bool pause();
    static void SetPause(bool paused);

    BOOST_DESCRIBE_CLASS(AudioListener, (Component), (), (), ())
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool autoplay = true;  // starts when enabled, if it has a clip
    Property<float> pitch{this, &AudioSource::SetPitchThunk, 1.f};   // playback speed, > 0
    Property<float> volume{this, &AudioSource::SetVolumeThunk, 1.f};  // 0..1
    float positional = 0.f;    // 0 flat, 1 fully positional
    float minDistance = 1.f;     // metres: full volume inside
    float maxDistance = 500.f;   // metres: no more attenuation beyond
    bool mute = false;
    int priority = 128;          // 0 most important .. 256
    float doppler = 1.f;
    bool playsWhilePaused = false;
    bool music = false;          // heard at the music volume, not the effects volume

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    void Play();  // from the start of the clip (again, if it plays already)
    void Stop();  // the clip and every one-shot
    void Pause();
    void UnPause();
    // Plays `c` once over whatever else this source plays, at the source's pitch.
    void PlayOnce(std::shared_ptr<AudioClip> c, float volumeScale = 1.f);
    // The clip or a one-shot is still sounding.
    bool playing() const;
    // Seconds into the clip.
    float time() const;
    void SetTime(float seconds);
    // What the player hears from this source now, before distance (desktop mixing, tests).
    float effectiveVolume() const;
    int oneShotsPlaying() const;

    // A new object "One shot audio" at `position` playing `c` once, fully positional;
    // it is destroyed when the clip ends. Returns it (nullptr without a clip).
    static AudioSource* PlayAt(std::shared_ptr<AudioClip> c, const Vector3& position, float volume = 1.f);
    // Every source on a live object, in creation order.
    static const std::vector<AudioSource*>& all();

    BOOST_DESCRIBE_CLASS(AudioSource, (Component),
                         (clip, loop, autoplay, pitch, volume, positional, minDistance, maxDistance, mute,
                          priority, doppler, playsWhilePaused, music),
                         (), ())

private:
    friend class AudioListener;
    static void SetPitchThunk(void* self, float p);
    static void SetVolumeThunk(void* self, float v);
    bool ClockRuns() const;
    void Sync() const;  // brings clock_ up to the game clock
    double Now() const;

    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double ends;  // on this source's clock
        float volumeScale;
    };
    mutable double clock_ = 0;     // seconds of clip played since creation (at pitch)
    mutable double syncedAt_ = 0;  // game time of the last sync
    mutable std::vector<OneShot> oneShots_;
    double clipStart_ = 0;  // clock_ when the clip (re)started
    double pausedClock_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool registered_ = false;
};

}  // namespace engine
