/*
 * Reorders a mesh's triangles so that those close together along its two widest axes also sit
 * together in the index buffer, and reports each group with its range and box. Split lays a grid
 * over the mesh's box, keys each triangle by HilbertIndex of the grid square its middle falls in,
 * and sorts by key. One walk over the sorted list then emits a cell for each run of equal keys, so
 * empty squares produce nothing.
 */
#include "platform/render/MeshCells.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {

// For n = 2 the order is (0,0), (0,1), (1,1), (1,0): each step moves to a side neighbour.
uint32_t MeshCells::HilbertIndex(uint32_t n, uint32_t x, uint32_t y) {
    uint32_t d = 0;
    for (uint32_t s = n / 2; s > 0; s /= 2) {
        const uint32_t rx = (x & s) > 0, ry = (y & s) > 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                // The unsigned subtraction may wrap, which does no harm: later rounds test only
                // the bits below s, and those come out flipped as intended.
                x = s - 1 - x;
                y = s - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

std::vector<MeshCell> MeshCells::Split(const Mesh& mesh, float cellSize, size_t minTriangles,
                                       std::vector<uint32_t>& indices) {
    std::vector<MeshCell> cells;
    const size_t triangles = mesh.triangles.size() / 3;
    // Written as !(cellSize > 0) so that NaN is turned away along with zero and negatives.
    if (triangles < std::max<size_t>(minTriangles, 1) || !(cellSize > 0.f)) return cells;
    for (uint32_t i : mesh.triangles)
        if (i >= mesh.vertices.size()) return cells;
    const Bounds box = mesh.bounds();
    // The two widest axes of the mesh's box: the ground for anything laid along a track.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int l, int r) { return box.extents[l] > box.extents[r]; });
    const int a = order[0], c = order[1];
    const Vector3 lo = box.min();
    const auto across = [&](int axis) {
        // The cap of 65536 squares a side keeps every curve index within 32 bits.
        return static_cast<uint32_t>(std::clamp(std::ceil(2.f * box.extents[axis] / cellSize), 1.f, 65536.f));
    };
    const uint32_t na = across(a), nc = across(c);
    if (na < 2 && nc < 2) return cells;
    uint32_t n = 1;
    while (n < std::max(na, nc)) n *= 2;
    const auto cell = [&](float at, int axis, uint32_t count) {
        const float f = std::floor((at - lo[axis]) / cellSize);
        // A middle on the far edge would land one past the end: with a box 10 wide and cells of 5,
        // position 10 gives 2, clamped to 1.
        return static_cast<uint32_t>(std::clamp(f, 0.f, static_cast<float>(count - 1)));
    };
    std::vector<std::pair<uint32_t, uint32_t>> keyed(triangles);  // (place on the curve, triangle)
    for (size_t t = 0; t < triangles; ++t) {
        const Vector3 m = (mesh.vertices[mesh.triangles[t * 3]] + mesh.vertices[mesh.triangles[t * 3 + 1]] +
                           mesh.vertices[mesh.triangles[t * 3 + 2]]) / 3.f;
        keyed[t] = {HilbertIndex(n, cell(m[a], a, na), cell(m[c], c, nc)), static_cast<uint32_t>(t)};
    }
    // Stable: within a cell the triangles keep the order the mesh gave them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    indices.clear();
    indices.reserve(mesh.triangles.size());
    for (size_t k = 0; k < keyed.size();) {
        MeshCell out;
        out.first = static_cast<int>(indices.size());
        Vector3 cmin(std::numeric_limits<float>::max()), cmax(std::numeric_limits<float>::lowest());
        // The inner loop advances the outer loop's k, so each pass consumes one whole run.
        for (const uint32_t key = keyed[k].first; k < keyed.size() && keyed[k].first == key; ++k)
            for (size_t v = 0; v < 3; ++v) {
                const uint32_t i = mesh.triangles[keyed[k].second * 3 + v];
                indices.push_back(i);
                cmin = glm::min(cmin, mesh.vertices[i]);
                cmax = glm::max(cmax, mesh.vertices[i]);
            }
        out.count = static_cast<int>(indices.size()) - out.first;
        out.bounds.center = (cmin + cmax) * 0.5f;
        out.bounds.extents = (cmax - cmin) * 0.5f;
        cells.push_back(out);
    }
    return cells;
}

}  // namespace engine
