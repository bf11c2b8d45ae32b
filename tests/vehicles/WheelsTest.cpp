// Wheels: suspension set-up, surfaces found by collider material and by terrain texture,
// off-road skidding, and the effects while skidding or in the air.
#include "platform/physics/Terrain.h"
#include "platform/render/ParticleEmitter.h"
#include "tests/vehicles/VehicleRig.h"
#include "vehicles/SurfaceManager.h"

namespace vanta_test {
namespace {

using Vanta::SurfaceManager;
using Vanta::Wheels;
using SurfaceType = SurfaceManager::SurfaceType;

// Each call makes a new object, so a ground collider and a surface entry built from the same word
// share only the name. A match between them therefore has to come from comparing names, not
// pointers.
std::shared_ptr<engine::PhysicMaterial> Material(const std::string& name) {
    auto m = std::make_shared<engine::PhysicMaterial>();
    m->name = name;
    return m;
}

class WheelsTest : public EngineFixture {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp. The frame counts in the tests rest on it: at 0.02 s a
        // frame, Frames(25) is half a second.
        config.frameTime = 0.02f;
        EngineFixture::SetUp();
        auto* holder = engine::CreateSceneObject("SurfaceManager");
        surfaces = holder->Add<SurfaceManager>();
        dust = engine::CreateSceneObject("Dust");
        dust->Add<engine::ParticleEmitter>();
    }
    // Appends an entry and returns a reference into the vector, which the next AddMaterial may
    // invalidate by reallocating. Entries keep call order, and that order matters when two share a
    // name.
    SurfaceManager::PhysicMaterialSurface& AddMaterial(const std::string& material, SurfaceType type, bool penalty,
                                                        bool skidmarks, engine::SceneObject* particle = nullptr) {
        SurfaceManager::PhysicMaterialSurface e;
        e.surfaceName = material;
        e.physicMaterial = Material(material);
        e.surfaceType = type;
        e.isPenaltySurface = penalty;
        e.allowSkidmark = skidmarks;
        e.skidParticle = particle;
        surfaces->physicMaterialSurface.push_back(e);
        return surfaces->physicMaterialSurface.back();
    }
    static Wheels& RearWheels(ProbeBike& b) { return *b.rearWheelCollider->Get<Wheels>(); }
    // Gives only the rear wheel a sound; the front one stays without. The tests call it before the
    // first Frames after MakeBike.
    static engine::AudioSource* AddSkidSource(ProbeBike& b) {
        auto* source = b.rearWheelCollider->sceneObject().Add<engine::AudioSource>();
        source->clip = engine::AudioClip::Load("skid");
        return source;
    }

    // Plain pointers to objects created in the scene; nothing here deletes them, and `surfaces`
    // dangles once a test destroys its object.
    SurfaceManager* surfaces = nullptr;
    engine::SceneObject* dust = nullptr;
};

TEST_F(WheelsTest, SetupWheelColliderSetsSpringDamperMassAndKeepsTarget) {
    auto* g = engine::CreateSceneObject("Wheel");
    auto* wc = g->Add<engine::WheelCollider>();
    // Planted before the call and not passed to it, so the check below can tell a kept target from
    // an overwritten one.
    wc->suspensionSpring.targetPosition = 0.3f;
    auto* w = g->Add<Wheels>();
    // The order is mass, spring, damper. The three numbers differ, so a mix-up between them would
    // fail the checks.
    w->SetupWheelCollider(150, 60000, 4500);
    EXPECT_EQ(w->wheelCollider.get(), wc);
    EXPECT_EQ(wc->suspensionSpring.spring, 60000.f);
    EXPECT_EQ(wc->suspensionSpring.damper, 4500.f);
    EXPECT_EQ(wc->suspensionSpring.targetPosition, 0.3f);
    EXPECT_EQ(wc->mass, 150.f);
    EXPECT_EQ(wc->wheelDampingRate, 1.f);
}

// One lane per ground material; each bike's rear wheel reports what its lane's entry says.
TEST_F(WheelsTest, MaterialEntriesMatchByNameWithoutTheInstanceSuffix) {
    AddMaterial("Road", SurfaceType::OnRoad, false, true);
    AddMaterial("Grass", SurfaceType::OffRoad, true, false);
    // The two Sand entries are opposite in both flags, so taking the first match would fail both
    // expectations.
    AddMaterial("Sand", SurfaceType::OnRoad, true, false);
    AddMaterial("Sand", SurfaceType::OnRoad, false, true);  // the later entry wins
    struct Lane {
        std::string material;
        bool penalty, skidmarks;
    };
    const Lane lanes[] = {{"Road", false, true},
                          {"Grass (Instance)", true, false},
                          {"Grass (Instance) (Instance)", true, false},
                          {"Sand", false, true},
                          {"Gravel", false, false}};  // no entry: nothing matched yet
    std::vector<ProbeBike*> bikes;
    float x = -20.f;
    for (const Lane& lane : lanes) {
        // The box is centred at -0.5 and 1 high, so its top lies at y = 0. Lanes are 4 wide and 10
        // apart, which keeps each bike clear of its neighbours' material.
        MakeGround(Vector3(x, -0.5f, 0), Vector3(4, 1, 40), Material(lane.material));
        bikes.push_back(MakeBike(Vector3(x, 0.f, 0)));
        x += 10.f;
    }
    Frames(10);
    for (size_t i = 0; i < bikes.size(); ++i) {
        Wheels& w = RearWheels(*bikes[i]);
        ASSERT_TRUE(w.grounded()) << lanes[i].material;
        ASSERT_TRUE(w.currentPhysicMaterial);
        // The wheel reports the collider's own material, suffix included; the suffix is ignored
        // only when looking for an entry.
        EXPECT_EQ(w.currentPhysicMaterial->name, lanes[i].material);
        EXPECT_EQ(w.wheelOnPenaltySurface, lanes[i].penalty) << lanes[i].material;
        EXPECT_EQ(w.useSkidmarks, lanes[i].skidmarks) << lanes[i].material;
    }

    // Moved from grass onto a material without an entry: the grass settings stay.
    ProbeBike* b = bikes[1];
    // Without this starting state the checks after the move would prove nothing.
    ASSERT_TRUE(RearWheels(*b).wheelOnPenaltySurface);
    // x = -20 + 4 * 10 = 20 is the fifth lane, and z = 12 is still on it, since it reaches to 20.
    b->transform().SetPosition(Vector3(20, kBikeMountHeight - 0.1f, 12));  // the gravel lane, ahead of its bike
    Frames(5);
    EXPECT_EQ(RearWheels(*b).currentPhysicMaterial->name, "Gravel");
    // This is the telling flag: the bike that began on gravel has it false, so true can only have
    // been carried over from the grass.
    EXPECT_TRUE(RearWheels(*b).wheelOnPenaltySurface);
    EXPECT_FALSE(RearWheels(*b).useSkidmarks);
}

TEST_F(WheelsTest, EachParticleTemplateIsCopiedOnceUnderEveryWheel) {
    // Both entries point at the same template, so one copy per entry would give two children where
    // one is expected.
    AddMaterial("Grass", SurfaceType::OffRoad, false, false, dust);
    AddMaterial("Mud", SurfaceType::OffRoad, false, false, dust);
    MakeGround();
    ProbeBike* b = MakeBike(Vector3(0, 0.f, 0));
    Frames(1);
    for (auto* wc : {b->frontWheelCollider.get(), b->rearWheelCollider.get()}) {
        Wheels& w = *wc->Get<Wheels>();
        EXPECT_EQ(w.wheelParticleChildren, std::vector<std::string>{"Dust(Clone)"});
        ASSERT_NE(w.transform().Find("Dust(Clone)"), nullptr);
        // The copy starts switched off, so merely having it under the wheel throws no dust.
        EXPECT_FALSE(w.transform().Find("Dust(Clone)")->Get<engine::ParticleEmitter>()->emit);
    }
}

// Off-road: above 5 m/s a wheel with a skid sound throws dirt whether or not it slips.
TEST_F(WheelsTest, OffRoadSkidsOnlyFastAndOnlyWithASkidSound) {
    AddMaterial("Grass", SurfaceType::OffRoad, false, false, dust);
    struct Case {
        float speed;
        bool sound;
        bool emits;
    };
    // The first case meets both conditions; each of the others drops just one, with 9 and 4 m/s on
    // either side of the 5 m/s limit.
    const Case cases[] = {{9.f, true, true}, {4.f, true, false}, {9.f, false, false}};
    std::vector<ProbeBike*> bikes;
    float x = -10.f;
    for (const Case& c : cases) {
        // The lane runs 100 m each way. After the push a bike rolls for 70 frames, 1.4 s, or about
        // 13 m at 9 m/s, and stays on it.
        MakeGround(Vector3(x, -0.5f, 0), Vector3(4, 1, 200), Material("Grass (Instance)"));
        ProbeBike* b = MakeBike(Vector3(x, 0.f, 0));
        b->forwardSlipLimit = b->sidewaySlipLimit = 1e6f;  // the controller never calls it a slip
        if (c.sound) AddSkidSource(*b);
        bikes.push_back(b);
        x += 10.f;
    }
    // Half a second to settle on the suspension before the push.
    Frames(25);
    for (size_t i = 0; i < bikes.size(); ++i) BodyOf(*bikes[i]).SetVelocity(Vector3(0, 0, cases[i].speed));
    Frames(50);
    // The counter is cumulative, so its value is kept here and subtracted later. These arrays hold
    // three elements, one per case, and must grow with `cases`.
    int64_t before[3];
    for (size_t i = 0; i < bikes.size(); ++i) before[i] = RearWheels(*bikes[i]).particleToEmit->totalEmitted();
    int skidding[3] = {0, 0, 0}, onGround[3] = {0, 0, 0};
    // Stepping one frame at a time lets the flags be sampled after each; a bool adds 0 or 1.
    for (int f = 0; f < 20; ++f) {
        Frames(1);
        for (size_t i = 0; i < bikes.size(); ++i) {
            Wheels& w = RearWheels(*bikes[i]);
            skidding[i] += w.shouldEmit;
            onGround[i] += w.grounded();
        }
    }
    for (size_t i = 0; i < bikes.size(); ++i) {
        SCOPED_TRACE(i);
        // The speed was set once and not held, so this makes sure each bike is still on its
        // intended side of the limit.
        ASSERT_EQ(engine::Magnitude(BodyOf(*bikes[i]).velocity()) > 5.f, cases[i].speed > 5.f);
        const int64_t emitted = RearWheels(*bikes[i]).particleToEmit->totalEmitted() - before[i];
        if (cases[i].emits) {
            // Guards against an empty pass: a wheel that never touched down would satisfy 0 == 0
            // below. A bouncing wheel need not be down in all 20 frames.
            ASSERT_GE(onGround[i], 3);
            EXPECT_EQ(skidding[i], onGround[i]);  // every frame on the ground
            EXPECT_EQ(emitted, skidding[i]);      // one particle each
        } else {
            EXPECT_EQ(skidding[i], 0);
            EXPECT_EQ(emitted, 0);
        }
    }
}

TEST_F(WheelsTest, InTheAirNothingIsEmittedTheChainBreaksAndTheSoundFades) {
    AddMaterial("Road", SurfaceType::OnRoad, false, true, dust);
    MakeGround(Vector3(0, -0.5f, 0), Vector3(400, 1, 400), Material("Road"));
    // High enough to stay airborne: the test runs 76 frames, about 1.5 s, a fall of some 11 m at
    // 9.81 m/s².
    ProbeBike* b = MakeBike(Vector3(0, 60.f, 0));
    engine::AudioSource* sound = AddSkidSource(*b);
    Frames(1);
    Wheels& w = RearWheels(*b);
    sound->volume = 1.f;
    // Any value but -1 would do; it must be seen to change to -1, which breaks the chain.
    w.lastSkid = 7;
    Frames(25);  // half a second of falling
    EXPECT_FALSE(w.grounded());
    EXPECT_EQ(w.lastSkid, -1);
    // The volume drops by 1 a second: 1 - 25 * 0.02 = 0.5. The tolerance allows for one frame more
    // or less, 0.02.
    EXPECT_NEAR(sound->volume, 0.5f, 0.03f);
    EXPECT_TRUE(sound->playing());  // the loop keeps running, silent
    // Road's entry does carry a particle, but without ground contact no entry is picked.
    EXPECT_FALSE(w.particleToEmit);
    Frames(50);
    // After 75 frames an unchecked fade would stand at 1 - 1.5 = -0.5, so exactly 0 shows that it
    // stops there.
    EXPECT_EQ(sound->volume, 0.f);
}

// A 3 × 3 terrain of 60 m with three layers; each bike stands in its own cell.
TEST_F(WheelsTest, TerrainEntriesFollowTheDominantLayerUnderTheWheel) {
    auto* t = engine::CreateSceneObject("Terrain");
    // The terrain's position is its corner, so it spans -30 to 30 in x and z, and each of the 3 ×
    // 3 cells is 20 m wide.
    t->transform().SetPosition(Vector3(-30, 0, -30));
    auto data = std::make_shared<engine::TerrainData>();
    data->size = {60, 10, 60};
    data->SetHeightmapResolution(4, 4);
    data->layers = {{"Grass", "GrassTex"}, {"Sand", "SandTex"}, {"Rock", "RockTex"}};
    data->SetAlphamapResolution(3, 3);
    struct Cell {
        int x, y;
        float w0, w1, w2;
        const char* texture;
    };
    const Cell cells[] = {
        {0, 0, 0.4f, 0.4f, 0.2f, "GrassTex"},  // equal largest weights: the first layer
        {1, 0, 0.1f, 0.6f, 0.3f, "SandTex"},
        {2, 0, 0.f, 0.f, 0.f, "GrassTex"},  // no weights at all: layer 0
        {0, 2, 0.2f, 0.3f, 0.5f, "RockTex"},
    };
    for (const Cell& c : cells) {
        data->SetAlphamap(c.x, c.y, 0, c.w0);
        data->SetAlphamap(c.x, c.y, 1, c.w1);
        data->SetAlphamap(c.x, c.y, 2, c.w2);
    }
    t->Add<engine::Terrain>()->terrainData = data;
    t->Add<engine::TerrainShape>();

    // The first element spells out std::pair so that the list's type can be deduced; the others
    // convert to it. The empty texture is the entry for wheels on something other than the
    // terrain.
    for (auto [texture, penalty] : {std::pair{"GrassTex", true}, {"SandTex", false}, {"RockTex", false}, {"", true}}) {
        SurfaceManager::TerrainSurface e;
        e.texture = texture;
        e.isPenaltySurface = penalty;
        e.allowSkidmark = std::string(texture) == "SandTex";
        surfaces->terrainSurfaceTypes.push_back(e);
    }
    // A road slab lying on the terrain: its material entry says no penalty, but the
    // terrain's entry for "not the terrain" runs second and wins.
    AddMaterial("Road", SurfaceType::OnRoad, false, true);
    // The slab's top is at 0.25 + 0.25 = 0.5, and it lies clear of the four cells tested.
    MakeGround(Vector3(10, 0.25f, 10), Vector3(4, 0.5f, 10), Material("Road"));

    std::vector<ProbeBike*> bikes;
    for (const Cell& c : cells) {
        // Rear wheel at the middle of the cell.
        const float x = -30.f + (c.x + 0.5f) * 20.f, z = -30.f + (c.y + 0.5f) * 20.f + 0.7f;
        // The rear wheel sits 0.7 behind the bike's origin, hence the shift in z. Cell (0, 2)
        // gives x = -20 and z = 20.7, which puts the wheel at z = 20, the cell's middle.
        bikes.push_back(MakeBike(Vector3(x, 0.f, z)));
    }
    ProbeBike* onRoad = MakeBike(Vector3(10, 0.5f, 10.7f));
    Frames(10);
    for (size_t i = 0; i < bikes.size(); ++i) {
        Wheels& w = RearWheels(*bikes[i]);
        ASSERT_TRUE(w.grounded());
        EXPECT_EQ(w.currentTexture, cells[i].texture) << "cell " << cells[i].x << "," << cells[i].y;
        EXPECT_EQ(w.wheelOnPenaltySurface, std::string(cells[i].texture) == "GrassTex");
        EXPECT_EQ(w.useSkidmarks, std::string(cells[i].texture) == "SandTex");
    }
    Wheels& road = RearWheels(*onRoad);
    ASSERT_TRUE(road.grounded());
    EXPECT_EQ(road.currentTexture, "");
    // The material lookup did run on the slab, so the penalty expected next comes from the later
    // terrain pass overriding it.
    EXPECT_EQ(road.currentPhysicMaterial->name, "Road");
    EXPECT_TRUE(road.wheelOnPenaltySurface);
}

TEST_F(WheelsTest, WithoutASurfaceManagerTheWheelStaysIdle) {
    // Done before any bike exists, so the wheels find no manager when they start.
    DestroyImmediate(&surfaces->sceneObject());
    MakeGround(Vector3(0, -0.5f, 0), Vector3(40, 1, 40), Material("Road"));
    ProbeBike* b = MakeBike(Vector3(0, 0.f, 0));
    Frames(10);
    Wheels& w = RearWheels(*b);
    EXPECT_FALSE(w.surfaceManager);
    // The ground does have a material; it stays unread because the wheel skips its surface lookup
    // without a manager.
    EXPECT_FALSE(w.currentPhysicMaterial);
    EXPECT_TRUE(w.wheelParticleChildren.empty());
}

}  // namespace
}  // namespace vanta_test
