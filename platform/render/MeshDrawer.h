#pragma once
// Things drawn in the scene: a mesh with its materials, a line, a skinned figure.
//
// Materials: `sharedMaterials` are the shared assets the scene names. material() and
// materials() give the renderer its own copies, made once per slot on first call and
// named "<shared name> (Instance)"; from then on the slot holds the copy (so
// assetMaterial() returns it too) and the shared asset stays as it was. Assigning with
// SetSharedMaterial(s) puts shared assets back in the slots.
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/core/Mesh.h"
#include "platform/render/Material.h"

namespace engine {

class Drawer : public Component {
public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;
    bool useLightProbes = true;

    std::shared_ptr<Material> assetMaterial() const;  // slot 0, or null
    void SetSharedMaterial(std::shared_ptr<Material> m);
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms);

    // This renderer's own copy of slot 0 (null when there is no material).
    std::shared_ptr<Material> material();
    // Replaces slot 0 with `m` as this renderer's own material (no copy is made).
    void SetMaterial(std::shared_ptr<Material> m);
    // Own copies of every slot.
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> ms);

    // World-space box around what is drawn (the mesh's bounds through the transform; a
    // point at the object's position when there is nothing to measure).
    virtual Bounds bounds() const;
    // Some enabled camera that draws this layer has the bounds in front of it and inside
    // its view. Worked out when asked; nothing is tracked per frame.
    bool isVisible() const;

    BOOST_DESCRIBE_CLASS(Drawer, (Component), (sharedMaterials, castShadows, receiveShadows, useLightProbes), (), ())

private:
    std::vector<std::shared_ptr<Material>> instances_;  // slot i's own copy, or null
};

// A mesh and the materials it is drawn with (a mesh shape on the same object may use the
// mesh too).
class MeshDrawer : public Drawer {
public:
    std::shared_ptr<Mesh> mesh;  // by resource name in scene files
    Bounds bounds() const override;
    BOOST_DESCRIBE_CLASS(MeshDrawer, (Drawer), (mesh), (), ())
};

// A figure's body mesh that follows its bones (the rider). Drawn like a mesh drawer.
class SkinnedMeshDrawer : public Drawer {
public:
    std::shared_ptr<Mesh> mesh;
    Bounds bounds() const override;
    BOOST_DESCRIBE_CLASS(SkinnedMeshDrawer, (Drawer), (mesh), (), ())
};

// A strip through a list of points (waypoint arrow trails, debug lines).
class LineDrawer : public Drawer {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white;
    Color endColor = Color::white;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n > 0 ? static_cast<size_t>(n) : 0u); }
    void SetPosition(int index, const Vector3& p);  // out of range is ignored
    Vector3 GetPosition(int index) const;           // zero out of range
    Bounds bounds() const override;

    BOOST_DESCRIBE_CLASS(LineDrawer, (Drawer), (positions, useWorldSpace, startWidth, endWidth, startColor, endColor), (), ())
};

}  // namespace engine
