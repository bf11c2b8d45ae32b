/*
 * Gathers where each racer drives during a race and draws it all from above into one PNG. Sample
 * adds a point to every racer's trail, and its first call also copies the circuit's waypoints and
 * the track's meshes in world coordinates. Respawned breaks a trail in two where a racer was
 * moved. Write changes none of this: it fits the collected points to a square picture and paints
 * track, waypoint line, trails and legend, in that order, each over the last. Without a Sample
 * before it, Write has no track to draw.
 */
#include "app/RacePlot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/Core.h"
#include "platform/core/Mesh.h"
#include "platform/core/Png.h"
#include "platform/render/MeshDrawer.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

namespace app {

namespace {

using engine::Vector3;

// A 5 x 7 capital font for the legend, a row of five bits per line, top line first.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},      {'(', {2, 4, 8, 8, 8, 4, 2}},
    {')', {8, 4, 2, 2, 2, 4, 8}},        {'\'', {4, 4, 8, 0, 0, 0, 0}},
};

const Glyph* GlyphOf(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The cast to unsigned char above matters: toupper is undefined for negative values, which a
    // plain char can hold for bytes beyond ASCII.
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;  // drawn as a space
}

// Colours spread around the hue circle, one per racer.
void RacerColour(size_t index, size_t count, uint8_t rgb[3]) {
    // The hue lies in 0 to 6, its whole part picking the row and its fraction blending within it.
    // Racer 1 of 4 gives h = 1.5, row 1 and f = 0.5, so the colour is 120, 220, 20. The base of 20
    // and span of 200 keep each channel between 20 and 220, off pure black and white.
    const float h = static_cast<float>(index) / static_cast<float>(std::max<size_t>(count, 1)) * 6.f;
    const float f = h - std::floor(h);
    const float v[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(20 + 200 * v[static_cast<int>(h) % 6][k]);
}

// A square picture of four bytes a pixel, starting opaque white. Nothing is blended: a later pixel
// replaces an earlier one, so the order of the calls decides what stays visible.
class Canvas {
public:
    Canvas(int size, float minX, float minZ, float scale, int margin)
        : size_(size), minX_(minX), minZ_(minZ), scale_(scale), margin_(margin),
          img_(static_cast<size_t>(size) * size * 4, 255) {}

    void Pixel(int x, int y, const uint8_t c[3]) {
        // Every shape ends up here, and this test is what lets lines, boxes and text run over the
        // edges without writing outside the buffer.
        if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
        uint8_t* p = &img_[(static_cast<size_t>(y) * size_ + x) * 4];
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
    // A point far outside the picture lands just beyond its edge: clamped, every pixel fits
    // an int and a line to it stays a few thousand pixels long.
    void ToPixel(const Vector3& p, float& x, float& y) const {
        auto clamp = [this](double v) {
            // For a 1024 picture the result stays within -1024 to 2048. A coordinate that is not
            // finite goes to -1024, because converting it to int later would be undefined.
            return static_cast<float>(std::isfinite(v) ? std::clamp(v, -double(size_), 2.0 * size_) : -double(size_));
        };
        x = clamp(margin_ + (double(p.x) - minX_) * scale_);
        y = clamp(size_ - margin_ - (double(p.z) - minZ_) * scale_);  // north up
    }
    // A line `width` pixels wide; with `dash` above 0, drawn `dash` pixels on, `dash` off.
    void Line(const Vector3& a, const Vector3& b, const uint8_t c[3], int width, int dash = 0) {
        float x0, y0, x1, y1;
        ToPixel(a, x0, y0);
        ToPixel(b, x1, y1);
        // One step per pixel along the longer axis leaves no gaps. The minimum of 1 avoids
        // dividing by zero when both ends fall on the same pixel.
        const int steps = std::max({static_cast<int>(std::fabs(x1 - x0)), static_cast<int>(std::fabs(y1 - y0)), 1});
        for (int i = 0; i <= steps; ++i) {
            // With dash 3, steps 0 to 2 are drawn and 3 to 5 skipped. The count starts anew with
            // each call, so a piece shorter than the dash comes out solid.
            if (dash > 0 && (i / dash) % 2 == 1) continue;
            const int x = static_cast<int>(x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(steps));
            const int y = static_cast<int>(y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(steps));
            // The block grows right and down from the point, so a wide line is not centred on it.
            for (int dy = 0; dy < width; ++dy)
                for (int dx = 0; dx < width; ++dx) Pixel(x + dx, y + dy, c);
        }
    }
    // A triangle seen from above, filled.
    void Fill(const Vector3& a, const Vector3& b, const Vector3& c, const uint8_t colour[3]) {
        float ax, ay, bx, by, cx, cy;
        ToPixel(a, ax, ay);
        ToPixel(b, bx, by);
        ToPixel(c, cx, cy);
        // Cutting the bounding box to the picture keeps the loops short even for corners clamped
        // far outside.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
        const int x1 = std::min(size_ - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
        const int y1 = std::min(size_ - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
        const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        // A triangle seen edge-on, such as an upright wall, covers no area; the weights below
        // would divide by zero.
        if (std::fabs(area) < 1e-6f) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // The pixel's centre is tested. Its weights are divided by the signed area, so
                // they come out positive inside the triangle whichever way round its corners run.
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float w0 = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
                const float w1 = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
                if (w0 >= 0 && w1 >= 0 && w0 + w1 <= 1) Pixel(x, y, colour);
            }
    }
    // The position is the top left of the first character. The mask 16 >> col starts at the
    // leftmost of the five bits, and each bit becomes a square of scale by scale pixels.
    void Text(int x, int y, const std::string& text, const uint8_t c[3], int scale = 2) {
        for (char ch : text) {
            if (const Glyph* g = GlyphOf(ch))
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g->rows[row] & (16 >> col))
                            for (int sy = 0; sy < scale; ++sy)
                                for (int sx = 0; sx < scale; ++sx) Pixel(x + col * scale + sx, y + row * scale + sy, c);
            // Five columns and one empty one, 12 pixels at scale 2. The step is taken for
            // characters without a glyph too, and the legend's box width counts on it.
            x += 6 * scale;
        }
    }
    void Box(int x, int y, int w, int h, const uint8_t c[3]) {
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx) Pixel(x + dx, y + dy, c);
    }
    const uint8_t* data() const { return img_.data(); }

private:
    int size_;
    float minX_, minZ_, scale_;
    int margin_;
    std::vector<uint8_t> img_;
};

}  // namespace

// Finds the racer's trail by its pointer, or starts one with a copy of the name and a single empty
// run, so that runs.back() is valid from the start. The order of first sight fixes a racer's
// colour and legend row.
RacePlot::Trail& RacePlot::TrailOf(const Vanta::Statistics* racer) {
    for (Trail& t : trails_)
        if (t.racer == racer) return t;
    trails_.push_back({racer, racer->racerDetails.racerName, {{}}, false});
    return trails_.back();
}

void RacePlot::ReadTrack() {
    // Set before the search, so a scene without a circuit or some of the parts is not searched
    // again at each sample.
    trackRead_ = true;
    if (auto* circuit = engine::Scene::FindFirst<Vanta::WaypointCircuit>())
        for (auto& node : circuit->Waypoints())
            if (node) line_.push_back(node->position());
    // The track's own meshes, by the object that carries them.
    struct Part {
        const char* name;
        // Index into the colour table in Write, which also paints by this number.
        int kind;
    };
    for (const Part part : {Part{"Verge", 1}, Part{"SandTrap", 2}, Part{"Road", 0}, Part{"Barriers", 3}, Part{"StartLine", 4}}) {
        engine::SceneObject* o = engine::Scene::FindByName(part.name);
        auto* drawer = o ? o->Get<engine::MeshDrawer>() : nullptr;
        if (!drawer || !drawer->mesh) continue;
        const engine::Mesh& m = *drawer->mesh;
        const engine::Transform& t = o->transform();
        for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
            const uint32_t a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
            // A triangle with an index past the vertices is dropped rather than read out of
            // bounds.
            if (a >= m.vertices.size() || b >= m.vertices.size() || c >= m.vertices.size()) continue;
            track_.push_back({t.ToWorld(m.vertices[a]), t.ToWorld(m.vertices[b]),
                              t.ToWorld(m.vertices[c]), part.kind});
        }
    }
}

void RacePlot::Sample() {
    if (!trackRead_) ReadTrack();
    for (Vanta::Statistics* s : engine::Scene::FindAll<Vanta::Statistics>(true)) {
        Trail& t = TrailOf(s);
        if (t.done) continue;
        // Added before the finish is tested, so the trail includes the position at which the racer
        // is first seen finished or knocked out.
        t.runs.back().push_back(s->transform().position());
        // The last point is where it crossed the line (or went out).
        if (s->finishedRace || s->knockedOut) t.done = true;
    }
}

// Ends the current run where the racer was taken and opens the next where it was put. Joined in
// one run, the jump would look like a driven line.
void RacePlot::Respawned(const Vanta::Statistics* racer, const Vector3& from, const Vector3& to) {
    if (!racer) return;
    Trail& t = TrailOf(racer);
    if (t.done) return;
    t.runs.back().push_back(from);
    t.runs.push_back({to});
}

bool RacePlot::Write(const std::string& path) const {
    const int size = 1024, margin = 32;
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    auto grow = [&](const Vector3& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) return;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    };
    for (auto& p : line_) grow(p);
    // Only barrier triangles widen the view; verges or sand reaching further out are cut off at
    // the picture's edge.
    for (auto& tri : track_)
        if (tri.kind == 3) grow(tri.a);  // the barriers bound the track
    for (auto& t : trails_)
        for (auto& run : t.runs)
            for (auto& p : run) grow(p);
    // With no finite point at all the minimums still exceed the maximums; the view then falls back
    // to the origin, one unit wide.
    if (minX > maxX) minX = maxX = minZ = maxZ = 0;
    // In doubles: the span of coordinates near the float limit overflows a float.
    const double span = std::max({double(maxX) - minX, double(maxZ) - minZ, 1.0});
    // One scale serves both axes, so the track keeps its shape. A span of 480 gives 960 / 480 = 2
    // pixels a unit, and a point 100 units right of minX lands at x = 32 + 200 = 232.
    Canvas canvas(size, minX, minZ, static_cast<float>((size - 2 * margin) / span), margin);

    const uint8_t kinds[5][3] = {{120, 120, 125}, {150, 200, 140}, {225, 205, 150}, {200, 40, 40}, {255, 255, 255}};
    for (int pass : {1, 2, 0, 3, 4})  // verges under the road, barriers and the line on top
        for (const Triangle& tri : track_)
            if (tri.kind == pass) canvas.Fill(tri.a, tri.b, tri.c, kinds[pass]);
    // The start line is narrower than a pixel: its outline, thick and dark.
    const uint8_t startLine[3] = {10, 10, 10};
    for (const Triangle& tri : track_)
        if (tri.kind == 4) {
            canvas.Line(tri.a, tri.b, startLine, 3);
            canvas.Line(tri.b, tri.c, startLine, 3);
            canvas.Line(tri.c, tri.a, startLine, 3);
        }
    const uint8_t lineColour[3] = {235, 235, 235};
    // The remainder joins the last waypoint back to the first, closing the loop.
    for (size_t i = 0; i < line_.size(); ++i) canvas.Line(line_[i], line_[(i + 1) % line_.size()], lineColour, 1, 3);

    for (size_t k = 0; k < trails_.size(); ++k) {
        uint8_t rgb[3];
        RacerColour(k, trails_.size(), rgb);
        const Trail& t = trails_[k];
        for (size_t r = 0; r < t.runs.size(); ++r) {
            const auto& run = t.runs[r];
            // Starts at the second point, so a run of a single point draws no solid line.
            for (size_t i = 1; i < run.size(); ++i) canvas.Line(run[i - 1], run[i], rgb, 2);
            // A respawn: dotted from where it was taken to where it was put.
            if (r + 1 < t.runs.size() && !run.empty() && !t.runs[r + 1].empty())
                canvas.Line(run.back(), t.runs[r + 1].front(), rgb, 2, 4);
        }
    }
    // The legend, top left.
    const uint8_t black[3] = {20, 20, 20}, white[3] = {255, 255, 255};
    int widest = 0;
    for (const Trail& t : trails_) widest = std::max(widest, static_cast<int>(t.name.size()));
    const int rowHeight = 20;
    // Drawn last, the box covers whatever lies beneath it. A longest name of 10 characters makes
    // it 40 + 120 = 160 pixels wide. Length is counted in bytes, as Text steps through them.
    canvas.Box(8, 8, 40 + widest * 12, 12 + rowHeight * static_cast<int>(trails_.size()), white);
    for (size_t k = 0; k < trails_.size(); ++k) {
        uint8_t rgb[3];
        // The same index and count as for the trails above, or the swatch would not match its
        // line.
        RacerColour(k, trails_.size(), rgb);
        const int y = 16 + rowHeight * static_cast<int>(k);
        canvas.Box(14, y, 14, 14, rgb);
        canvas.Text(34, y, trails_[k].name, black);
    }
    return engine::WritePng(path, size, size, canvas.data());
}

}  // namespace app
