// The wheel pass: every wheel of every body, in creation order, before Bullet steps. Each
// body's suspensions push first, then its tyres (see WheelCollider.h for the model).
#include "platform/physics/WheelPass.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

// A wheel's mount point in its body's frame, through the local poses between the two: the
// same from step to step while the wheel's place on the body stays, where a way through the
// world would round differently wherever the body is.
Vector3 MountInBody(const WheelCollider& w, const Transform& body) {
    Vector3 p = w.center;
    const Transform* t = &w.transform();
    for (; t && t != &body; t = t->parent()) p = t->localRotation() * (p * t->localScale()) + t->localPosition();
    if (!t) return body.ToLocal(w.transform().ToWorld(w.center));  // not below the body
    // As the body's own frame reads it: a flat axis keeps nothing along it.
    const Vector3& s = body.localScale();
    return Vector3(s.x != 0 ? p.x : 0, s.y != 0 ? p.y : 0, s.z != 0 ? p.z : 0);
}

// Each wheel's share of the body's mass: the smallest set of shares that add up to the
// mass and balance about the centre of mass in the body's horizontal plane (the lever rule
// for two wheels, equal quarters for a symmetric car). Worked out again only when the mass,
// the centre of mass or a wheel's place on the body changes.
void SprungMasses(BodyState& b, float mass) {
    const size_t n = b.wheels.size();
    if (n == 0) return;
    if (n == 1) {
        b.wheels[0]->carriedMass = mass;
        return;
    }
    const Transform& bt = b.raw->transform();
    thread_local std::vector<Vector3> local;
    local.resize(n);
    bool same = b.sharesForMass == mass && b.sharesForCom == b.com;
    for (size_t i = 0; i < n; ++i) {
        local[i] = MountInBody(*b.wheels[i]->raw, bt);
        same = same && b.wheels[i]->carriedFor == local[i];
    }
    if (same) return;
    b.sharesForMass = mass;
    b.sharesForCom = b.com;
    for (size_t i = 0; i < n; ++i) b.wheels[i]->carriedFor = local[i];
    double A[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = local[i] - b.com;
        local[i] = p;
        const double row[3] = {1, p.x, p.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) A[r][c] += row[r] * row[c];
    }
    // A little ridge keeps a row of wheels (a bike: all x = 0) solvable.
    for (int r = 0; r < 3; ++r) A[r][r] += 1e-6;
    // Solve A·λ = (mass, 0, 0) by Cramer's rule.
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det3(A);
    double lambda[3] = {mass / static_cast<double>(n), 0, 0};
    if (std::fabs(d) > 1e-12) {
        for (int k = 0; k < 3; ++k) {
            double M[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) M[r][c] = (c == k) ? (r == 0 ? mass : 0.0) : A[r][c];
            lambda[k] = det3(M) / d;
        }
    }
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        const double m = std::max(0.0, lambda[0] + lambda[1] * local[i].x + lambda[2] * local[i].z);
        b.wheels[i]->carriedMass = static_cast<float>(m);
        total += m;
    }
    if (total <= 0)
        for (size_t i = 0; i < n; ++i) b.wheels[i]->carriedMass = mass / static_cast<float>(n);
}

// What carries a wheel: ground no steeper than 60° (its normal against world up), met by
// the tread rather than the sidewall (the axle within 60° of lying in the ground's plane).
// A wheel is round, so how far the bike pitches about the axle does not matter: judged
// against the wheel's own up axis, a bike high in a wheelie lost the road under its rear
// wheel, sank onto its frame and was thrown up when the ground came back at full
// compression, and a bike tipped toward a barrier stood its wheel on the face and climbed.
constexpr float kMaxGroundSlopeCos = 0.5f;
constexpr float kMaxCantSin = 0.866f;

// One wheel's ray result within the pass.
struct GroundPoint {
    WheelState* wheel = nullptr;
    bool active = false, grounded = false, groundDynamic = false;
    float d = 0, r = 0, load = 0;
    Vector3 up{0, 1, 0}, forward{0, 0, 1};
    RayHit hit;
    btVector3 contact{0, 0, 0}, at{0, 0, 0};
    btVector3 velocity{0, 0, 0};  // of the contact, before the tyres push
    btRigidBody* groundBody = nullptr;
};

// fmod(degrees, 360), which leaves an angle within a turn as it is: a wheel turns less
// than that in most steps.
float WrapDegrees(float degrees) { return std::fabs(degrees) < 360.f ? degrees : std::fmod(degrees, 360.f); }

btVector3 GroundVelocity(const GroundPoint& k) {
    if (!k.groundBody) return btVector3(0, 0, 0);
    return k.groundBody->getVelocityInLocalPoint(k.contact - k.groundBody->getCenterOfMassPosition());
}

}  // namespace

void WheelPass::Run(float dt) {
    for (auto& bp : world_.members.bodies) {
        BodyState& b = *bp;
        if (b.wheels.empty() || !b.inWorld) continue;
        btRigidBody& body = *b.body;
        SprungMasses(b, b.raw->mass);
        bool driven = false;
        for (WheelState* ws : b.wheels) driven |= ws->raw->driveTorque != 0;
        if (driven && !b.kinematic) body.activate(true);
        const bool simulate = !b.kinematic && body.isActive();

        // Two passes: every suspension first, then every tyre. Pushing one corner up before
        // the others would roll the body for a moment and show the tyres a sideways slip
        // that is not there.
        thread_local std::vector<GroundPoint> contacts;
        contacts.clear();
        for (WheelState* ws : b.wheels) {
            WheelCollider& w = *ws->raw;
            GroundPoint& k = contacts.emplace_back();
            k.wheel = ws;
            if (!w.enabled() || !w.sceneObject().activeWithParents()) continue;
            k.active = true;
            const Transform& t = w.transform();
            k.d = std::max(0.f, w.suspensionTravel);
            k.r = std::max(1e-3f, w.radius);
            // The wheel's world rotation once (it is worked out up the chain of parents).
            const Quaternion rotation = t.rotation();
            k.up = rotation * Vector3(0, 1, 0);
            k.forward = rotation * Vector3(0, 0, 1);
            const Vector3 mount = t.ToWorld(w.center);
            k.grounded = b.nearby.CastRay(world_, b, mount, -k.up, k.d + k.r, w.sceneObject().layer(), k.hit);
            // A barrier's face is not ground, nor is the road under a wheel on its side.
            if (k.grounded && (k.hit.normal.y < kMaxGroundSlopeCos ||
                               std::fabs(Dot(k.hit.normal, rotation * Vector3(1, 0, 0))) > kMaxCantSin))
                k.grounded = false;
            if (!simulate) continue;
            if (!k.grounded) continue;
            k.contact = ToBt(k.hit.point);
            if (const BodyState* g = k.hit.body ? Membership::StateOf(*k.hit.body) : nullptr; g && g->inWorld) {
                k.groundBody = g->body.get();
                k.groundDynamic = !g->kinematic;
            }
            const btVector3 rel = k.contact - body.getCenterOfMassPosition();
            const btVector3 v = body.getVelocityInLocalPoint(rel) - GroundVelocity(k);
            const btVector3 upBt = ToBt(k.up);
            const float compression = k.d - (k.hit.distance - k.r);
            // The damper may at most stop this corner's share of the motion within the step;
            // a stiffer one would flip the motion each step and the body would buzz.
            const float mUp = 1.f / body.computeImpulseDenominator(k.contact, upBt);
            const float maxDamper = mUp * std::fabs(v.dot(upBt)) / (dt * static_cast<float>(b.wheels.size()));
            k.load = wheel_model::SuspensionForce(w.suspensionSpring, k.d, compression, -v.dot(upBt), maxDamper);
            k.velocity = v;
            k.at = k.contact + upBt * w.forceHeight - body.getCenterOfMassPosition();
        }
        // The suspension pushes along the ground's normal: along the body's up axis, a body
        // tipped a little by its centre of mass would push itself sideways on its springs and
        // creep away while parked.
        float sprungTotal = 0;
        int groundedCount = 0;
        if (simulate) {
            for (GroundPoint& k : contacts) {
                if (!k.active || !k.grounded) continue;
                sprungTotal += k.wheel->carriedMass;
                ++groundedCount;
                if (k.load <= 0) continue;
                const btVector3 push = ToBt(k.hit.normal) * (k.load * dt);
                body.applyImpulse(push, k.at);
                if (k.groundDynamic)
                    k.groundBody->applyImpulse(-push, k.contact - k.groundBody->getCenterOfMassPosition());
            }
        }

        // Every tyre reads the body as the suspensions left it, and all push together
        // afterwards: tyres that pushed one after another would each see the body as the
        // earlier ones left it, and the first of a pair would do more of the work (the car
        // would pull toward the side whose wheel comes later). Each tyre moves only its
        // share of the body, so that together they never more than cancel a slip.
        thread_local std::vector<std::pair<btVector3, const GroundPoint*>> pushes;
        pushes.clear();
        for (GroundPoint& k : contacts) {
            WheelState* ws = k.wheel;
            if (!k.active) continue;
            WheelCollider& w = *ws->raw;
            if (!simulate) {
                // Asleep or kinematic: keep the contact and the pose, turn nothing.
                ws->grounded = k.grounded;
                ws->extension = k.grounded ? std::clamp(k.hit.distance - k.r, 0.f, k.d) : k.d;
                ws->spinAngle = WrapDegrees(ws->spinAngle + ws->spin * dt * 57.29578f);
                continue;
            }
            wheel_model::Input in;
            in.dt = dt;
            in.radius = k.r;
            in.wheelInertia = 0.5f * std::max(1e-3f, w.mass) * k.r * k.r;
            in.dampingRate = w.wheelDampingRate;
            in.driveTorque = std::isfinite(w.driveTorque) ? w.driveTorque : 0.f;
            in.brakeTorque = std::isfinite(w.brakeTorque) ? w.brakeTorque : 0.f;
            in.spin = ws->spin;
            in.forward = w.forwardFriction;
            in.sideways = w.sidewaysFriction;

            if (!k.grounded) {
                ws->grounded = false;
                ws->hitCollider.reset();
                ws->extension = k.d;
                ws->driftLong = ws->driftLat = 0;
                const wheel_model::Output out = wheel_model::Evaluate(in);
                ws->spin = out.spin;
                ws->spinAngle = WrapDegrees(ws->spinAngle + ws->spin * dt * 57.29578f);
                continue;
            }

            // Tyre frame on the ground plane, steering included.
            const Vector3 n = k.hit.normal;
            const Vector3 steered = RotationAbout(w.steerDegrees, k.up) * k.forward;
            Vector3 fwd = steered - n * Dot(steered, n);
            if (SqrMagnitude(fwd) < 1e-8f) fwd = k.forward;
            fwd = Normalized(fwd);
            const Vector3 side = Normalized(Cross(n, fwd));
            const btVector3 fwdBt = ToBt(fwd), sideBt = ToBt(side);

            const btVector3 rel = k.contact - body.getCenterOfMassPosition();
            const btVector3 v = body.getVelocityInLocalPoint(rel) - GroundVelocity(k);
            in.load = k.load;
            in.vLong = v.dot(fwdBt);
            in.vLat = v.dot(sideBt);
            const float share = sprungTotal > 0 ? ws->carriedMass / sprungTotal : 1.f / static_cast<float>(groundedCount);
            in.massLong = share / body.computeImpulseDenominator(k.contact, fwdBt);
            in.massLat = share / body.computeImpulseDenominator(k.contact, sideBt);
            // The drift grows by how the contact really moved during the last step, measured
            // before any tyre of this body pushed (the later tyres see what the earlier did).
            in.driftLong = ws->driftLong + (k.velocity.dot(fwdBt) - ws->spin * k.r) * dt;
            in.driftLat = ws->driftLat + k.velocity.dot(sideBt) * dt;
            const wheel_model::Output out = wheel_model::Evaluate(in);

            pushes.emplace_back(fwdBt * out.impulseLong + sideBt * out.impulseLat, &k);

            ws->grounded = true;
            ws->spin = out.spin;
            ws->spinAngle = WrapDegrees(ws->spinAngle + ws->spin * dt * 57.29578f);
            ws->driftLong = out.driftLong;
            ws->driftLat = out.driftLat;
            ws->extension = std::clamp(k.hit.distance - k.r, 0.f, k.d);
            ws->hit.point = k.hit.point;
            ws->hit.normal = n;
            ws->hit.forwardDir = fwd;
            ws->hit.sidewaysDir = side;
            ws->hit.force = k.load;
            ws->hit.forwardSlip = out.forwardSlip;
            ws->hit.sidewaysSlip = out.sidewaysSlip;
            ws->hitCollider = k.hit.collider;
        }
        for (const auto& [impulse, k] : pushes) {
            body.applyImpulse(impulse, k->at);
            if (k->groundDynamic) k->groundBody->applyImpulse(-impulse, k->contact - k->groundBody->getCenterOfMassPosition());
        }
    }
}

}  // namespace engine::physics_detail
