/*
 * Maps layer names to indices and bit masks and back, over a table of 32 names that belongs to the
 * current world, so a rename in one world leaves the others alone.
 */
#include "platform/core/Layers.h"

#include "platform/core/World.h"

namespace engine {

namespace {
// Each world names its own layers (a game's build settings may rename them).
struct LayerNames {
    std::vector<std::string> n = std::vector<std::string>(32);
    LayerNames() {
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "IgnoreRaycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "Ground";
        n[9] = "IgnoreCollision";
    }
};
std::vector<std::string>& Names() { return World::Current().Part<LayerNames>().n; }
}  // namespace

int Layers::Index(std::string_view name) {
    auto& names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == name) return static_cast<int>(i);
    return -1;
}

std::string Layers::Name(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return Names()[static_cast<size_t>(layer)];
}

int Layers::Mask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int l = Index(n);
        // Water and UI, layers 4 and 5, give 16 | 32 = 48; an unknown name adds no bit.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) Names()[static_cast<size_t>(layer)] = std::move(name);
}

const std::vector<std::string>& Layers::names() { return Names(); }

}  // namespace engine
