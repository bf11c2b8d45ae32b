#pragma once
// Rays cast together from one place, as a driver's sensor sweep casts them: the bodies and
// colliders around are gathered once by a single box query, and every ray is then tested
// against those alone, and against the track's triangles along its way, instead of walking
// the whole world's broadphase and each track mesh's tree. The hits are the world ray
// query's (Physics::CastRay); only between two hits at exactly the same distance may another
// collider win.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/physics/Physics.h"

namespace engine {

class RayFan {
public:
    // Gathers the solid colliders of layers in layerMask within `reach` of centre (a cube).
    void Gather(const Vector3& centre, float reach, int layerMask = Layers::kAllLayers);
    // Gathers those within the box lo..hi; the fewer the box takes in, the cheaper the query.
    void Gather(const Vector3& lo, const Vector3& hi, int layerMask = Layers::kAllLayers);
    // The box of the segments from `from` to each of `ends`, padded against rounding: what
    // a sweep of rays from one place needs gathered.
    static void SegmentsBox(const Vector3& from, std::initializer_list<Vector3> ends, Vector3& lo, Vector3& hi);

    // As Physics::CastRay over the gathered colliders. A ray that leaves the box, or a world
    // that stepped or changed since the gathering, goes to the world query instead.
    bool CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance);

private:
    // The physics world's own records (valid with the marks below), each with the box the
    // broadphase keeps for it, so that a ray passes most of them by without looking them up.
    struct Gathered {
        const void* object;
        float lo[3], hi[3];
        template <class Vec>
        static Gathered Of(const void* object, const Vec& lo, const Vec& hi) {
            return {object, {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
        }
    };
    std::vector<Gathered> objects_;
    Vector3 lo_{0, 0, 0}, hi_{0, 0, 0};
    // The static colliders around, gathered for a box some metres wider than a sweep's and
    // kept while the sweeps stay inside it and the static world stays as it was; the bodies
    // come from the world's list of their boxes at every sweep.
    std::vector<Gathered> statics_;
    Vector3 staticsLo_{0, 0, 0}, staticsHi_{0, 0, 0};
    uint64_t staticsEpoch_ = ~uint64_t{0};
    int layerMask_ = Layers::kAllLayers;
    bool gathered_ = false;
    uint64_t step_ = 0, staticEpoch_ = 0, memberEpoch_ = 0;
};

}  // namespace engine
