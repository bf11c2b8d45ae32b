#pragma once
// Terrain: a height field with painted texture layers. TerrainData holds the heights and the
// layer weight maps; a Terrain component draws/owns it at its object's position; a
// TerrainShape makes the ground out of the same data.
#include <memory>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/physics/Shape.h"

namespace engine {

struct TerrainLayer {
    std::string name;
    std::string textureName;  // the texture painted by this layer
    BOOST_DESCRIBE_CLASS(TerrainLayer, (), (name, textureName), (), ())
};

class TerrainData {
public:
    // Heights: heightmapWidth × heightmapHeight samples, normalised 0..1 of size.y, stored
    // row by row along z: heights[z * heightmapWidth + x]. Sample (0, 0) sits at the
    // terrain's position, sample (W-1, H-1) at position + (size.x, 0, size.z).
    int heightmapWidth = 0;
    int heightmapHeight = 0;
    std::vector<float> heights;
    Vector3 size{100, 30, 100};  // metres: width (x), highest height (y), length (z)

    // Layer weight maps: alphamapWidth × alphamapHeight cells with one weight per layer,
    // read as alphamap(x, y, layer); x runs along world x, y along world z.
    int alphamapWidth = 0;
    int alphamapHeight = 0;
    std::vector<TerrainLayer> layers;
    std::vector<float> alphamaps;  // [(y * alphamapWidth + x) * layers + layer]

    void SetHeightmapResolution(int width, int height);  // all heights 0
    float GetHeight(int x, int z) const;                  // normalised
    void SetHeight(int x, int z, float normalised);
    void SetAlphamapResolution(int width, int height);  // all weights 0
    float Alphamap(int x, int y, int layer) const;
    void SetAlphamap(int x, int y, int layer, float weight);
    int alphamapLayers() const { return static_cast<int>(layers.size()); }

    // World height of the surface under a point given the terrain's position (bilinear).
    float SampleHeight(const Vector3& worldPosition, const Vector3& terrainPosition) const;
    // Index of the layer that dominates the cell under a world point: cell x =
    // (position.x - P.x) / size.x × alphamapWidth, cell y likewise along z, each truncated;
    // the largest weight wins, the first among equals; all zero or no map: 0. A point off
    // the map reads the nearest edge cell.
    int DominantLayerAt(const Vector3& worldPosition, const Vector3& terrainPosition) const;
};

class Terrain : public Component {
public:
    std::shared_ptr<TerrainData> terrainData;

    // The scene's active terrain (the first enabled one), or nullptr.
    static Terrain* activeTerrain();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    Vector3 GetPosition() const;
    float SampleHeight(const Vector3& worldPosition) const;
    int DominantLayerAt(const Vector3& worldPosition) const;  // see TerrainData; 0 without data

    BOOST_DESCRIBE_CLASS(Terrain, (Component), (terrainData), (), ())
};

class TerrainShape : public Shape {
public:
    // The height field to collide with; when empty, the Terrain on the same object's data.
    std::shared_ptr<TerrainData> terrainData;
    BOOST_DESCRIBE_CLASS(TerrainShape, (Shape), (terrainData), (), ())
};

}  // namespace engine
