#include "app/RacePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/core/Core.h"
#include "platform/core/Png.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

namespace app {

void RacePlot::Sample() {
    if (line_.empty()) {
        if (auto* circuit = engine::Scene::FindFirst<Vanta::WaypointCircuit>())
            for (auto& node : circuit->Waypoints())
                if (node) line_.push_back(node->position());
    }
    auto racers = engine::Scene::FindAll<Vanta::Statistics>(true);
    for (size_t i = 0; i < racers.size(); ++i) {
        if (trails_.size() <= i) trails_.push_back({racers[i]->racerDetails.racerName, {}});
        trails_[i].points.push_back(racers[i]->transform().position());
    }
}

bool RacePlot::Write(const std::string& path) const {
    const int size = 1024, margin = 32;
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    auto grow = [&](const engine::Vector3& p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    };
    for (auto& p : line_) grow(p);
    for (auto& t : trails_)
        for (auto& p : t.points) grow(p);
    if (minX > maxX) minX = maxX = minZ = maxZ = 0;
    const float span = std::max({maxX - minX, maxZ - minZ, 1.f});
    const float scale = static_cast<float>(size - 2 * margin) / span;
    std::vector<uint8_t> img(static_cast<size_t>(size) * size * 4, 255);
    auto put = [&](int x, int y, const uint8_t c[3]) {
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= size || py >= size) continue;
                uint8_t* p = &img[(static_cast<size_t>(py) * size + px) * 4];
                p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
            }
    };
    auto toPixel = [&](const engine::Vector3& p, int& x, int& y) {
        x = margin + static_cast<int>((p.x - minX) * scale);
        y = size - margin - static_cast<int>((p.z - minZ) * scale);  // north up
    };
    auto line = [&](const engine::Vector3& a, const engine::Vector3& b, const uint8_t c[3]) {
        int x0, y0, x1, y1;
        toPixel(a, x0, y0);
        toPixel(b, x1, y1);
        int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
        for (int i = 0; i <= steps; ++i)
            put(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, c);
    };
    const uint8_t grey[3] = {170, 170, 170};
    for (size_t i = 0; i < line_.size(); ++i) line(line_[i], line_[(i + 1) % line_.size()], grey);
    for (size_t t = 0; t < trails_.size(); ++t) {
        // Colours spread around the hue circle, one per racer.
        float h = static_cast<float>(t) / static_cast<float>(std::max<size_t>(trails_.size(), 1)) * 6.f;
        float f = h - std::floor(h);
        uint8_t rgb[3];
        const float v[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
        for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(40 + 180 * v[static_cast<int>(h) % 6][k]);
        const auto& pts = trails_[t].points;
        for (size_t i = 1; i < pts.size(); ++i) line(pts[i - 1], pts[i], rgb);
    }
    return engine::WritePng(path, size, size, img.data());
}

}  // namespace app
