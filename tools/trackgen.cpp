// trackgen: turns a compact track description (content/tracks/<Name>.json) into the race
// scene and its meshes.
//
//     trackgen content/tracks/Track1.json [--content DIR] [--plot FILE.png] [--dry-run]
//
// The description lists the lap as segments (straights and arcs with a turn direction and
// an elevation change each), the cross-section (road, verges, barriers), the surfaces, and
// where the markers go (finish line, grid, checkpoints and speed traps, brake zones, nitro
// spots, trackside camera spots), plus the race manager's settings and the scene's other
// objects. Positions along the lap are given as {"segment": name, "offset": metres into
// it} (a negative offset counts back from the segment's end), so the layout can be edited
// without moving every marker by hand.
//
// Written files (below the content folder):
//     resources/Tracks/<Name>Road|Verge|Gravel|Barrier|Ground|StartLine.mesh.json
//     resources/Tracks/<Name>Layout.txt (the racing line seen from above, for the menu)
//     scenes/<Name>.json and one scene per entry of "variants" (same track, other settings)
//
// The lap must close: the turns add up to a whole turn, the rises to zero, and up to two
// straights may say "auto" to take whatever length closes the loop. The generator refuses
// a layout whose barriers would cross, whose inner barrier folds over in a bend, or whose
// gradients reach 8 %, and it prints the figures a designer checks (lap length, nodes and
// their spacing, bend radii, heights).
//
// Standalone: JSON, vector maths and PNG writing only; it never runs the game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using glm::dvec2;
using glm::dvec3;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// How far behind the finish line (node 0) the front row stands at least: see the grid.
constexpr double kFrontRowBehindLine = 16;
constexpr double kLineStep = 3;  // m between the racing line's samples

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

double Num(const Json& j, const char* key, double fallback) {
    if (!j.is_object() || !j.contains(key)) return fallback;
    if (!j[key].is_number()) Fail(std::string("\"") + key + "\" must be a number");
    return j[key].get<double>();
}

// Millimetres are plenty for a track, and keep the files readable.
double R3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r;
}
Json Vec(dvec3 v) { return Json::array({R3(v.x), R3(v.y), R3(v.z)}); }

// ---------------------------------------------------------------------------------------
// The description

struct Segment {
    std::string name;
    bool arc = false;
    bool autoLength = false;
    double length = 0;  // straight: metres; arc: radius × angle
    double radius = 0;
    double angle = 0;   // radians, > 0
    int turn = 0;       // +1 right, -1 left, 0 straight
    double rise = 0;    // metres gained over the segment
    double outsideVerge = -1;  // override of the verge on the outside of the bend
    std::string outsideSurface;
    double start = 0;   // centreline distance where it begins
};

struct Section {  // the cross-section settings
    double width = 12, verge = 6, barrierHeight = 1.2, barrierThickness = 1, step = 2, widthSmoothing = 12,
           groundDepth = 2;
};

// One sample of the centreline.
struct Sample {
    double s = 0;        // distance from the start of the first segment
    dvec2 p{0, 0};       // x, z
    double heading = 0;  // radians, 0 = +Z, positive toward +X (right)
    double curvature = 0;  // 1/radius, positive in a right turn
    int segment = 0;
    double y = 0;
    double vergeL = 0, vergeR = 0;  // smoothed verge widths
    std::string surfaceL, surfaceR;  // surface of the verge quad that starts here
    double lineOffset = 0;           // racing line, metres right of the centre
};

dvec2 Dir(double h) { return {std::sin(h), std::cos(h)}; }
dvec2 Right(double h) { return {std::cos(h), -std::sin(h)}; }

class Track {
public:
    Json desc;
    std::string name;
    Section sec;
    std::vector<Segment> segs;
    std::vector<Sample> smp;  // closed loop: smp.back() is not a copy of smp.front()
    double length = 0;        // centreline lap
    std::vector<double> line;  // racing line offsets (m right of the centre), every lineStep m from 0
    double lineStep = 0;

    explicit Track(Json d) : desc(std::move(d)) {
        name = desc.value("name", std::string());
        if (name.empty()) Fail("the description needs a \"name\"");
        const Json& road = desc.at("road");
        sec.width = Num(road, "width", sec.width);
        sec.verge = Num(road, "vergeWidth", sec.verge);
        sec.barrierHeight = Num(road, "barrierHeight", sec.barrierHeight);
        sec.barrierThickness = Num(road, "barrierThickness", sec.barrierThickness);
        sec.step = Num(road, "sampleStep", sec.step);
        sec.widthSmoothing = Num(road, "widthSmoothing", sec.widthSmoothing);
        sec.groundDepth = Num(road, "groundDepth", sec.groundDepth);
        if (sec.width < 4 || sec.verge < 0 || sec.step <= 0.1) Fail("road: width >= 4, vergeWidth >= 0, sampleStep > 0.1");
        ReadSegments();
        CloseLoop();
        SampleLap();
        Heights();
        Widths();
        RacingLine();
        Validate();
    }

    // --- layout -------------------------------------------------------------------------

    void ReadSegments() {
        for (const Json& j : desc.at("segments")) {
            Segment g;
            g.name = j.value("name", std::string());
            g.rise = Num(j, "rise", 0);
            if (j.contains("straight")) {
                if (j["straight"].is_string() && j["straight"] == "auto") g.autoLength = true;
                else g.length = Num(j, "straight", 0);
                if (!g.autoLength && g.length <= 0) Fail("segment \"" + g.name + "\": a straight needs a length > 0");
            } else {
                g.arc = true;
                g.radius = Num(j, "radius", 0);
                g.angle = Num(j, "angle", 0) * kDeg;
                std::string t = j.value("turn", std::string());
                g.turn = t == "right" ? 1 : t == "left" ? -1 : 0;
                if (g.radius <= 0 || g.angle <= 0 || g.turn == 0)
                    Fail("segment \"" + g.name + "\": an arc needs radius > 0, angle > 0 and turn left|right");
                g.length = g.radius * g.angle;
                if (j.contains("outside")) {
                    g.outsideVerge = Num(j["outside"], "vergeWidth", sec.verge);
                    g.outsideSurface = j["outside"].value("surface", std::string());
                }
            }
            segs.push_back(g);
        }
        if (segs.size() < 3) Fail("a lap needs at least three segments");
        for (size_t a = 0; a < segs.size(); ++a)
            for (size_t b = a + 1; b < segs.size(); ++b)
                if (!segs[a].name.empty() && segs[a].name == segs[b].name) Fail("two segments are named " + segs[a].name);
    }

    // End point and heading of the lap with the current lengths.
    void Walk(dvec2& p, double& h) const {
        p = {0, 0};
        h = 0;
        for (const Segment& g : segs) {
            if (!g.arc) {
                p += Dir(h) * g.length;
            } else {
                double h1 = h + g.turn * g.angle;
                double sr = g.turn * g.radius;
                p += dvec2(sr * (std::cos(h) - std::cos(h1)), sr * (std::sin(h1) - std::sin(h)));
                h = h1;
            }
        }
    }

    // The turns must add up to one whole turn; the "auto" straights take the lengths that
    // bring the lap back to its start (two unknowns, two equations).
    void CloseLoop() {
        double turning = 0, rise = 0;
        std::vector<int> autos;
        for (size_t i = 0; i < segs.size(); ++i) {
            turning += segs[i].turn * segs[i].angle;
            rise += segs[i].rise;
            if (segs[i].autoLength) autos.push_back(static_cast<int>(i));
        }
        if (std::abs(std::abs(turning) - 2 * kPi) > 1e-6)
            Fail("the turns add up to " + std::to_string(turning / kDeg) + " degrees; a lap needs +-360");
        if (std::abs(rise) > 1e-6) Fail("the rises add up to " + std::to_string(rise) + " m; a lap ends where it began");
        if (autos.size() > 2) Fail("at most two straights may be \"auto\"");
        dvec2 end;
        double h;
        Walk(end, h);
        if (autos.size() == 2) {
            dvec2 a = DirAtStart(autos[0]), b = DirAtStart(autos[1]);
            double det = a.x * b.y - a.y * b.x;
            if (std::abs(det) < 1e-3) Fail("the two auto straights run parallel: the loop cannot be closed with them");
            dvec2 r = -end;
            double la = (r.x * b.y - r.y * b.x) / det, lb = (a.x * r.y - a.y * r.x) / det;
            if (la < 1 || lb < 1)
                Fail("closing the loop needs auto lengths " + std::to_string(la) + " and " + std::to_string(lb) +
                     " m; reshape the layout");
            segs[autos[0]].length = la;
            segs[autos[1]].length = lb;
        } else if (autos.size() == 1) {
            dvec2 a = DirAtStart(autos[0]);
            double l = -glm::dot(end, a);
            if (l < 1 || glm::length(end + a * l) > 0.01) Fail("one auto straight cannot close this loop");
            segs[autos[0]].length = l;
        }
        Walk(end, h);
        if (glm::length(end) > 0.01) Fail("the lap does not close: it ends " + std::to_string(glm::length(end)) + " m from its start");
    }

    dvec2 DirAtStart(int index) const {
        double h = 0;
        for (int i = 0; i < index; ++i) h += segs[i].turn * segs[i].angle;
        return Dir(h);
    }

    void SampleLap() {
        dvec2 p{0, 0};
        double h = 0, s = 0;
        for (size_t gi = 0; gi < segs.size(); ++gi) {
            Segment& g = segs[gi];
            g.start = s;
            // Finer steps in tight bends so the road stays round (at most 3 degrees a step).
            double step = g.arc ? std::min(sec.step, g.radius * 3 * kDeg) : sec.step;
            int n = std::max(1, static_cast<int>(std::ceil(g.length / step - 1e-9)));
            for (int k = 0; k < n; ++k) {
                double a = g.length * k / n;
                Sample q;
                q.s = s + a;
                q.segment = static_cast<int>(gi);
                if (!g.arc) {
                    q.p = p + Dir(h) * a;
                    q.heading = h;
                } else {
                    double h1 = h + g.turn * a / g.radius;
                    double sr = g.turn * g.radius;
                    q.p = p + dvec2(sr * (std::cos(h) - std::cos(h1)), sr * (std::sin(h1) - std::sin(h)));
                    q.heading = h1;
                    q.curvature = g.turn / g.radius;
                }
                smp.push_back(q);
            }
            if (!g.arc) {
                p += Dir(h) * g.length;
            } else {
                double h1 = h + g.turn * g.angle;
                double sr = g.turn * g.radius;
                p += dvec2(sr * (std::cos(h) - std::cos(h1)), sr * (std::sin(h1) - std::sin(h)));
                h = h1;
            }
            s += g.length;
        }
        length = s;
    }

    // Heights through the segment ends with a smooth (C1) profile: monotone cubic pieces,
    // so a crest or a dip never overshoots the heights the description gives.
    void Heights() {
        size_t n = segs.size();
        std::vector<double> ks(n + 1), ys(n + 1);
        double y = 0;
        for (size_t i = 0; i < n; ++i) {
            ks[i] = segs[i].start;
            ys[i] = y;
            y += segs[i].rise;
        }
        ks[n] = length;
        ys[n] = 0;
        std::vector<double> d(n), m(n + 1);
        for (size_t i = 0; i < n; ++i) d[i] = (ys[i + 1] - ys[i]) / (ks[i + 1] - ks[i]);
        for (size_t i = 0; i <= n; ++i) {
            double a = d[(i + n - 1) % n], b = d[i % n];
            m[i] = (a * b <= 0) ? 0 : 2 / (1 / a + 1 / b);
        }
        for (auto& q : smp) {
            size_t i = static_cast<size_t>(q.segment);
            double hgt = ks[i + 1] - ks[i], t = (q.s - ks[i]) / hgt;
            double t2 = t * t, t3 = t2 * t;
            q.y = (2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * hgt * m[i] + (-2 * t3 + 3 * t2) * ys[i + 1] +
                  (t3 - t2) * hgt * m[i + 1];
        }
    }

    // Box average over ±w metres of the lap (wrapping), weighted by each sample's length.
    std::vector<double> Smooth(const std::vector<double>& v, double w) const {
        size_t n = smp.size();
        std::vector<double> out(n);
        for (size_t i = 0; i < n; ++i) {
            double sum = 0, wsum = 0;
            for (size_t j = 0; j < n; ++j) {
                double d = std::abs(smp[j].s - smp[i].s);
                d = std::min(d, length - d);
                if (d > w) continue;
                double len = SampleLength(j);
                sum += v[j] * len;
                wsum += len;
            }
            out[i] = wsum > 0 ? sum / wsum : v[i];
        }
        return out;
    }

    double SampleLength(size_t j) const {
        double next = j + 1 < smp.size() ? smp[j + 1].s : length;
        return next - smp[j].s;
    }

    void Widths() {
        const Json& surf = desc.at("surfaces");
        std::vector<double> l(smp.size()), r(smp.size());
        for (size_t i = 0; i < smp.size(); ++i) {
            const Segment& g = segs[smp[i].segment];
            l[i] = r[i] = sec.verge;
            smp[i].surfaceL = smp[i].surfaceR = "verge";
            if (g.outsideVerge >= 0) {
                // The outside of a right bend is the left side.
                (g.turn > 0 ? l[i] : r[i]) = g.outsideVerge;
                if (!g.outsideSurface.empty()) {
                    if (!surf.contains(g.outsideSurface)) Fail("segment \"" + g.name + "\": unknown surface " + g.outsideSurface);
                    (g.turn > 0 ? smp[i].surfaceL : smp[i].surfaceR) = g.outsideSurface;
                }
            }
        }
        l = Smooth(l, sec.widthSmoothing);
        r = Smooth(r, sec.widthSmoothing);
        for (size_t i = 0; i < smp.size(); ++i) {
            smp[i].vergeL = l[i];
            smp[i].vergeR = r[i];
        }
    }

    // The racing line: the smoothest path the road's width allows, the one with the least
    // summed squared curvature that keeps `edgeMargin` metres inside each edge of the road.
    // It comes into a bend from the outside, touches the inside at the apex and runs out
    // wide again, and goes nearly straight through a chicane; the wider its bends, the
    // faster a racer can take them (see SpeedProfile).
    void RacingLine() {
        const Json& rl = desc.at("racingLine");
        const double margin = Num(rl, "edgeMargin", 3);
        const double limit = std::max(0.0, sec.width / 2 - margin);
        const int n = std::max(16, static_cast<int>(std::lround(length / kLineStep)));
        const double h = length / n;
        std::vector<dvec2> c(n), nr(n);
        for (int i = 0; i < n; ++i) {
            Sample q = At(i * h);
            c[i] = q.p;
            nr[i] = Right(q.heading);
        }
        std::vector<double> o(n, 0.0);
        auto P = [&](int i) {
            i = (i % n + n) % n;
            return c[i] + nr[i] * o[i];
        };
        // Projected over-relaxed Gauss-Seidel: each offset in turn goes to the value that
        // minimises the sum with its neighbours held, kept within the road.
        const double omega = 1.9;
        for (int sweep = 0; sweep < 200000; ++sweep) {
            double moved = 0;
            for (int i = 0; i < n; ++i) {
                dvec2 dm = P(i - 2) - 2.0 * P(i - 1) + P(i);
                dvec2 d0 = P(i - 1) - 2.0 * P(i) + P(i + 1);
                dvec2 dp = P(i) - 2.0 * P(i + 1) + P(i + 2);
                double g = glm::dot(nr[i], dm - 2.0 * d0 + dp);
                double v = std::clamp(o[i] - omega * g / 6.0, -limit, limit);
                moved = std::max(moved, std::abs(v - o[i]));
                o[i] = v;
            }
            if (moved < 1e-7) break;
        }
        lineStep = h;
        line.resize(n);
        for (int i = 0; i < n; ++i) line[i] = o[i];
        for (auto& q : smp) {
            double t = q.s / h;
            int a = static_cast<int>(std::floor(t)) % n;
            double f = t - std::floor(t);
            q.lineOffset = o[a] * (1 - f) + o[(a + 1) % n] * f;
        }
    }

    // The speed a racer can hold along the racing line, metres per second at every line
    // sample: in a bend the speed at which the tyres' `grip` (in g) holds the line's own
    // radius, and ahead of a bend no more than braking at `braking` g sheds by its turn-in.
    // The drivers brake to it (the brake zones), and so every bend of every track gets its
    // braking point and corner speed from its shape.
    std::vector<double> SpeedProfile(double grip, double braking, double cap) const {
        const int n = static_cast<int>(line.size());
        std::vector<dvec2> p(n);
        for (int i = 0; i < n; ++i) {
            Sample q = At(i * lineStep);
            p[i] = q.p + Right(q.heading) * line[i];
        }
        // Curvature over a chord of about 12 m either way: smooth enough for the tyres,
        // short enough for a hairpin.
        const int k = std::max(1, static_cast<int>(std::lround(6.0 / lineStep)));
        std::vector<double> v(n), curvature(n);
        for (int i = 0; i < n; ++i) {
            dvec2 a = p[(i - k + n) % n], b = p[i], cc = p[(i + k) % n];
            double ab = glm::length(b - a), bc = glm::length(cc - b), ca = glm::length(a - cc);
            double cross = std::abs((b.x - a.x) * (cc.y - a.y) - (b.y - a.y) * (cc.x - a.x));
            curvature[i] = ab * bc * ca > 0 ? 2 * cross / (ab * bc * ca) : 0;
            v[i] = curvature[i] > 1e-6 ? std::min(cap, std::sqrt(grip * 9.81 / curvature[i])) : cap;
        }
        // Braking backwards from every bend, twice round the loop so the lap's end feeds its
        // start. The tyres that hold the racer in the bend have less left to brake with (a
        // racer braking hard while it turns spins), so the braking fades as the bend tightens
        // and is done by the tightest point.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = n - 1; i >= 0; --i) {
                const double next = v[(i + 1) % n];
                const double lateral = next * next * curvature[i] / (grip * 9.81);
                const double left = std::sqrt(std::max(0.0, 1 - lateral * lateral));
                v[i] = std::min(v[i], std::sqrt(next * next + 2 * braking * 9.81 * left * lineStep));
            }
        return v;
    }

    // --- checks ---------------------------------------------------------------------------

    double Extent(const Sample& q, int side) const {  // side +1 right, -1 left
        return sec.width / 2 + (side > 0 ? q.vergeR : q.vergeL) + sec.barrierThickness;
    }

    void Validate() const {
        // The inner barrier must stay inside the bend's centre.
        for (const auto& q : smp) {
            if (q.curvature == 0) continue;
            int inner = q.curvature > 0 ? 1 : -1;
            if (Extent(q, inner) > 1 / std::abs(q.curvature) - 1)
                Fail("segment \"" + segs[q.segment].name + "\": the inner barrier folds over (radius too small for the road)");
        }
        // Parts of the lap far apart along the road must not overlap on the ground.
        for (size_t i = 0; i < smp.size(); ++i)
            for (size_t j = i + 1; j < smp.size(); ++j) {
                double ds = std::abs(smp[j].s - smp[i].s);
                ds = std::min(ds, length - ds);
                if (ds < 80) continue;
                dvec2 d = smp[j].p - smp[i].p;
                double dist = glm::length(d);
                auto facing = [&](const Sample& a, dvec2 toward) {
                    return glm::dot(Right(a.heading), toward) >= 0 ? 1 : -1;
                };
                double need = Extent(smp[i], facing(smp[i], d)) + Extent(smp[j], facing(smp[j], -d)) + 0.5;
                if (dist < need)
                    Fail("the track overlaps itself near \"" + segs[smp[i].segment].name + "\" and \"" +
                         segs[smp[j].segment].name + "\" (" + std::to_string(dist) + " m apart)");
            }
        if (MaxGradient() >= 0.08) Fail("a gradient reaches " + std::to_string(MaxGradient() * 100) + " %; keep them below 8 %");
    }

    double MaxGradient() const {
        double g = 0;
        for (size_t i = 0; i < smp.size(); ++i) {
            const auto& a = smp[i];
            const auto& b = smp[(i + 1) % smp.size()];
            g = std::max(g, std::abs(b.y - a.y) / SampleLength(i));
        }
        return g;
    }

    // --- queries along the lap -----------------------------------------------------------

    double Wrap(double s) const { return s - std::floor(s / length) * length; }

    // Interpolated centreline sample at distance s (any value; wraps).
    Sample At(double s) const {
        s = Wrap(s);
        size_t hi = std::upper_bound(smp.begin(), smp.end(), s, [](double v, const Sample& q) { return v < q.s; }) -
                    smp.begin();
        size_t i = hi == 0 ? 0 : hi - 1;
        const Sample& a = smp[i];
        const Sample& b = smp[(i + 1) % smp.size()];
        double t = (s - a.s) / SampleLength(i);
        Sample q = a;
        q.s = s;
        q.y = a.y + (b.y - a.y) * t;
        q.vergeL = a.vergeL + (b.vergeL - a.vergeL) * t;
        q.vergeR = a.vergeR + (b.vergeR - a.vergeR) * t;
        q.lineOffset = a.lineOffset + (b.lineOffset - a.lineOffset) * t;
        // Along an arc, step along the circle rather than the chord.
        const Segment& g = segs[a.segment];
        double ds = s - a.s;
        if (!g.arc || b.segment != a.segment) {
            q.p = a.p + Dir(a.heading) * ds;
        } else {
            double h1 = a.heading + g.turn * ds / g.radius;
            double sr = g.turn * g.radius;
            q.p = a.p + dvec2(sr * (std::cos(a.heading) - std::cos(h1)), sr * (std::sin(h1) - std::sin(a.heading)));
            q.heading = h1;
        }
        return q;
    }

    double Gradient(double s) const {
        auto a = At(s - 1), b = At(s + 1);
        return (b.y - a.y) / 2;
    }

    dvec3 Point(double s, double lateral, double up = 0) const {
        auto q = At(s);
        dvec2 p = q.p + Right(q.heading) * lateral;
        return {p.x, q.y + up, p.y};
    }

    // A place along the lap: a number (metres from the start of the first segment) or
    // {"segment": name, "offset": m} (negative offsets count back from the segment's end).
    double Place(const Json& at) const {
        if (at.is_number()) return Wrap(at.get<double>());
        std::string seg = at.value("segment", std::string());
        for (const auto& g : segs)
            if (g.name == seg) {
                double off = Num(at, "offset", 0);
                return Wrap(off >= 0 ? g.start + off : g.start + g.length + off);
            }
        Fail("no segment named \"" + seg + "\"");
    }

    const Segment& SegmentNamed(const std::string& n) const {
        for (const auto& g : segs)
            if (g.name == n) return g;
        Fail("no segment named \"" + n + "\"");
    }
};

// ---------------------------------------------------------------------------------------
// Meshes

struct MeshOut {
    std::vector<dvec3> v, n;
    std::vector<glm::dvec2> uv;
    std::vector<uint32_t> t;

    // One quad a-b-c-d (a, b on one row, c, d on the next), wound to face `normal`:
    // the game draws triangles clockwise seen from the front (cross(b - a, c - a) is the
    // face normal).
    void Quad(dvec3 a, dvec3 b, dvec3 c, dvec3 d, dvec3 na, dvec3 nb, dvec3 nc, dvec3 nd, glm::dvec2 ua,
              glm::dvec2 ub, glm::dvec2 uc, glm::dvec2 ud, dvec3 normal) {
        uint32_t base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), {a, b, c, d});
        n.insert(n.end(), {na, nb, nc, nd});
        uv.insert(uv.end(), {ua, ub, uc, ud});
        uint32_t tri[6] = {0, 2, 1, 1, 2, 3};
        if (glm::dot(glm::cross(c - a, b - a), normal) < 0) {
            tri[1] = 1;
            tri[2] = 2;
            tri[4] = 3;
            tri[5] = 2;
        }
        for (uint32_t k : tri) t.push_back(base + k);
    }

    Json ToJson() const {
        Json j;
        Json vs = Json::array(), ns = Json::array(), us = Json::array(), ts = Json::array();
        for (auto& p : v) vs.insert(vs.end(), {R3(p.x), R3(p.y), R3(p.z)});
        for (auto& p : n) ns.insert(ns.end(), {R3(p.x), R3(p.y), R3(p.z)});
        for (auto& p : uv) us.insert(us.end(), {R3(p.x), R3(p.y)});
        for (auto i : t) ts.push_back(i);
        j["vertices"] = vs;
        j["triangles"] = ts;
        j["normals"] = ns;
        j["uv"] = us;
        return j;
    }
};

struct TrackMeshes {
    MeshOut road, verge, sand, barrier, ground, line;
    double minY = 0;
};

// Surface normal of the road at sample i (the road is level across).
dvec3 SurfaceNormal(const Track& tr, size_t i) {
    const auto& a = tr.smp[(i + tr.smp.size() - 1) % tr.smp.size()];
    const auto& b = tr.smp[(i + 1) % tr.smp.size()];
    double run = tr.SampleLength((i + tr.smp.size() - 1) % tr.smp.size()) + tr.SampleLength(i);
    dvec2 f2 = Dir(tr.smp[i].heading), r2 = Right(tr.smp[i].heading);
    dvec3 fwd{f2.x, (b.y - a.y) / run, f2.y}, right{r2.x, 0, r2.y};
    return glm::normalize(glm::cross(fwd, right));
}

TrackMeshes BuildMeshes(const Track& tr) {
    TrackMeshes m;
    const size_t n = tr.smp.size();
    const double hw = tr.sec.width / 2;
    m.minY = 1e9;
    for (auto& q : tr.smp) m.minY = std::min(m.minY, q.y);
    const double groundY = m.minY - tr.sec.groundDepth;

    auto at = [&](size_t i, double lateral, double up) {
        const auto& q = tr.smp[i % n];
        dvec2 p = q.p + Right(q.heading) * lateral;
        return dvec3(p.x, q.y + up, p.y);
    };
    auto sOf = [&](size_t i) { return i >= n ? tr.length : tr.smp[i].s; };
    const dvec3 up{0, 1, 0};

    for (size_t i = 0; i < n; ++i) {
        size_t j = i + 1;  // next row (wraps through at(); sOf keeps the texture running on)
        const auto& a = tr.smp[i];
        const auto& b = tr.smp[j % n];
        dvec3 na = SurfaceNormal(tr, i), nb = SurfaceNormal(tr, j % n);
        double va = sOf(i) / tr.sec.width, vb = sOf(j) / tr.sec.width;

        // Road: left edge to right edge.
        m.road.Quad(at(i, -hw, 0), at(i, hw, 0), at(j, -hw, 0), at(j, hw, 0), na, na, nb, nb, {0, va}, {1, va},
                    {0, vb}, {1, vb}, up);

        // Verges, each side on its own surface's mesh.
        for (int side : {-1, 1}) {
            double wa = side < 0 ? a.vergeL : a.vergeR, wb = side < 0 ? b.vergeL : b.vergeR;
            const std::string& surface = side < 0 ? a.surfaceL : a.surfaceR;
            MeshOut& out = surface == "sand" ? m.sand : m.verge;
            double ua = wa / 4, ub = wb / 4;  // a texture tile every 4 m
            out.Quad(at(i, side * hw, 0), at(i, side * (hw + wa), 0), at(j, side * hw, 0), at(j, side * (hw + wb), 0),
                     na, na, nb, nb, {0, sOf(i) / 4}, {ua, sOf(i) / 4}, {0, sOf(j) / 4}, {ub, sOf(j) / 4}, up);

            // Barrier: inner wall, top, outer wall down to the safety ground.
            double ia = hw + wa, ib = hw + wb;
            double oa = ia + tr.sec.barrierThickness, ob = ib + tr.sec.barrierThickness;
            double h = tr.sec.barrierHeight;
            dvec2 ra = Right(a.heading) * double(side), rb = Right(b.heading) * double(side);
            dvec3 inA{-ra.x, 0, -ra.y}, inB{-rb.x, 0, -rb.y};
            dvec3 topA = at(i, side * ia, h), topB = at(j, side * ib, h);
            dvec3 lowA = at(i, side * ia, -0.3), lowB = at(j, side * ib, -0.3);
            dvec3 topOA = at(i, side * oa, h), topOB = at(j, side * ob, h);
            dvec3 baseOA = at(i, side * oa, 0), baseOB = at(j, side * ob, 0);
            baseOA.y = groundY;
            baseOB.y = groundY;
            double bu = sOf(i) / 2, bv = sOf(j) / 2;
            m.barrier.Quad(lowA, topA, lowB, topB, inA, inA, inB, inB, {bu, 0}, {bu, 1}, {bv, 0}, {bv, 1},
                           (inA + inB) * 0.5);
            m.barrier.Quad(topA, topOA, topB, topOB, up, up, up, up, {bu, 0}, {bu, 0.2}, {bv, 0}, {bv, 0.2}, up);
            m.barrier.Quad(topOA, baseOA, topOB, baseOB, -inA, -inA, -inB, -inB, {bu, 1}, {bu, 0}, {bv, 1}, {bv, 0},
                           -(inA + inB) * 0.5);
        }
    }

    // Safety ground under the whole track.
    dvec2 lo{1e9, 1e9}, hi{-1e9, -1e9};
    for (auto& q : tr.smp) {
        lo = glm::min(lo, q.p);
        hi = glm::max(hi, q.p);
    }
    lo -= dvec2(200);
    hi += dvec2(200);
    m.ground.Quad({lo.x, groundY, lo.y}, {hi.x, groundY, lo.y}, {lo.x, groundY, hi.y}, {hi.x, groundY, hi.y}, up, up,
                  up, up, {0, 0}, {(hi.x - lo.x) / 8, 0}, {0, (hi.y - lo.y) / 8}, {(hi.x - lo.x) / 8, (hi.y - lo.y) / 8},
                  up);
    return m;
}

// The painted start/finish line across the road.
void BuildStartLine(const Track& tr, double s, MeshOut& out) {
    double hw = tr.sec.width / 2, d = 0.4;
    dvec3 up{0, 1, 0};
    out.Quad(tr.Point(s - d, -hw, 0.02), tr.Point(s - d, hw, 0.02), tr.Point(s + d, -hw, 0.02),
             tr.Point(s + d, hw, 0.02), up, up, up, up, {0, 0}, {6, 0}, {0, 1}, {6, 1}, up);
}


// ---------------------------------------------------------------------------------------
// Terrain
//
// A track may lie on a terrain (its description's "terrain"): a height field under the
// whole course whose painted layers are the surfaces beside the road. The road mesh lies a
// few centimetres above it; between the road edge and the barriers the terrain carries the
// run-off layer of that side's verge surface (a bend's "outside" surface paints its own
// layer there, such as a gravel trap); behind the barriers it carries the outside layer and
// rises gently into banks. The verge meshes are still drawn, but the wheels run on the
// terrain and read its layers.

struct TerrainLayerDesc {
    std::string name, texture, surfaceType;
    bool allowSkidmark = false, isPenaltySurface = false;
};

struct TerrainOut {
    dvec3 origin{0};           // world position of height sample (0, 0) at the lowest height
    dvec3 size{0};             // metres: x, height range, z
    int w = 0, h = 0;          // height samples; the layer map has (w - 1) × (h - 1) cells
    std::vector<double> heights;  // metres above origin.y, row by row along z
    std::vector<int> layerOf;     // dominant layer per cell, row by row along z
    std::vector<TerrainLayerDesc> layers;
};

bool HasTerrain(const Track& tr) { return tr.desc.contains("terrain"); }

// The nearest point of the centreline to p: its sample index, the lateral offset (metres
// right of the centre) and the road's height there.
struct Nearest {
    size_t i = 0;
    double lateral = 0, y = 0, distance = 1e18;
};

Nearest NearestOnLap(const Track& tr, dvec2 p) {
    Nearest best;
    const size_t n = tr.smp.size();
    for (size_t i = 0; i < n; ++i) {
        const Sample& a = tr.smp[i];
        const Sample& b = tr.smp[(i + 1) % n];
        dvec2 ab = b.p - a.p;
        double len2 = glm::dot(ab, ab);
        double t = len2 > 0 ? std::clamp(glm::dot(p - a.p, ab) / len2, 0.0, 1.0) : 0.0;
        dvec2 q = a.p + ab * t;
        double d = glm::length(p - q);
        if (d < best.distance) {
            best.distance = d;
            best.i = t < 0.5 ? i : (i + 1) % n;
            best.lateral = glm::dot(p - q, Right(a.heading));
            best.y = a.y + (b.y - a.y) * t;
        }
    }
    return best;
}

// The height of a terrain track's ground at p (the road's height near it, rising into the
// banks), as the terrain is built; the road's own height at p without a terrain.
double GroundHeight(const Track& tr, dvec2 p) {
    Nearest nr = NearestOnLap(tr, p);
    if (!HasTerrain(tr)) return nr.y;
    const Json& d = tr.desc.at("terrain");
    const double below = Num(d, "below", 0.03), bank = Num(d, "bankHeight", 3), bankWidth = Num(d, "bankWidth", 50);
    const Sample& q = tr.smp[nr.i];
    const double edge = tr.Extent(q, nr.lateral >= 0 ? 1 : -1) + 1;
    const double t = std::min(1.0, std::max(0.0, std::abs(nr.lateral) - edge) / bankWidth);
    return nr.y - below + bank * t * t * (3 - 2 * t);
}

TerrainOut BuildTerrain(const Track& tr) {
    const Json& d = tr.desc.at("terrain");
    TerrainOut out;
    const double cell = Num(d, "cell", 2), margin = Num(d, "margin", 60), below = Num(d, "below", 0.03),
                 bank = Num(d, "bankHeight", 3), bankWidth = Num(d, "bankWidth", 50);
    if (cell < 0.5 || cell > 10 || margin < 10 || below < 0 || bankWidth <= 0)
        Fail("terrain: cell 0.5..10 m, margin >= 10 m, below >= 0, bankWidth > 0");
    std::map<std::string, int> index;
    for (const Json& l : d.at("layers")) {
        TerrainLayerDesc L;
        L.name = l.value("name", std::string());
        L.texture = l.value("texture", std::string());
        L.surfaceType = l.value("surfaceType", std::string("OffRoad"));
        L.allowSkidmark = l.value("allowSkidmark", false);
        L.isPenaltySurface = l.value("isPenaltySurface", false);
        if (L.name.empty() || L.texture.empty()) Fail("terrain: every layer needs a name and a texture");
        if (index.count(L.name)) Fail("terrain: two layers are named " + L.name);
        index[L.name] = static_cast<int>(out.layers.size());
        out.layers.push_back(L);
    }
    if (out.layers.size() < 2) Fail("terrain: give at least two layers");
    auto layerNamed = [&](const std::string& n) {
        auto it = index.find(n);
        if (it == index.end()) Fail("terrain: no layer named \"" + n + "\"");
        return it->second;
    };
    const int outside = layerNamed(d.value("outsideLayer", std::string()));
    std::map<std::string, int> runoff;  // verge surface name -> layer
    for (auto& [surface, layer] : d.at("runoffLayers").items()) runoff[surface] = layerNamed(layer.get<std::string>());
    auto runoffLayer = [&](const std::string& surface) {
        auto it = runoff.find(surface);
        if (it == runoff.end()) Fail("terrain: runoffLayers names no layer for the verge surface \"" + surface + "\"");
        return it->second;
    };

    dvec2 lo{1e18, 1e18}, hi{-1e18, -1e18};
    for (auto& q : tr.smp) {
        lo = glm::min(lo, q.p);
        hi = glm::max(hi, q.p);
    }
    lo -= dvec2(margin);
    hi += dvec2(margin);
    out.w = static_cast<int>(std::ceil((hi.x - lo.x) / cell)) + 1;
    out.h = static_cast<int>(std::ceil((hi.y - lo.y) / cell)) + 1;
    const double sx = (out.w - 1) * cell, sz = (out.h - 1) * cell;

    // Heights at the sample points: the road's height less `below` up to the barriers'
    // backs, then a smooth rise into the banks.
    std::vector<double> world(static_cast<size_t>(out.w) * out.h);
    double minY = 1e18, maxY = -1e18;
    for (int z = 0; z < out.h; ++z)
        for (int x = 0; x < out.w; ++x) {
            dvec2 p{lo.x + x * cell, lo.y + z * cell};
            Nearest nr = NearestOnLap(tr, p);
            const Sample& q = tr.smp[nr.i];
            double edge = tr.Extent(q, nr.lateral >= 0 ? 1 : -1) + 1;
            double beyond = std::max(0.0, std::abs(nr.lateral) - edge) / bankWidth;
            double t = std::min(1.0, beyond);
            double y = nr.y - below + bank * t * t * (3 - 2 * t);
            world[static_cast<size_t>(z) * out.w + x] = y;
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    const double range = std::max(0.01, maxY - minY);
    out.origin = {lo.x, minY, lo.y};
    out.size = {sx, range, sz};
    out.heights.resize(world.size());
    for (size_t i = 0; i < world.size(); ++i) out.heights[i] = world[i] - minY;

    // Layers at the cell centres.
    const int cw = out.w - 1, ch = out.h - 1;
    out.layerOf.assign(static_cast<size_t>(cw) * ch, outside);
    for (int z = 0; z < ch; ++z)
        for (int x = 0; x < cw; ++x) {
            dvec2 p{lo.x + (x + 0.5) * cell, lo.y + (z + 0.5) * cell};
            Nearest nr = NearestOnLap(tr, p);
            const Sample& q = tr.smp[nr.i];
            int side = nr.lateral >= 0 ? 1 : -1;
            double inner = tr.sec.width / 2 + (side > 0 ? q.vergeR : q.vergeL) + tr.sec.barrierThickness;
            if (std::abs(nr.lateral) <= inner)
                out.layerOf[static_cast<size_t>(z) * cw + x] = runoffLayer(side > 0 ? q.surfaceR : q.surfaceL);
        }
    return out;
}

Json TerrainJson(const TerrainOut& t) {
    Json j;
    j["heightmapWidth"] = t.w;
    j["heightmapHeight"] = t.h;
    j["size"] = Json::array({R3(t.size.x), R3(t.size.y), R3(t.size.z)});
    Json hs = Json::array();
    for (double v : t.heights) hs.push_back(std::round(v / t.size.y * 1e5) / 1e5);
    j["heights"] = hs;
    j["alphamapWidth"] = t.w - 1;
    j["alphamapHeight"] = t.h - 1;
    Json ls = Json::array();
    for (auto& l : t.layers) ls.push_back({{"name", l.name}, {"textureName", l.texture}});
    j["layers"] = ls;
    Json a = Json::array();
    for (int layer : t.layerOf)
        for (int k = 0; k < static_cast<int>(t.layers.size()); ++k) a.push_back(k == layer ? 1 : 0);
    j["alphamaps"] = a;
    return j;
}

// The terrain's scene object, and what a wheel does on each of its layers (the entry
// without a texture stands for everything that is not the terrain: the road).
Json TerrainObject(const Track& tr, const TerrainOut& t) {
    Json o;
    o["name"] = "Terrain";
    o["layer"] = "Ground";
    o["position"] = Vec(t.origin);
    const Json& surf = tr.desc.at("surfaces");
    o["components"] = Json::array({Json{{"type", "Terrain"}, {"terrainData", "Tracks/" + tr.name + "Terrain"}},
                                   Json{{"type", "TerrainShape"}, {"material", surf.at("verge").at("physicMaterial")}}});
    return o;
}

Json TerrainSurfaces(const Track& tr, const TerrainOut& t) {
    const Json& road = tr.desc.at("surfaces").at("road");
    Json entries = Json::array();
    entries.push_back({{"surfaceName", road.at("physicMaterial")},
                       {"surfaceType", road.value("surfaceType", std::string("OnRoad"))},
                       {"texture", ""},
                       {"allowSkidmark", road.value("allowSkidmark", false)},
                       {"isPenaltySurface", road.value("isPenaltySurface", false)}});
    for (auto& l : t.layers)
        entries.push_back({{"surfaceName", l.name},
                           {"surfaceType", l.surfaceType},
                           {"texture", l.texture},
                           {"allowSkidmark", l.allowSkidmark},
                           {"isPenaltySurface", l.isPenaltySurface}});
    return entries;
}

// ---------------------------------------------------------------------------------------
// Scene

struct Pose {
    dvec3 position;
    dvec3 euler;  // degrees: pitch (x, positive noses down), yaw (y), roll (z)
};

Pose TrackPose(const Track& tr, double s, double lateral, double up) {
    auto q = tr.At(s);
    double pitch = -std::atan(tr.Gradient(s)) / kDeg;
    double yaw = q.heading / kDeg;
    yaw -= 360 * std::floor(yaw / 360);
    return {tr.Point(s, lateral, up), {pitch, yaw, 0}};
}

Pose Face(dvec3 from, dvec3 to) {
    dvec3 d = to - from;
    double yaw = std::atan2(d.x, d.z) / kDeg;
    double pitch = std::atan2(-d.y, std::hypot(d.x, d.z)) / kDeg;
    yaw -= 360 * std::floor(yaw / 360);
    return {from, {pitch, yaw, 0}};
}

Json Obj(const std::string& name, const Pose* pose = nullptr) {
    Json o;
    o["name"] = name;
    if (pose) {
        o["position"] = Vec(pose->position);
        o["rotation"] = Vec(pose->euler);
    }
    return o;
}

Json Trigger(const std::string& name, const Pose& pose, dvec3 size, dvec3 center) {
    Json o = Obj(name, &pose);
    o["components"] = Json::array({Json{{"type", "BoxShape"}, {"isTrigger", true}, {"center", Vec(center)}, {"size", Vec(size)}}});
    return o;
}

// A trigger across the whole width between the barriers at distance s.
Json CrossTrigger(const Track& tr, const std::string& name, double s, double depth, double height) {
    auto q = tr.At(s);
    double width = tr.sec.width + q.vergeL + q.vergeR;
    double shift = (q.vergeR - q.vergeL) / 2;  // centre between the barriers
    Pose p = TrackPose(tr, s, 0, 0);
    p.euler.x = 0;  // boxes stand level; their height covers the slope
    return Trigger(name, p, {width, height, depth}, {shift, height / 2 - 0.5, 0});
}

struct Figures {
    int nodes = 0;
    double pathLength = 0, minSpacing = 1e9, maxSpacing = 0;
    double finish = 0;
    std::vector<std::string> notes;
};

struct Placed {  // markers for the plot
    std::vector<dvec3> nodes, grid, cameras;
    std::vector<std::pair<dvec3, dvec3>> lines;  // across-track lines: finish, checkpoints...
    std::vector<int> lineKinds;                  // 0 finish, 1 time checkpoint, 2 speed trap, 3 brake, 4 nitro
    dvec3 ttStart{0};
    double finishAt = 0;
};

void AddLine(Placed& pl, const Track& tr, double s, int kind) {
    auto q = tr.At(s);
    pl.lines.push_back({tr.Point(s, -(tr.sec.width / 2 + q.vergeL), 0), tr.Point(s, tr.sec.width / 2 + q.vergeR, 0)});
    pl.lineKinds.push_back(kind);
}

// Brake zones wherever the speed the racing line allows falls below `topSpeed`: from the
// braking point through the bend, in pieces of at most `zoneLength` metres (shorter in tight
// bends, so the boxes follow the road), each asking for the lowest speed of the profile over
// its length, in the racers' display unit.
Json BrakeZones(const Track& tr, Placed& pl, Figures& fig) {
    const Json& bz = tr.desc.at("brakeZones");
    const double grip = Num(bz, "grip", 1.1), braking = Num(bz, "braking", 0.8), unit = Num(bz, "unitFactor", 2.237),
                 chunk = Num(bz, "zoneLength", 15), height = Num(bz, "height", 5),
                 accel = Num(bz, "acceleration", 0.35);
    const double cap = Num(bz, "topSpeed", 150) / unit;
    if (grip <= 0 || braking <= 0 || accel <= 0 || unit <= 0 || chunk < 2 || cap <= 0)
        Fail("brakeZones: grip, braking, acceleration, unitFactor and topSpeed above 0, zoneLength at least 2 m");
    const std::vector<double> v = tr.SpeedProfile(grip, braking, cap);
    const int n = static_cast<int>(v.size());
    const double h = tr.lineStep;
    // A racer needs a zone only where it must brake or hold its speed: where the braking
    // profile lies below what `acceleration` g out of the bend before would reach.
    std::vector<char> slow(n, 0);
    {
        int slowestAt = 0;
        for (int i = 0; i < n; ++i)
            if (v[i] < v[slowestAt]) slowestAt = i;
        double carried = v[slowestAt];
        for (int k = 1; k <= n; ++k) {
            const int i = (slowestAt + k) % n;
            const double reach = std::min(cap, std::sqrt(carried * carried + 2 * accel * 9.81 * h));
            slow[i] = v[i] < reach * 0.999;
            carried = std::min(reach, v[i]);
        }
    }
    // Start at a sample the zones do not cover, so that no zone is cut at the lap's end.
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i)
        if (!slow[i]) first = i;
    Json group = Obj("BrakeZones");
    Json zones = Json::array();
    if (first < 0) Fail("brakeZones: a racer would brake all round the lap; lower braking or grip");
    int i = 0;
    while (i < n) {
        const int at = (first + i) % n;
        if (!slow[at]) {
            ++i;
            continue;
        }
        // One run of slower samples: a bend with its braking.
        int end = i;
        while (end < n && slow[(first + end) % n]) ++end;
        const double s0 = (first + i) * h, s1 = (first + end) * h;
        double slowest = cap, slowestAt = s0;
        for (int k = i; k < end; ++k)
            if (v[(first + k) % n] < slowest) {
                slowest = v[(first + k) % n];
                slowestAt = (first + k) * h;
            }
        Json zone = Obj("Brakezone_" + tr.segs[tr.At(slowestAt).segment].name);
        Json zk = Json::array();
        double a = s0;
        int piece = 0;
        while (a < s1 - 1e-6) {
            const double radius = 1 / std::max(1e-6, std::abs(tr.At(a).curvature));
            const double len = std::clamp(0.5 * radius, 4.0, chunk);
            const double b = std::min(s1, a + len), m = (a + b) / 2;
            double target = cap;
            for (double t = a; t <= b + 1e-9; t += h / 2) {
                const double x = t / h;
                const int lo = static_cast<int>(std::floor(x));
                const double f = x - lo;
                target = std::min(target, v[lo % n] * (1 - f) + v[(lo + 1) % n] * f);
            }
            dvec3 pa = tr.Point(a, 0), pb = tr.Point(b, 0);
            auto q = tr.At(m);
            double width = tr.sec.width + q.vergeL + q.vergeR;
            Pose p = Face(tr.Point(m, 0), tr.Point(m, 0) + (pb - pa));
            p.euler.x = 0;
            Json box = Trigger("Zone" + std::to_string(++piece), p, {width, height, glm::length(pb - pa) + 1},
                               {(q.vergeR - q.vergeL) / 2, height / 2 - 0.5, 0});
            box["components"].push_back({{"type", "Brakezone"}, {"targetSpeed", std::floor(target * unit * 10) / 10}});
            zk.push_back(box);
            a = b;
        }
        AddLine(pl, tr, s0, 3);
        AddLine(pl, tr, s1, 3);
        zone["children"] = zk;
        zones.push_back(zone);
        char note[160];
        std::snprintf(note, sizeof note, "brake zone %s: %.0f m from %.0f m, slowest %.0f (display units) at %.0f m",
                      zone["name"].get<std::string>().c_str(), s1 - s0, tr.Wrap(s0), slowest * unit, tr.Wrap(slowestAt));
        fig.notes.push_back(note);
        i = end;
    }
    group["children"] = zones;
    return group;
}

// How far the road's edges and the barriers' inner faces lie from a path node, to its left
// (negative) and right, square to the line's own way at the node (the curve through the nodes
// runs there along the chord from the node before to the one after): the racing line crosses
// the road at an angle, so this is not the road's own width.
struct TrackSpanOut {
    double barrierLeft = 0, roadLeft = 0, roadRight = 0, barrierRight = 0;
};

TrackSpanOut SpanAcross(const Track& tr, double s, dvec3 node, dvec3 before, dvec3 next) {
    const dvec2 at{node.x, node.z};
    dvec2 ahead{next.x - before.x, next.z - before.z};
    ahead /= std::max(1e-9, glm::length(ahead));
    const dvec2 right{ahead.y, -ahead.x};
    // Distance from the middle of the road and the verge there, of a point near the node:
    // found among the samples close along the lap, never on another part of the track.
    auto across = [&](dvec2 p, double& lateral, double& verge, int side) {
        double best = 1e18;
        for (double d = -40; d <= 40; d += 0.5) {
            Sample q = tr.At(s + d);
            dvec2 rel = p - q.p;
            double along = glm::dot(rel, Dir(q.heading));
            if (std::abs(along) < best) {
                best = std::abs(along);
                lateral = glm::dot(rel, Right(q.heading));
                verge = side > 0 ? q.vergeR : q.vergeL;
            }
        }
    };
    TrackSpanOut out;
    for (int side : {-1, 1}) {
        const double hw = tr.sec.width / 2;
        double road = 0, barrier = 0;
        for (int which = 0; which < 2; ++which) {
            double lo = 0, hi = 40;
            for (int k = 0; k < 40; ++k) {
                double mid = (lo + hi) / 2, lateral = 0, verge = 0;
                across(at + right * (side * mid), lateral, verge, side);
                const double edge = which == 0 ? hw : hw + verge;
                (side * lateral < edge ? lo : hi) = mid;
            }
            (which == 0 ? road : barrier) = (lo + hi) / 2;
        }
        if (side < 0) {
            out.roadLeft = -road;
            out.barrierLeft = -barrier;
        } else {
            out.roadRight = road;
            out.barrierRight = barrier;
        }
    }
    return out;
}

// Path nodes on the racing line: denser in tight bends, node 0 on the finish line.
std::vector<dvec3> PathNodes(const Track& tr, double finish, Figures& fig, std::vector<double>* along = nullptr) {
    const Json& rl = tr.desc.at("racingLine");
    double maxSp = Num(rl, "nodeSpacing", 18), minSp = Num(rl, "minNodeSpacing", 10), k = Num(rl, "spacingPerRadius", 0.75);
    // Curvature felt over ±10 m, so a node spacing never jumps at a bend's start.
    std::vector<double> curv(tr.smp.size());
    for (size_t i = 0; i < curv.size(); ++i) curv[i] = std::abs(tr.smp[i].curvature);
    curv = tr.Smooth(curv, 10);
    // Integrate node density 1/spacing along the lap, from the finish line.
    const double ds = 0.25;
    int steps = static_cast<int>(std::ceil(tr.length / ds));
    std::vector<double> F(steps + 1, 0);
    for (int i = 0; i < steps; ++i) {
        double s = finish + (i + 0.5) * tr.length / steps;
        auto q = tr.At(s);
        // the smoothed curvature of the sample this step lies on
        size_t lo = std::upper_bound(tr.smp.begin(), tr.smp.end(), q.s, [](double v, const Sample& a) { return v < a.s; }) -
                    tr.smp.begin();
        double c = curv[lo == 0 ? 0 : lo - 1];
        double spacing = c > 0 ? std::clamp(k / c, minSp, maxSp) : maxSp;
        // Spaced along the racing line, which runs shorter than the middle inside a bend.
        const double stretch = std::max(0.2, 1 - tr.smp[lo == 0 ? 0 : lo - 1].curvature * q.lineOffset);
        F[i + 1] = F[i] + (tr.length / steps) * stretch / spacing;
    }
    int n = std::max(3, static_cast<int>(std::lround(F.back())));
    std::vector<dvec3> nodes;
    int i = 0;
    for (int node = 0; node < n; ++node) {
        double target = F.back() * node / n;
        while (i < steps && F[i + 1] < target) ++i;
        double t = (F[i + 1] - F[i]) > 0 ? (target - F[i]) / (F[i + 1] - F[i]) : 0;
        double s = finish + (i + t) * tr.length / steps;
        auto q = tr.At(s);
        nodes.push_back(tr.Point(s, q.lineOffset, 0));
        if (along) along->push_back(s);
    }
    fig.nodes = n;
    for (int a = 0; a < n; ++a) {
        double d = glm::length(nodes[(a + 1) % n] - nodes[a]);
        fig.pathLength += d;
        fig.minSpacing = std::min(fig.minSpacing, d);
        fig.maxSpacing = std::max(fig.maxSpacing, d);
    }
    if (fig.minSpacing < 10 || fig.maxSpacing > 25)
        Fail("path node spacing " + std::to_string(fig.minSpacing) + ".." + std::to_string(fig.maxSpacing) +
             " m; keep it within 10..25 m");
    return nodes;
}

Json MeshObject(const std::string& name, const std::string& mesh, const Json& surface, bool collider) {
    Json o = Obj(name);
    o["layer"] = "Ground";
    Json comps = Json::array();
    comps.push_back({{"type", "MeshDrawer"}, {"mesh", mesh}, {"sharedMaterials", Json::array({surface.at("material")})}});
    if (collider) comps.push_back({{"type", "MeshShape"}, {"mesh", mesh}, {"material", surface.at("physicMaterial")}});
    o["components"] = comps;
    return o;
}

// Merges `over` into `base` key by key (objects recursively, everything else replaced).
void Merge(Json& base, const Json& over) {
    for (auto it = over.begin(); it != over.end(); ++it) {
        if (base.contains(it.key()) && base[it.key()].is_object() && it->is_object()) Merge(base[it.key()], *it);
        else base[it.key()] = *it;
    }
}

// The barriers as the racers meet them: solid blocks, one per straight run of each
// barrier's inner face (a bend is followed chord by chord, never more than a few
// centimetres off the drawn face), reaching from below the safety ground to the barrier's
// top and well behind its drawn back. The drawn barrier is a hollow of single-sided walls:
// a racer crushed into it by the pack, or pushed more than halfway through its face, was
// pushed on into the hollow by that face and fell through to the ground below. A solid
// block pushes whatever is inside it back out of its nearest face, and deep enough, that is
// the face toward the road. Behind the drawn back a block is only as deep as the room
// before any other part of the track.
constexpr double kBarrierBlockDepth = 4;     // m behind the inner face where there is room
constexpr double kBarrierChordError = 0.1;   // m a block's face may lie off the drawn face
constexpr double kBarrierBlockLength = 12;   // m, longest block

Json BarrierBlocks(const Track& tr, double groundY, const Json& material) {
    const size_t n = tr.smp.size();
    const double hw = tr.sec.width / 2;
    // Room behind each sample's barriers: the nearest far part of the track, less its road
    // and verge, less this side's road and verge, less half a metre.
    std::vector<double> roomL(n, kBarrierBlockDepth), roomR(n, kBarrierBlockDepth);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            double ds = std::abs(tr.smp[j].s - tr.smp[i].s);
            ds = std::min(ds, tr.length - ds);
            if (ds < 80) continue;
            const dvec2 d = tr.smp[j].p - tr.smp[i].p;
            const int side = glm::dot(Right(tr.smp[i].heading), d) >= 0 ? 1 : -1;
            const int other = glm::dot(Right(tr.smp[j].heading), -d) >= 0 ? 1 : -1;
            const double mine = hw + (side > 0 ? tr.smp[i].vergeR : tr.smp[i].vergeL);
            const double theirs = hw + (other > 0 ? tr.smp[j].vergeR : tr.smp[j].vergeL);
            double& room = side > 0 ? roomR[i] : roomL[i];
            room = std::min(room, glm::length(d) - mine - theirs - 0.5);
        }
    auto inner = [&](size_t i, int side) {
        const Sample& q = tr.smp[i % n];
        const double lateral = side * (hw + (side > 0 ? q.vergeR : q.vergeL));
        return dvec3(q.p.x + Right(q.heading).x * lateral, q.y, q.p.y + Right(q.heading).y * lateral);
    };
    Json blocks = Json::array();
    int count = 0;
    for (int side : {-1, 1}) {
        size_t a = 0;
        while (a < n) {
            // The longest run from sample a whose inner points all lie near its chord.
            size_t b = a + 1;
            while (b < n) {
                const size_t c = b + 1;
                const dvec3 pa = inner(a, side), pc = inner(c, side);
                const dvec2 chord(pc.x - pa.x, pc.z - pa.z);
                const double len = glm::length(chord);
                if (len > kBarrierBlockLength) break;
                bool straight = true;
                for (size_t k = a + 1; k < c && straight; ++k) {
                    const dvec3 pk = inner(k, side);
                    const dvec2 off(pk.x - pa.x, pk.z - pa.z);
                    straight = std::abs(off.x * chord.y - off.y * chord.x) / std::max(len, 1e-9) <= kBarrierChordError;
                }
                if (!straight) break;
                b = c;
            }
            const dvec3 pa = inner(a, side), pb = inner(b, side);
            double top = -1e9, depth = kBarrierBlockDepth;
            for (size_t k = a; k <= b; ++k) {
                top = std::max(top, tr.smp[k % n].y);
                depth = std::min(depth, side > 0 ? roomR[k % n] : roomL[k % n]);
            }
            depth = std::max(depth, tr.sec.barrierThickness);
            top += tr.sec.barrierHeight;
            const dvec2 along = glm::normalize(dvec2(pb.x - pa.x, pb.z - pa.z));
            // Outward: to the right of the direction of travel on the right-hand side.
            const dvec2 out = dvec2(along.y, -along.x) * double(side);
            const double length = glm::length(dvec2(pb.x - pa.x, pb.z - pa.z));
            const double bottom = groundY - 1;
            const dvec2 mid = dvec2(pa.x + pb.x, pa.z + pb.z) * 0.5 + out * (depth / 2);
            double yaw = std::atan2(along.x, along.y) / kDeg;
            yaw -= 360 * std::floor(yaw / 360);
            char name[32];
            std::snprintf(name, sizeof name, "Block%04d", ++count);
            Json o = Obj(name);
            o["position"] = Vec({mid.x, (top + bottom) / 2, mid.y});
            o["rotation"] = Vec({0, yaw, 0});
            o["components"] = Json::array(
                {Json{{"type", "BoxShape"}, {"size", Vec({depth, top - bottom, length})}, {"material", material}}});
            blocks.push_back(o);
            a = b;
        }
    }
    return blocks;
}

Json BuildScene(const Track& tr, const Json& variant, const TrackMeshes& meshes, const TerrainOut* terrain, Figures& fig,
               Placed& pl) {
    const Json& d = tr.desc;
    const Json& surf = d.at("surfaces");
    Json grid = d.at("grid");
    if (variant.contains("grid")) Merge(grid, variant["grid"]);
    Json objects = Json::array();

    // --- track surfaces
    Json track = Obj("Track");
    Json parts = Json::array();
    const std::string prefix = "Tracks/" + tr.name;
    parts.push_back(MeshObject("Road", prefix + "Road", surf.at("road"), true));
    // On a terrain the wheels leave the road onto the terrain; the verges are only drawn.
    const bool vergeColliders = !HasTerrain(tr);
    parts.push_back(MeshObject("Verge", prefix + "Verge", surf.at("verge"), vergeColliders));
    if (!meshes.sand.v.empty())
        parts.push_back(MeshObject("SandTrap", prefix + "Sand", surf.at("sand"), vergeColliders));
    // Barriers on "Ground": racers on "IgnoreCollision" (respawning, knocked out) still
    // collide with it, so nobody can leave the track.
    {
        // Drawn as built; the racers meet the solid blocks below it.
        Json barriers = MeshObject("Barriers", prefix + "Barrier", surf.at("barrier"), false);
        Json blocks = BarrierBlocks(tr, meshes.minY - tr.sec.groundDepth, surf.at("barrier").at("physicMaterial"));
        for (Json& b : blocks) b["layer"] = "Ground";
        barriers["children"] = blocks;
        parts.push_back(barriers);
    }
    parts.push_back(MeshObject("SafetyGround", prefix + "Ground", surf.at("ground"), true));
    Json line = MeshObject("StartLine", prefix + "StartLine", surf.at("line"), false);
    line["layer"] = "Default";
    parts.push_back(line);
    track["children"] = parts;
    objects.push_back(track);

    // --- the racing line
    double finish = tr.Place(d.at("finishLine").at("at"));
    fig.finish = finish;
    pl.finishAt = finish;
    std::vector<double> nodeAt;
    std::vector<dvec3> nodes = PathNodes(tr, finish, fig, &nodeAt);
    pl.nodes = nodes;
    Json path = Obj("Path");
    Json items = Json::array(), kids = Json::array();
    char buf[32];
    for (size_t i = 0; i < nodes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "Node%03zu", i);
        // Facing the next node, as the race manager turns them anyway.
        Pose p = Face(nodes[i], nodes[(i + 1) % nodes.size()]);
        kids.push_back(Obj(buf, &p));
        items.push_back(std::string("Path/") + buf);
    }
    // The track as built beside every node, across the road from the node (which lies on
    // the racing line, off the middle): the race tells a racer on a gravel trap or a wide
    // verge from one outside the barriers by it, and puts a respawned racer on the road.
    Json spans = Json::array();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TrackSpanOut sp = SpanAcross(tr, nodeAt[i], nodes[i], nodes[(i + nodes.size() - 1) % nodes.size()],
                                           nodes[(i + 1) % nodes.size()]);
        spans.push_back({{"barrierLeft", R3(sp.barrierLeft)},
                         {"roadLeft", R3(sp.roadLeft)},
                         {"roadRight", R3(sp.roadRight)},
                         {"barrierRight", R3(sp.barrierRight)}});
    }
    path["components"] = Json::array({Json{{"type", "WaypointCircuit"},
                                           {"waypointList", {{"circuit", "Path"}, {"items", items}}},
                                           {"spans", spans},
                                           {"barrierThickness", R3(tr.sec.barrierThickness)}}});
    path["children"] = kids;
    objects.push_back(path);

    // --- finish line
    {
        const Json& f = d.at("finishLine");
        Json fl = CrossTrigger(tr, "FinishLine", finish, Num(f, "depth", 4), Num(f, "height", 6));
        fl["tag"] = "FinishLine";
        objects.push_back(fl);
        AddLine(pl, tr, finish, 0);
    }

    // --- grid: two abreast behind the line, facing along the track
    {
        int slots = static_cast<int>(Num(grid, "slots", 8));
        double first = Num(grid, "firstRow", 8), row = Num(grid, "rowSpacing", 8), lat = Num(grid, "lateral", 3),
               stagger = Num(grid, "stagger", 0), lift = Num(grid, "lift", 0.5);
        if (slots < 1 || (slots + 1) / 2 * row + first + stagger > tr.length - 20) Fail("the grid does not fit on the lap");
        // A racer registers node 0 (on the line) when its look-ahead point comes within 10 m
        // of it; that point starts 20 m ahead of a progress point that settles up to 5 m
        // ahead of the racer. From a slot nearer the line than 15 m the point is already past
        // node 0 at the start, and the racer's whole first lap never counts.
        if (first < kFrontRowBehindLine)
            Fail("grid.firstRow must be at least " + std::to_string(static_cast<int>(kFrontRowBehindLine)) +
                 " m, or the front row's first lap never counts");
        Json sp = Obj("Spawnpoints");
        Json refs = Json::array(), slotObjs = Json::array();
        for (int k = 0; k < slots; ++k) {
            int r = k / 2, c = k % 2;
            double s = finish - first - r * row - c * stagger;
            Pose p = TrackPose(tr, s, c == 0 ? lat : -lat, lift);
            std::snprintf(buf, sizeof buf, "Grid%03d", k + 1);
            slotObjs.push_back(Obj(buf, &p));
            refs.push_back(std::string("Spawnpoints/") + buf);
            pl.grid.push_back(p.position);
        }
        sp["components"] = Json::array({Json{{"type", "SpawnpointContainer"}, {"spawnpoints", refs}}});
        sp["children"] = slotObjs;
        objects.push_back(sp);
    }

    // --- time-trial start
    {
        double before = Num(d.at("timeTrialStart"), "before", 45);
        if (before < 30 || before > 60) Fail("timeTrialStart.before must be 30..60 m");
        Pose p = TrackPose(tr, finish - before, 0, Num(grid, "lift", 0.5));
        objects.push_back(Obj("TimeTrialStart", &p));
        pl.ttStart = p.position;
    }

    // --- checkpoints and speed traps
    {
        Json cc = Obj("Checkpoints");
        cc["components"] = Json::array({Json{{"type", "CheckpointContainer"}}});
        Json kidsC = Json::array();
        const Json& size = d.at("checkpointSize");
        int nTime = 0, nTrap = 0;
        for (const Json& c : d.at("checkpoints")) {
            std::string type = c.value("type", std::string("TimeCheckpoint"));
            bool trap = type == "Speedtrap";
            if (!trap && type != "TimeCheckpoint") Fail("checkpoint type must be TimeCheckpoint or Speedtrap");
            double s = tr.Place(c.at("at"));
            std::string n = trap ? "SpeedTrap" + std::to_string(++nTrap) : "TimeCheckpoint" + std::to_string(++nTime);
            Json o = CrossTrigger(tr, n, s, Num(size, "depth", 4), Num(size, "height", 6));
            Json cp{{"type", "Checkpoint"}, {"checkpointType", type}};
            if (c.contains("timeToAdd")) cp["timeToAdd"] = c["timeToAdd"];
            o["components"].push_back(cp);
            kidsC.push_back(o);
            AddLine(pl, tr, s, trap ? 2 : 1);
        }
        cc["children"] = kidsC;
        objects.push_back(cc);
    }

    objects.push_back(BrakeZones(tr, pl, fig));

    // --- nitro spots
    {
        const Json& size = d.at("nitroSize");
        Json group = Obj("NitroTriggers");
        Json kidsN = Json::array();
        int k = 0;
        for (const Json& nz : d.at("nitro")) {
            double s = tr.Place(nz.at("at"));
            Json o = CrossTrigger(tr, "Nitro" + std::to_string(++k), s, Num(size, "depth", 4), Num(size, "height", 5));
            o["tag"] = "NitroTrigger";
            kidsN.push_back(o);
            AddLine(pl, tr, s, 4);
        }
        group["children"] = kidsN;
        objects.push_back(group);
    }

    // --- trackside camera spots: outside the bends, clear of every part of the track
    {
        const Json& cs = d.at("cameraSpots");
        double every = Num(cs, "every", 110), outside = Num(cs, "outside", 5), height = Num(cs, "height", 5);
        Json group = Obj("CameraPositions");
        Json kidsP = Json::array();
        int count = 0, alternate = 1;
        for (double s = every / 2; s < tr.length; s += every) {
            auto q = tr.At(s);
            int first = q.curvature > 0 ? -1 : q.curvature < 0 ? 1 : (alternate = -alternate);
            for (int side : {first, -first}) {
                double lat = side * (tr.Extent(q, side) + outside);
                dvec3 p = tr.Point(s, lat, height);
                bool clear = true;
                for (auto& o : tr.smp) {
                    double dd = glm::length(dvec2(p.x, p.z) - o.p);
                    if (dd < tr.sec.width / 2 + std::max(o.vergeL, o.vergeR) + tr.sec.barrierThickness + 2) clear = false;
                }
                if (!clear) continue;
                // As high over the ground below it as over the road: where another part of the
                // lap runs higher close by, the ground rises toward it.
                p.y = std::max(p.y, GroundHeight(tr, dvec2(p.x, p.z)) + height);
                std::snprintf(buf, sizeof buf, "CameraPosition%02d", ++count);
                Pose pose = Face(p, tr.Point(s, 0, 1));
                kidsP.push_back(Obj(buf, &pose));
                pl.cameras.push_back(p);
                break;
            }
        }
        group["children"] = kidsP;
        objects.push_back(group);
    }

    // --- the surface table: what a wheel does on each collider material
    {
        Json entries = Json::array();
        for (const char* key : {"road", "verge", "sand"}) {
            const Json& s = surf.at(key);
            entries.push_back({{"surfaceName", s.at("physicMaterial")},
                               {"surfaceType", s.value("surfaceType", std::string("OnRoad"))},
                               {"physicMaterial", s.at("physicMaterial")},
                               {"allowSkidmark", s.value("allowSkidmark", false)},
                               {"isPenaltySurface", s.value("isPenaltySurface", false)}});
        }
        Json sm = Obj("SurfaceManager");
        sm["components"] = Json::array({Json{{"type", "SurfaceManager"}, {"physicMaterialSurface", entries}}});
        if (terrain) sm["components"][0]["terrainSurfaceTypes"] = TerrainSurfaces(tr, *terrain);
        objects.push_back(sm);
        if (terrain) objects.push_back(TerrainObject(tr, *terrain));
    }

    // --- race control: the race manager with its containers, the preferences reader, the
    // standings and the replay (which must sit on the race manager's own object)
    {
        Json rm{{"type", "RaceManager"},
                {"pathContainer", "Path"},
                {"spawnpointContainer", "Spawnpoints"},
                {"checkpointContainer", "Checkpoints"},
                {"timeTrialStartPoint", "TimeTrialStart"}};
        Merge(rm, d.at("raceManager"));
        if (variant.contains("raceManager")) Merge(rm, variant["raceManager"]);
        Json o = Obj("RaceManager");
        Json comps = Json::array({rm});
        for (const Json& c : d.value("raceManagerComponents", Json::array())) comps.push_back(c);
        o["components"] = comps;
        objects.push_back(o);
    }

    // --- cameras: starting grid (ahead of the grid, looking back at it), player, trackside
    {
        const Json& cams = d.value("cameras", Json::object());
        Json group = Obj("Cameras");
        Json mgr{{"type", "CameraManager"},
                 {"startingGridCamera", "Cameras/StartingGridCamera"},
                 {"playerCamera", "Cameras/PlayerCamera"},
                 {"cinematicCamera", "Cameras/CinematicCamera"}};
        group["components"] = Json::array({mgr});
        Json kidsCam = Json::array();
        auto camera = [&](const std::string& name, const Pose& pose, bool enabled, const char* extraKey) {
            Json c = Obj(name, &pose);
            Json comps = Json::array({Json{{"type", "Camera"}, {"enabled", enabled}, {"farDistance", 1500}}});
            for (const Json& x : cams.value(extraKey, Json::array())) {
                Json e = x;
                // The trackside camera takes its positions from the generated spots.
                if (e.value("type", std::string()) == "CinematicCamera") e["CameraPositionsParent"] = "CameraPositions";
                comps.push_back(e);
            }
            c["components"] = comps;
            return c;
        };
        Pose gridCam = Face(tr.Point(finish + 12, 0, 6), tr.Point(finish - 24, 0, 0));
        kidsCam.push_back(camera("StartingGridCamera", gridCam, false, "startingGrid"));
        Pose playerCam = Face(tr.Point(finish - 40, 0, 3), tr.Point(finish - 20, 0, 1));
        Json pc = camera("PlayerCamera", playerCam, true, "player");
        pc["tag"] = "MainCamera";
        kidsCam.push_back(pc);
        Pose cine = pl.cameras.empty() ? gridCam : Face(pl.cameras[0], tr.Point(0, 0, 1));
        kidsCam.push_back(camera("CinematicCamera", cine, false, "cinematic"));
        group["children"] = kidsCam;
        objects.push_back(group);
    }

    // --- the rest of the scene as the description writes it (display, input, sound, sun...)
    for (const Json& o : d.value("sceneObjects", Json::array())) objects.push_back(o);

    fig.notes.push_back("grid slots: " + std::to_string(static_cast<int>(Num(grid, "slots", 8))));
    return Json{{"objects", objects}};
}

// Scenery beyond the barriers: trees along the lap, a grandstand by the start straight and a
// pond that mirrors the sky and whatever passes, each placed only where it is clear of every
// part of the track. Drawn only: nothing here collides.
bool ClearOfTrack(const Track& tr, dvec3 p, double margin) {
    for (auto& o : tr.smp)
        if (glm::length(dvec2(p.x, p.z) - o.p) < tr.sec.width / 2 + std::max(o.vergeL, o.vergeR) + tr.sec.barrierThickness + margin)
            return false;
    return true;
}

Json Boxy(const std::string& name, dvec3 at, dvec3 size, const char* material, double yaw = 0) {
    Json o = Obj(name);
    o["position"] = Vec(at);
    o["rotation"] = Vec(dvec3(0, yaw, 0));
    o["scale"] = Vec(size);
    o["components"] = Json::array({Json{{"type", "MeshDrawer"}, {"mesh", "Box"}, {"sharedMaterials", {material}}}});
    return o;
}

// Red and white kerbs along both edges of every bend, lying on the road's edge: drawn
// only, as two meshes (one per colour).
void BuildKerbs(const Track& tr, MeshOut& red, MeshOut& white) {
    const double step = 2.0, wide = 0.9, lift = 0.03;
    int k = 0;
    for (double s = 0; s + step <= tr.length; s += step, ++k) {
        auto q = tr.At(s + step / 2);
        if (std::abs(q.curvature) < 1.0 / 160) continue;
        MeshOut& m = (k % 2) ? red : white;
        for (int side : {-1, 1}) {
            const double in = side * (tr.sec.width / 2 - 0.2), out = side * (tr.sec.width / 2 + wide - 0.2);
            const dvec3 a = tr.Point(s, in, lift), b = tr.Point(s, out, lift);
            const dvec3 c = tr.Point(s + step, in, lift), d = tr.Point(s + step, out, lift);
            const dvec3 up{0, 1, 0};
            m.Quad(a, b, c, d, up, up, up, up, {0, 0}, {1, 0}, {0, 1}, {1, 1}, up);
        }
    }
}

// A box into a mesh: six faces, turned by `yaw` degrees about the vertical.
void AddBox(MeshOut& m, dvec3 c, dvec3 size, double yaw) {
    const double cy = std::cos(yaw * kDeg), sy = std::sin(yaw * kDeg);
    auto P = [&](double x, double y, double z) {
        x *= size.x / 2;
        y *= size.y / 2;
        z *= size.z / 2;
        return c + dvec3(x * cy + z * sy, y, -x * sy + z * cy);
    };
    auto N = [&](double x, double y, double z) { return dvec3(x * cy + z * sy, y, -x * sy + z * cy); };
    const glm::dvec2 u0{0, 0}, u1{1, 0}, u2{0, 1}, u3{1, 1};
    struct Face {
        dvec3 n, a, b, c, d;
    };
    const Face faces[] = {{{0, 1, 0}, {-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
                          {{0, -1, 0}, {-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
                          {{1, 0, 0}, {1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1}},
                          {{-1, 0, 0}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}},
                          {{0, 0, 1}, {1, -1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                          {{0, 0, -1}, {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}};
    for (const Face& f : faces) {
        const dvec3 n = N(f.n.x, f.n.y, f.n.z);
        m.Quad(P(f.a.x, f.a.y, f.a.z), P(f.b.x, f.b.y, f.b.z), P(f.c.x, f.c.y, f.c.z), P(f.d.x, f.d.y, f.d.z), n, n, n, n,
               u0, u1, u2, u3, n);
    }
}

// A cone of `sides` faces from a ring of `radius` at `base` up to a point `height` above it,
// its normals leaning out as a round crown's would.
void AddCone(MeshOut& m, dvec3 base, double radius, double height, int sides, double twist) {
    const dvec3 tip = base + dvec3(0, height, 0);
    for (int k = 0; k < sides; ++k) {
        const double a0 = twist + 2 * kPi * k / sides, a1 = twist + 2 * kPi * (k + 1) / sides;
        const dvec3 p0 = base + dvec3(radius * std::cos(a0), 0, radius * std::sin(a0));
        const dvec3 p1 = base + dvec3(radius * std::cos(a1), 0, radius * std::sin(a1));
        const double am = (a0 + a1) / 2;
        const double up = height > 0 ? 1 : -1;
        const dvec3 n = glm::normalize(dvec3(std::cos(am) * height * up, radius * up, std::sin(am) * height * up));
        m.Quad(tip, tip, p0, p1, n, n, n, n, {0.5, 0}, {0.5, 0}, {0, 1}, {1, 1}, n);
        const dvec3 down{0, -up, 0};
        m.Quad(base, base, p0, p1, down, down, down, down, {0.5, 0.5}, {0.5, 0.5}, {0, 1}, {1, 1}, down);
    }
}

// Whether a tree standing at `p` would hide the road from a trackside camera: its crown
// near the line from a camera to any part of the track the camera films (within `reach`).
bool HidesTheRoad(const Track& tr, const std::vector<dvec3>& cameras, dvec3 p, double crown, double reach) {
    const dvec2 t(p.x, p.z);
    for (const dvec3& c3 : cameras) {
        const dvec2 c(c3.x, c3.z);
        if (glm::length(t - c) > reach) continue;
        for (auto& o : tr.smp) {
            const dvec2 d = o.p - c;
            const double len = glm::length(d);
            if (len > reach || len < 1e-6) continue;
            const double along = std::clamp(glm::dot(t - c, d) / (len * len), 0.0, 1.0);
            if (glm::length(c + d * along - t) < crown) return true;
        }
    }
    return false;
}

// The trees along the lap as three meshes (trunks, light and dark crowns): three draws
// for the whole wood. Every other tree is a fir of two tiers, the rest broad crowns. None
// stands between a trackside camera and the road it films.
void BuildTrees(const Track& tr, const std::vector<dvec3>& cameras, MeshOut& trunks, MeshOut& leaves,
                MeshOut& darkLeaves) {
    int n = 0;
    for (double s = 10; s < tr.length; s += 28) {
        auto q = tr.At(s);
        for (int side : {-1, 1}) {
            const double lat = side * (tr.Extent(q, side) + 9 + 6 * ((n * 7) % 5) / 4.0);
            const dvec3 p = tr.Point(s, lat, 0);
            if (!ClearOfTrack(tr, p, 5)) continue;
            if (HidesTheRoad(tr, cameras, p, 3.5, 90)) continue;
            ++n;
            const double h = 3 + (n % 3);
            AddBox(trunks, p + dvec3(0, h / 2, 0), {0.5, h, 0.5}, 0);
            if (n % 2) {
                AddCone(darkLeaves, p + dvec3(0, h * 0.5, 0), 2.6, 4.2, 7, n);
                AddCone(darkLeaves, p + dvec3(0, h * 0.5 + 2.6, 0), 1.9, 3.6, 7, n + 0.4);
            } else {
                // A broad crown: two cones base to base.
                AddCone(leaves, p + dvec3(0, h + 0.6, 0), 2.4, 2.6, 8, n);
                AddCone(leaves, p + dvec3(0, h + 0.6, 0), 2.4, -1.8, 8, n);
            }
        }
    }
}

void AddScenery(Json& scene, const Track& tr, double finish) {
    Json kerbs = Obj("Kerbs");
    const std::string prefix = "Tracks/" + tr.name;
    kerbs["children"] = Json::array(
        {Json{{"name", "Red"},
              {"components", Json::array({Json{{"type", "MeshDrawer"}, {"mesh", prefix + "KerbRed"}, {"sharedMaterials", {"KerbRed"}}}})}},
         Json{{"name", "White"},
              {"components", Json::array({Json{{"type", "MeshDrawer"}, {"mesh", prefix + "KerbWhite"}, {"sharedMaterials", {"KerbWhite"}}}})}}});
    scene["objects"].push_back(kerbs);

    const std::string treesPrefix = "Tracks/" + tr.name;
    Json trees = Obj("Trees");
    Json kids = Json::array();
    const std::pair<const char*, const char*> parts[] = {
        {"Trunks", "TreeTrunk"}, {"Crowns", "TreeLeaves"}, {"DarkCrowns", "TreeLeavesDark"}};
    for (auto [mesh, material] : parts)
        kids.push_back({{"name", mesh},
                        {"components", Json::array({Json{{"type", "MeshDrawer"},
                                                         {"mesh", treesPrefix + "Tree" + mesh},
                                                         {"sharedMaterials", {material}}}})}});
    trees["children"] = kids;
    scene["objects"].push_back(trees);

    // The grandstand faces the start straight from outside its left barrier.
    {
        // Beside the grid rather than at the line, so that the grid camera looks past it.
        const double at = finish - 45 < 0 ? finish - 45 + tr.length : finish - 45;
        auto q = tr.At(at);
        const dvec3 p = tr.Point(at, -(tr.Extent(q, -1) + 7), 0);
        if (ClearOfTrack(tr, p, 3)) {
            const double yaw = q.heading / kDeg + 90;
            Json stand = Obj("Grandstand");
            stand["position"] = Vec(p);
            stand["rotation"] = Vec(dvec3(0, yaw, 0));
            stand["children"] = Json::array({Boxy("Seats", {0, 2, 0}, {6, 4, 36}, "Grandstand"),
                                             Boxy("Back", {-3.2, 4.5, 0}, {0.6, 9, 36}, "GrandstandBack"),
                                             Boxy("Roof", {-0.5, 9.2, 0}, {8, 0.4, 38}, "GrandstandRoof")});
            scene["objects"].push_back(stand);
        }
    }

    // A pond: the first place along the lap with room enough beside the track.
    for (double s = 40; s < tr.length; s += 20) {
        auto q = tr.At(s);
        const int side = q.curvature > 0 ? -1 : 1;  // outside the bend
        const dvec3 p = tr.Point(s, side * (tr.Extent(q, side) + 22), 0.08);
        if (!ClearOfTrack(tr, p, 18)) continue;
        Json pond = Obj("Pond");
        pond["layer"] = "Water";
        pond["position"] = Vec(p);
        pond["components"] = Json::array({Json{{"type", "MeshDrawer"}, {"mesh", "Quad"}, {"sharedMaterials", {"Mirror"}}},
                                          Json{{"type", "Reflection"}}});
        pond["scale"] = Vec(dvec3(26, 1, 26));
        scene["objects"].push_back(pond);
        break;
    }
}

// Open water beside the track (a description's "water"): each basin is a flat mirror on the
// "Water" layer, laid along the lap at a place, on one side, a gap beyond the barrier and a
// little below the road, so that the quay's lights, the racers and the sky show in it. The
// generator refuses a basin that would reach over any part of the track.
void AddWater(Json& scene, const Track& tr) {
    for (const Json& w : tr.desc.value("water", Json::array())) {
        const std::string name = w.value("name", std::string("Water"));
        const double s = tr.Place(w.at("at"));
        const std::string sideName = w.value("side", std::string("left"));
        if (sideName != "left" && sideName != "right") Fail("water \"" + name + "\": side is left or right");
        const int side = sideName == "right" ? 1 : -1;
        const Json& size = w.at("size");
        if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number())
            Fail("water \"" + name + "\": size is [across, along] in metres");
        const double across = size[0].get<double>(), along = size[1].get<double>();
        if (across < 4 || along < 4) Fail("water \"" + name + "\": a basin is at least 4 m each way");
        const double gap = Num(w, "gap", 2), level = Num(w, "level", -0.8);
        auto q = tr.At(s);
        const double centre = side * (tr.Extent(q, side) + gap + across / 2);
        const dvec3 c = tr.Point(s, centre, level);
        const dvec2 fwd = Dir(q.heading), right = Right(q.heading);
        // Every point of the basin, a couple of metres apart, must be clear of the track.
        for (double a = -across / 2; a <= across / 2 + 1e-9; a += std::max(1.0, across / std::ceil(across / 2)))
            for (double b = -along / 2; b <= along / 2 + 1e-9; b += std::max(1.0, along / std::ceil(along / 2))) {
                const dvec2 p = dvec2(c.x, c.z) + right * a + fwd * b;
                if (!ClearOfTrack(tr, dvec3(p.x, c.y, p.y), 0.5))
                    Fail("water \"" + name + "\" reaches over the track; move it, narrow it or widen its gap");
            }
        Json basin = Obj(name);
        basin["layer"] = "Water";
        basin["position"] = Vec(c);
        basin["rotation"] = Vec(dvec3(0, q.heading / kDeg, 0));
        basin["scale"] = Vec(dvec3(across, 1, along));
        basin["components"] =
            Json::array({Json{{"type", "MeshDrawer"}, {"mesh", "Quad"}, {"sharedMaterials", {w.value("material", std::string("Mirror"))}}}});
        // A basin may leave the mirroring to its neighbours ("reflect": false): each mirror
        // draws the whole scene once more.
        if (w.value("reflect", true))
            basin["components"].push_back(
                Json{{"type", "Reflection"}, {"reflectionQuality", w.value("reflectionQuality", std::string("Medium"))}});
        scene["objects"].push_back(basin);
    }
}

// Lamp posts along the lap (a description's "lamps"): a post and a glowing head every so
// many metres along the named segments, just beyond the barrier on one side, leaning over
// the road, where they stand clear of every part of the track. The posts and heads are
// drawn as two meshes for the whole lap (see the dressing); each lamp is a light over the road.
struct LampSpot {
    dvec3 foot, head;
    double yaw;
};

std::vector<LampSpot> LampSpots(const Track& tr) {
    std::vector<LampSpot> spots;
    if (!tr.desc.contains("lamps")) return spots;
    const Json& l = tr.desc.at("lamps");
    const double every = Num(l, "every", 30), gap = Num(l, "gap", 1), height = Num(l, "height", 7);
    if (every < 5 || height < 2) Fail("lamps: every >= 5 m, height >= 2 m");
    const int side = l.value("side", std::string("left")) == "right" ? 1 : -1;
    for (const Json& name : l.at("segments")) {
        const Segment& g = tr.SegmentNamed(name.get<std::string>());
        for (double s = g.start + every / 2; s < g.start + g.length; s += every) {
            auto q = tr.At(s);
            const dvec3 foot = tr.Point(s, side * (tr.Extent(q, side) + gap), 0);
            if (!ClearOfTrack(tr, foot, gap / 2)) continue;
            const dvec2 in = Right(q.heading) * static_cast<double>(-side) * 0.7;  // the head leans over the road
            spots.push_back({foot, foot + dvec3(in.x, height, in.y), q.heading / kDeg});
        }
    }
    return spots;
}

void AddLamps(Json& scene, const Track& tr) {
    const std::vector<LampSpot> spots = LampSpots(tr);
    if (spots.empty()) return;
    const std::string prefix = "Tracks/" + tr.name;
    Json group = Obj("Lamps");
    Json kids = Json::array();
    kids.push_back({{"name", "Posts"},
                    {"components", Json::array({Json{{"type", "MeshDrawer"}, {"mesh", prefix + "LampPosts"}, {"sharedMaterials", {"LampPost"}}}})}});
    kids.push_back({{"name", "Heads"},
                    {"components", Json::array({Json{{"type", "MeshDrawer"}, {"mesh", prefix + "LampHeads"}, {"sharedMaterials", {"LampGlow"}}}})}});
    const Json& l = tr.desc.at("lamps");
    for (size_t i = 0; i < spots.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Lamp%02zu", i + 1);
        Json lamp = Obj(buf);
        lamp["position"] = Vec(spots[i].head - dvec3(0, 0.4, 0));
        lamp["components"] = Json::array({Json{{"type", "Light"},
                                               {"lightType", "Point"},
                                               {"color", l.value("color", Json::array({1.0, 0.82, 0.55, 1.0}))},
                                               {"intensity", Num(l, "intensity", 1.3)},
                                               {"range", Num(l, "range", 24)}}});
        kids.push_back(lamp);
    }
    group["children"] = kids;
    scene["objects"].push_back(group);
}

void BuildLampMeshes(const Track& tr, MeshOut& posts, MeshOut& heads) {
    for (const LampSpot& k : LampSpots(tr)) {
        const double height = k.head.y - k.foot.y;
        AddBox(posts, k.foot + dvec3(0, height / 2, 0), {0.25, height, 0.25}, k.yaw);
        AddBox(posts, (k.foot + k.head) * 0.5 + dvec3(0, height / 2 - 0.1, 0), {0.12, 0.12, 0.12}, k.yaw);
        AddBox(heads, k.head, {1.6, 0.3, 0.7}, k.yaw);
    }
}

// The sky the cameras clear to (a description's "sky"): a solid colour instead of the
// daylight sky, for a night or dusk look. The mirrors copy it from the camera they serve.
void AddSky(Json& scene, const Track& tr) {
    if (!tr.desc.contains("sky")) return;
    const Json& sky = tr.desc.at("sky");
    const Json colour = sky.at("backgroundColor");
    if (!colour.is_array() || colour.size() != 4) Fail("sky: backgroundColor is [r, g, b, a]");
    for (Json& o : scene.at("objects")) {
        if (o.value("name", std::string()) != "Cameras") continue;
        for (Json& cam : o["children"]) {
            if (cam.value("name", std::string()) == "MinimapCamera") continue;  // the map keeps its own ground colour
            for (Json& c : cam["components"])
                if (c.value("type", std::string()) == "Camera") {
                    c["background"] = "Plain";
                    c["backgroundColor"] = colour;
                }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Dressing: what makes the track read as a race track from the seat, all of it drawn only
// (the racers meet none of it) and batched into a few meshes whatever the lap's length:
// the painted lines and grid boxes, steel rails along the barriers' faces with a red and
// white band over them in the bends, the finish gantry, brake-marker boards before the tight
// bends and hoardings along the straights, and on a terrain the terrain's own surface.

void WriteJson(const fs::path& p, const Json& j, bool pretty);

struct Dressing {
    MeshOut paint, rails, bandRed, bandWhite, gantry, banner, startLamps, boards, hoardingA, hoardingB, lampPosts, lampHeads, containersA,
        containersB, containersC, sheds, shedRoofs;
    std::vector<MeshOut> terrainTiles;
};

// A flat strip on the road from `from` to `to` metres along the lap, between two lateral
// offsets, a little above the asphalt.
void PaintStrip(const Track& tr, MeshOut& m, double from, double to, double left, double right) {
    const double lift = 0.02, step = 2.0;
    const dvec3 up{0, 1, 0};
    for (double s = from; s < to - 1e-6; s += step) {
        const double e = std::min(to, s + step);
        m.Quad(tr.Point(s, left, lift), tr.Point(s, right, lift), tr.Point(e, left, lift), tr.Point(e, right, lift), up, up,
               up, up, {0, 0}, {1, 0}, {0, 1}, {1, 1}, up);
    }
}

// Edge lines along both sides, a dashed centre line, and a box painted round every grid slot
// of the description's grid (its front bar just ahead of the slot, its sides along it).
void BuildRoadPaint(const Track& tr, double finish, MeshOut& paint) {
    const double hw = tr.sec.width / 2;
    for (int side : {-1, 1}) {
        const double a = side * (hw - 0.45), b = side * (hw - 0.25);
        PaintStrip(tr, paint, 0, tr.length, std::min(a, b), std::max(a, b));
    }
    for (double s = 0; s + 3 < tr.length; s += 9) PaintStrip(tr, paint, s, s + 3, -0.08, 0.08);
    const Json& grid = tr.desc.at("grid");
    const int slots = static_cast<int>(Num(grid, "slots", 8));
    const double first = Num(grid, "firstRow", 8), row = Num(grid, "rowSpacing", 8), lat = Num(grid, "lateral", 3),
                 stagger = Num(grid, "stagger", 0);
    for (int k = 0; k < slots; ++k) {
        const int r = k / 2, c = k % 2;
        const double s = finish - first - r * row - c * stagger, x = c == 0 ? lat : -lat;
        PaintStrip(tr, paint, s + 1.6, s + 1.85, x - 1.3, x + 1.3);
        PaintStrip(tr, paint, s - 1.2, s + 1.6, x - 1.3, x - 1.15);
        PaintStrip(tr, paint, s - 1.2, s + 1.6, x + 1.15, x + 1.3);
    }
}

// A quad standing on the line from a to b, from height y0 to y1 above each, facing `facing`.
void Band(MeshOut& m, dvec3 a, dvec3 b, double y0, double y1, dvec3 facing) {
    m.Quad(a + dvec3(0, y1, 0), b + dvec3(0, y1, 0), a + dvec3(0, y0, 0), b + dvec3(0, y0, 0), facing, facing, facing,
           facing, {0, 0}, {1, 0}, {0, 1}, {1, 1}, facing);
}

void BuildBarrierDressing(const Track& tr, Dressing& d) {
    const double step = 2.0, h = tr.sec.barrierHeight;
    int k = 0;
    for (double s = 0; s + step <= tr.length + 1e-6; s += step, ++k) {
        const auto q0 = tr.At(s), q1 = tr.At(s + step);
        const bool bend = std::abs(tr.At(s + step / 2).curvature) >= 1.0 / 160;
        for (int side : {-1, 1}) {
            // The face the racers see, a few centimetres in front of the barrier.
            const double f0 = side * (tr.sec.width / 2 + (side > 0 ? q0.vergeR : q0.vergeL) - 0.12);
            const double f1 = side * (tr.sec.width / 2 + (side > 0 ? q1.vergeR : q1.vergeL) - 0.12);
            const dvec3 a = tr.Point(s, f0), b = tr.Point(s + step, f1);
            const dvec2 r = Right(q0.heading) * static_cast<double>(-side);
            const dvec3 facing{r.x, 0, r.y};
            Band(d.rails, a, b, 0.45, 0.78, facing);
            Band(d.rails, a, b, 0.95, 1.2, facing);
            if (bend) Band((k % 2) ? d.bandRed : d.bandWhite, a - facing * 0.02, b - facing * 0.02, h - 0.7, h - 0.1, facing);
            if (k % 2 == 0) AddBox(d.rails, a - facing * 0.1 + dvec3(0, 0.6, 0), {0.12, 1.2, 0.12}, q0.heading / kDeg);
        }
    }
}

// Pillars just inside the barriers, a beam over the road with a banner on both faces and
// a row of start lamps under it.
void BuildGantry(const Track& tr, double finish, Dressing& d) {
    const auto q = tr.At(finish);
    const double yaw = q.heading / kDeg, top = 7.5;
    const double reach = tr.sec.width / 2 + std::min(q.vergeL, q.vergeR) - 0.8;
    for (int side : {-1, 1}) {
        const dvec3 foot = tr.Point(finish, side * reach);
        AddBox(d.gantry, foot + dvec3(0, top / 2, 0), {0.8, top, 0.8}, yaw);
    }
    const dvec3 mid = tr.Point(finish, 0, top - 0.6);
    AddBox(d.gantry, mid, {2 * reach + 0.8, 1.2, 0.7}, yaw);
    AddBox(d.banner, mid, {2 * reach - 0.6, 0.9, 0.76}, yaw);
    for (int i = -2; i <= 2; ++i) AddBox(d.startLamps, tr.Point(finish, i * 0.9, top - 1.45), {0.5, 0.5, 0.3}, yaw);
}

// Boards on the outside before every bend tighter than 70 m (at 150, 100 and 50 m before
// it, the nearer the lower), and hoardings facing the road from behind the barriers along
// the straights, where they stand clear of the rest of the track.
void BuildBoards(const Track& tr, Dressing& d) {
    for (const Segment& g : tr.segs) {
        if (!g.arc || g.radius >= 70) continue;
        const int side = -g.turn;
        for (int n = 1; n <= 3; ++n) {
            const double s = g.start - 50.0 * n;
            const auto q = tr.At(s);
            const double lat = side * (tr.sec.width / 2 + (side > 0 ? q.vergeR : q.vergeL) - 0.9);
            const dvec3 foot = tr.Point(s, lat);
            const double yaw = q.heading / kDeg;
            const double hgt = 0.9 + 0.35 * n;
            AddBox(d.boards, foot + dvec3(0, hgt / 2, 0), {0.12, hgt, 0.12}, yaw);
            AddBox(d.boards, foot + dvec3(0, hgt + 0.35, 0), {1.1, 0.7, 0.06}, yaw);
        }
    }
    int n = 0;
    for (const Segment& g : tr.segs) {
        if (g.arc || g.length < 60) continue;
        for (double s = g.start + 25; s < g.start + g.length - 25; s += 55) {
            const auto q = tr.At(s);
            const int side = (n % 2) ? 1 : -1;
            const dvec3 foot = tr.Point(s, side * (tr.Extent(q, side) + 1.5));
            if (!ClearOfTrack(tr, foot, 0.8)) continue;
            MeshOut& m = (n++ % 3 == 0) ? d.hoardingB : d.hoardingA;
            const double yaw = q.heading / kDeg;
            AddBox(m, foot + dvec3(0, tr.sec.barrierHeight + 1.3, 0), {0.2, 2.2, 7.0}, yaw + 90);
            const dvec2 along = Dir(q.heading) * 2.8;
            for (double k : {-1.0, 1.0})
                AddBox(d.boards, foot + dvec3(along.x * k, (tr.sec.barrierHeight + 0.3) / 2, along.y * k),
                       {0.3, tr.sec.barrierHeight + 0.3, 0.3}, yaw);
        }
    }
}

// The terrain's surface as tiles 128 m square (so that what is out of view is not drawn),
// sampled every other height sample, leaving out the cells between the barriers, which the
// road and verge meshes cover.
void BuildTerrainTiles(const Track& tr, const TerrainOut& t, Dressing& d) {
    const Json& desc = tr.desc.at("terrain");
    int outside = 0;
    for (size_t i = 0; i < t.layers.size(); ++i)
        if (t.layers[i].name == desc.value("outsideLayer", std::string())) outside = static_cast<int>(i);
    const double cell = t.size.x / (t.w - 1);
    const int stride = 2, tile = 64;
    auto at = [&](int x, int z) {
        x = std::clamp(x, 0, t.w - 1);
        z = std::clamp(z, 0, t.h - 1);
        return dvec3(t.origin.x + x * cell, t.origin.y + t.heights[static_cast<size_t>(z) * t.w + x], t.origin.z + z * cell);
    };
    auto normal = [&](int x, int z) {
        const dvec3 dx = at(x + stride, z) - at(x - stride, z), dz = at(x, z + stride) - at(x, z - stride);
        return glm::normalize(glm::cross(dz, dx));
    };
    auto corridor = [&](int x, int z) {
        for (int cz = z; cz < std::min(z + stride, t.h - 1); ++cz)
            for (int cx = x; cx < std::min(x + stride, t.w - 1); ++cx)
                if (t.layerOf[static_cast<size_t>(cz) * (t.w - 1) + cx] == outside) return false;
        return true;
    };
    for (int tz = 0; tz < t.h - 1; tz += tile)
        for (int tx = 0; tx < t.w - 1; tx += tile) {
            MeshOut m;
            for (int z = tz; z < std::min(tz + tile, t.h - 1); z += stride)
                for (int x = tx; x < std::min(tx + tile, t.w - 1); x += stride) {
                    if (corridor(x, z)) continue;
                    const int x1 = std::min(x + stride, t.w - 1), z1 = std::min(z + stride, t.h - 1);
                    // Sunk a little, so that where a cell reaches under the barriers it stays below the verge.
                    const dvec3 sink{0, -0.08, 0};
                    m.Quad(at(x, z) + sink, at(x1, z) + sink, at(x, z1) + sink, at(x1, z1) + sink, normal(x, z), normal(x1, z),
                           normal(x, z1), normal(x1, z1), {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1, 0});
                }
            if (!m.v.empty()) d.terrainTiles.push_back(std::move(m));
        }
}


// A yard beside the lap (a description's "yard", such as a harbour's): stacks of containers
// and warehouses standing `gap` metres beyond the barrier along the named segments, one
// mesh per colour, wherever they stand clear of every part of the track.
void BuildYard(const Track& tr, Dressing& d) {
    if (!tr.desc.contains("yard")) return;
    int n = 0;
    for (const Json& row : tr.desc.at("yard")) {
        const std::string kind = row.value("kind", std::string("containers"));
        if (kind != "containers" && kind != "warehouses") Fail("yard: a row's kind is containers or warehouses");
        const int side = row.value("side", std::string("right")) == "left" ? -1 : 1;
        const double gap = Num(row, "gap", 3);
        const bool sheds = kind == "warehouses";
        const double every = sheds ? 34 : 13.5;
        for (const Json& name : row.at("segments")) {
            const Segment& g = tr.SegmentNamed(name.get<std::string>());
            for (double s = g.start + every / 2; s < g.start + g.length - every / 2; s += every) {
                const auto q = tr.At(s);
                const double yaw = q.heading / kDeg;
                if (sheds) {
                    const dvec3 c = tr.Point(s, side * (tr.Extent(q, side) + gap + 9), 0);
                    if (!ClearOfTrack(tr, c, 17)) continue;
                    AddBox(d.sheds, c + dvec3(0, 5, 0), {16, 10, 30}, yaw);
                    AddBox(d.shedRoofs, c + dvec3(0, 10.3, 0), {17, 0.6, 31}, yaw);
                    continue;
                }
                for (int deep = 0; deep < 2; ++deep) {
                    const dvec3 c = tr.Point(s, side * (tr.Extent(q, side) + gap + 1.3 + deep * 2.8), 0);
                    if (!ClearOfTrack(tr, c, 6.5)) continue;
                    const int high = 1 + static_cast<int>((n * 7 + deep * 3) % 3);
                    for (int k = 0; k < high; ++k, ++n)
                        AddBox(n % 3 == 0 ? d.containersA : n % 3 == 1 ? d.containersB : d.containersC,
                               c + dvec3(0, 1.3 + k * 2.62, 0), {2.45, 2.6, 12.0}, yaw);
                }
            }
        }
    }
}

Dressing BuildDressing(const Track& tr, double finish, const TerrainOut* terrain) {
    Dressing d;
    BuildRoadPaint(tr, finish, d.paint);
    BuildBarrierDressing(tr, d);
    BuildGantry(tr, finish, d);
    BuildBoards(tr, d);
    if (terrain) BuildTerrainTiles(tr, *terrain, d);
    BuildLampMeshes(tr, d.lampPosts, d.lampHeads);
    BuildYard(tr, d);
    return d;
}

// The meshes' files and, in every scene, one object drawing each.
std::vector<std::pair<std::string, const MeshOut*>> DressingParts(const Dressing& d) {
    return {{"RoadPaint", &d.paint},     {"BarrierRails", &d.rails},       {"BarrierBandRed", &d.bandRed},
            {"BarrierBandWhite", &d.bandWhite}, {"Gantry", &d.gantry},     {"GantryBanner", &d.banner},
            {"StartLamps", &d.startLamps}, {"Boards", &d.boards},          {"HoardingA", &d.hoardingA},
            {"HoardingB", &d.hoardingB}, {"LampPosts", &d.lampPosts}, {"LampHeads", &d.lampHeads},
            {"ContainersA", &d.containersA}, {"ContainersB", &d.containersB}, {"ContainersC", &d.containersC},
            {"Warehouses", &d.sheds}, {"WarehouseRoofs", &d.shedRoofs}};
}

void AddDressing(Json& scene, const Track& tr, const Dressing& d) {
    const std::string prefix = "Tracks/" + tr.name;
    Json group = Obj("Dressing");
    Json kids = Json::array();
    auto add = [&](const std::string& name, const std::string& mesh, const std::string& material) {
        kids.push_back({{"name", name},
                        {"components", Json::array({Json{{"type", "MeshDrawer"}, {"mesh", prefix + mesh}, {"sharedMaterials", {material}}}})}});
    };
    for (const auto& [name, mesh] : DressingParts(d))
        if (!mesh->v.empty() && name.rfind("Lamp", 0) != 0) add(name, name, name);  // the lamps' own group draws theirs
    for (size_t i = 0; i < d.terrainTiles.size(); ++i) add("TerrainTile" + std::to_string(i), "TerrainTile" + std::to_string(i), "TerrainGround");
    group["children"] = kids;
    scene["objects"].push_back(group);
}

void WriteDressing(const fs::path& root, const std::string& prefix, const Dressing& d) {
    for (const auto& [name, mesh] : DressingParts(d))
        if (!mesh->v.empty()) WriteJson(root / (prefix + name + ".mesh.json"), mesh->ToJson(), false);
    for (size_t i = 0; i < d.terrainTiles.size(); ++i)
        WriteJson(root / (prefix + "TerrainTile" + std::to_string(i) + ".mesh.json"), d.terrainTiles[i].ToJson(), false);
}

// ---------------------------------------------------------------------------------------
// What a player sees and touches beyond the track: the camera drivers, the minimap camera
// (the only one that draws the racers' pointers, on the "UI" layer), the waypoint arrow in
// front of the player camera, the racers' labels and pointers, the on-screen controls and
// the frame-rate label. Kept apart from the layout so that both evolve on their own.

constexpr int kPointerLayer = 5;  // "UI"

void AddPresentation(Json& scene) {
    for (Json& o : scene.at("objects")) {
        const std::string name = o.value("name", std::string());
        if (name == "RaceManager") {
            for (Json& c : o["components"]) {
                if (c.value("type", std::string()) != "RaceManager") continue;
                if (!c.contains("racerName")) c["racerName"] = {{"resource", "Labels/RacerName"}};
                if (!c.contains("playerPointer")) c["playerPointer"] = {{"resource", "Labels/PlayerPointer"}};
                if (!c.contains("opponentPointer")) c["opponentPointer"] = {{"resource", "Labels/OpponentPointer"}};
            }
        }
        if (name != "Cameras") continue;
        for (Json& c : o["components"])
            if (c.value("type", std::string()) == "CameraManager") c["minimapCamera"] = "Cameras/MinimapCamera";
        for (Json& cam : o["children"]) {
            const std::string camName = cam.value("name", std::string());
            auto has = [&](const char* type) {
                for (const Json& c : cam["components"])
                    if (c.value("type", std::string()) == type) return true;
                return false;
            };
            for (Json& c : cam["components"])
                if (c.value("type", std::string()) == "Camera") c["drawnLayers"] = ~(1 << kPointerLayer);
            if (camName == "PlayerCamera") {
                if (!has("PlayerCamera")) cam["components"].push_back({{"type", "PlayerCamera"}});
                // Near and high in the view, so that it is seen from well below its plane:
                // a flat arrow level with the eye would show only its edge.
                Json arrow = {{"name", "WaypointArrow"},
                              {"position", {0, 1.5, 3.3}},
                              {"scale", {0.7, 0.7, 0.7}},
                              {"components", Json::array({Json{{"type", "MeshDrawer"},
                                                               {"mesh", "UI/Arrow"},
                                                               {"sharedMaterials", {"WaypointArrow"}}}})}};
                cam["children"] = Json::array({arrow});
            }
            if (camName == "CinematicCamera" && !has("CinematicCamera"))
                cam["components"].push_back({{"type", "CinematicCamera"}, {"CameraPositionsParent", "CameraPositions"}});
        }
        Json minimap = {{"name", "MinimapCamera"},
                        {"position", {0, 200, 0}},
                        {"rotation", {90, 0, 0}},
                        {"components",
                         Json::array({Json{{"type", "Camera"},
                                           {"enabled", false},
                                           {"orthographic", true},
                                           {"halfHeight", 110},
                                           {"nearDistance", 1},
                                           {"farDistance", 400},
                                           {"depth", 1},
                                           {"drawnLayers", ~(1 << 4)},  // no water: a mirror seen from above shows nothing new
                                           {"background", "Plain"},
                                           {"backgroundColor", {0.12, 0.25, 0.12, 1}},
                                           {"drawTarget", "Minimap"}},
                                      Json{{"type", "MinimapFollowTarget"},
                                           {"height", 200},
                                           {"followPosition", true},
                                           {"followRotation", false}}})}};
        o["children"].push_back(minimap);
    }
    scene["objects"].push_back({{"name", "Skidmarks"},
                                {"components", Json::array({Json{{"type", "Skidmark"}, {"skidmarksMaterial", "Skidmarks"}}})}});
    scene["objects"].push_back({{"template", "UI/TouchControls"}});
    scene["objects"].push_back({{"template", "UI/FramerateLabel"}});
}

// ---------------------------------------------------------------------------------------
// Top-view plot

class UiLayer {
public:
    int w, h;
    std::vector<unsigned char> px;
    dvec2 lo;
    double scale;

    UiLayer(dvec2 lo_, dvec2 hi_, int width) : lo(lo_) {
        scale = width / (hi_.x - lo_.x);
        w = width;
        h = static_cast<int>(std::ceil((hi_.y - lo_.y) * scale));
        px.assign(static_cast<size_t>(w) * h * 3, 0);
        Fill({40, 90, 40});
    }
    void Fill(glm::ivec3 c) {
        for (size_t i = 0; i < px.size(); i += 3) {
            px[i] = c.x;
            px[i + 1] = c.y;
            px[i + 2] = c.z;
        }
    }
    // World x to the right, world z up the image.
    dvec2 ToPx(dvec3 p) const { return {(p.x - lo.x) * scale, h - (p.z - lo.y) * scale}; }
    void Put(int x, int y, glm::ivec3 c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        size_t i = (static_cast<size_t>(y) * w + x) * 3;
        px[i] = c.x;
        px[i + 1] = c.y;
        px[i + 2] = c.z;
    }
    void Tri(dvec2 a, dvec2 b, dvec2 c, glm::ivec3 col) {
        int x0 = std::max(0, (int)std::floor(std::min({a.x, b.x, c.x})));
        int x1 = std::min(w - 1, (int)std::ceil(std::max({a.x, b.x, c.x})));
        int y0 = std::max(0, (int)std::floor(std::min({a.y, b.y, c.y})));
        int y1 = std::min(h - 1, (int)std::ceil(std::max({a.y, b.y, c.y})));
        auto edge = [](dvec2 p, dvec2 q, dvec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
        double area = edge(a, b, c);
        if (std::abs(area) < 1e-9) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                dvec2 p{x + 0.5, y + 0.5};
                double e0 = edge(b, c, p) / area, e1 = edge(c, a, p) / area, e2 = edge(a, b, p) / area;
                if (e0 >= 0 && e1 >= 0 && e2 >= 0) Put(x, y, col);
            }
    }
    void Mesh(const MeshOut& m, glm::ivec3 col, bool shade = false, double y0 = 0, double y1 = 1) {
        for (size_t i = 0; i + 2 < m.t.size(); i += 3) {
            dvec3 a = m.v[m.t[i]], b = m.v[m.t[i + 1]], c = m.v[m.t[i + 2]];
            glm::ivec3 cc = col;
            if (shade) {  // lighter where higher
                double f = ((a.y + b.y + c.y) / 3 - y0) / std::max(1e-6, y1 - y0);
                cc = glm::ivec3(glm::dvec3(col) * (0.7 + 0.6 * f));
                cc = glm::clamp(cc, 0, 255);
            }
            Tri(ToPx(a), ToPx(b), ToPx(c), cc);
        }
    }
    void Line(dvec3 a, dvec3 b, glm::ivec3 col, int thick = 1) {
        dvec2 p = ToPx(a), q = ToPx(b);
        int n = static_cast<int>(std::ceil(glm::length(q - p))) + 1;
        for (int i = 0; i <= n; ++i) {
            dvec2 r = p + (q - p) * (double(i) / n);
            for (int dy = -thick / 2; dy <= thick / 2; ++dy)
                for (int dx = -thick / 2; dx <= thick / 2; ++dx) Put((int)r.x + dx, (int)r.y + dy, col);
        }
    }
    void Dot(dvec3 a, int r, glm::ivec3 col) {
        dvec2 p = ToPx(a);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) Put((int)p.x + dx, (int)p.y + dy, col);
    }
};

void Plot(const Track& tr, const TrackMeshes& m, const Placed& pl, const std::string& file) {
    dvec2 lo{1e9, 1e9}, hi{-1e9, -1e9};
    for (auto& q : tr.smp) {
        lo = glm::min(lo, q.p);
        hi = glm::max(hi, q.p);
    }
    lo -= dvec2(40);
    hi += dvec2(40);
    UiLayer c(lo, hi, 1400);
    double y0 = 1e9, y1 = -1e9;
    for (auto& q : tr.smp) {
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    c.Mesh(m.verge, {70, 150, 60});
    c.Mesh(m.sand, {200, 175, 120});
    c.Mesh(m.road, {90, 90, 95}, true, y0, y1);
    c.Mesh(m.barrier, {220, 60, 50});
    const glm::ivec3 kinds[] = {{255, 255, 255}, {60, 120, 255}, {230, 60, 230}, {255, 150, 0}, {0, 230, 230}};
    for (size_t i = 0; i < pl.lines.size(); ++i) c.Line(pl.lines[i].first, pl.lines[i].second, kinds[pl.lineKinds[i]], 3);
    for (size_t i = 0; i < pl.nodes.size(); ++i) {
        c.Line(pl.nodes[i], pl.nodes[(i + 1) % pl.nodes.size()], {250, 230, 60});
        c.Dot(pl.nodes[i], i == 0 ? 5 : 3, i == 0 ? glm::ivec3{255, 255, 255} : glm::ivec3{230, 30, 30});
    }
    for (auto& g : pl.grid) c.Dot(g, 2, {255, 255, 0});
    c.Dot(pl.ttStart, 4, {0, 255, 0});
    for (auto& p : pl.cameras) c.Dot(p, 4, {10, 10, 10});

    // Below the map: the height profile over one lap from the start of the first segment,
    // a grey tick at every segment start and a white one at the finish line.
    const int strip = 160, pad = 12;
    std::vector<unsigned char> prof(static_cast<size_t>(c.w) * strip * 3, 30);
    auto put = [&](int x, int y, glm::ivec3 col) {
        if (x < 0 || y < 0 || x >= c.w || y >= strip) return;
        size_t i = (static_cast<size_t>(y) * c.w + x) * 3;
        prof[i] = col.x;
        prof[i + 1] = col.y;
        prof[i + 2] = col.z;
    };
    double span = std::max(1.0, y1 - y0);
    auto px = [&](double s) { return static_cast<int>(pad + s / tr.length * (c.w - 2 * pad)); };
    auto py = [&](double y) { return static_cast<int>(strip - pad - (y - y0) / span * (strip - 2 * pad)); };
    for (auto& g : tr.segs)
        for (int y = pad; y < strip - pad; ++y) put(px(g.start), y, {90, 90, 90});
    for (int y = pad; y < strip - pad; ++y) put(px(pl.finishAt), y, {255, 255, 255});
    for (int x = px(0); x < px(tr.length); ++x) {
        double s = (x - pad) * tr.length / (c.w - 2 * pad);
        int top = py(tr.At(s).y);
        for (int y = top; y < strip - pad; ++y) put(x, y, y == top ? glm::ivec3{250, 230, 60} : glm::ivec3{70, 70, 75});
    }
    c.px.insert(c.px.end(), prof.begin(), prof.end());
    c.h += strip;
    if (!stbi_write_png(file.c_str(), c.w, c.h, 3, c.px.data(), c.w * 3)) Fail("cannot write " + file);
}

// ---------------------------------------------------------------------------------------

void WriteJson(const fs::path& p, const Json& j, bool pretty) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << (pretty ? j.dump(2) : j.dump()) << "\n";
    if (!out) Fail("cannot write " + p.string());
}

}  // namespace

// The track seen from above for the race menu's track card: the racing line's nodes as
// "x z" lines in metres, the first at the start line.
void WriteLayout(const fs::path& p, const std::vector<dvec3>& nodes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    char buf[64];
    for (const dvec3& n : nodes) {
        std::snprintf(buf, sizeof buf, "%.1f %.1f\n", n.x, n.z);
        out << buf;
    }
    if (!out) Fail("cannot write " + p.string());
}

int main(int argc, char** argv) {
    std::string descPath, content, plot;
    bool dry = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) content = argv[++i];
        else if (a == "--plot" && i + 1 < argc) plot = argv[++i];
        else if (a == "--dry-run") dry = true;
        else if (!a.empty() && a[0] != '-' && descPath.empty()) descPath = a;
        else {
            std::cerr << "usage: trackgen DESCRIPTION.json [--content DIR] [--plot FILE.png] [--dry-run]\n";
            return 2;
        }
    }
    if (descPath.empty()) {
        std::cerr << "usage: trackgen DESCRIPTION.json [--content DIR] [--plot FILE.png] [--dry-run]\n";
        return 2;
    }
    try {
        std::ifstream in(descPath);
        if (!in) Fail("cannot read " + descPath);
        Json desc = Json::parse(in, nullptr, true, true);
        if (content.empty()) content = (fs::path(descPath).parent_path() / "..").lexically_normal().string();
        Track tr(desc);
        TrackMeshes meshes = BuildMeshes(tr);
        std::optional<TerrainOut> terrain;
        if (HasTerrain(tr)) terrain = BuildTerrain(tr);

        Json variants = Json::object();
        variants[tr.name] = Json::object();
        const Json extra = desc.value("variants", Json::object());
        for (auto it = extra.begin(); it != extra.end(); ++it) variants[it.key()] = *it;
        Figures fig;
        Placed placed;
        std::map<std::string, Json> scenes;
        std::optional<Dressing> dressing;
        for (auto it = variants.begin(); it != variants.end(); ++it) {
            Figures f;
            Placed p;
            scenes[it.key()] = BuildScene(tr, *it, meshes, terrain ? &*terrain : nullptr, f, p);
            AddPresentation(scenes[it.key()]);
            AddScenery(scenes[it.key()], tr, f.finish);
            AddWater(scenes[it.key()], tr);
            AddSky(scenes[it.key()], tr);
            AddLamps(scenes[it.key()], tr);
            if (!dressing) dressing = BuildDressing(tr, f.finish, terrain ? &*terrain : nullptr);
            AddDressing(scenes[it.key()], tr, *dressing);
            if (it.key() == tr.name) {
                fig = f;
                placed = p;
            } else {
                for (auto& n : f.notes)
                    if (n.rfind("grid", 0) == 0) fig.notes.push_back(it.key() + " " + n);
            }
        }
        // The start line mesh of the main scene (the same in every variant).
        meshes.line = MeshOut{};
        BuildStartLine(tr, fig.finish, meshes.line);

        // Report.
        std::printf("%s: centreline lap %.1f m, racing line %.1f m\n", tr.name.c_str(), tr.length, fig.pathLength);
        std::printf("path nodes: %d, spacing %.1f .. %.1f m (mean %.1f)\n", fig.nodes, fig.minSpacing, fig.maxSpacing,
                    fig.pathLength / fig.nodes);
        double ylo = 1e9, yhi = -1e9;
        for (auto& q : tr.smp) {
            ylo = std::min(ylo, q.y);
            yhi = std::max(yhi, q.y);
        }
        std::printf("heights %.2f .. %.2f m, steepest gradient %.1f %%\n", ylo, yhi, tr.MaxGradient() * 100);
        for (auto& g : tr.segs) {
            if (g.arc)
                std::printf("  %-10s %-5s bend  r %5.0f m  %4.0f deg  %6.1f m  rise %+.1f\n", g.name.c_str(),
                            g.turn > 0 ? "right" : "left", g.radius, g.angle / kDeg, g.length, g.rise);
            else
                std::printf("  %-10s straight             %6.1f m  rise %+.1f%s\n", g.name.c_str(), g.length, g.rise,
                            g.autoLength ? "  (closes the loop)" : "");
        }
        for (auto& n : fig.notes) std::printf("%s\n", n.c_str());
        std::printf("finish line at %.1f m; camera spots %zu\n", fig.finish, placed.cameras.size());

        if (!plot.empty()) Plot(tr, meshes, placed, plot);
        if (dry) return 0;

        fs::path root(content);
        const std::string prefix = "resources/Tracks/" + tr.name;
        WriteJson(root / (prefix + "Road.mesh.json"), meshes.road.ToJson(), false);
        WriteJson(root / (prefix + "Verge.mesh.json"), meshes.verge.ToJson(), false);
        if (!meshes.sand.v.empty()) WriteJson(root / (prefix + "Sand.mesh.json"), meshes.sand.ToJson(), false);
        WriteJson(root / (prefix + "Barrier.mesh.json"), meshes.barrier.ToJson(), false);
        WriteJson(root / (prefix + "Ground.mesh.json"), meshes.ground.ToJson(), false);
        WriteJson(root / (prefix + "StartLine.mesh.json"), meshes.line.ToJson(), false);
        MeshOut kerbRed, kerbWhite;
        BuildKerbs(tr, kerbRed, kerbWhite);
        WriteJson(root / (prefix + "KerbRed.mesh.json"), kerbRed.ToJson(), false);
        WriteJson(root / (prefix + "KerbWhite.mesh.json"), kerbWhite.ToJson(), false);
        MeshOut trunks, leaves, darkLeaves;
        BuildTrees(tr, placed.cameras, trunks, leaves, darkLeaves);
        WriteJson(root / (prefix + "TreeTrunks.mesh.json"), trunks.ToJson(), false);
        WriteJson(root / (prefix + "TreeCrowns.mesh.json"), leaves.ToJson(), false);
        WriteJson(root / (prefix + "TreeDarkCrowns.mesh.json"), darkLeaves.ToJson(), false);
        if (terrain) WriteJson(root / (prefix + "Terrain.terrain.json"), TerrainJson(*terrain), false);
        WriteLayout(root / (prefix + "Layout.txt"), placed.nodes);
        WriteDressing(root, prefix, *dressing);
        for (auto& [n, j] : scenes) WriteJson(root / "scenes" / (n + ".json"), j, true);
        std::printf("wrote %s and %zu scene(s) below %s\n", (prefix + "*.mesh.json").c_str(), scenes.size(),
                    root.string().c_str());
    } catch (const std::exception& e) {
        std::cerr << "trackgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
