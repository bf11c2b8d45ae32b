#pragma once
// The scene's table of driving surfaces: what a wheel does on each collider material and on
// each terrain texture (skid particles and sound, skidmarks, off-road, penalty).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class AudioClip;
struct PhysicMaterial;
}  // namespace engine

namespace Vanta {

class SurfaceManager : public engine::Component {
public:
    enum class SurfaceType { OnRoad = 0, OffRoad = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(SurfaceType, OnRoad, OffRoad)

    // A terrain layer texture and what a wheel does on it.
    struct TerrainSurface {
        std::string surfaceName;  // for designers only
        SurfaceType surfaceType = SurfaceType::OnRoad;  // OffRoad makes a fast wheel skid
        std::string texture;  // name of the terrain layer texture this entry stands for
        engine::Ref<engine::SceneObject> skidParticle;   // particle template; may be empty
        std::shared_ptr<engine::AudioClip> skidSound;   // may be empty
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
        BOOST_DESCRIBE_CLASS(TerrainSurface, (),
                             (surfaceName, surfaceType, texture, skidParticle, skidSound, allowSkidmark,
                              isPenaltySurface),
                             (), ())
    };

    // A collider material (matched by name) and what a wheel does on it.
    struct PhysicMaterialSurface {
        std::string surfaceName;
        SurfaceType surfaceType = SurfaceType::OnRoad;
        std::shared_ptr<engine::PhysicMaterial> physicMaterial;
        engine::Ref<engine::SceneObject> skidParticle;
        std::shared_ptr<engine::AudioClip> skidSound;
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
        BOOST_DESCRIBE_CLASS(PhysicMaterialSurface, (),
                             (surfaceName, surfaceType, physicMaterial, skidParticle, skidSound, allowSkidmark,
                              isPenaltySurface),
                             (), ())
    };

    std::vector<TerrainSurface> terrainSurfaceTypes;
    std::vector<PhysicMaterialSurface> physicMaterialSurface;

    BOOST_DESCRIBE_CLASS(SurfaceManager, (engine::Component), (terrainSurfaceTypes, physicMaterialSurface), (), ())
};

}  // namespace Vanta
