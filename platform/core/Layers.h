#pragma once
// Named layers (a project setting). The first ones are fixed; build.json may add more.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Layers {
public:
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kWater = 4;
    static constexpr int kUI = 5;
    static constexpr int kGround = 8;
    static constexpr int kIgnoreCollision = 9;
    static constexpr int kAllLayers = -1;

    static int Index(std::string_view name);  // -1 when unknown
    static std::string Name(int layer);      // "" when unnamed
    static int Mask(std::initializer_list<std::string_view> names);
    static void SetName(int layer, std::string name);
    static const std::vector<std::string>& names();  // 32 entries
};

}  // namespace engine
