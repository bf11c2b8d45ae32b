#include "presentation/RacerName.h"

#include <cmath>

#include "platform/core/App.h"
#include "platform/render/Camera.h"
#include "platform/render/WorldText.h"
#include "presentation/CameraManager.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Vanta {

void RacerName::Initialize() {
    if (!target) return;
    // The offset is in world axes; from now on the label moves and turns with the racer.
    transform().SetPosition(target->position() + positionOffset);
    const engine::Vector3 own = transform().worldEulerDegrees();
    transform().SetWorldEulerDegrees({own.x, target->worldEulerDegrees().y, own.z});
    transform().AttachTo(target.get(), true);
    baseScale_ = transform().localScale();
    target_stats = target->sceneObject().Get<Statistics>();
    player = engine::Scene::FindByTag("Player");
}

void RacerName::OnFrame() {
    // A label over a racer is only seen: where nothing shows the race it is left as it is.
    if (!player || !target || !engine::Display::shown()) return;
    const bool nearAndAhead = GetDistanceFromPlayer() <= visibleDistance && !IsPlayerAhead();
    bool show = false;
    switch (displayMode) {
        case DisplayMode::AlwaysDisplay: show = nearAndAhead; break;
        case DisplayMode::OnlyRankAhead: {
            const Statistics* mine = player->Get<Statistics>();
            show = nearAndAhead && target_stats && mine && mine->rank == target_stats->rank + 1;
            break;
        }
        default: return;
    }
    if (show) {
        Display();
        KeepReadable();
    }
    const RaceManager* rm = RaceManager::instance;
    const bool racing = rm && rm->_raceState == RaceManager::RaceState::Racing;
    for (engine::Transform* child : transform().children()) child->sceneObject().SetActiveFlag(racing && show);
}

void RacerName::KeepReadable() {
    // The label is sized for a view some metres away: nearer (the rear view looks back past
    // the racer ahead) it would fill the screen, farther it would shrink to a speck. Scaled
    // with its distance from the view, it keeps one size on the screen in between.
    const engine::Camera* view = nullptr;
    if (CameraManager::instance)
        for (const auto& c : CameraManager::instance->CameraList())
            if (c && c->enabled() && c->sceneObject().activeWithParents()) {
                view = c.get();
                break;
            }
    if (!view) view = engine::Camera::primary();
    if (!view) return;
    const float d = engine::Distance(transform().position(), view->transform().position());
    const float s = engine::Clamp(d / kReadableAt, 0.15f, 1.5f);
    transform().SetLocalScale(baseScale_ * s);
}

float RacerName::GetDistanceFromPlayer() const {
    if (!player) return 0.f;
    return engine::Distance(transform().position(), player->transform().position());
}

bool RacerName::IsPlayerAhead() const {
    if (!player || !target) return false;
    return player->transform().ToLocal(target->position()).z < 0.f;
}

void RacerName::Display() {
    if (target_stats) {
        if (racerPosition) racerPosition->text = std::to_string(target_stats->rank);
        if (racerName) racerName->text = target_stats->racerDetails.racerName;
    }
    // The cast drops the fraction, so 12.9 m reads "12M".
    if (racerDistance) racerDistance->text = std::to_string(static_cast<long>(GetDistanceFromPlayer())) + "M";
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::RacerName)
