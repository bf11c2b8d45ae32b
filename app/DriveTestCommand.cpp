// The test pad: a flat field of ground tiles, one vehicle, and four scripts run each on a
// fresh engine (launch and straight run, stop from 100 km/h, skid pad, parked).
#include "app/DriveTestCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "platform/core/Core.h"
#include "platform/core/Mesh.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/VehicleController.h"

namespace app {

namespace {

using engine::Vector3;

constexpr float kStep = 0.02f;          // s: one physics step per frame
constexpr float kG = 9.81f;
constexpr float kKph100 = 100.f / 3.6f;  // m/s

// Everything a script needs of the vehicle it drives.
struct Pad {
    engine::SceneObject* vehicle = nullptr;
    Vanta::VehicleController* controller = nullptr;
    engine::RigidBody* body = nullptr;
    std::vector<engine::WheelCollider*> wheels;

    float Speed() const {
        const Vector3 v = body->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    Vector3 Position() const { return body->transform().position(); }
    // Heading about the up axis, degrees (0 along +Z, positive to the right).
    float Heading() const {
        const Vector3 f = body->transform().forward();
        return std::atan2(f.x, f.z) * 57.2957795f;
    }
    void Drive(float motor, float brake, float steer) {
        controller->SetInputs(motor, brake, steer, 0.f);
    }
    void Step(int steps = 1) { engine::Engine::RunFrames(steps); }
};

// 100 m squares from x = -1 km to 1 km and z = -400 m to 5.2 km, facing up.
std::shared_ptr<engine::Mesh> PadMesh() {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "Pad";
    constexpr int kAcross = 20, kAlong = 56;
    for (int z = 0; z <= kAlong; ++z)
        for (int x = 0; x <= kAcross; ++x)
            m->vertices.emplace_back(static_cast<float>(x) * 100.f - 1000.f, 0.f, static_cast<float>(z) * 100.f - 400.f);
    for (int z = 0; z < kAlong; ++z)
        for (int x = 0; x < kAcross; ++x) {
            const uint32_t a = static_cast<uint32_t>(z * (kAcross + 1) + x), b = a + kAcross + 1;
            m->triangles.insert(m->triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

// A fresh engine with the pad and the vehicle on it, its wheels just above the ground.
class PadSession {
public:
    PadSession(const std::string& vehicle, bool controllable) {
        engine::EngineConfig config;
        config.headless = true;
        config.frameTime = kStep;
        config.stepDelta = kStep;
        engine::Engine::Init(config);
        // The pad is one flat sheet of triangles, like a track's road: a ray meets a triangle
        // exactly, where one against a big box wanders by centimetres and the springs of a
        // parked vehicle would read that as bumps. 2 km across, 5.6 km long.
        auto* ground = engine::CreateSceneObject("Pad");
        ground->SetLayer(engine::Layers::kGround);
        ground->Add<engine::MeshShape>()->mesh = PadMesh();
        engine::SceneObject* tmpl = engine::Content::LoadTemplate("Vehicles/" + vehicle);
        if (!tmpl) return;
        float mount = 0.f;
        for (auto* w : tmpl->FindAllInChildren<engine::WheelCollider>(true))
            mount = std::max(mount, w->suspensionTravel + w->radius - w->center.y - w->transform().localPosition().y);
        pad_.vehicle = engine::Copy(*tmpl, Vector3(0, mount + 0.02f, 0), engine::QuaternionIdentity);
        pad_.controller = Vanta::VehicleController::Of(*pad_.vehicle);
        pad_.wheels = pad_.vehicle->FindAllInChildren<engine::WheelCollider>();
        if (!pad_.controller) return;
        pad_.controller->controllable = controllable;
        engine::Engine::RunFrames(1);  // set-up
        pad_.body = pad_.controller->Body();
    }
    ~PadSession() { engine::Engine::Shutdown(); }
    PadSession(const PadSession&) = delete;
    PadSession& operator=(const PadSession&) = delete;

    Pad* pad() { return pad_.body ? &pad_ : nullptr; }

private:
    Pad pad_;
};

float Wrap180(float degrees) {
    while (degrees > 180.f) degrees -= 360.f;
    while (degrees < -180.f) degrees += 360.f;
    return degrees;
}

// Full throttle from standstill with zero steer for 60 s.
void Launch(const std::string& vehicle, DriveFigures& out) {
    PadSession s(vehicle, true);
    Pad* p = s.pad();
    if (!p) return;
    out.wheels = static_cast<int>(p->wheels.size());
    p->Step(50);  // settle on the wheels
    int launchSteps = 0, pastPeak = 0;
    float t100 = -1, top = 0, shown = 0;
    // The straight-line pull: the heading change over 20 s from reaching 100 km/h (or from
    // 5 s for a vehicle slower than that).
    float yawFromTime = -1, yawFrom = 0;
    bool yawTaken = false;
    const int total = static_cast<int>(60.f / kStep);
    for (int i = 1; i <= total; ++i) {
        p->Drive(1, 0, 0);
        p->Step();
        const float t = static_cast<float>(i) * kStep;
        const float v = p->Speed();
        top = std::max(top, v);
        shown = std::max(shown, p->controller->currentSpeed);
        if (t100 < 0 && t > 0.5f) {
            // Launch: a driven wheel on the ground past the peak of its forward curve.
            ++launchSteps;
            bool slipping = false;
            for (auto* w : p->wheels) {
                engine::WheelContact hit;
                if (w->driveTorque != 0 && w->GetContact(hit) && std::fabs(hit.forwardSlip) > w->forwardFriction.peakSlip)
                    slipping = true;
            }
            if (slipping) ++pastPeak;
        }
        if (t100 < 0 && v >= kKph100) t100 = t;
        if (yawFromTime < 0 && (t100 >= 0 || t >= 5.f)) {
            yawFromTime = t;
            yawFrom = p->Heading();
        }
        if (!yawTaken && yawFromTime >= 0 && t >= yawFromTime + 20.f) {
            out.yawAfter20sDegrees = Wrap180(p->Heading() - yawFrom);
            yawTaken = true;
        }
    }
    out.zeroTo100Seconds = t100;
    out.topSpeedKph = top * 3.6f;
    out.shownTopSpeed = shown;
    out.launchSlipPastPeakShare = launchSteps > 0 ? static_cast<double>(pastPeak) / launchSteps : 0;
}

// Up to 100 km/h, then the full service brake to a stop.
void Brake(const std::string& vehicle, DriveFigures& out) {
    PadSession s(vehicle, true);
    Pad* p = s.pad();
    if (!p) return;
    p->Step(50);
    for (int i = 0; i < 3000 && p->Speed() < kKph100 + 1.f; ++i) {
        p->Drive(1, 0, 0);
        p->Step();
    }
    if (p->Speed() < kKph100) return;
    bool started = false;
    Vector3 from;
    float t = 0;
    float history[6] = {0, 0, 0, 0, 0, 0};  // speeds of the last 0.1 s
    int n = 0;
    for (int i = 0; i < 1500; ++i) {
        p->Drive(0, 1, 0);
        p->Step();
        const float v = p->Speed();
        if (!started) {
            if (v > kKph100) continue;
            started = true;
            from = p->Position();
        }
        t += kStep;
        history[n % 6] = v;
        ++n;
        if (n >= 6) out.brakePeakG = std::max<double>(out.brakePeakG, (history[(n - 6) % 6] - v) / (5 * kStep) / kG);
        if (v < 0.3f) break;
    }
    const Vector3 d = p->Position() - from;
    out.brake100To0Metres = std::sqrt(d.x * d.x + d.z * d.z);
    out.brakeMeanG = t > 0 ? kKph100 / t / kG : 0;
}

// The throttle that holds `speed` (m/s), and the steer given.
void Hold(Pad* p, float speed, float steer) {
    const float throttle = std::clamp((speed - p->Speed()) * 0.5f, 0.f, 1.f);
    p->Drive(throttle, 0, steer);
    p->Step();
}

// Up to `speed` on a straight line and a further 2 s there; false if it never gets there.
bool RunUp(Pad* p, float speed) {
    p->Step(50);
    for (int i = 0; i < 3000 && p->Speed() < speed - 0.5f; ++i) Hold(p, speed, 0);
    for (int i = 0; i < 100; ++i) Hold(p, speed, 0);
    return p->Speed() >= speed - 1.f;
}

// How the vehicle goes round in the last step: its lateral acceleration (how fast the path
// bends, on the ground plane), how fast its heading turns the path (a = v·ω on a steady
// circle) and how far it slides off its heading.
struct Cornering {
    float lateral = 0, bend = 0, slide = 0;  // m/s², m/s², radians
};
Cornering Corner(Pad* p, Vector3& before) {
    Cornering c;
    const Vector3 v = p->body->velocity();
    Vector3 a = (v - before) / kStep;
    before = v;
    a.y = 0;
    const float speed = std::max(p->Speed(), 0.1f);
    const Vector3 along(v.x / speed, 0, v.z / speed);
    c.lateral = engine::Magnitude(a - along * engine::Dot(a, along));
    c.bend = speed * std::fabs(p->body->angularVelocity().y);
    const Vector3 f = p->body->transform().forward();
    c.slide = std::acos(std::clamp((v.x * f.x + v.z * f.z) / speed, -1.f, 1.f));
    return c;
}

constexpr float kLetGoSlide = 12.f / 57.2957795f;

}  // namespace

// A steady circle: the steer rises slowly until the tyres let go (the vehicle runs wide or
// spins), the throttle holding the speed.
SkidPadFigures SkidPad(const std::string& vehicle, float speed) {
    SkidPadFigures out;
    PadSession s(vehicle, true);
    Pad* p = s.pad();
    if (!p || !RunUp(p, speed)) return out;
    float smooth = 0, turning = 0, best = 0, steer = 0;
    out.letGoSteer = 1;
    const float rate = 0.01f * kStep;  // steer per step: full lock in 100 s
    Vector3 before = p->body->velocity();
    while (steer < 1.f) {
        steer += rate;
        Hold(p, speed, steer);
        const Cornering c = Corner(p, before);
        smooth += (c.lateral - smooth) * (kStep / 0.5f);  // over half a second
        // Steady grip is cornering: the path bends as fast as the heading turns. While the
        // vehicle spins out the velocity swings round faster than that for a moment, and
        // that is not grip it can hold.
        turning += (c.bend - turning) * (kStep / 0.5f);
        if (std::fabs(smooth - turning) <= 0.1f * smooth && std::fabs(c.lateral - c.bend) <= 0.1f * c.lateral)
            best = std::max(best, smooth);
        // Let go: the vehicle slides more than 12° off its heading, or the grip it had falls away.
        if (c.slide > kLetGoSlide || (best > 0.3f * kG && smooth < 0.85f * best) || p->Speed() < speed * 0.7f) {
            out.letGoSteer = steer;
            break;
        }
    }
    out.lateralGripG = best / kG;
    return out;
}

SteadyTurn HoldSteer(const std::string& vehicle, float speed, float steer, float seconds) {
    SteadyTurn out;
    PadSession s(vehicle, true);
    Pad* p = s.pad();
    if (!p || !RunUp(p, speed)) return out;
    out.reached = true;
    Vector3 before = p->body->velocity();
    float lateral = 0, bend = 0;  // smoothed
    const int steps = static_cast<int>(seconds / kStep);
    // The steer comes on over 2 s, as a driver turns into a long bend, then stays.
    for (int i = 0; i < steps; ++i) {
        Hold(p, speed, steer * std::min(1.f, static_cast<float>(i) * kStep / 2.f));
        const Cornering c = Corner(p, before);
        out.slideDegrees = std::max(out.slideDegrees, c.slide * 57.2957795f);
        out.lateralG = c.lateral / kG;
        // Past the first 3 s the vehicle has settled on its circle; a heading that then
        // turns much faster than the path (over half a second) is a spin.
        lateral += (c.lateral - lateral) * (kStep / 0.5f);
        bend += (c.bend - bend) * (kStep / 0.5f);
        if (i * kStep > 3.f && bend > 1.5f * lateral + 0.5f) out.spun = true;
    }
    if (out.slideDegrees > kLetGoSlide * 57.2957795f) out.spun = true;
    return out;
}

namespace {

// 20 s parked without input, after the vehicle settled on its wheels.
void Parked(const std::string& vehicle, DriveFigures& out) {
    PadSession s(vehicle, false);
    Pad* p = s.pad();
    if (!p) return;
    p->Step(100);
    const Vector3 from = p->Position();
    double sum = 0;
    const int steps = static_cast<int>(20.f / kStep);
    for (int i = 0; i < steps; ++i) {
        p->Step();
        const Vector3 w = p->body->angularVelocity();
        sum += w.x * w.x + w.y * w.y + w.z * w.z;
    }
    const Vector3 d = p->Position() - from;
    out.parkedDriftMetres = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    out.parkedAngularRms = std::sqrt(sum / steps);
}

nlohmann::ordered_json ToJson(const DriveFigures& f) {
    // Rounded to what a tuner reads (dividing by the scale keeps the decimals short).
    auto r = [](double v, double unit) {
        const double scale = std::round(1 / unit);
        const double rounded = std::round(v * scale) / scale;
        return rounded == 0 ? 0.0 : rounded;
    };
    return {{"vehicle", f.vehicle},
            {"zeroTo100Seconds", r(f.zeroTo100Seconds, 0.01)},
            {"topSpeedKph", r(f.topSpeedKph, 0.1)},
            {"shownTopSpeed", f.shownTopSpeed},
            {"brake100To0Metres", r(f.brake100To0Metres, 0.01)},
            {"brakeMeanG", r(f.brakeMeanG, 0.001)},
            {"brakePeakG", r(f.brakePeakG, 0.001)},
            {"lateralGripG", r(f.lateralGripG, 0.001)},
            {"letGoSteer", r(f.letGoSteer, 0.001)},
            {"yawAfter20sDegrees", r(f.yawAfter20sDegrees, 0.001)},
            {"parkedDriftMetres", r(f.parkedDriftMetres, 0.0001)},
            {"parkedAngularRms", r(f.parkedAngularRms, 0.0001)},
            {"launchSlipPastPeakShare", r(f.launchSlipPastPeakShare, 0.001)}};
}

void PrintTable(const std::vector<DriveFigures>& all) {
    std::printf("%-8s %8s %8s %6s %8s %6s %6s %6s %6s %8s %8s %8s %6s\n", "vehicle", "0-100 s", "top kph", "shown",
                "100-0 m", "mean g", "peak g", "lat g", "let go", "yaw deg", "park m", "park w", "slip");
    for (const DriveFigures& f : all)
        std::printf("%-8s %8.2f %8.1f %6.0f %8.1f %6.2f %6.2f %6.2f %6.3f %8.2f %8.3f %8.4f %6.2f\n", f.vehicle.c_str(),
                    f.zeroTo100Seconds, f.topSpeedKph, f.shownTopSpeed, f.brake100To0Metres, f.brakeMeanG,
                    f.brakePeakG, f.lateralGripG, f.letGoSteer, f.yawAfter20sDegrees, f.parkedDriftMetres,
                    f.parkedAngularRms, f.launchSlipPastPeakShare);
}

constexpr const char* kUsage =
    "usage: vanta drive-test (--vehicle NAME | --all) [--json]\n"
    "  a vehicle alone on a flat test pad: launch, top speed, braking, grip, rest\n";

int Usage(const std::string& problem) {
    std::cerr << "vanta drive-test: " << problem << "\n" << kUsage;
    return 2;
}

}  // namespace

std::vector<std::string> DriveTestVehicles() { return engine::Content::List("PlayerVehicles"); }

DriveFigures RunDriveTest(const std::string& vehicle) {
    DriveFigures f;
    f.vehicle = vehicle;
    Launch(vehicle, f);
    Brake(vehicle, f);
    const SkidPadFigures pad = SkidPad(vehicle, kKph100);
    f.lateralGripG = pad.lateralGripG;
    f.letGoSteer = pad.letGoSteer;
    Parked(vehicle, f);
    return f;
}

int RunDriveTestCommand(const std::vector<std::string>& args) {
    Options o(args);
    if (o.Flag("--help") || o.Flag("-h")) {
        std::cout << kUsage;
        return 0;
    }
    const bool asJson = o.Flag("--json");
    const bool all = o.Flag("--all");
    auto vehicle = o.Value("--vehicle");
    if (!o.error.empty()) return Usage(o.error);
    if (!o.rest().empty()) return Usage("unknown option '" + o.rest().front() + "'");
    if (all == static_cast<bool>(vehicle)) return Usage("give either --vehicle NAME or --all");
    if (std::string problem = CheckContentEnvironment(); !problem.empty()) return Usage(problem);

    engine::Log::SetConsole(false);
    const std::vector<std::string> known = DriveTestVehicles();
    std::vector<std::string> names = all ? known : std::vector<std::string>{*vehicle};
    if (names.empty()) return Usage("there are no vehicles in content/resources/PlayerVehicles");
    if (!all && std::find(known.begin(), known.end(), *vehicle) == known.end())
        return Usage("unknown vehicle '" + *vehicle + "'");

    std::vector<DriveFigures> results;
    for (const std::string& name : names) results.push_back(RunDriveTest(name));
    if (asJson) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const DriveFigures& f : results) list.push_back(ToJson(f));
        std::cout << list.dump() << "\n";
    } else {
        PrintTable(results);
    }
    return 0;
}

}  // namespace app
