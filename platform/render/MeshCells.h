#pragma once
// A large mesh cut into cells of ground for drawing: the track's road, verges, barriers and
// rows of trees are each one mesh around the whole lap, and a renderer that can only keep or
// drop a mesh whole transforms and clips all of it for every camera and for the shadow map.
// Cut into cells, the parts out of view are left out, and a run of cells in view is still one
// draw: the cells follow a Hilbert curve over the ground, so neighbours on the ground are
// mostly neighbours in the index buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Mesh.h"

namespace engine {

struct MeshCell {
    int first = 0, count = 0;  // the cell's stretch of the reordered indices
    Bounds bounds;             // the box around its triangles, in the mesh's own space
};

class MeshCells {
public:
    // Cells `cellSize` across over the mesh's two widest axes, each triangle in the cell its
    // middle lies in; `indices` gets the mesh's triangles in cell order. Empty (and `indices`
    // untouched) when the mesh has fewer than `minTriangles` triangles, fits in one cell, or
    // has an index past its vertices: such a mesh is drawn whole, as it is.
    static std::vector<MeshCell> Split(const Mesh& mesh, float cellSize, size_t minTriangles,
                                       std::vector<uint32_t>& indices);

    // The distance along a Hilbert curve through an n×n grid (n a power of two) of cell (x, y).
    static uint32_t HilbertIndex(uint32_t n, uint32_t x, uint32_t y);
};

}  // namespace engine
