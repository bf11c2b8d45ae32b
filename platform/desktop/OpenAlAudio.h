#pragma once
// The audio model heard through OpenAL: one OpenAL source per audio source, clips turned
// into buffers once, one-shots on a small pool of extra sources, and the listener at the
// scene's AudioListener. The model keeps the time (what plays, where in the clip); this
// only follows it, once per tick.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/Audio.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace engine::desktop {

class OpenAlAudio : public AudioBackend {
public:
    // Opens the default output device; false (and nothing installed) when there is none.
    static std::unique_ptr<OpenAlAudio> Open(std::string& error);
    ~OpenAlAudio() override;

    void OnPlay(AudioSource& source) override;
    void OnOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) override;
    void OnStop(AudioSource& source) override;
    void OnPause(AudioSource& source, bool paused) override;
    void OnDestroyed(AudioSource& source) override;
    void Refresh() override;

private:
    OpenAlAudio(ALCdevice* device, ALCcontext* context);
    unsigned BufferFor(const AudioClip& clip);
    unsigned SourceFor(AudioSource& source);
    void Place(unsigned al, const AudioSource& source, float volumeScale);

    ALCdevice* device_;
    ALCcontext* context_;
    std::unordered_map<const AudioClip*, unsigned> buffers_;
    std::unordered_map<const AudioSource*, unsigned> sources_;
    struct Shot {
        unsigned al = 0;
        const AudioSource* owner = nullptr;
        float volumeScale = 1;
    };
    std::vector<Shot> shots_;
};

}  // namespace engine::desktop
