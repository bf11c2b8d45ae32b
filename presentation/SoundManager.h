#pragma once
// The scene's music and short sounds: it applies the stored master volume to the whole
// game, plays a playlist in order or at random, plays the race signals (countdown tick,
// start, checkpoint, speed trap) and named extra sounds such as button clicks, and spawns
// short-lived positional sounds for impacts. Every caller must allow it to be absent.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Vanta {

class SoundManager : public engine::Component {
public:
    enum class PlayMode { Order = 0, Random = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(PlayMode, Order, Random)
    enum class MusicStart { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };
    BOOST_DESCRIBE_NESTED_ENUM(MusicStart, Immediate, BeforeCountdown, AfterCountdown)

    // The race signal sounds.
    struct DefaultSounds {
        std::shared_ptr<engine::AudioClip> countdownSound;
        std::shared_ptr<engine::AudioClip> startRaceSound;
        std::shared_ptr<engine::AudioClip> checkpointSound;
        std::shared_ptr<engine::AudioClip> speedTrapSound;
        BOOST_DESCRIBE_CLASS(DefaultSounds, (), (countdownSound, startRaceSound, checkpointSound, speedTrapSound), (),
                             ())
    };

    // One named extra sound; several may share a name and then all play.
    struct AdditionalGameSounds {
        std::string soundName;
        std::shared_ptr<engine::AudioClip> sound;
        BOOST_DESCRIBE_CLASS(AdditionalGameSounds, (), (soundName, sound), (), ())
    };

    // The scene's sound manager (empty when the scene has none).
    static inline thread_local engine::Ref<SoundManager> instance;

    DefaultSounds defaultSounds;
    std::vector<AdditionalGameSounds> additionalGameSounds;
    MusicStart musicStart = MusicStart::Immediate;  // when the playlist begins
    PlayMode playMode = PlayMode::Order;
    float musicVolume = 0.25f;  // 0..1, applied every frame
    std::vector<std::shared_ptr<engine::AudioClip>> backgroundMusic;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // Master volume = the stored "MasterVolume", or 1 when none is stored.
    void SetVolume();
    void StartMusic();
    void PlayMusicTrack(int index);
    void NewRandomTrack();
    void PlayDefaultSound(const std::shared_ptr<engine::AudioClip>& c);
    void PlaySound(const std::string& name, bool sound2D);
    void PlaySoundAtLocation(const std::string& name, const engine::Vector3& location);
    void PlayClip(const std::shared_ptr<engine::AudioClip>& clip, const engine::Vector3& position, float volume,
                  float minDistance);

    engine::AudioSource* MusicSource() const;  // the playlist's source, once the music started
    int lastIndex() const { return lastIndex_; }

    BOOST_DESCRIBE_CLASS(SoundManager, (engine::Component),
                         (defaultSounds, additionalGameSounds, musicStart, playMode, musicVolume, backgroundMusic), (),
                         ())

private:
    engine::Ref<engine::AudioSource> audioSource;  // the one on this object
    engine::Ref<engine::AudioSource> bgmAudio;     // made by StartMusic
    int trackIndex = 0;
    int lastIndex_ = 0;
};

}  // namespace Vanta
