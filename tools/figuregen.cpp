// figuregen: builds the rider and driver figures that sit in the vehicles, as object
// templates: a person in helmet, suit, gloves and boots, jointed like one, with a humanoid
// bone map, the inverse-kinematics component that poses it, and a pair of reference hands
// in the grip pose.
//
//     figuregen [--content DIR]      writes resources/Figures/Rider.json and Driver.json and
//                                    their meshes, and the vehicles' bodies, rim and steering
//                                    wheel below resources/Vehicles/
//
// Every joint is a scene object whose rest rotation is the identity, so a joint's local
// position is the bone running to it from its parent; each bone is drawn by a smooth mesh
// child laid along it, rounded at its ends so that a bent joint stays closed. The rest pose decides how the limbs bend when the solver pulls them: the
// rider crouches over a bike's bars with his knees forward, the driver sits upright with
// his knees up. The vehicle template places a figure, names its grips, pegs or pedals and
// sets its seat.
//
// Standalone: JSON and vector maths only; it never runs the game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using glm::dvec3;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

double R3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r;
}
Json Vec(dvec3 v) { return Json::array({R3(v.x), R3(v.y), R3(v.z)}); }

// Euler angles (pitch, yaw; no roll) that turn +Z toward d.
dvec3 Facing(dvec3 d) {
    double yaw = std::atan2(d.x, d.z) / kDeg;
    double pitch = std::atan2(-d.y, std::hypot(d.x, d.z)) / kDeg;
    return {pitch, yaw, 0};
}

// ---------------------------------------------------------------------------------------
// Meshes: the flat-shaded panels of the vehicle bodies, and the smooth skins of the figures'
// limbs, helmet and hands.

struct MeshOut {
    std::vector<dvec3> v, n;
    std::vector<double> uv;
    std::vector<uint32_t> t;

    uint32_t Add(dvec3 p, dvec3 normal) {
        v.push_back(p);
        n.push_back(normal);
        uv.insert(uv.end(), {0.0, 0.0});
        return static_cast<uint32_t>(v.size() - 1);
    }
    // Clockwise seen from the front, as every mesh of the game: the triangle's own normal
    // agrees with `outward`.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, dvec3 outward) {
        const dvec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        if (glm::length(face) < 1e-14) return;
        if (glm::dot(face, outward) < 0) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }

    // A flat-shaded quad a-b-c-d (a, b on one row, c, d on the next) facing away from `inside`.
    void Quad(dvec3 a, dvec3 b, dvec3 c, dvec3 d, dvec3 inside) {
        dvec3 nn = glm::cross(c - a, b - a);
        if (glm::length(nn) < 1e-12) nn = glm::cross(d - b, c - b);
        if (glm::length(nn) < 1e-12) return;
        nn = glm::normalize(nn);
        if (glm::dot(nn, (a + b + c + d) * 0.25 - inside) < 0) nn = -nn;
        const uint32_t ia = Add(a, nn), ib = Add(b, nn), ic = Add(c, nn), id = Add(d, nn);
        Triangle(ia, ic, ib, nn);
        Triangle(ib, ic, id, nn);
    }
    void Tri(dvec3 a, dvec3 b, dvec3 c, dvec3 inside) { Quad(a, b, c, c, inside); }

    void Box(dvec3 c, dvec3 size) {
        const dvec3 h = size * 0.5;
        auto P = [&](double x, double y, double z) { return c + dvec3(x * h.x, y * h.y, z * h.z); };
        Quad(P(-1, 1, -1), P(1, 1, -1), P(-1, 1, 1), P(1, 1, 1), c);
        Quad(P(-1, -1, -1), P(1, -1, -1), P(-1, -1, 1), P(1, -1, 1), c);
        Quad(P(1, -1, -1), P(1, 1, -1), P(1, -1, 1), P(1, 1, 1), c);
        Quad(P(-1, -1, -1), P(-1, 1, -1), P(-1, -1, 1), P(-1, 1, 1), c);
        Quad(P(-1, -1, 1), P(1, -1, 1), P(-1, 1, 1), P(1, 1, 1), c);
        Quad(P(-1, -1, -1), P(1, -1, -1), P(-1, 1, -1), P(1, 1, -1), c);
    }

    Json ToJson() const {
        Json j, vs = Json::array(), ns = Json::array(), us = Json::array(), ts = Json::array();
        for (auto& p : v) vs.insert(vs.end(), {R3(p.x), R3(p.y), R3(p.z)});
        for (auto& p : n) ns.insert(ns.end(), {R3(p.x), R3(p.y), R3(p.z)});
        for (double u : uv) us.push_back(R3(u));
        for (auto i : t) ts.push_back(i);
        j["vertices"] = vs;
        j["triangles"] = ts;
        j["normals"] = ns;
        j["uv"] = us;
        return j;
    }
};

// One ring of a smooth skin: round `c`, `a` along `u` and `b` along `w` (u, w at right
// angles to the skin's run), the ring's points c + u a cos + w b sin.
struct Ring {
    dvec3 c, u, w;
    double a, b;
};

// A ring across the +Z run of a limb: centred at (x, y, z), half as wide as `a`, half as
// deep as `b`.
Ring Across(double z, double a, double b, double y = 0, double x = 0) { return {{x, y, z}, {1, 0, 0}, {0, 1, 0}, a, b}; }

// The smooth skin through the rings, each end closed by a dome as deep as its ring is
// narrow (`dome` of that; 0 closes it flat), so that limbs meet their neighbours round.
void Skin(MeshOut& m, std::vector<Ring> rings, int sides, double domeFront = 1, double domeBack = 1) {
    auto run = [&](size_t i, size_t j) { return glm::normalize(rings[j].c - rings[i].c); };
    auto domed = [&](bool front, double depth) {
        const Ring end = front ? rings.front() : rings.back();
        const dvec3 along = front ? -run(0, 1) : run(rings.size() - 2, rings.size() - 1);
        const double r = std::min(end.a, end.b) * depth;
        std::vector<Ring> cap;
        for (int k = 1; k <= 2; ++k) {
            const double ang = k * 38.0 * kDeg;
            cap.push_back({end.c + along * (r * std::sin(ang)), end.u, end.w, end.a * std::cos(ang), end.b * std::cos(ang)});
        }
        if (front) {
            std::reverse(cap.begin(), cap.end());
            rings.insert(rings.begin(), cap.begin(), cap.end());
        } else {
            rings.insert(rings.end(), cap.begin(), cap.end());
        }
        return end.c + along * r;
    };
    const dvec3 poleFront = domeFront > 0 ? domed(true, domeFront) : rings.front().c;
    const dvec3 poleBack = domeBack > 0 ? domed(false, domeBack) : rings.back().c;
    auto point = [&](const Ring& r, int k) {
        const double ang = 2 * 3.14159265358979 * k / sides;
        return r.c + r.u * (r.a * std::cos(ang)) + r.w * (r.b * std::sin(ang));
    };
    const size_t nr = rings.size();
    std::vector<uint32_t> idx(nr * static_cast<size_t>(sides));
    for (size_t i = 0; i < nr; ++i) {
        const Ring& r = rings[i];
        const Ring& prev = rings[i == 0 ? 0 : i - 1];
        const Ring& next = rings[i + 1 < nr ? i + 1 : nr - 1];
        for (int k = 0; k < sides; ++k) {
            const dvec3 p = point(r, k);
            const dvec3 around = point(r, k + 1) - point(r, k - 1 + sides);
            dvec3 along = point(next, k) - point(prev, k);
            if (i == 0) along = point(next, k) - (domeFront > 0 ? poleFront : p);
            if (i + 1 == nr) along = (domeBack > 0 ? poleBack : p) - point(prev, k);
            dvec3 nn = glm::cross(around, along);
            if (glm::length(nn) < 1e-12) nn = p - r.c;
            nn = glm::normalize(nn);
            if (glm::dot(nn, p - r.c) < 0) nn = -nn;
            idx[i * sides + k] = m.Add(p, nn);
        }
    }
    for (size_t i = 0; i + 1 < nr; ++i)
        for (int k = 0; k < sides; ++k) {
            const int k1 = (k + 1) % sides;
            const uint32_t a = idx[i * sides + k], b = idx[i * sides + k1], c = idx[(i + 1) * sides + k],
                           d = idx[(i + 1) * sides + k1];
            const dvec3 out = m.n[a] + m.n[b] + m.n[c] + m.n[d];
            m.Triangle(a, c, b, out);
            m.Triangle(b, c, d, out);
        }
    for (bool front : {true, false}) {
        const dvec3 pole = front ? poleFront : poleBack;
        const dvec3 out = glm::normalize(front ? rings.front().c - rings[1].c : rings[nr - 1].c - rings[nr - 2].c);
        const uint32_t ip = m.Add(pole, out);
        const size_t base = front ? 0 : (nr - 1) * sides;
        for (int k = 0; k < sides; ++k) m.Triangle(ip, idx[base + k], idx[base + (k + 1) % sides], out);
    }
}

// ---------------------------------------------------------------------------------------
// The figures. Both are of one build: a person about 1.75 m tall, whose limbs have these
// lengths (metres, joint to joint), so that one set of limb meshes serves both.

constexpr double kUpperArm = 0.29, kForearm = 0.26, kThigh = 0.44, kShin = 0.44;

// Joint positions of a figure at rest, in the figure's space (origin on the seat, +Z
// forward, +X right). Left-side joints; the right side mirrors them.
struct Pose {
    dvec3 hips, spine, chest, neck, head;
    dvec3 shoulder, elbow, wrist;  // left arm
    dvec3 hip, knee, ankle;        // left leg
};

// The point `length` from `from` toward `to`: a joint placed along the way to its goal.
dvec3 Toward(dvec3 from, dvec3 to, double length) { return from + glm::normalize(to - from) * length; }

struct Materials {
    std::string suit, helmet, visor, gloves, boots;
};

// The limb meshes, each along +Z of its own space from its joint (z = 0) to the next; the
// figure lays them along its bones. Their rings are wider than deep where muscle is.
void LimbMeshes(std::vector<std::pair<std::string, MeshOut>>& out) {
    auto add = [&](const std::string& name, std::vector<Ring> rings, int sides, double front = 1, double back = 1) {
        MeshOut m;
        Skin(m, std::move(rings), sides, front, back);
        out.push_back({name, std::move(m)});
    };
    // Upper arm: the shoulder's round cap, the biceps, narrowing to the elbow.
    add("UpperArm", {Across(0, 0.062, 0.062), Across(0.08, 0.058, 0.056), Across(0.17, 0.052, 0.05),
                     Across(kUpperArm, 0.042, 0.042)}, 8);
    // Forearm: full below the elbow, slim at the wrist (the glove's cuff covers it).
    add("Forearm", {Across(0, 0.043, 0.043), Across(0.06, 0.047, 0.044), Across(0.16, 0.038, 0.034),
                    Across(kForearm, 0.03, 0.025)}, 8);
    // Thigh: thick at the hip, tapering to the knee, a knee pad on its front at the end.
    add("Thigh", {Across(0, 0.085, 0.085), Across(0.1, 0.082, 0.08), Across(0.3, 0.064, 0.062),
                  Across(kThigh, 0.054, 0.054)}, 9);
    // Shin: the calf swells behind (below the knee, -Y when the shin hangs down is its back),
    // slim at the ankle, where the boot takes over.
    add("Shin", {Across(0, 0.052, 0.052), Across(0.1, 0.054, 0.06, -0.008), Across(0.22, 0.046, 0.05, -0.006),
                 Across(kShin, 0.034, 0.034)}, 8);
    // Boot, from the ankle joint: a cuff round the ankle, the foot forward and down to the
    // toe, the heel behind; the sole lies 0.08 m below the joint.
    {
        MeshOut m;
        Skin(m, {{{0, 0.1, -0.01}, {1, 0, 0}, {0, 0, 1}, 0.045, 0.05},
                 {{0, 0.0, -0.01}, {1, 0, 0}, {0, 0, 1}, 0.048, 0.055},
                 {{0, -0.05, 0.0}, {1, 0, 0}, {0, 0, 1}, 0.05, 0.07}},
             8, 0, 0.4);
        Skin(m, {Across(-0.07, 0.04, 0.03, -0.05), Across(-0.02, 0.05, 0.045, -0.04), Across(0.07, 0.05, 0.035, -0.05),
                 Across(0.16, 0.042, 0.022, -0.06)},
             8, 0.8, 1.2);
        out.push_back({"Boot", std::move(m)});
    }
    // Glove: the back of the hand and the palm from the wrist (a cuff over the forearm's
    // end) to the knuckles; the fingers and thumb are their own joints.
    add("Palm", {Across(-0.03, 0.036, 0.03), Across(0.0, 0.04, 0.024), Across(0.05, 0.046, 0.019),
                 Across(0.085, 0.044, 0.016)}, 8, 0.5, 0.6);
    add("Fingers", {Across(0, 0.041, 0.013), Across(0.042, 0.039, 0.012)}, 6, 0.6, 0.9);
    add("Thumb", {Across(0, 0.012, 0.012), Across(0.036, 0.011, 0.011)}, 4, 0.8, 0.9);
    // Neck: a short column, mostly hidden by the helmet and the collar.
    add("Neck", {Across(0, 0.05, 0.055), Across(0.12, 0.05, 0.052)}, 6, 0, 0);
}

// The helmet round the head joint (at the base of the skull): a full-face shell, the chin
// bar low in front, and the visor as a dark band across its front above the chin bar.
void HelmetMeshes(std::vector<std::pair<std::string, MeshOut>>& out) {
    const dvec3 c{0, 0.11, 0.03};
    const double rx = 0.127, ry = 0.138, rz = 0.152;
    auto shell = [&](double scale, double theta0, double theta1, double phi0, double phi1, int nt, int np) {
        // theta: round the vertical axis from the front (0) to the sides (+-pi);
        // phi: from the crown (0) down to the rim (pi).
        MeshOut m;
        std::vector<uint32_t> idx;
        auto at = [&](double th, double ph) {
            // The shell reaches lower at the back and at the chin than at the sides.
            const double drop = 1.0 + 0.12 * std::cos(th) * std::cos(th);
            return dvec3(rx * std::sin(ph) * std::sin(th), ry * std::cos(ph) * (ph > 1.5708 ? drop : 1.0),
                         rz * std::sin(ph) * std::cos(th));
        };
        for (int i = 0; i <= np; ++i)
            for (int j = 0; j <= nt; ++j) {
                const double ph = phi0 + (phi1 - phi0) * i / np, th = theta0 + (theta1 - theta0) * j / nt;
                const dvec3 p = at(th, ph);
                dvec3 nn = glm::normalize(dvec3(p.x / (rx * rx), p.y / (ry * ry), p.z / (rz * rz)));
                idx.push_back(m.Add(c + p * scale, nn));
            }
        const int row = nt + 1;
        for (int i = 0; i < np; ++i)
            for (int j = 0; j < nt; ++j) {
                const uint32_t a = idx[i * row + j], b = idx[i * row + j + 1], d = idx[(i + 1) * row + j],
                               e = idx[(i + 1) * row + j + 1];
                const dvec3 o = m.n[a] + m.n[b] + m.n[d] + m.n[e];
                m.Triangle(a, d, b, o);
                m.Triangle(b, d, e, o);
            }
        return m;
    };
    const double pi = 3.14159265358979;
    // The shell stops at the rim round the neck, which the neck fills.
    MeshOut helmet = shell(1.0, -pi, pi, 0.0, pi * 0.8, 14, 8);
    out.push_back({"Helmet", std::move(helmet)});
    // The visor: the front of the shell a little proud of it, from brow to the chin bar.
    out.push_back({"Visor", shell(1.02, -1.35, 1.35, pi * 0.37, pi * 0.56, 8, 2)});
}

// The torso from the hips to the base of the neck, in the Spine joint's space (the spine's
// joints never turn: the rider crouches in one piece): a pelvis, the waist, the ribs and the
// shoulders, its rings square to the back's run, a little flatter front to back than wide.
MeshOut TorsoMesh(const Pose& p) {
    std::vector<Ring> rings;
    const struct {
        dvec3 at;
        double a, b;
    } st[] = {{p.hips + dvec3(0, -0.04, 0), 0.16, 0.12},  {p.hips + (p.spine - p.hips) * 0.5, 0.16, 0.125},
              {p.spine, 0.15, 0.12},                      {p.spine + (p.chest - p.spine) * 0.5, 0.16, 0.13},
              {p.chest, 0.18, 0.135},                     {p.chest + (p.neck - p.chest) * 0.55, 0.2, 0.125},
              {p.neck + (p.chest - p.neck) * 0.1, 0.16, 0.095}};
    const int n = static_cast<int>(std::size(st));
    for (int i = 0; i < n; ++i) {
        const dvec3 prev = st[i == 0 ? 0 : i - 1].at, next = st[i + 1 < n ? i + 1 : n - 1].at;
        const dvec3 run = glm::normalize(next - prev);
        const dvec3 u{1, 0, 0};
        const dvec3 w = glm::normalize(glm::cross(run, u));  // toward the chest, square to the run
        rings.push_back({st[i].at - p.spine, u, glm::dot(w, dvec3(0, 0, 1)) < 0 ? -w : w, st[i].a, st[i].b});
    }
    MeshOut m;
    Skin(m, rings, 10, 0.5, 0.35);
    return m;
}

Json Drawn(const std::string& name, const std::string& mesh, const std::string& material) {
    Json o;
    o["name"] = name;
    o["components"] = Json::array({Json{{"type", "MeshDrawer"}, {"mesh", mesh}, {"sharedMaterials", Json::array({material})}}});
    return o;
}

// A limb mesh laid along the bone from a joint to its child joint (offset in the joint's space).
Json Limb(const std::string& mesh, dvec3 offset, const std::string& material) {
    Json o = Drawn("Mesh", "Figures/" + mesh, material);
    o["rotation"] = Vec(Facing(offset));
    return o;
}

Json Joint(const std::string& name, dvec3 local) {
    Json o;
    o["name"] = name;
    o["position"] = Vec(local);
    o["children"] = Json::array();
    return o;
}

// A hand: the glove's palm, then the fingers (the four as one) and the thumb, two joints
// each, pointing along `along`. With `curl` the finger joints bend about the hand's X axis
// (the grip pose of the reference hands); `drawn` leaves the meshes out, keeping their
// objects so both hierarchies list the same entries in the same order.
Json Hand(const std::string& name, dvec3 local, dvec3 along, double side, double curl, bool drawn, const Materials& m) {
    Json hand = Joint(name, local);
    auto mesh = [&](Json o) {
        if (!drawn) o.erase("components");
        return o;
    };
    const dvec3 f = glm::normalize(along);
    hand["children"].push_back(mesh(Limb("Palm", f, m.gloves)));
    struct Finger {
        const char* name;
        const char* mesh;
        dvec3 base;
        double first, second;
    };
    const Finger fingers[] = {{"Fingers", "Fingers", f * 0.088, 0.045, 0.042},
                              {"Thumb", "Thumb", f * 0.025 + dvec3(0.04 * side, -0.015, 0), 0.038, 0.036}};
    for (const Finger& fi : fingers) {
        Json a = Joint(std::string(fi.name) + "1", fi.base);
        Json b = Joint(std::string(fi.name) + "2", f * fi.first);
        if (curl != 0) {
            a["rotation"] = Vec({curl, 0, 0});
            b["rotation"] = Vec({curl, 0, 0});
        }
        a["children"].push_back(mesh(Limb(fi.mesh, f, m.gloves)));
        b["children"].push_back(mesh(Limb(fi.mesh, f, m.gloves)));
        a["children"].push_back(b);
        hand["children"].push_back(a);
    }
    return hand;
}

Json Figure(const std::string& name, const Pose& p, const Materials& m) {
    auto mirror = [](dvec3 v) { return dvec3(-v.x, v.y, v.z); };
    const std::string torso = "Figures/" + name + "Torso";
    Json hips = Joint("Hips", p.hips);
    Json spine = Joint("Spine", p.spine - p.hips);
    spine["children"].push_back(Drawn("Mesh", torso, m.suit));
    Json chest = Joint("Chest", p.chest - p.spine);
    Json neck = Joint("Neck", p.neck - p.chest);
    neck["children"].push_back(Limb("Neck", p.head - p.neck + dvec3(0, 0.04, 0), m.suit));
    Json head = Joint("Head", p.head - p.neck);
    head["children"].push_back(Drawn("Helmet", "Figures/Helmet", m.helmet));
    head["children"].push_back(Drawn("Visor", "Figures/Visor", m.visor));
    neck["children"].push_back(head);
    chest["children"].push_back(neck);

    std::vector<std::pair<std::string, std::string>> boneMap = {
        {"Hips", "Hips"}, {"Spine", "Hips/Spine"}, {"Chest", "Hips/Spine/Chest"},
        {"Neck", "Hips/Spine/Chest/Neck"}, {"Head", "Hips/Spine/Chest/Neck/Head"}};
    for (int s : {-1, 1}) {
        const char* L = s < 0 ? "Left" : "Right";
        const char* tag = s < 0 ? "_L" : "_R";
        auto side = [&](dvec3 v) { return s < 0 ? v : mirror(v); };
        Json upper = Joint(std::string("UpperArm") + tag, side(p.shoulder - p.chest));
        upper["children"].push_back(Limb("UpperArm", side(p.elbow - p.shoulder), m.suit));
        Json lower = Joint(std::string("LowerArm") + tag, side(p.elbow - p.shoulder));
        lower["children"].push_back(Limb("Forearm", side(p.wrist - p.elbow), m.suit));
        lower["children"].push_back(
            Hand(std::string("Hand") + tag, side(p.wrist - p.elbow), dvec3(0, 0, 1), -s, 0, true, m));
        upper["children"].push_back(lower);
        chest["children"].push_back(upper);
        const std::string arm = std::string("Hips/Spine/Chest/UpperArm") + tag;
        boneMap.push_back({std::string(L) + "UpperArm", arm});
        boneMap.push_back({std::string(L) + "LowerArm", arm + "/LowerArm" + tag});
        boneMap.push_back({std::string(L) + "Hand", arm + "/LowerArm" + tag + "/Hand" + tag});

        Json thigh = Joint(std::string("UpperLeg") + tag, side(p.hip - p.hips));
        thigh["children"].push_back(Limb("Thigh", side(p.knee - p.hip), m.suit));
        Json shin = Joint(std::string("LowerLeg") + tag, side(p.knee - p.hip));
        shin["children"].push_back(Limb("Shin", side(p.ankle - p.knee), m.suit));
        Json foot = Joint(std::string("Foot") + tag, side(p.ankle - p.knee));
        foot["children"].push_back(Drawn("Mesh", "Figures/Boot", m.boots));
        shin["children"].push_back(foot);
        thigh["children"].push_back(shin);
        hips["children"].push_back(thigh);
        const std::string leg = std::string("Hips/UpperLeg") + tag;
        boneMap.push_back({std::string(L) + "UpperLeg", leg});
        boneMap.push_back({std::string(L) + "LowerLeg", leg + "/LowerLeg" + tag});
        boneMap.push_back({std::string(L) + "Foot", leg + "/LowerLeg" + tag + "/Foot" + tag});
    }
    spine["children"].push_back(chest);
    hips["children"].push_back(spine);

    Json root;
    root["name"] = name;
    Json bones = Json::array();
    for (auto& [bone, path] : boneMap) bones.push_back({{"bone", bone}, {"path", path}});
    // The look target rests a few metres ahead at eye height; the steering slides it sideways.
    Json look = Joint("LookTarget", {0, p.head.y + 0.1, 4});
    look.erase("children");
    // Reference hands in the grip pose: no meshes, never shown.
    Json refL = Hand("HandRef_L", {0, 0, 0}, dvec3(0, 0, 1), 1, 70, false, m);
    Json refR = Hand("HandRef_R", {0, 0, 0}, dvec3(0, 0, 1), -1, 70, false, m);
    refL["active"] = false;
    refR["active"] = false;
    root["components"] = Json::array({
        Json{{"type", "Animator"}, {"bones", bones}},
        Json{{"type", "IKRacer"},
             {"driverLookTarget", name + "/LookTarget"},
             {"leftHandRef", name + "/HandRef_L"},
             {"rightHandRef", name + "/HandRef_R"}},
    });
    root["children"] = Json::array({hips, look, refL, refR});
    return root;
}

// Crouched over the bars of a bike in a racing tuck: the back low and long, the head over
// the tank behind the screen, elbows bent and out, knees tucked against the tank. The seat
// is the origin; the grips lie about 0.8 m ahead and 0.3 m up, the pegs 0.33 m below and
// 0.22 m ahead.
Pose RiderPose() {
    Pose p;
    p.hips = {0, 0.1, 0};
    p.spine = {0, 0.2, 0.1};
    p.chest = {0, 0.28, 0.24};
    p.neck = {0, 0.36, 0.43};
    p.head = {0, 0.4, 0.52};
    p.shoulder = {-0.19, 0.34, 0.39};
    p.elbow = Toward(p.shoulder, {-0.3, 0.16, 0.58}, kUpperArm);
    p.wrist = Toward(p.elbow, {-0.3, 0.29, 0.77}, kForearm);
    p.hip = {-0.09, 0.06, 0.02};
    p.knee = Toward(p.hip, {-0.26, 0.13, 0.44}, kThigh);
    p.ankle = Toward(p.knee, {-0.18, -0.33, 0.22}, kShin);
    return p;
}

// Upright in a car seat, leaning back a little: the wheel's rim about 0.45 m ahead a little
// above the elbows, the pedals 0.78 m ahead and 0.07 m down.
Pose DriverPose() {
    Pose p;
    p.hips = {0, 0.08, 0};
    p.spine = {0, 0.22, -0.03};
    p.chest = {0, 0.36, -0.05};
    p.neck = {0, 0.57, -0.05};
    p.head = {0, 0.65, -0.02};
    p.shoulder = {-0.19, 0.51, -0.05};
    p.elbow = Toward(p.shoulder, {-0.25, 0.3, 0.17}, kUpperArm);
    p.wrist = Toward(p.elbow, {-0.17, 0.55, 0.44}, kForearm);
    p.hip = {-0.09, 0.04, 0.02};
    p.knee = Toward(p.hip, {-0.11, 0.24, 0.42}, kThigh);
    p.ankle = Toward(p.knee, {-0.1, -0.07, 0.78}, kShin);
    return p;
}

// ---------------------------------------------------------------------------------------
// Vehicle bodies: meshes the vehicle templates draw (below resources/Vehicles/), shaped
// from cross-sections along the vehicle: a car's body and glasshouse, a motorbike's
// fairing, tank and tail, and the rim every wheel carries inside its tyre.

// One cross-section: at `z`, half as wide as `hw`, from `bottom` to `top`, its corners cut
// by `corner`; a section's outline runs round it in eight points.
struct Station {
    double z, hw, bottom, top, corner;
};

std::vector<dvec3> Outline(const Station& s) {
    const double c = std::min(s.corner, std::min(s.hw, (s.top - s.bottom) / 2) * 0.95);
    return {{s.hw, s.bottom + c, s.z},  {s.hw, s.top - c, s.z},  {s.hw - c, s.top, s.z},  {-s.hw + c, s.top, s.z},
            {-s.hw, s.top - c, s.z}, {-s.hw, s.bottom + c, s.z}, {-s.hw + c, s.bottom, s.z}, {s.hw - c, s.bottom, s.z}};
}

// The skin through the sections, closed at both ends.
void Loft(MeshOut& m, const std::vector<Station>& st) {
    for (size_t i = 0; i + 1 < st.size(); ++i) {
        const auto a = Outline(st[i]), b = Outline(st[i + 1]);
        const dvec3 inside{0, (st[i].bottom + st[i].top) / 2, (st[i].z + st[i + 1].z) / 2};
        for (size_t k = 0; k < a.size(); ++k) {
            const size_t k1 = (k + 1) % a.size();
            m.Quad(a[k], a[k1], b[k], b[k1], inside);
        }
    }
    for (const Station* s : {&st.front(), &st.back()}) {
        const auto o = Outline(*s);
        const dvec3 centre{0, (s->bottom + s->top) / 2, s->z};
        const dvec3 inside = centre + dvec3(0, 0, s == &st.front() ? 1 : -1);
        for (size_t k = 0; k < o.size(); ++k) m.Tri(centre, o[k], o[(k + 1) % o.size()], inside);
    }
}

// A car about 4 m long and 1.8 m wide on its wheels (axles 1.3 m ahead of and behind its
// middle, 0.1 m below its origin): a low nose, a high tail, a roof over a glasshouse.
void CarBody(MeshOut& body, MeshOut& glass, MeshOut& lamps) {
    Loft(body, {{-2.02, 0.8, 0.06, 0.6, 0.12},
                {-1.9, 0.89, 0.0, 0.74, 0.15},
                {-1.0, 0.9, -0.02, 0.76, 0.16},
                {0.6, 0.9, -0.02, 0.72, 0.16},
                {1.5, 0.88, 0.0, 0.6, 0.15},
                {1.94, 0.8, 0.04, 0.46, 0.12},
                {2.04, 0.7, 0.1, 0.38, 0.1}});
    Loft(glass, {{-1.45, 0.8, 0.7, 0.76, 0.04},
                 {-1.05, 0.75, 0.7, 1.2, 0.12},
                 {-0.3, 0.72, 0.7, 1.26, 0.14},
                 {0.2, 0.73, 0.7, 1.2, 0.12},
                 {0.75, 0.82, 0.7, 0.76, 0.04}});
    Loft(body, {{-0.98, 0.66, 1.2, 1.28, 0.04}, {0.12, 0.64, 1.2, 1.28, 0.04}});  // the roof panel
    // The pillars that hold the roof over the glass: the windscreen's, the doors' and the
    // rear window's, each side, just outside the glass.
    for (int side : {-1, 1}) {
        const struct {
            dvec3 from, to;
        } pillars[] = {{{0.83, 0.74, 0.74}, {0.7, 1.22, 0.1}}, {{0.78, 0.74, -0.42}, {0.69, 1.24, -0.42}},
                       {{0.82, 0.74, -1.44}, {0.68, 1.22, -0.96}}};
        for (const auto& pl : pillars) {
            const dvec3 a{pl.from.x * side, pl.from.y, pl.from.z}, b{pl.to.x * side, pl.to.y, pl.to.z};
            const dvec3 run = glm::normalize(b - a), u = glm::normalize(glm::cross(run, dvec3(0, 0, 1)));
            const dvec3 w = glm::normalize(glm::cross(u, run));
            Skin(body, {{a, u, w, 0.024, 0.032}, {b, u, w, 0.024, 0.032}}, 6, 0, 0);
        }
    }
    for (int side : {-1, 1}) lamps.Box({side * 0.6, 0.3, 2.03}, {0.34, 0.1, 0.06});
}

// A motorbike's bodywork in its chassis' space (wheels 0.7 m ahead and behind, the seat
// about 1 m up): a fairing round the front, the tank, the seat's tail, a fork to the front
// axle and the screen over the bars.
void BikeBody(MeshOut& body, MeshOut& trim, MeshOut& glass, MeshOut& lamps) {
    Loft(body, {{-0.95, 0.05, 1.02, 1.1, 0.03},
                {-0.75, 0.1, 0.9, 1.08, 0.05},
                {-0.4, 0.15, 0.75, 1.0, 0.06},
                {-0.1, 0.17, 0.62, 1.12, 0.08},
                {0.25, 0.2, 0.55, 1.22, 0.1},
                {0.55, 0.19, 0.6, 1.25, 0.1},
                {0.76, 0.12, 0.78, 1.15, 0.06},
                {0.84, 0.06, 0.88, 1.06, 0.03}});
    trim.Box({0, 1.02, -0.42}, {0.26, 0.08, 0.5});  // seat
    for (int side : {-1, 1}) {
        // Fork legs from the top yoke down to the axle.
        const dvec3 top{side * 0.1, 1.22, 0.58}, axle{side * 0.1, 0.32, 0.7};
        const dvec3 along = axle - top;
        for (int k = 0; k < 6; ++k) trim.Box(top + along * ((k + 0.5) / 6.0), {0.05, glm::length(along) / 6 + 0.02, 0.05});
    }
    // The swingarm: a beam each side from the pivot under the seat back to the rear axle.
    for (int side : {-1, 1}) {
        const dvec3 pivot{side * 0.1, 0.52, -0.12}, axle{side * 0.1, 0.32, -0.7};
        const dvec3 along = axle - pivot;
        for (int k = 0; k < 4; ++k) trim.Box(pivot + along * ((k + 0.5) / 4.0), {0.05, 0.07, glm::length(along) / 4 + 0.02});
    }
    // The exhaust: a pipe from under the engine along the right side up to a round silencer
    // beside the rear wheel.
    Skin(trim, {Across(0.12, 0.03, 0.03, 0.42, 0.12), Across(-0.1, 0.03, 0.03, 0.4, 0.17), Across(-0.25, 0.03, 0.03, 0.46, 0.2)},
         8, 0.5, 0);
    Skin(trim, {Across(-0.28, 0.055, 0.055, 0.48, 0.2), Across(-0.7, 0.06, 0.06, 0.62, 0.2)}, 10, 0.3, 0.2);
    Loft(glass, {{0.5, 0.14, 1.22, 1.24, 0.02}, {0.68, 0.15, 1.28, 1.42, 0.02}, {0.78, 0.12, 1.15, 1.2, 0.02}});
    lamps.Box({0, 0.98, 0.86}, {0.14, 0.09, 0.04});
}

// A rim inside a tyre of unit size (the wheel's object scales it): a disc on each face with
// five spokes, so that a turning wheel shows its turning.
void Rim(MeshOut& m) {
    const int n = 20;
    for (int side : {-1, 1}) {
        const double x = side * 0.505;
        const dvec3 inside{-side * 1.0, 0, 0};
        for (int k = 0; k < n; ++k) {
            const double a0 = 2 * 3.14159265358979 * k / n, a1 = 2 * 3.14159265358979 * (k + 1) / n;
            auto P = [&](double r, double a) { return dvec3(x, r * std::cos(a), r * std::sin(a)); };
            m.Quad(P(0.3, a0), P(0.36, a0), P(0.3, a1), P(0.36, a1), inside);  // the rim's lip
            if (k % 4 == 0) m.Quad(P(0.06, a0 + 0.12), P(0.3, a0 + 0.05), P(0.06, a1 - 0.05), P(0.3, a1 + 0.02), inside);
            m.Tri(dvec3(x, 0, 0), P(0.07, a0), P(0.07, a1), inside);
        }
    }
}

void WriteMesh(const fs::path& path, const MeshOut& mesh);

// A car's steering wheel, facing the driver (-Z) in its own space: the rim round its
// centre, three spokes and the boss. The car tilts and turns it.
void SteeringWheel(MeshOut& m) {
    const double R = 0.16, r = 0.017, pi = 3.14159265358979;
    const int around = 20, tube = 5;
    std::vector<uint32_t> idx;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
            const dvec3 centre{R * std::cos(a), R * std::sin(a), 0};
            const dvec3 out = glm::normalize(centre) * std::cos(b) + dvec3(0, 0, std::sin(b));
            idx.push_back(m.Add(centre + out * r, out));
        }
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const int i1 = (i + 1) % around, j1 = (j + 1) % tube;
            const uint32_t a = idx[i * tube + j], b = idx[i * tube + j1], c = idx[i1 * tube + j], d = idx[i1 * tube + j1];
            const dvec3 o = m.n[a] + m.n[b] + m.n[c] + m.n[d];
            m.Triangle(a, c, b, o);
            m.Triangle(b, c, d, o);
        }
    for (double a : {0.0, pi, -pi / 2}) {
        const dvec3 d{std::cos(a), std::sin(a), 0};
        m.Box(d * (R * 0.55), {std::fabs(d.x) * R * 0.9 + 0.03, std::fabs(d.y) * R * 0.9 + 0.03, 0.012});
    }
    m.Box({0, 0, 0.01}, {0.075, 0.075, 0.04});
}

void WriteVehicleMeshes(const fs::path& dir) {
    MeshOut carBody, carGlass, carLamps, bikeBody, bikeTrim, bikeGlass, bikeLamps, rim, wheel;
    CarBody(carBody, carGlass, carLamps);
    BikeBody(bikeBody, bikeTrim, bikeGlass, bikeLamps);
    Rim(rim);
    SteeringWheel(wheel);
    const std::pair<const char*, const MeshOut*> meshes[] = {
        {"CarBody", &carBody},   {"CarGlass", &carGlass},   {"CarHeadlights", &carLamps}, {"BikeBody", &bikeBody},
        {"BikeTrim", &bikeTrim}, {"BikeScreen", &bikeGlass}, {"BikeHeadlight", &bikeLamps}, {"Rim", &rim},
        {"SteeringWheel", &wheel}};
    for (auto [name, mesh] : meshes) WriteMesh(dir / (std::string(name) + ".mesh.json"), *mesh);
}

// The figures' meshes: the limbs, hands, boots and helmet both figures share, and each
// figure's own torso (its crouch or its seat is in its shape).
void WriteFigureMeshes(const fs::path& dir, const std::vector<std::pair<std::string, Pose>>& figures) {
    std::vector<std::pair<std::string, MeshOut>> meshes;
    LimbMeshes(meshes);
    HelmetMeshes(meshes);
    for (const auto& [name, pose] : figures) meshes.push_back({name + "Torso", TorsoMesh(pose)});
    for (const auto& [name, mesh] : meshes) WriteMesh(dir / (name + ".mesh.json"), mesh);
}

void WriteMesh(const fs::path& path, const MeshOut& mesh) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << mesh.ToJson().dump() << "\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Write(const fs::path& path, const Json& j) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << j.dump(1) << "\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    std::string content = "content";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else {
            std::cerr << "usage: figuregen [--content DIR]\n";
            return 2;
        }
    }
    try {
        const Materials rider{"RiderSuit", "HelmetShell", "HelmetVisor", "RiderGloves", "RiderBoots"};
        const Materials driver{"DriverSuit", "HelmetShell", "HelmetVisor", "RiderGloves", "RiderBoots"};
        const fs::path dir = fs::path(content) / "resources" / "Figures";
        Write(dir / "Rider.json", Figure("Rider", RiderPose(), rider));
        Write(dir / "Driver.json", Figure("Driver", DriverPose(), driver));
        WriteFigureMeshes(dir, {{"Rider", RiderPose()}, {"Driver", DriverPose()}});
        std::printf("wrote Rider.json, Driver.json and their meshes below %s\n", dir.string().c_str());
        const fs::path vehicles = fs::path(content) / "resources" / "Vehicles";
        WriteVehicleMeshes(vehicles);
        std::printf("wrote the bodies and the rim below %s\n", vehicles.string().c_str());
    } catch (const std::exception& e) {
        std::cerr << "figuregen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
