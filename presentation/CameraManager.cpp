/*
 * Enables one of the starting grid, player and cinematic cameras, disables the other two, and
 * hangs the audio listener on the enabled one. Creation publishes the instance, makes the listener
 * and then fills the camera list, because Activate only touches cameras in that list. The minimap
 * camera stays outside the list and follows the race state each frame.
 */
#include "presentation/CameraManager.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "presentation/PlayerCamera.h"
#include "platform/render/Camera.h"
#include "platform/ui/Control.h"
#include "race/RaceManager.h"

namespace Vanta {

void CameraManager::OnCreate() {
    instance = this;
    CreateAudioListener();
    AddCamerasToCameraList();
}

void CameraManager::OnFrame() {
    const RaceManager* rm = RaceManager::instance;
    if (minimapCamera && rm) minimapCamera->SetEnabled(rm->_raceState == RaceManager::RaceState::Racing);
}

// Cleared only if it still points here, so a newer manager's registration survives this one's end.
void CameraManager::OnDestroyed() {
    if (instance.get() == this) instance.reset();
}

engine::AudioListener* CameraManager::Listener() const { return audioListener.get(); }

void CameraManager::CreateAudioListener() {
    engine::SceneObject* g = engine::CreateSceneObject("AudioListener");
    engine::AudioListener* mine = g->Add<engine::AudioListener>();
    // One listener in the scene: the cameras' own listeners go (at the end of this tick).
    for (engine::AudioListener* other : engine::Scene::FindAll<engine::AudioListener>(true))
        if (other != mine) engine::Destroy(other);
    audioListener = mine;
}

// Empty references are skipped and a camera already listed is not added twice, so a repeated call
// is harmless.
void CameraManager::AddCamerasToCameraList() {
    for (engine::Camera* c : {startingGridCamera.get(), playerCamera.get(), cinematicCamera.get()}) {
        if (!c) continue;
        if (std::none_of(cameraList.begin(), cameraList.end(), [c](const auto& r) { return r.get() == c; }))
            cameraList.emplace_back(c);
    }
}

// A null camera leaves the current view alone. The camera must be in cameraList: the loop disables
// every entry that does not match.
void CameraManager::Activate(engine::Camera* camera) {
    if (!camera) return;
    for (auto& entry : cameraList) {
        if (!entry) continue;
        if (entry.get() == camera) {
            entry->SetEnabled(true);
            SetAudioListerParent(&entry->transform());
        } else {
            entry->SetEnabled(false);
        }
    }
}

void CameraManager::ActivateStartingGridCamera() { Activate(startingGridCamera); }
void CameraManager::ActivatePlayerCamera() { Activate(playerCamera); }
void CameraManager::ActivateCinematicCamera() { Activate(cinematicCamera); }

// With two markers, presses during a replay go cinematic, chase, marker 0, marker 1, cinematic;
// PlayerCamera makes the last step when its cycle wraps.
void CameraManager::SwicthBetweenReplayCameras() {
    if (cinematicCamera && cinematicCamera->enabled()) {
        ActivatePlayerCamera();
        return;
    }
    if (playerCamera && playerCamera->enabled()) {
        if (auto* views = playerCamera->sceneObject().Get<PlayerCamera>()) views->SwitchCameras();
    }
}

void CameraManager::SetAudioListerParent(engine::Transform* t) {
    if (!audioListener || !t) return;
    engine::Transform& l = audioListener->transform();
    l.AttachTo(t, false);
    // Clears any offset from the previous parent, so the listener sits exactly on the camera.
    l.SetLocalPosition({0.f, 0.f, 0.f});
    l.SetLocalRotation(engine::QuaternionIdentity);
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::CameraManager)

namespace {
// The constant exists for its initialiser, which registers the action by name at startup.
[[maybe_unused]] const bool kCameraActions = engine::UiActions::Register(
    "CameraManager", "SwicthBetweenReplayCameras",
    [](engine::Component& c, const std::string&) { static_cast<Vanta::CameraManager&>(c).SwicthBetweenReplayCameras(); });
}  // namespace
