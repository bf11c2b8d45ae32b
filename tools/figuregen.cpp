// figuregen: builds the rider and driver figures that sit in the vehicles, as object
// templates: a jointed body of boxes with a humanoid bone map, the inverse-kinematics
// component that poses it, and a pair of reference hands in the grip pose.
//
//     figuregen [--content DIR]      writes resources/Figures/Rider.json and Driver.json,
//                                    and the vehicles' bodies and rim below resources/Vehicles/
//
// Every joint is a scene object whose rest rotation is the identity, so a joint's local
// position is the bone running to it from its parent; each bone is drawn by a box child
// laid along it. The rest pose decides how the limbs bend when the solver pulls them: the
// rider crouches over a bike's bars with his knees forward, the driver sits upright with
// his knees up. The vehicle template places a figure, names its grips, pegs or pedals and
// sets its seat.
//
// Standalone: JSON and vector maths only; it never runs the game.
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

// Joint positions of a figure at rest, in the figure's space (origin on the seat, +Z
// forward, +X right). Left-side joints; the right side mirrors them.
struct Pose {
    dvec3 hips, spine, chest, neck, head;
    dvec3 shoulder, elbow, wrist;  // left arm
    dvec3 hip, knee, ankle;        // left leg
};

struct Materials {
    std::string suit, helmet, gloves;
};

Json Box(const std::string& name, dvec3 centre, dvec3 size, dvec3 euler, const std::string& material) {
    Json o;
    o["name"] = name;
    o["position"] = Vec(centre);
    if (euler != dvec3(0)) o["rotation"] = Vec(euler);
    o["scale"] = Vec(size);
    o["components"] = Json::array({Json{{"type", "MeshDrawer"}, {"mesh", "Box"}, {"sharedMaterials", Json::array({material})}}});
    return o;
}

// A box along the bone from a joint to its child joint (offset in the joint's space).
Json Limb(dvec3 offset, double thickness, const std::string& material) {
    double len = glm::length(offset);
    return Box("Mesh", offset * 0.5, {thickness, thickness, len}, Facing(offset), material);
}

Json Joint(const std::string& name, dvec3 local) {
    Json o;
    o["name"] = name;
    o["position"] = Vec(local);
    o["children"] = Json::array();
    return o;
}

// A hand: palm box, then two fingers of two segments each (the four fingers as one, and
// the thumb), pointing along `along`. With `curl` the finger joints bend about the hand's
// X axis (the grip pose of the reference hands); `drawn` leaves the boxes out, keeping
// their objects so both hierarchies list the same entries in the same order.
Json Hand(const std::string& name, dvec3 local, dvec3 along, double side, double curl, bool drawn, const Materials& m) {
    Json hand = Joint(name, local);
    auto mesh = [&](Json box) {
        if (!drawn) box.erase("components");
        return box;
    };
    const dvec3 f = glm::normalize(along);
    hand["children"].push_back(mesh(Box("Mesh", f * 0.045, {0.09, 0.035, 0.09}, Facing(f), m.gloves)));
    struct Finger {
        const char* name;
        dvec3 base;
        double width;
    };
    const Finger fingers[] = {{"Fingers", f * 0.09, 0.08}, {"Thumb", f * 0.03 + dvec3(0.045 * side, -0.01, 0), 0.025}};
    for (const Finger& fi : fingers) {
        Json a = Joint(std::string(fi.name) + "1", fi.base);
        Json b = Joint(std::string(fi.name) + "2", f * 0.04);
        if (curl != 0) {
            a["rotation"] = Vec({curl, 0, 0});
            b["rotation"] = Vec({curl, 0, 0});
        }
        a["children"].push_back(mesh(Limb(f * 0.04, fi.width, m.gloves)));
        b["children"].push_back(mesh(Limb(f * 0.035, fi.width, m.gloves)));
        a["children"].push_back(b);
        hand["children"].push_back(a);
    }
    return hand;
}

Json Figure(const std::string& name, const Pose& p, const Materials& m) {
    auto mirror = [](dvec3 v) { return dvec3(-v.x, v.y, v.z); };
    Json hips = Joint("Hips", p.hips);
    hips["children"].push_back(Box("Mesh", {0, 0, 0}, {0.34, 0.16, 0.22}, {0, 0, 0}, m.suit));
    Json spine = Joint("Spine", p.spine - p.hips);
    spine["children"].push_back(Limb(p.chest - p.spine, 0.3, m.suit));
    Json chest = Joint("Chest", p.chest - p.spine);
    chest["children"].push_back(Limb(p.neck - p.chest, 0.36, m.suit));
    Json neck = Joint("Neck", p.neck - p.chest);
    neck["children"].push_back(Limb(p.head - p.neck, 0.1, m.suit));
    Json head = Joint("Head", p.head - p.neck);
    head["children"].push_back(Box("Mesh", {0, 0.1, 0.02}, {0.26, 0.26, 0.28}, {0, 0, 0}, m.helmet));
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
        upper["children"].push_back(Limb(side(p.elbow - p.shoulder), 0.11, m.suit));
        Json lower = Joint(std::string("LowerArm") + tag, side(p.elbow - p.shoulder));
        lower["children"].push_back(Limb(side(p.wrist - p.elbow), 0.09, m.suit));
        lower["children"].push_back(
            Hand(std::string("Hand") + tag, side(p.wrist - p.elbow), dvec3(0, 0, 1), -s, 0, true, m));
        upper["children"].push_back(lower);
        chest["children"].push_back(upper);
        const std::string arm = std::string("Hips/Spine/Chest/UpperArm") + tag;
        boneMap.push_back({std::string(L) + "UpperArm", arm});
        boneMap.push_back({std::string(L) + "LowerArm", arm + "/LowerArm" + tag});
        boneMap.push_back({std::string(L) + "Hand", arm + "/LowerArm" + tag + "/Hand" + tag});

        Json thigh = Joint(std::string("UpperLeg") + tag, side(p.hip - p.hips));
        thigh["children"].push_back(Limb(side(p.knee - p.hip), 0.15, m.suit));
        Json shin = Joint(std::string("LowerLeg") + tag, side(p.knee - p.hip));
        shin["children"].push_back(Limb(side(p.ankle - p.knee), 0.12, m.suit));
        Json foot = Joint(std::string("Foot") + tag, side(p.ankle - p.knee));
        foot["children"].push_back(Box("Mesh", {0, -0.03, 0.06}, {0.1, 0.08, 0.24}, {0, 0, 0}, m.gloves));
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
    // Reference hands in the grip pose: no boxes, never shown.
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

// Crouched over the bars of a bike: seat origin, bars about 0.9 m ahead and 0.4 m up,
// pegs 0.35 m below and 0.25 m ahead.
Pose RiderPose() {
    Pose p;
    p.hips = {0, 0.08, 0};
    p.spine = {0, 0.22, 0.08};
    p.chest = {0, 0.36, 0.22};
    p.neck = {0, 0.52, 0.40};
    p.head = {0, 0.62, 0.46};
    p.shoulder = {-0.19, 0.50, 0.38};
    p.elbow = {-0.25, 0.34, 0.62};
    p.wrist = {-0.29, 0.38, 0.88};
    p.hip = {-0.10, 0.04, 0.02};
    p.knee = {-0.17, 0.10, 0.42};
    p.ankle = {-0.18, -0.33, 0.22};
    return p;
}

// Upright in a car seat: the wheel about 0.5 m ahead at shoulder height less a little,
// the pedals 0.85 m ahead and 0.2 m down.
Pose DriverPose() {
    Pose p;
    p.hips = {0, 0.08, 0};
    p.spine = {0, 0.22, -0.03};
    p.chest = {0, 0.36, -0.05};
    p.neck = {0, 0.56, -0.04};
    p.head = {0, 0.64, 0};
    p.shoulder = {-0.19, 0.50, -0.04};
    p.elbow = {-0.23, 0.30, 0.12};
    p.wrist = {-0.2, 0.42, 0.36};
    p.hip = {-0.10, 0.04, 0.02};
    p.knee = {-0.12, 0.26, 0.46};
    p.ankle = {-0.1, -0.12, 0.78};
    return p;
}

// ---------------------------------------------------------------------------------------
// Vehicle bodies: meshes the vehicle templates draw (below resources/Vehicles/), shaped
// from cross-sections along the vehicle: a car's body and glasshouse, a motorbike's
// fairing, tank and tail, and the rim every wheel carries inside its tyre.

struct MeshOut {
    std::vector<dvec3> v, n;
    std::vector<double> uv;
    std::vector<uint32_t> t;

    // A flat-shaded quad a-b-c-d (a, b on one row, c, d on the next) facing away from `inside`.
    void Quad(dvec3 a, dvec3 b, dvec3 c, dvec3 d, dvec3 inside) {
        dvec3 nn = glm::cross(c - a, b - a);
        if (glm::length(nn) < 1e-12) nn = glm::cross(d - b, c - b);
        if (glm::length(nn) < 1e-12) return;
        nn = glm::normalize(nn);
        const bool flip = glm::dot(nn, (a + b + c + d) * 0.25 - inside) < 0;
        if (flip) nn = -nn;
        const uint32_t base = static_cast<uint32_t>(v.size());
        for (const dvec3& p : {a, b, c, d}) {
            v.push_back(p);
            n.push_back(nn);
            uv.insert(uv.end(), {0.0, 0.0});
        }
        // Clockwise seen from the front, as every mesh of the game.
        const uint32_t fw[6] = {0, 2, 1, 1, 2, 3}, bw[6] = {0, 1, 2, 1, 3, 2};
        for (uint32_t k : flip ? bw : fw) t.push_back(base + k);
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
    trim.Box({0.16, 0.45, -0.45}, {0.1, 0.1, 0.55});  // exhaust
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

void WriteVehicleMeshes(const fs::path& dir) {
    MeshOut carBody, carGlass, carLamps, bikeBody, bikeTrim, bikeGlass, bikeLamps, rim;
    CarBody(carBody, carGlass, carLamps);
    BikeBody(bikeBody, bikeTrim, bikeGlass, bikeLamps);
    Rim(rim);
    const std::pair<const char*, const MeshOut*> meshes[] = {
        {"CarBody", &carBody},   {"CarGlass", &carGlass},   {"CarHeadlights", &carLamps}, {"BikeBody", &bikeBody},
        {"BikeTrim", &bikeTrim}, {"BikeScreen", &bikeGlass}, {"BikeHeadlight", &bikeLamps}, {"Rim", &rim}};
    for (auto [name, mesh] : meshes) {
        std::ofstream out(dir / (std::string(name) + ".mesh.json"), std::ios::binary);
        out << mesh->ToJson().dump() << "\n";
        if (!out) throw std::runtime_error(std::string("cannot write ") + name);
    }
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
        const Materials rider{"VehicleRider", "VehicleTrim", "VehicleTyre"};
        const Materials driver{"VehicleRider", "VehiclePaintYellow", "VehicleTyre"};
        const fs::path dir = fs::path(content) / "resources" / "Figures";
        Write(dir / "Rider.json", Figure("Rider", RiderPose(), rider));
        Write(dir / "Driver.json", Figure("Driver", DriverPose(), driver));
        std::printf("wrote Rider.json and Driver.json below %s\n", dir.string().c_str());
        const fs::path vehicles = fs::path(content) / "resources" / "Vehicles";
        WriteVehicleMeshes(vehicles);
        std::printf("wrote the bodies and the rim below %s\n", vehicles.string().c_str());
    } catch (const std::exception& e) {
        std::cerr << "figuregen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
