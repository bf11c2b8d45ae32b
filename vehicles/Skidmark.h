#pragma once
// The scene's tyre marks. Skidding wheels hand it one point a frame; the points live in a
// fixed ring of sections, each joined to the same wheel's previous one by a strip segment
// lying just above the ground, and all segments are one mesh drawn with the skidmark
// material, fading by vertex alpha. When the ring wraps the oldest marks are overwritten.
// Nothing is allocated per mark: every array is made once, and a point rewrites only its
// own four vertices and six indices.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/core/Mesh.h"

namespace engine {
class Material;
}

namespace Vanta {

class Skidmark : public engine::Component {
public:
    static constexpr int MAX_MARKS = 1024;
    static constexpr float MARK_WIDTH = 0.35f;
    static constexpr float GROUND_OFFSET = 0.02f;
    static constexpr float MIN_DISTANCE = 1.f;
    static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;

    struct MarkSection {
        engine::Vector3 Pos{0, 0, 0};
        engine::Vector3 Normal{0, 0, 0};
        engine::Vector4 Tangent{0, 0, 0, 0};
        engine::Vector3 Posl{0, 0, 0};
        engine::Vector3 Posr{0, 0, 0};
        uint8_t Intensity = 0;
        int LastIndex = 0;
    };

    std::shared_ptr<engine::Material> skidmarksMaterial;

    void OnCreate() override;
    void OnAfterFrame() override;

    // Adds a point of a wheel's mark; returns the ring index the wheel passes back next time
    // (-1 when nothing was added).
    int AddSkidMark(const engine::Vector3& pos, const engine::Vector3& normal, float intensity, int lastIndex);
    void ClearSkidmarks();

    int markIndex = 0;
    const MarkSection& section(int i) const { return skidmarks[static_cast<size_t>(i)]; }
    const std::shared_ptr<engine::Mesh>& mesh() const { return marksMesh; }
    bool pendingUpload() const { return updated; }

    BOOST_DESCRIBE_CLASS(Skidmark, (engine::Component), (skidmarksMaterial), (), ())

private:
    void UpdateSkidmarksMesh();
    void FreshArrays();

    std::vector<MarkSection> skidmarks;
    std::shared_ptr<engine::Mesh> marksMesh;
    std::vector<engine::Vector3> vertices, normals;
    std::vector<engine::Vector4> tangents;
    std::vector<engine::Color> colors;
    std::vector<engine::Vector2> uvs;
    std::vector<uint32_t> triangles;
    bool updated = false;
    bool haveSetBounds = false;
};

}  // namespace Vanta
