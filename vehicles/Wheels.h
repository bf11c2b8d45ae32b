#pragma once
// One per wheel collider: works out the surface under the wheel every frame (collider
// material, or the dominant terrain texture), looks it up in the scene's SurfaceManager and,
// while the wheel skids on the ground, emits skid particles, lays skidmarks and raises the
// skid sound. It also sets up its wheel's suspension for the vehicle controller.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/SurfaceManager.h"

namespace engine {
class AudioSource;
class ParticleEmitter;
class RigidBody;
class Terrain;
class TerrainData;
struct TerrainLayer;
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

    // ---- state, readable for effects and tests ----
    engine::Ref<SurfaceManager> surfaceManager;  // none: the component stays idle
    engine::WheelContact wheelHit;                   // the latest ground contact
    std::shared_ptr<engine::PhysicMaterial> currentPhysicMaterial;
    std::string currentTexture;  // dominant terrain texture under the wheel; empty off the terrain
    int lastSkid = 0;  // this wheel's last skidmark section, -1 for none
    engine::Ref<engine::Terrain> terrain;
    std::shared_ptr<engine::TerrainData> terrainData;
    const std::vector<engine::TerrainLayer>* splatPrototypes = nullptr;
    engine::Ref<engine::AudioSource> skidAudioSource;
    engine::Ref<engine::ParticleEmitter> particleToEmit;
    bool useSkidmarks = false;
    std::vector<std::string> wheelParticleChildren;
    bool grounded() const { return grounded_; }

    void OnFirstFrame() override;
    void OnFrame() override;

    BOOST_DESCRIBE_CLASS(Wheels, (engine::Component), (wheelCollider), (), ())

private:
    template <class Entry> void ApplySurface(const Entry& entry);
    void DetectPhysicMaterial();
    void DetectTerrain();
    void Emit();
    engine::Ref<engine::RigidBody> rigid_;
    engine::Ref<Skidmark> skidmarks_;  // the scene's, looked for until found
    bool grounded_ = false;
    // The touched material's name without " (Instance)", worked out when the material changes.
    const engine::PhysicMaterial* strippedFor_ = nullptr;
    std::string strippedName_;
    // The material table's entries for that name, in the table's order, and the table they
    // were looked up in: every wheel asks every frame, and the material seldom changes.
    std::vector<size_t> materialEntries_;
    const void* entriesTable_ = nullptr;
    size_t entriesTableSize_ = 0;
    // The entry whose skid particle was looked for last, and among how many children.
    const void* particleEntry_ = nullptr;
    size_t particleChildren_ = 0;
};

}  // namespace Vanta
