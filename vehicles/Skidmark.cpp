/*
 * Turns successive contact points of skidding wheels into flat strips held in one mesh. A caller
 * passes back the index it last received, which links the new section to the previous one; -1
 * starts a separate chain. New sections go into a ring and their strip geometry into working
 * arrays, and the after-frame callback copies those arrays to the mesh once, however many points
 * arrived.
 */
#include "vehicles/Skidmark.h"

#include <algorithm>

#include "platform/render/MeshDrawer.h"

namespace Vanta {

void Skidmark::OnCreate() {
    skidmarks.assign(MAX_MARKS, MarkSection{});
    auto* drawer = Get<engine::MeshDrawer>();
    if (!drawer) drawer = sceneObject().Add<engine::MeshDrawer>();
    marksMesh = std::make_shared<engine::Mesh>();
    marksMesh->name = "Skidmarks";
    drawer->mesh = marksMesh;
    FreshArrays();
    drawer->castShadows = false;
    drawer->receiveShadows = false;
    drawer->useLightProbes = false;
    if (skidmarksMaterial) drawer->SetSharedMaterial(skidmarksMaterial);
}

// Four vertices and six indices per ring slot, 4096 and 6144 in total. All-zero indices form
// triangles without area, so slots not yet written draw nothing.
void Skidmark::FreshArrays() {
    vertices.assign(MAX_MARKS * 4, engine::Vector3(0, 0, 0));
    normals.assign(MAX_MARKS * 4, engine::Vector3(0, 0, 0));
    tangents.assign(MAX_MARKS * 4, engine::Vector4(0, 0, 0, 0));
    colors.assign(MAX_MARKS * 4, engine::Color{0, 0, 0, 0});
    uvs.assign(MAX_MARKS * 4, engine::Vector2(0, 0));
    triangles.assign(MAX_MARKS * 6, 0u);
}

int Skidmark::AddSkidMark(const engine::Vector3& pos, const engine::Vector3& normal, float intensity, int lastIndex) {
    if (intensity > 1.f) intensity = 1.f;
    else if (!(intensity >= 0.f)) return -1;  // negative, or not a number at all
    if (lastIndex >= MAX_MARKS) lastIndex = -1;  // not a section of ours: start a new chain
    if (lastIndex >= 0) {
        const engine::Vector3 d = pos - skidmarks[static_cast<size_t>(lastIndex)].Pos;
        // Too close to the last point: the unchanged index keeps the chain going without using a
        // slot. A wheel moving 0.4 units per call is turned away at 0.4 and 0.8, then adds a
        // section at 1.2.
        if (engine::SqrMagnitude(d) < MIN_SQR_DISTANCE) return lastIndex;
    }
    MarkSection& curr = skidmarks[static_cast<size_t>(markIndex)];
    curr.Pos = pos + normal * GROUND_OFFSET;
    curr.Normal = normal;
    // Intensity lies between 0 and 1 here, so the product fits a byte; 0.5 is stored as 127.
    curr.Intensity = static_cast<uint8_t>(intensity * 255.f);
    curr.LastIndex = lastIndex;
    if (lastIndex != -1) {
        MarkSection& prev = skidmarks[static_cast<size_t>(lastIndex)];
        // Travel crossed with the ground normal points sideways along the surface. Moving along +Z
        // with the normal up gives -X, so the edges lie 0.175 units either side of the centre.
        const engine::Vector3 dir = engine::Normalized(engine::Cross(curr.Pos - prev.Pos, normal));
        curr.Posl = curr.Pos + dir * MARK_WIDTH * 0.5f;
        curr.Posr = curr.Pos - dir * MARK_WIDTH * 0.5f;
        curr.Tangent = {dir.x, dir.y, dir.z, 1.f};
        // A single point has no direction, so a chain's first section gets its tangent and edges
        // only now, from the second.
        if (prev.LastIndex == -1) {
            prev.Tangent = curr.Tangent;
            prev.Posl = curr.Posl;
            prev.Posr = curr.Posr;
        }
    }
    // Must run before markIndex advances, because it reads the section just written through that
    // index.
    UpdateSkidmarksMesh();
    const int written = markIndex;
    markIndex = (markIndex + 1) % MAX_MARKS;
    return written;
}

void Skidmark::UpdateSkidmarksMesh() {
    const MarkSection& curr = skidmarks[static_cast<size_t>(markIndex)];
    // A strip needs two sections, so the start of a chain adds no geometry.
    if (curr.LastIndex == -1) return;
    const MarkSection& last = skidmarks[static_cast<size_t>(curr.LastIndex)];
    const size_t v = static_cast<size_t>(markIndex) * 4;
    auto put = [&](size_t k, const engine::Vector3& p, const MarkSection& s, float u, float w) {
        vertices[k] = p;
        normals[k] = s.Normal;
        tangents[k] = s.Tangent;
        // Only alpha carries the intensity; the colour itself stays black.
        colors[k] = {0.f, 0.f, 0.f, static_cast<float>(s.Intensity) / 255.f};
        uvs[k] = {u, w};
    };
    put(v, last.Posl, last, 0, 0);
    put(v + 1, last.Posr, last, 1, 0);
    put(v + 2, curr.Posl, curr, 0, 1);
    put(v + 3, curr.Posr, curr, 1, 1);
    const size_t t = static_cast<size_t>(markIndex) * 6;
    const uint32_t b = static_cast<uint32_t>(v);
    // Two triangles sharing the diagonal from b + 1 to b + 2. Slot 3 starts at vertex 12 and index
    // 18, giving 12, 14, 13 and 14, 15, 13.
    const uint32_t tri[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
    std::copy(std::begin(tri), std::end(tri), triangles.begin() + static_cast<std::ptrdiff_t>(t));
    updated = true;
}

void Skidmark::OnAfterFrame() {
    // The marks' mesh is only seen: where nothing shows, it is not uploaded.
    if (!updated || !marksMesh || !engine::Display::shown()) return;
    // Cleared only when an upload really happens, so marks added while nothing is shown stay
    // pending.
    updated = false;
    // Copies into the mesh's own arrays: same sizes every time, so no allocation after the first.
    marksMesh->vertices.assign(vertices.begin(), vertices.end());
    marksMesh->normals.assign(normals.begin(), normals.end());
    marksMesh->triangles.assign(triangles.begin(), triangles.end());
    marksMesh->colors.assign(colors.begin(), colors.end());
    marksMesh->uv.assign(uvs.begin(), uvs.end());
    haveSetBounds = true;  // the mesh's bounds are taken from its vertices when asked, never per upload
    marksMesh->MarkChanged();
}

void Skidmark::ClearSkidmarks() {
    if (marksMesh) {
        marksMesh->vertices.clear();
        marksMesh->normals.clear();
        marksMesh->triangles.clear();
        marksMesh->colors.clear();
        marksMesh->uv.clear();
        marksMesh->MarkChanged();
    }
    // Zeroes the working arrays too; otherwise the next upload would bring the old strips back.
    FreshArrays();
    updated = false;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::Skidmark)
