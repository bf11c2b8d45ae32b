// Terrain data (heights and painted layers), the terrain component and its collider, and
// the asset loaders of the physics layer.
#include "platform/physics/Terrain.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/Core.h"
#include "platform/core/EnabledList.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

// --- data -------------------------------------------------------------------------------

void TerrainData::SetHeightmapResolution(int width, int height) {
    // Negative sizes count as zero, so the product below cannot wrap to a huge allocation. The old
    // heights are thrown away even when the resolution stays the same.
    heightmapWidth = std::max(0, width);
    heightmapHeight = std::max(0, height);
    heights.assign(static_cast<size_t>(heightmapWidth) * static_cast<size_t>(heightmapHeight), 0.f);
}

// Samples outside the map read as 0 rather than as the nearest edge. With a width of 5, sample (2,
// 3) is at index 3 * 5 + 2 = 17.
float TerrainData::GetHeight(int x, int z) const {
    if (x < 0 || z < 0 || x >= heightmapWidth || z >= heightmapHeight) return 0;
    const size_t i = static_cast<size_t>(z) * static_cast<size_t>(heightmapWidth) + static_cast<size_t>(x);
    // The resolution and the vector are public fields that can be set apart from each other, so
    // the index is checked against the real size too.
    return i < heights.size() ? heights[i] : 0.f;
}

// A write outside the map is ignored and the vector is not grown. The value is stored as given,
// without clamping to 0..1.
void TerrainData::SetHeight(int x, int z, float normalised) {
    if (x < 0 || z < 0 || x >= heightmapWidth || z >= heightmapHeight) return;
    const size_t i = static_cast<size_t>(z) * static_cast<size_t>(heightmapWidth) + static_cast<size_t>(x);
    if (i < heights.size()) heights[i] = normalised;
}

void TerrainData::SetAlphamapResolution(int width, int height) {
    alphamapWidth = std::max(0, width);
    alphamapHeight = std::max(0, height);
    // The layer count is read at this moment, so the layers have to be filled in first; without
    // layers the map is empty.
    alphamaps.assign(static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) * layers.size(), 0.f);
}

float TerrainData::Alphamap(int x, int y, int layer) const {
    const int n = alphamapLayers();
    if (x < 0 || y < 0 || layer < 0 || x >= alphamapWidth || y >= alphamapHeight || layer >= n) return 0;
    // The weights of one cell lie side by side. With 4 cells in a row and 3 layers, cell (1, 2)
    // and layer 2 give (2 * 4 + 1) * 3 + 2 = 29.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) * n + layer;
    return i < alphamaps.size() ? alphamaps[i] : 0.f;
}

void TerrainData::SetAlphamap(int x, int y, int layer, float weight) {
    const int n = alphamapLayers();
    if (x < 0 || y < 0 || layer < 0 || x >= alphamapWidth || y >= alphamapHeight || layer >= n) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) * n + layer;
    // Layers may have been added since the map was sized. Growing it to the current dimensions and
    // layer count keeps the index below in range.
    if (alphamaps.size() < static_cast<size_t>(alphamapWidth) * alphamapHeight * n)
        alphamaps.resize(static_cast<size_t>(alphamapWidth) * alphamapHeight * n, 0.f);
    alphamaps[i] = weight;
}

float TerrainData::SampleHeight(const Vector3& p, const Vector3& origin) const {
    // Interpolation needs two samples along each side and a positive extent to divide by.
    // Otherwise the ground is level at the terrain's own height.
    if (heightmapWidth < 2 || heightmapHeight < 2 || size.x <= 0 || size.z <= 0) return origin.y;
    // World position to sample coordinates; a point off the terrain takes the height of its
    // nearest edge. With size.x 100 and 5 samples, a point 30 m in gives 0.3 * 4 = 1.2, so x0 is 1
    // and tx is 0.2.
    const float fx = std::clamp((p.x - origin.x) / size.x, 0.f, 1.f) * static_cast<float>(heightmapWidth - 1);
    const float fz = std::clamp((p.z - origin.z) / size.z, 0.f, 1.f) * static_cast<float>(heightmapHeight - 1);
    // Stopping at the last but one sample keeps x0 + 1 inside the map. On the far edge of 5
    // samples fx is 4, so x0 is 3 and tx is 1, which reads sample 4 alone.
    const int x0 = std::min(static_cast<int>(fx), heightmapWidth - 2), z0 = std::min(static_cast<int>(fz), heightmapHeight - 2);
    const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
    // Blends along x in the two neighbouring rows, then between the rows along z. The result is
    // still normalised until size.y scales it.
    const float h = (GetHeight(x0, z0) * (1 - tx) + GetHeight(x0 + 1, z0) * tx) * (1 - tz) +
                    (GetHeight(x0, z0 + 1) * (1 - tx) + GetHeight(x0 + 1, z0 + 1) * tx) * tz;
    return origin.y + h * size.y;
}

int TerrainData::DominantLayerAt(const Vector3& p, const Vector3& origin) const {
    const int n = alphamapLayers();
    if (n == 0 || alphamapWidth <= 0 || alphamapHeight <= 0 || size.x <= 0 || size.z <= 0) return 0;
    // Weights belong to cells, not to corner samples as heights do, so the full width is the
    // factor, without the -1 of SampleHeight. Over 100 m and 50 cells, 30.5 m gives 15.25 and so
    // cell 15.
    const float fx = (p.x - origin.x) / size.x * static_cast<float>(alphamapWidth);
    const float fy = (p.z - origin.z) / size.z * static_cast<float>(alphamapHeight);
    // Converting NaN or infinity to int is undefined, so such a point gets layer 0 before the
    // casts.
    if (!std::isfinite(fx) || !std::isfinite(fy)) return 0;
    // Truncated toward zero; a point off the map reads the nearest edge cell.
    const int x = std::clamp(static_cast<int>(fx), 0, alphamapWidth - 1);
    const int y = std::clamp(static_cast<int>(fy), 0, alphamapHeight - 1);
    int best = 0;
    float bestWeight = 0;
    for (int l = 0; l < n; ++l) {
        const float w = Alphamap(x, y, l);
        // Strictly greater keeps the earlier layer on a tie: weights 0.2, 0.4, 0.4 give layer 1.
        if (w > bestWeight) {
            bestWeight = w;
            best = l;
        }
    }
    return best;
}

// --- components -------------------------------------------------------------------------

// Every wheel asks for the active terrain as its racer spawns: the enabled terrains are
// kept in a list rather than found by walking the whole scene for each of them.
void Terrain::OnEnabled() { EnabledList<Terrain>::Add(this); }
void Terrain::OnDisabled() { EnabledList<Terrain>::Remove(this); }
// Removed on destruction as well, so the list does not keep a pointer to a component that is gone.
void Terrain::OnDestroyed() { EnabledList<Terrain>::Remove(this); }

Terrain* Terrain::activeTerrain() {
    // Being in the list is not enough: a terrain on an object waiting for destruction or under an
    // inactive parent is passed over, and the next one is tried.
    for (Terrain* t : EnabledList<Terrain>::All())
        if (t->enabled() && !t->sceneObject().destroyPending() && t->sceneObject().activeWithParents()) return t;
    return nullptr;
}

Vector3 Terrain::GetPosition() const { return transform().position(); }

// Only the object's position enters the lookup; its rotation and scale do not. Without data the
// object's own height stands in for the ground.
float Terrain::SampleHeight(const Vector3& p) const {
    return terrainData ? terrainData->SampleHeight(p, GetPosition()) : GetPosition().y;
}

int Terrain::DominantLayerAt(const Vector3& p) const {
    return terrainData ? terrainData->DominantLayerAt(p, GetPosition()) : 0;
}

// --- asset loaders ----------------------------------------------------------------------

namespace {

// content/resources/<name>.terrain.json:
//   {"heightmapWidth": W, "heightmapHeight": H, "heights": [W×H normalised, row by row along z],
//    "size": [x, y, z], "alphamapWidth": A, "alphamapHeight": B,
//    "layers": [{"name": ..., "textureName": ...}], "alphamaps": [A×B×layers weights]}
std::shared_ptr<TerrainData> LoadTerrainData(std::string_view name) {
    const std::string path = Content::FilePath(name, ".terrain.json");
    std::ifstream in(path);
    if (!in) {
        Log::Warning("Terrain data \"" + std::string(name) + "\" not found");
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns malformed text into a discarded value, which the object
    // check below then reports.
    Json j = Json::parse(text.str(), nullptr, false);
    // Each rejected file leaves through here, so the caller gets null and never a half-filled
    // terrain.
    auto fail = [&](const std::string& why) {
        Log::Warning("Terrain data \"" + std::string(name) + "\": " + why);
        return std::shared_ptr<TerrainData>();
    };
    if (!j.is_object()) return fail("not a JSON object");
    auto d = std::make_shared<TerrainData>();
    // Reading a value of the wrong type throws, for example a string among the heights; the
    // handler below turns that into a warning and null.
    try {
        const int w = j.value("heightmapWidth", 0), h = j.value("heightmapHeight", 0);
        // Sizing first gives the count that the file's heights are checked against. A file without
        // heights keeps the zeros and is flat.
        d->SetHeightmapResolution(w, h);
        if (j.contains("heights")) {
            auto hs = j["heights"].get<std::vector<float>>();
            if (hs.size() != d->heights.size()) return fail("heights must hold heightmapWidth × heightmapHeight values");
            d->heights = std::move(hs);
        }
        if (j.contains("size")) {
            auto s = j["size"].get<std::vector<float>>();
            if (s.size() != 3) return fail("size must be [x, y, z]");
            d->size = Vector3(s[0], s[1], s[2]);
        }
        if (j.contains("layers"))
            for (auto& l : j["layers"]) d->layers.push_back({l.value("name", ""), l.value("textureName", "")});
        // This has to follow the layers, whose number sets the expected count: 2 × 2 cells with 3
        // layers need 12 weights.
        d->SetAlphamapResolution(j.value("alphamapWidth", 0), j.value("alphamapHeight", 0));
        if (j.contains("alphamaps")) {
            auto a = j["alphamaps"].get<std::vector<float>>();
            if (a.size() != d->alphamaps.size()) return fail("alphamaps must hold width × height × layers weights");
            d->alphamaps = std::move(a);
        }
    } catch (const Json::exception& e) {
        return fail(e.what());
    }
    return d;
}

}  // namespace

namespace physics_detail {
void RegisterAssetLoaders() {
    AssetLoaders::Register<PhysicMaterial>([](std::string_view n) { return PhysicMaterial::Load(n); });
    AssetLoaders::Register<TerrainData>([](std::string_view n) { return LoadTerrainData(n); });
}
}  // namespace physics_detail

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Terrain)
ENGINE_REGISTER_COMPONENT(engine::TerrainShape)
