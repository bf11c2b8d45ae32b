#include "presentation/ReplaySeekBar.h"

#include "platform/ui/Control.h"
#include "replay/ReplayManager.h"

namespace Vanta {

void ReplaySeekBar::OnFirstFrame() {
    slider_ = Get<engine::Slider>();
    if (!slider_) return;
    // Only the player's drags are heard: following the replay sets the value quietly.
    slider_->changed.Connect([](float v) {
        if (ReplayManager* r = ReplayManager::instance.get()) r->Seek(v);
    });
}

void ReplaySeekBar::OnFrame() {
    if (slider_ && ReplayManager::instance) slider_->SetQuietly(ReplayManager::instance->ReplayPercent);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::ReplaySeekBar)
