#pragma once
// Ray and sphere casts against the world, honouring the layer matrix.
#include <cstdint>

#include "platform/physics/WorldRecords.h"

namespace engine::physics_detail {

struct World;

class Queries {
public:
    explicit Queries(World& world) : world_(world) {}

    // skipBody: the caster's own body; layerOfCaster ≥ 0: only what that layer collides
    // with; only: this collider alone.
    bool CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers, const BodyState* skipBody, int layerOfCaster, const ShapeState* only = nullptr);
    bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                    int layerMask);
    // First solid collider (of layers in collidesWith, not of skip) that a sphere on its way
    // runs into: only surfaces it meets at least minApproach head-on (−normal · direction)
    // count, so the ground it slides along does not. normal: the surface's, at the hit.
    bool SweepSphere(const btVector3& from, const btVector3& to, float radius, const BodyState* skip,
                     uint32_t collidesWith, float minApproach, float& fraction, btVector3& normal);

private:
    World& world_;
};

}  // namespace engine::physics_detail
