// The fast-body sweep.
#include "platform/physics/FastBodySweep.h"

#include <algorithm>
#include <optional>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

// The track and everything else that stands still, as the body's own contacts would meet
// it: solid (no triggers) and on a layer the body collides with. Other bodies are left to
// the contacts: holding a car back at where another one stood before the step would stop
// it dead instead of letting it push.
bool MayStop(const World& world, const BodyState& body, const btCollisionObject* o) {
    if (!IsStaticCollider(o)) return false;
    const ShapeState* c = static_cast<const Owner*>(o->getUserPointer())->collider;
    const uint32_t bit = LayerBit(c->layer);
    return (body.collidesWith & bit) != 0 && (world.collisionMask[c->layer & 31] & body.layerUnion) != 0;
}

struct StaticSweep final : btCollisionWorld::ClosestConvexResultCallback {
    StaticSweep(const World& world, const BodyState& body, const btVector3& from, const btVector3& to, float minApproach)
        : ClosestConvexResultCallback(from, to),
          world(world),
          body(body),
          direction((to - from).normalized()),
          minApproach(minApproach) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return MayStop(world, body, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (-n.dot(direction) < minApproach) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const World& world;
    const BodyState& body;
    btVector3 direction;
    float minApproach;  // hits met less head-on than this do not count
};

// The normal of the face of `object` that a sphere centred at `centre` touches at `point`,
// turned toward the sphere; false when no face is there.
bool FaceNormal(const btCollisionObject& object, const btVector3& centre, const btVector3& point,
                const btVector3& sweepNormal, float radius, btVector3& out) {
    btVector3 toward = point - centre;
    if (toward.length2() < 1e-8f) toward = -sweepNormal;
    toward.normalize();
    const btVector3 from = centre - toward * 0.05f, to = centre + toward * (radius + 0.1f);
    btCollisionWorld::ClosestRayResultCallback ray(from, to);
    RayTestObject(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), &object,
                  ray);
    if (!ray.hasHit()) return false;
    out = ray.m_hitNormalWorld.normalized();
    if (out.dot(toward) > 0) out = -out;
    return true;
}

// A sphere swept against a track mesh as the world's sweep does it, the same triangles in
// the same order (so that of two hits at the same distance the same one wins), except that a
// triangle whose plane the sphere's centre stays farther from than the sphere and the mesh's
// margin reach, all along its path, is passed by: the exact cast could not touch it. Most
// triangles a sweep's box takes in are the road the body travels above.
void SweepMesh(const World& world, const BodyState& body, const btSphereShape& sphere, const btTransform& fromT,
               const btTransform& toT, btCollisionObject& object, btCollisionWorld::ConvexResultCallback& result) {
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(object.getCollisionShape()));
    const btTransform& meshToWorld = object.getWorldTransform();
    const btTransform toLocal = meshToWorld.inverse();
    const btVector3 fromLocal = toLocal * fromT.getOrigin();
    const btVector3 toLocalPoint = toLocal * toT.getOrigin();

    struct Cast final : btTriangleConvexcastCallback {
        Cast(const btSphereShape& sphere, const btTransform& fromT, const btTransform& toT, const btTransform& meshToWorld,
             btScalar margin, btCollisionWorld::ConvexResultCallback& result, const btCollisionObject& object,
             const btVector3& fromLocal, const btVector3& toLocal)
            : btTriangleConvexcastCallback(&sphere, fromT, toT, meshToWorld, margin),
              result(result),
              object(object),
              fromLocal(fromLocal),
              toLocal(toLocal),
              reach(sphere.getRadius() + margin + 0.05f) {}

        void processTriangle(btVector3* t, int part, int index) override {
            btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
            const btScalar area2 = n.length2();
            if (area2 > btScalar(1e-12)) {
                n /= btSqrt(area2);
                const btScalar a = n.dot(fromLocal - t[0]), b = n.dot(toLocal - t[0]);
                if ((a > reach && b > reach) || (a < -reach && b < -reach)) return;
            }
            btTriangleConvexcastCallback::processTriangle(t, part, index);
        }
        btScalar reportHit(const btVector3& hitNormal, const btVector3& hitPoint, btScalar hitFraction, int part,
                           int index) override {
            if (hitFraction > result.m_closestHitFraction) return hitFraction;
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = part;
            info.m_triangleIndex = index;
            btCollisionWorld::LocalConvexResult hit(&object, &info, hitNormal, hitPoint, hitFraction);
            return result.addSingleResult(hit, true);
        }

        btCollisionWorld::ConvexResultCallback& result;
        const btCollisionObject& object;
        btVector3 fromLocal, toLocal;
        btScalar reach;
    };
    // Set up only once a triangle is met: the sphere mostly passes over the gathered road.
    std::optional<Cast> cast;
    auto caster = [&]() -> Cast& {
        if (!cast) {
            cast.emplace(sphere, fromT, toT, meshToWorld, mesh->getMargin(), result, object, fromLocal, toLocalPoint);
            cast->m_hitFraction = result.m_closestHitFraction;
            cast->m_allowedPenetration = 0;
        }
        return *cast;
    };
    // The sphere's box turned into the mesh's frame: a sphere's is its radius all round.
    const btScalar radius = sphere.getRadius();
    const btVector3 boxLo(-radius, -radius, -radius), boxHi(radius, radius, radius);
    // The triangles the body's wheel rays keep around it, when the sweep stays among them:
    // the same triangles in the same order as the mesh's tree would hand out.
    btVector3 pathLo = fromLocal, pathHi = fromLocal;
    pathLo.setMin(toLocalPoint);
    pathHi.setMax(toLocalPoint);
    btVector3 worldLo = fromT.getOrigin(), worldHi = fromT.getOrigin();
    worldLo.setMin(toT.getOrigin());
    worldHi.setMax(toT.getOrigin());
    const btScalar around = sphere.getRadius() + mesh->getMargin() + 0.05f;
    const btVector3 reach(around, around, around);
    const bool cached = body.nearby.ForEachTriangle(world, &object, worldLo - reach, worldHi + reach, pathLo + boxLo,
                                                    pathHi + boxHi, [&](const CachedTriangle& t) {
                                                        btVector3 v[3] = {t.v[0], t.v[1], t.v[2]};
                                                        caster().processTriangle(v, t.part, t.index);
                                                    });
    if (!cached) mesh->performConvexcast(&caster(), fromLocal, toLocalPoint, boxLo, boxHi);
}

}  // namespace

// Bullet sweeps only single convex shapes, and a body here is a compound: so the world
// sweeps spheres a little smaller than the body's thinnest half-size along each fast body's
// step itself, one from its centre of mass and one from each corner of its box (at half its
// height, inset by the sphere) that leads the move. A sphere at the centre alone lets a car
// that meets a barrier nose first push its nose two metres into it before the sweep sees
// the wall, and the contacts then finish pushing it through. Spheres rather than the box
// itself: a box swept along a surface it nearly touches meets that surface's triangle edges
// with a normal that points anywhere, and would be stopped dead on a flat road. Only a
// surface the body runs into faster than the contacts of one step can catch counts (its
// move into the surface exceeds half the sphere): the ground a car rolls or slides along,
// or a wall it brushes, never does. After the step a body that went past such a surface is
// put back onto it, and the part of its velocity that goes into the surface is taken away,
// so that it moves as fast as it says; along the surface it moves on. The next step's
// contact then stops or deflects it, and a fast car cannot skip into a wall.
void FastBodySweep::Before(float dt) {
    sweeps_.clear();
    for (auto& bp : world_.members.bodies) {
        BodyState& b = *bp;
        if (!b.inWorld || b.kinematic || b.ccdRadius <= 0 || !b.body->isActive()) continue;
        const btVector3 move = b.body->getLinearVelocity() * dt;
        const float len = move.length();
        const float r = b.ccdRadius;
        if (len <= r * 0.5f) continue;
        const btTransform& pose = b.body->getCenterOfMassTransform();
        const btVector3 from = pose.getOrigin();
        // The colliders' box in the body's own frame (the compound sits at the centre of mass).
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 mid = (lo + hi) * 0.5f;
        const btVector3 inset((hi.x() - lo.x()) * 0.5f - r, 0, (hi.z() - lo.z()) * 0.5f - r);
        btSphereShape sphere(r);
        float best = 2;
        btVector3 normal(0, 0, 0);
        const btVector3 dir = move / len;
        const float minApproach = 0.5f * r / len;

        // Where the spheres start: the centre, and the box's corners that lead the move.
        btVector3 starts[5];
        int count = 0;
        starts[count++] = from;
        if (inset.x() > 0.01f || inset.z() > 0.01f) {
            for (const float sx : {-1.f, 1.f})
                for (const float sz : {-1.f, 1.f}) {
                    const btVector3 corner = pose * btVector3(mid.x() + sx * inset.x(), mid.y(), mid.z() + sz * inset.z());
                    if ((corner - from).dot(move) > 0) starts[count++] = corner;
                }
        }
        // The sphere's own box, as the world's sweep takes it (its radius all round), and all
        // the spheres' paths in one box (a little padded against rounding) for one query.
        const btScalar radius = sphere.getRadius();
        const btVector3 sphereLo(-radius, -radius, -radius), sphereHi(radius, radius, radius);
        btVector3 pathLo = starts[0], pathHi = starts[0];
        for (int i = 0; i < count; ++i) {
            pathLo.setMin(starts[i]);
            pathLo.setMin(starts[i] + move);
            pathHi.setMax(starts[i]);
            pathHi.setMax(starts[i] + move);
        }
        const btVector3 pad(0.01f, 0.01f, 0.01f);
        Gather(b, pathLo + sphereLo - pad, pathHi + sphereHi + pad);
        if (candidates_.empty()) continue;

        auto sweep = [&](const btVector3& at) {
            const btTransform fromT(btQuaternion::getIdentity(), at), toT(btQuaternion::getIdentity(), at + move);
            StaticSweep cb(world_, b, at, at + move, minApproach);
            // The broadphase's own test of the sphere's path against each box, set up as the
            // world's sweep sets it up: it decides which objects that sweep looks at.
            const btVector3 path = toT.getOrigin() - fromT.getOrigin();
            const btVector3 rayDir = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
            btVector3 inverse;
            unsigned int signs[3];
            for (int k = 0; k < 3; ++k) {
                inverse[k] = rayDir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / rayDir[k];
                signs[k] = inverse[k] < 0;
            }
            const btScalar lambdaMax = rayDir.dot(path);
            for (const Candidate& c : candidates_) {
                if (cb.m_closestHitFraction == 0) break;
                const btVector3 bounds[2] = {c.lo - sphereHi, c.hi - sphereLo};
                btScalar tmin = 1;
                if (!btRayAabb2(at, inverse, signs, bounds, tmin, 0, lambdaMax)) continue;
                if (IsStaticMesh(c.object))
                    SweepMesh(world_, b, sphere, fromT, toT, *c.object, cb);
                else
                    btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, c.object, c.object->getCollisionShape(),
                                                        c.object->getWorldTransform(), cb, 0);
            }
            if (!cb.hasHit() || cb.m_closestHitFraction >= best) return;
            // The sweep's normal is only as good as its last closest points: near a triangle's
            // edge it may lean far off the face, and holding the body against that slant
            // would turn its speed along a flat road into a leap. The face the sphere touches,
            // as a ray from its centre finds it, decides.
            btVector3 face;
            if (!FaceNormal(*cb.m_hitCollisionObject, at + move * cb.m_closestHitFraction, cb.m_hitPointWorld,
                            cb.m_hitNormalWorld, r, face))
                return;
            if (-face.dot(dir) < minApproach) return;
            best = cb.m_closestHitFraction;
            normal = face;
        };
        for (int i = 0; i < count; ++i) sweep(starts[i]);
        if (best > 1) continue;
        sweeps_.push_back({&b, from, dir, std::max(0.f, best * len - 0.01f), normal});
    }
}

void FastBodySweep::Gather(BodyState& body, const btVector3& lo, const btVector3& hi) {
    // The static world changes seldom and a body moves a metre a step at most: the statics
    // around are asked of the broadphase only when the sweeps leave the box they were
    // gathered for, which reaches ahead along the body's motion too: at racing speed the
    // sweeps stay inside for many steps, where a box as deep behind as ahead was left after
    // two. A larger box hands out the same statics in the same order.
    StaticsAround& around = body.sweepStatics;
    if (around.epoch != world_.staticEpoch || !BoxWithin(lo, hi, around.lo, around.hi)) {
        constexpr float kMargin = 3.f, kLookAhead = 0.4f;  // m, s (20 m at racing speed)
        const btVector3 ahead = body.body->getLinearVelocity() * kLookAhead;
        around.lo = lo - btVector3(kMargin, kMargin, kMargin);
        around.hi = hi + btVector3(kMargin, kMargin, kMargin);
        around.lo.setMin(around.lo + ahead);
        around.hi.setMax(around.hi + ahead);
        around.epoch = world_.staticEpoch;
        around.objects.clear();
        ForEachStaticCollider(*world_.broadphase, around.lo, around.hi,
                              [&](const btCollisionObject* o, const btVector3& boxLo, const btVector3& boxHi) {
                                  around.objects.push_back({const_cast<btCollisionObject*>(o), boxLo, boxHi});
                              });
    }
    // Those the body collides with whose box meets this step's sweeps, as the broadphase
    // would hand them out for that box.
    candidates_.clear();
    for (const StaticsAround::Object& s : around.objects)
        if (BoxesOverlap(lo, hi, s.lo, s.hi) && MayStop(world_, body, s.object))
            candidates_.push_back({s.object, s.lo, s.hi});
}

void FastBodySweep::After() {
    for (const Sweep& s : sweeps_) {
        btRigidBody& body = *s.body->body;
        btTransform t = body.getWorldTransform();
        // How far the body went past the surface, measured along its normal: only that is
        // taken back, so a body glancing off a barrier keeps sliding along it.
        const btVector3 stop = s.from + s.dir * s.allowed;
        const float depth = -(t.getOrigin() - stop).dot(s.normal);
        if (depth <= 0) continue;
        t.setOrigin(t.getOrigin() + s.normal * depth);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        const btVector3 v = body.getLinearVelocity();
        const float into = v.dot(s.normal);
        if (into < 0) body.setLinearVelocity(v - s.normal * into);
        world_.world->updateSingleAabb(&body);
    }
    sweeps_.clear();
}

}  // namespace engine::physics_detail
