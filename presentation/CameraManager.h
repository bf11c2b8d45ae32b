#pragma once
// Decides which of the scene's race cameras renders (starting grid, player, cinematic) and
// carries the scene's one audio listener along with the active camera. The minimap camera
// is not switched with the others: it is on exactly while racing.
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class Camera;
class AudioListener;
}  // namespace engine

namespace Vanta {

class CameraManager : public engine::Component {
public:
    // The scene's camera manager (empty when the scene has none).
    static inline thread_local engine::Ref<CameraManager> instance;

    engine::Ref<engine::Camera> startingGridCamera;
    engine::Ref<engine::Camera> playerCamera;     // carries the player camera's driver
    engine::Ref<engine::Camera> cinematicCamera;  // carries the trackside camera's driver
    engine::Ref<engine::Camera> minimapCamera;

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

    void ActivateStartingGridCamera();
    void ActivatePlayerCamera();
    void ActivateCinematicCamera();
    // The replay panel's camera button: cinematic → player views → cinematic.
    void SwicthBetweenReplayCameras();
    void SetAudioListerParent(engine::Transform* t);
    void AddCamerasToCameraList();
    void CreateAudioListener();

    const std::vector<engine::Ref<engine::Camera>>& CameraList() const { return cameraList; }
    engine::AudioListener* Listener() const;

    BOOST_DESCRIBE_CLASS(CameraManager, (engine::Component),
                         (startingGridCamera, playerCamera, cinematicCamera, minimapCamera), (), ())

private:
    void Activate(engine::Camera* camera);

    std::vector<engine::Ref<engine::Camera>> cameraList;  // grid, player, cinematic
    engine::Ref<engine::AudioListener> audioListener;
};

}  // namespace Vanta
