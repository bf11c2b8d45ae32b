// The shipped vehicle templates: every player vehicle has its computer-driven twin, each
// loads whole, and each drives straight, level and stable on a flat road.
#include <cmath>

#include "control/OpponentControl.h"
#include "control/PlayerControl.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/ParticleEmitter.h"
#include "presentation/RacerPaint.h"
#include "race/Statistics.h"
#include "tests/vehicles/VehicleRig.h"

namespace vanta_test {
namespace {

using Vanta::VehicleController;

// The tests read the vehicle names from the PlayerVehicles folder at run time, so a template added
// there is covered without an edit here. Each must have a computer-driven counterpart in
// Opponents, under the same name with "_AI" appended.
class TemplatesTest : public EngineFixture {
protected:
    void SetUp() override {
        // At 0.02 s a frame, the frame counts below read as time: Frames(50) is one second and
        // Frames(400) is eight. Changing this value changes how long every drive and settling
        // pause lasts.
        config.frameTime = 0.02f;
        EngineFixture::SetUp();
    }
};

// Loads both templates of a name and puts them through the same checks, then looks at the wiring
// and mass of the player's one by controller kind. A failed ASSERT ends the whole test at that
// vehicle, while a failed EXPECT lets the remaining ones be checked too.
TEST_F(TemplatesTest, EveryPlayerVehicleLoadsWithItsPartsAndHasAComputerDrivenTwin) {
    const auto names = engine::Content::List("PlayerVehicles");
    ASSERT_GE(names.size(), 4u);
    int bikes = 0, cars = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        engine::SceneObject* player = engine::Content::LoadTemplate("PlayerVehicles/" + name);
        engine::SceneObject* opponent = engine::Content::LoadTemplate("Opponents/" + name + "_AI");
        ASSERT_TRUE(player && opponent);
        EXPECT_EQ(player->tag, "Player");
        EXPECT_EQ(opponent->tag, "Opponent");
        // Exactly one kind of driver may sit on a template: with both, two components would be
        // there to steer the same vehicle.
        EXPECT_TRUE(player->Get<Vanta::PlayerControl>() && !player->Get<Vanta::OpponentControl>());
        EXPECT_TRUE(opponent->Get<Vanta::OpponentControl>() && !opponent->Get<Vanta::PlayerControl>());
        for (engine::SceneObject* t : {player, opponent}) {
            auto* stats = t->Get<Vanta::Statistics>();
            ASSERT_TRUE(stats);
            EXPECT_FALSE(stats->racerDetails.vehicleName.empty());
            EXPECT_TRUE(t->Get<engine::RigidBody>());
            // Asking for the base class finds the bike and the car controller alike, so the shared
            // lights, sounds and nitro parts need only one set of checks.
            auto* c = t->Get<VehicleController>();
            ASSERT_TRUE(c);
            EXPECT_TRUE(c->brakelightGroup && c->nitroGroup && c->engineAudioSource && c->nitroAudioSource);
            EXPECT_TRUE(c->engineSound && c->nitroSound);
            EXPECT_FALSE(c->nitroGroup->transform().children().empty());
            EXPECT_TRUE(c->nitroGroup->FindInChildren<engine::ParticleEmitter>(true));
            // Every wheel collider carries its Wheels, and the references point into the template.
            for (auto* wc : t->FindAllInChildren<engine::WheelCollider>(true)) {
                EXPECT_TRUE(wc->Get<Vanta::Wheels>());
                EXPECT_EQ(&wc->transform().root(), &t->transform());
            }
        }
        // The mass bounds are inclusive and far apart for the two kinds; the 250 kg bike and 1200
        // kg car built in VehicleRig.h fall inside them.
        if (auto* bike = player->Get<Vanta::Motorbike_Controller>()) {
            ++bikes;
            EXPECT_TRUE(bike->frontWheelCollider && bike->rearWheelCollider && bike->frontWheelTransform &&
                        bike->rearWheelTransform && bike->chassis && bike->handlebars);
            EXPECT_GE(player->Get<engine::RigidBody>()->mass, 200.f);
            EXPECT_LE(player->Get<engine::RigidBody>()->mass, 300.f);
        } else if (auto* car = player->Get<Vanta::Car_Controller>()) {
            ++cars;
            EXPECT_TRUE(car->FL_WheelCollider && car->FR_WheelCollider && car->RL_WheelCollider &&
                        car->RR_WheelCollider && car->FL_Wheel && car->FR_Wheel && car->RL_Wheel && car->RR_Wheel &&
                        car->steeringWheel);
            EXPECT_GE(player->Get<engine::RigidBody>()->mass, 1000.f);
            EXPECT_LE(player->Get<engine::RigidBody>()->mass, 1500.f);
        }
    }
    // Four names alone would be satisfied by four cars, so each kind has its own minimum.
    EXPECT_GE(bikes, 2);
    EXPECT_GE(cars, 2);
}

// What a player sees of each vehicle: a shaped, painted body (not the plain box), a rim on
// every drawn wheel (a child of the wheel, so it turns and steers with it), head lights that
// light the road at night and brake lights.
TEST_F(TemplatesTest, EveryVehicleIsDrawnWithAShapedBodyRimsOnItsWheelsAndLights) {
    for (const std::string& name : engine::Content::List("PlayerVehicles")) {
        SCOPED_TRACE(name);
        engine::SceneObject* t = engine::Content::LoadTemplate("PlayerVehicles/" + name);
        ASSERT_TRUE(t);
        // Stays empty when the template has neither controller, which the assertion after the two
        // lookups turns into a failure instead of a loop that checks nothing.
        std::vector<engine::Transform*> wheels;
        if (auto* bike = t->Get<Vanta::Motorbike_Controller>()) wheels = {bike->frontWheelTransform.get(), bike->rearWheelTransform.get()};
        if (auto* car = t->Get<Vanta::Car_Controller>())
            wheels = {car->FL_Wheel.get(), car->FR_Wheel.get(), car->RL_Wheel.get(), car->RR_Wheel.get()};
        ASSERT_FALSE(wheels.empty());
        for (engine::Transform* w : wheels) {
            ASSERT_TRUE(w);
            engine::MeshDrawer* rim = nullptr;
            // Only direct children count, so a rim hung on the chassis or deeper down is not
            // found. If several children are called "Rim", the last one is used.
            for (engine::Transform* k : w->children())
                if (k->sceneObject().name == "Rim") rim = k->sceneObject().Get<engine::MeshDrawer>();
            ASSERT_TRUE(rim && rim->mesh) << w->sceneObject().name << " has no rim";
            // The triangle list holds three indices per triangle, so passing takes at least 41
            // triangles, or 123 indices.
            EXPECT_GT(rim->mesh->triangles.size() / 3, 40u) << "a rim with spokes, that shows the wheel turning";
        }
        auto* paint = t->Get<Vanta::RacerPaint>();
        ASSERT_TRUE(paint && !paint->paintedParts.empty());
        // Tracks the most detailed painted part, since small plain parts may be painted as well.
        // Empty entries and parts without a drawer are skipped, and a drawer without a mesh counts
        // as 0. A plain box has 12 triangles, well short of the 61 needed.
        size_t most = 0;
        for (const auto& part : paint->paintedParts)
            if (auto* d = part ? part->sceneObject().Get<engine::MeshDrawer>() : nullptr)
                most = std::max(most, d->mesh ? d->mesh->triangles.size() / 3 : 0);
        EXPECT_GT(most, 60u) << "the painted body is shaped, not a box";
        bool headlight = false;
        // One spot light anywhere below the root is enough; lights of other types leave the flag
        // as it was.
        for (auto* l : t->FindAllInChildren<engine::Light>(true)) headlight |= l->lightType == engine::Light::Type::Spot;
        EXPECT_TRUE(headlight);
        auto* c = t->Get<VehicleController>();
        ASSERT_TRUE(c && c->brakelightGroup);
        EXPECT_TRUE(c->brakelightGroup->FindInChildren<engine::MeshDrawer>(true));
    }
}

// Full throttle for 8 s, then a second of gentle turn at half throttle: upright, on line, fast, and
// turning the way it is steered. The drivers are taken off so that only these inputs act.
TEST_F(TemplatesTest, EveryVehicleDrivesStraightAndTurnsStablyOnAFlatRoad) {
    // Three tiles reach from z = -200 to z = 1000. Starting at z = -150, a vehicle has 1150 m
    // ahead of it for the nine seconds of driving, so it would have to average about 128 m/s to
    // run off the end.
    MakeLongRoad(3, 600.f);
    const auto names = engine::Content::List("PlayerVehicles");
    std::vector<VehicleController*> vehicles;
    float x = -30.f;
    for (const std::string& name : names) {
        engine::SceneObject* t = engine::Content::LoadTemplate("PlayerVehicles/" + name);
        ASSERT_TRUE(t);
        engine::SceneObject* v = engine::Copy(*t, Vector3(x, 0.75f, -150.f), engine::QuaternionIdentity);
        // Removed at once, before any frame has run, so the inputs set below stay as written until
        // the test changes them.
        engine::DestroyImmediate(v->Get<Vanta::PlayerControl>());
        auto* c = v->Get<VehicleController>();
        c->controllable = true;
        vehicles.push_back(c);
        // The 20 m lanes keep the vehicles apart, as all of them drive at the same time.
        x += 20.f;
    }
    // One second without throttle lets the drop from 0.75 m die out before the run starts.
    Frames(50);
    for (auto* c : vehicles) c->motorInput = 1.f;
    Frames(400);
    for (size_t k = 0; k < vehicles.size(); ++k) {
        VehicleController* c = vehicles[k];
        SCOPED_TRACE(names[k]);
        // The dot product is the cosine of the tilt: 0.98 allows about 11 degrees from upright.
        EXPECT_GT(engine::Dot(c->transform().up(), engine::Vec3::up), 0.98f);
        // The copies start with no rotation, so the yaw is itself the drift off the line.
        EXPECT_NEAR(engine::AngleDifference(0.f, c->transform().worldEulerDegrees().y), 0.f, 5.f);  // a driver corrects this much
        EXPECT_GT(c->currentSpeed, 30.f);
        // The turn is set up here for each vehicle in the same pass, but no time goes by until the
        // loop is over, so all of them turn for the same second.
        c->motorInput = 0.5f;
        c->steerInput = 0.3f;
    }
    Frames(50);
    for (size_t k = 0; k < vehicles.size(); ++k) {
        SCOPED_TRACE(names[k]);
        // Looser than on the straight, about 26 degrees, to leave room for leaning or rolling in
        // the turn.
        EXPECT_GT(engine::Dot(vehicles[k]->transform().up(), engine::Vec3::up), 0.9f);
        const float turned = engine::AngleDifference(0.f, vehicles[k]->transform().worldEulerDegrees().y);
        EXPECT_GT(turned, 5.f);  // to the right, as steered,
        EXPECT_LT(turned, 120.f);  // and not spun round
    }
}

// The rays a racer looks ahead with (the slipstream ray, the computer driver's centre
// sensor) find every kind of vehicle in front of every kind, at the grid's row spacing.
TEST_F(TemplatesTest, SlipstreamAndSensorRaysHitEveryVehicleAhead) {
    // The road spans 150 m to either side and each pair moves 6 m along x from -40. Five templates
    // make 25 pairs, the last at x = 104; with six, the 36th would stand at x = 170, off the road,
    // so widen it first.
    MakeLongRoad(1, 300.f);
    const auto names = engine::Content::List("PlayerVehicles");
    constexpr float kRowSpacing = 8.f;
    float x = -40.f;
    for (const std::string& behindName : names) {
        for (const std::string& aheadName : names) {
            SCOPED_TRACE(behindName + " behind " + aheadName);
            engine::SceneObject* behind =
                engine::Copy(*engine::Content::LoadTemplate("Opponents/" + behindName + "_AI"), Vector3(x, 0.75f, -20.f),
                             engine::QuaternionIdentity);
            engine::SceneObject* ahead = engine::Copy(*engine::Content::LoadTemplate("Opponents/" + aheadName + "_AI"),
                                                      Vector3(x, 0.75f, -20.f + kRowSpacing), engine::QuaternionIdentity);
            x += 6.f;
            Frames(50);  // settled on their springs
            auto* c = behind->Get<VehicleController>();
            auto* ai = behind->Get<Vanta::OpponentControl>();
            ASSERT_TRUE(c && ai);
            const engine::Transform& t = behind->transform();
            struct Ray {
                const char* name;
                float height, length;
            };
            // Heights and lengths are taken from the rear vehicle's own components, so retuning a
            // template is tested with its new values.
            for (const Ray& r : {Ray{"slipstream", c->slipstreamRayHeight, c->slipstreamRayLength},
                                 Ray{"sensor", ai->sensorHeight, ai->forwardDistance}}) {
                engine::RayHit hit;
                const bool found =
                    engine::Physics::CastRay(t.position() + Vector3(0, r.height, 0), t.forward(), hit, r.length);
                // Comparing roots accepts a hit on any shape of the vehicle ahead and rejects one
                // on the rear vehicle itself or on the ground.
                EXPECT_TRUE(found && hit.sceneObject && &hit.sceneObject->transform().root() == &ahead->transform())
                    << r.name << " ray at " << r.height << " m hit "
                    << (found && hit.sceneObject ? hit.sceneObject->name : std::string("nothing"));
            }
            // Both go before the next pair is placed, so no later ray can meet a leftover vehicle.
            engine::DestroyImmediate(behind);
            engine::DestroyImmediate(ahead);
        }
    }
}

}  // namespace
}  // namespace vanta_test
