#pragma once
// Triangle meshes shared by drawing and physics: the track's road and verges, vehicle
// bodies, generated boxes. Loaded by resource name from content/resources/<name>.mesh.json
// ({"vertices": [x,y,z, ...], "triangles": [i,j,k, ...], "normals": [...], "uv": [...]})
// or built by code.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Maths.h"

namespace engine {

struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.f; }
    bool Contains(const Vector3& p) const;
    void Encapsulate(const Vector3& p);
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> triangles;  // three indices per triangle
    std::vector<Color> colors;
    // Bumped by code that rewrites a mesh in place (the skidmarks), so that a renderer
    // holding a copy on the graphics card knows to send it again.
    uint32_t revision = 0;
    void MarkChanged() { ++revision; }

    size_t triangleCount() const { return triangles.size() / 3; }
    void RecalculateNormals();
    Bounds bounds() const;

    // Generated shapes.
    static std::shared_ptr<Mesh> Box(const Vector3& size);
    static std::shared_ptr<Mesh> Quad(float width, float depth);

    // Resource loading and writing (the track generator writes, the game reads).
    static std::shared_ptr<Mesh> Load(std::string_view resourceName);
    bool Save(const std::string& path) const;
};

}  // namespace engine
