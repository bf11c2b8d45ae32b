/*
 * Links two sliders to the stored volumes: a drag is written to the store, then Apply reads both
 * values back and sets the groups together.
 */
#include "presentation/SoundSettings.h"

#include "platform/audio/Audio.h"
#include "platform/store/Store.h"
#include "platform/ui/Control.h"
#include "race/SavedKeys.h"

namespace Vanta {

namespace {
// Only the two groups change: the master volume stays as it is (zero while paused).
void Apply() {
    engine::AudioListener::SetGroupVolumes(engine::Store::GetFloat(SavedKeys::MusicVolume, 1.f),
                                           engine::Store::GetFloat(SavedKeys::EffectsVolume, 1.f));
}
}  // namespace

void SoundSettings::OnFirstFrame() {
    // The handlers hold a checked reference instead of a bare this, so a slider that outlives this
    // component calls nothing.
    engine::Ref<SoundSettings> self(this);
    if (musicSlider) {
        // Set quietly and before connecting, so showing the stored value does not write it back.
        // Without a stored value the slider shows 1.
        musicSlider->SetQuietly(engine::Store::GetFloat(SavedKeys::MusicVolume, 1.f));
        musicSlider->changed.Connect([self](float v) {
            if (self) self->SetMusicVolume(v);
        });
    }
    if (effectsSlider) {
        effectsSlider->SetQuietly(engine::Store::GetFloat(SavedKeys::EffectsVolume, 1.f));
        effectsSlider->changed.Connect([self](float v) {
            if (self) self->SetEffectsVolume(v);
        });
    }
}

void SoundSettings::SetMusicVolume(float v) {
    engine::Store::SetFloat(SavedKeys::MusicVolume, v);
    Apply();
}

void SoundSettings::SetEffectsVolume(float v) {
    engine::Store::SetFloat(SavedKeys::EffectsVolume, v);
    Apply();
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::SoundSettings)
