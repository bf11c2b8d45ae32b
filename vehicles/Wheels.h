#pragma once
// One per wheel collider: works out the surface under the wheel every frame (collider
// material, or the dominant terrain texture), looks it up in the scene's SurfaceManager and,
// while the wheel skids on the ground, emits skid particles, lays skidmarks and raises the
// skid sound. It also sets up its wheel's suspension for the vehicle controller.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "vehicles/SurfaceManager.h"

namespace engine {
class WheelCollider;
class AudioSource;
class ParticleEmitter;
class Terrain;
class TerrainData;
}  // namespace engine

namespace Vanta {

class Skidmark;

class Wheels : public engine::Component {
public:
    engine::Ref<engine::WheelCollider> wheelCollider;  // the wheel on this object (found when empty)

    // Written by the vehicle controller's slip check every frame, and by off-road surfaces.
    bool shouldEmit = false;
    // The last matched surface is a penalty surface (read by the car).
    bool wheelOnPenaltySurface = false;

    // Suspension and wheel set-up on the vehicle controller's request: spring and damper
    // (target position kept), wheel mass, damping rate 1.
    void SetupWheelCollider(float mass, float spring, float damper);

    // Index of the dominant terrain layer at a world position: the largest weight of the one
    // weight-map cell under it, the first among equals, layer 0 when all are zero.
    static int DominantTerrainLayer(const engine::Terrain& terrain, const engine::Vector3& worldPosition);

    // ---- state, readable for effects and tests ----
    engine::Ref<SurfaceManager> surfaceManager;
    std::shared_ptr<engine::PhysicMaterial> currentPhysicMaterial;
    std::shared_ptr<engine::Texture> currentTexture;
    engine::Ref<Skidmark> skidmarks;
    int lastSkid = 0;  // this wheel's last skidmark section, -1 for none
    engine::Ref<engine::AudioSource> skidAudioSource;
    engine::Ref<engine::ParticleEmitter> particleToEmit;
    bool useSkidmarks = false;
    std::vector<std::string> wheelParticleChildren;

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(Wheels, (engine::Component), (wheelCollider), (), ())
};

}  // namespace Vanta
