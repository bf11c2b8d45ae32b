// Large meshes cut into cells of ground for drawing: nothing lost or doubled, every cell's box
// around its own triangles, and the meshes that are better left whole left whole.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/MeshCells.h"

using namespace engine;

namespace {

// A strip of ground `length` metres long and 12 wide along the direction (dx, dz), made of
// quads one metre long, at height y: the shape of a road around a track.
Mesh Strip(float length, float dx, float dz, float y = 0.f) {
    Mesh m;
    const Vector3 along = glm::normalize(Vector3(dx, 0.f, dz)), side(-along.z, 0.f, along.x);
    const int quads = static_cast<int>(length);
    for (int i = 0; i <= quads; ++i) {
        const Vector3 c = along * static_cast<float>(i) + Vector3(0.f, y + 0.01f * static_cast<float>(i % 7), 0.f);
        m.vertices.push_back(c - side * 6.f);
        m.vertices.push_back(c + side * 6.f);
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(quads); ++i)
        for (uint32_t k : {0u, 1u, 2u, 1u, 3u, 2u}) m.triangles.push_back(i * 2 + k);
    return m;
}

std::multiset<std::array<uint32_t, 3>> Triangles(const std::vector<uint32_t>& indices) {
    std::multiset<std::array<uint32_t, 3>> out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) out.insert({indices[i], indices[i + 1], indices[i + 2]});
    return out;
}

TEST(MeshCellsTest, EveryTriangleLandsInExactlyOneCellWhoseBoxHoldsIt) {
    // Along an axis and on a diagonal, as a lap's straights and bends lie.
    for (const Vector2 dir : {Vector2(1.f, 0.f), Vector2(0.6f, -0.8f)}) {
        SCOPED_TRACE(dir.y);
        const Mesh road = Strip(900.f, dir.x, dir.y, 3.f);
        std::vector<uint32_t> indices;
        const std::vector<MeshCell> cells = MeshCells::Split(road, 40.f, 100, indices);
        ASSERT_GT(cells.size(), 10u);
        EXPECT_EQ(Triangles(indices), Triangles(road.triangles));
        // The cells tile the reordered indices from first to last, and each is whole triangles.
        int next = 0;
        for (const MeshCell& c : cells) {
            EXPECT_EQ(c.first, next);
            EXPECT_GT(c.count, 0);
            EXPECT_EQ(c.count % 3, 0);
            next = c.first + c.count;
            Vector3 lo(1e9f), hi(-1e9f);
            for (int i = c.first; i < c.first + c.count; ++i) {
                const Vector3& p = road.vertices[indices[static_cast<size_t>(i)]];
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(c.bounds.min()[a], lo[a], 1e-3f);
                EXPECT_NEAR(c.bounds.max()[a], hi[a], 1e-3f);
            }
            // A cell is about a cell across (plus the triangles that stick out of it).
            EXPECT_LT(std::max(hi.x - lo.x, hi.z - lo.z), 40.f + 26.f);
        }
        EXPECT_EQ(next, static_cast<int>(indices.size()));
    }
}

TEST(MeshCellsTest, NeighbouringCellsFollowEachOtherSoAStretchInViewIsFewDraws) {
    // A square of ground 320 m across in 8×8 cells: wherever a block of 4×4 cells lies, it
    // is a few runs of the index buffer, not one run per cell.
    Mesh ground;
    const int n = 160;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) ground.vertices.push_back({x * 2.f, 0.f, z * 2.f});
    for (uint32_t z = 0; z < static_cast<uint32_t>(n); ++z)
        for (uint32_t x = 0; x < static_cast<uint32_t>(n); ++x) {
            const uint32_t i = z * (n + 1) + x;
            for (uint32_t k : {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2}) ground.triangles.push_back(k);
        }
    std::vector<uint32_t> indices;
    const std::vector<MeshCell> cells = MeshCells::Split(ground, 40.f, 100, indices);
    ASSERT_EQ(cells.size(), 64u);
    for (int bx = 0; bx <= 4; ++bx)
        for (int bz = 0; bz <= 4; ++bz) {
            int runs = 0, inBlock = 0;
            bool inRun = false;
            for (const MeshCell& c : cells) {
                const int cx = static_cast<int>(c.bounds.center.x / 40.f), cz = static_cast<int>(c.bounds.center.z / 40.f);
                const bool in = cx >= bx && cx < bx + 4 && cz >= bz && cz < bz + 4;
                runs += in && !inRun;
                inBlock += in;
                inRun = in;
            }
            EXPECT_EQ(inBlock, 16);
            EXPECT_LE(runs, 6) << "block at " << bx << ", " << bz;
        }
}

TEST(MeshCellsTest, MeshesThatGainNothingAreLeftWhole) {
    Mesh broken = Strip(900.f, 1.f, 0.f);
    broken.triangles[30] = static_cast<uint32_t>(broken.vertices.size());  // past the last vertex
    Mesh odd = Strip(900.f, 1.f, 0.f);
    odd.triangles.pop_back();  // a loose index after the last whole triangle
    struct Case {
        const char* what;
        Mesh mesh;
        size_t fewest;  // triangles
        size_t cells;   // 0: left whole
    } cases[] = {
        {"fewer triangles than asked for", Strip(300.f, 1.f, 0.f), 1000, 0},
        {"fits in one cell", Strip(35.f, 0.f, 1.f), 50, 0},
        {"an index past the vertices", broken, 50, 0},
        {"no triangles", Mesh{}, 0, 0},
        {"a loose index at the end", odd, 50, 23},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> indices = {7, 7, 7};
        const std::vector<MeshCell> cells = MeshCells::Split(c.mesh, 40.f, c.fewest, indices);
        EXPECT_EQ(cells.size(), c.cells);
        if (c.cells == 0) EXPECT_EQ(indices, (std::vector<uint32_t>{7, 7, 7}));
        else EXPECT_EQ(indices.size() % 3, 0u);
    }
}

}  // namespace
