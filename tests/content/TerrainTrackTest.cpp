// The tracks laid on a terrain, as generated (the drift course and the hill): a terrain under
// the whole track whose painted layers are the run-off, the gravel traps (a penalty surface)
// and the grass behind the barriers, with the road lying just above it all the way up and
// down the course; a car's wheels read those layers.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Core.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Terrain.h"
#include "race/RaceManager.h"
#include "race/WaypointCircuit.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/SurfaceManager.h"
#include "vehicles/Wheels.h"

namespace {

using engine::Vector3;

struct TerrainTrack {
    const char* scene;
    float climb;  // metres between the lowest and the highest point of the racing line, at least
};

class TerrainTrackTest : public vanta_test::EngineFixture, public testing::WithParamInterface<TerrainTrack> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(engine::Scenes::LoadNow(GetParam().scene));
        for (const auto& e : log->entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
        terrain = engine::Scene::FindFirst<engine::Terrain>();
        ASSERT_TRUE(terrain && terrain->terrainData);
    }
    // The world centre of the first layer-map cell painted with `texture` whose neighbours
    // within two cells carry it too (well inside the patch) and where the terrain is the
    // ground for a car's length around (the run-off layer runs on under the road), or nothing.
    bool FindPatch(const std::string& texture, Vector3& out) {
        const engine::TerrainData& d = *terrain->terrainData;
        int layer = -1;
        for (int k = 0; k < d.alphamapLayers(); ++k)
            if (d.layers[static_cast<size_t>(k)].textureName == texture) layer = k;
        if (layer < 0) return false;
        auto is = [&](int x, int y) {
            int best = 0;
            for (int k = 1; k < d.alphamapLayers(); ++k)
                if (d.Alphamap(x, y, k) > d.Alphamap(x, y, best)) best = k;
            return best == layer;
        };
        for (int y = 2; y + 2 < d.alphamapHeight; ++y)
            for (int x = 2; x + 2 < d.alphamapWidth; ++x) {
                bool inside = true;
                for (int dy = -2; dy <= 2 && inside; ++dy)
                    for (int dx = -2; dx <= 2 && inside; ++dx) inside = is(x + dx, y + dy);
                if (!inside) continue;
                const Vector3 o = terrain->GetPosition();
                out = o + Vector3((x + 0.5f) * d.size.x / d.alphamapWidth, 0, (y + 0.5f) * d.size.z / d.alphamapHeight);
                out.y = terrain->SampleHeight(out);
                bool offRoad = true;
                for (const Vector3 corner : {Vector3(-2.5f, 0, -2.5f), Vector3(2.5f, 0, -2.5f), Vector3(-2.5f, 0, 2.5f), Vector3(2.5f, 0, 2.5f),
                                             Vector3(0, 0, 0)})
                    offRoad = offRoad && dynamic_cast<engine::TerrainShape*>(GroundAt(out + corner));
                if (offRoad) return true;
            }
        return false;
    }
    engine::Shape* GroundAt(const Vector3& p) {
        engine::RayHit hit;
        if (!engine::Physics::CastRay(p + Vector3(0, 20, 0), Vector3(0, -1, 0), hit, 40, engine::Layers::Mask({"Ground"})))
            return nullptr;
        return hit.collider;
    }
    engine::Terrain* terrain = nullptr;
};

TEST_P(TerrainTrackTest, TheTerrainCarriesRunOffGravelAndGrassAndTheSurfaceTableKnowsThem) {
    const engine::TerrainData& d = *terrain->terrainData;
    ASSERT_GE(d.alphamapLayers(), 2);
    auto* sm = engine::Scene::FindFirst<Vanta::SurfaceManager>();
    ASSERT_NE(sm, nullptr);
    struct Case {
        const char* texture;
        bool penalty;
    };
    for (const Case c : {Case{"TerrainDirt", false}, Case{"TerrainGravel", true}, Case{"TerrainGrass", false}}) {
        SCOPED_TRACE(c.texture);
        Vector3 p;
        ASSERT_TRUE(FindPatch(c.texture, p)) << "a patch of it off the road";
        int entries = 0;
        for (const auto& e : sm->terrainSurfaceTypes)
            if (e.texture == c.texture) {
                ++entries;
                EXPECT_EQ(e.isPenaltySurface, c.penalty);
                EXPECT_EQ(e.surfaceType, Vanta::SurfaceManager::SurfaceType::OffRoad);
            }
        EXPECT_EQ(entries, 1);
    }
    // The road lies on the terrain, and the entry without a texture (not the terrain) is the road's.
    const Vector3 grid = engine::Scene::FindByName("Grid001")->transform().position();
    auto* road = GroundAt(grid);
    ASSERT_TRUE(road && road->material);
    EXPECT_EQ(road->material->name, "Road");
    EXPECT_LT(grid.y - 0.5f - terrain->SampleHeight(grid), 0.1f) << "no step down off the road";
    bool roadEntry = false;
    for (const auto& e : sm->terrainSurfaceTypes)
        roadEntry = roadEntry || (e.texture.empty() && !e.isPenaltySurface && e.allowSkidmark);
    EXPECT_TRUE(roadEntry);
}

TEST_P(TerrainTrackTest, ACarOnTheGravelStandsOnAPenaltySurfaceAndOnTheRunOffItDoesNot) {
    Vector3 gravel, dirt;
    ASSERT_TRUE(FindPatch("TerrainGravel", gravel));
    ASSERT_TRUE(FindPatch("TerrainDirt", dirt));
    engine::SceneObject* t = engine::Content::LoadTemplate("Vehicles/CarA");
    ASSERT_TRUE(t);
    auto* onGravel = engine::Copy(*t, gravel + Vector3(0, 0.8f, 0), engine::QuaternionIdentity)->Get<Vanta::Car_Controller>();
    auto* onDirt = engine::Copy(*t, dirt + Vector3(0, 0.8f, 0), engine::QuaternionIdentity)->Get<Vanta::Car_Controller>();
    Seconds(1.5f);
    EXPECT_TRUE(onGravel->onPenaltySurface);
    EXPECT_FALSE(onDirt->onPenaltySurface);
    EXPECT_EQ(onDirt->RR_WheelCollider->Get<Vanta::Wheels>()->currentTexture, "TerrainDirt");
}

// The road lies on the terrain at the top of the course as at the bottom: the height field
// follows every climb, so nothing steps off the road's edge onto ground far below or above.
TEST_P(TerrainTrackTest, TheTerrainFollowsTheRoadUpAndDownTheCourse) {
    auto* rm = Vanta::RaceManager::instance;
    ASSERT_TRUE(rm && rm->pathContainer);
    auto* circuit = rm->pathContainer->sceneObject().Get<Vanta::WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    const auto& nodes = circuit->Waypoints();
    ASSERT_FALSE(nodes.empty());
    float lowest = 1e9f, highest = -1e9f;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Vector3 p = nodes[k]->position();
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        const float gap = p.y - terrain->SampleHeight(p);
        EXPECT_GT(gap, -0.05f) << "node " << k << " is under the terrain";
        EXPECT_LT(gap, 0.5f) << "node " << k << " is high above the terrain";
    }
    EXPECT_GE(highest - lowest, GetParam().climb);
}

INSTANTIATE_TEST_SUITE_P(Tracks, TerrainTrackTest,
                         testing::Values(TerrainTrack{"DriftTrack", 2.f}, TerrainTrack{"Hillside", 18.f}),
                         [](const testing::TestParamInfo<TerrainTrack>& info) { return std::string(info.param.scene); });

}  // namespace
