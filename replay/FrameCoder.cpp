#include "replay/FrameCoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Vanta::frame_code {

namespace {

// Steps of the quantised values.
constexpr double kPositionScale = 128.0;      // 1/128 m: within 4 mm
constexpr double kRotationScale = 4096.0;     // quaternion parts: within 0.03 degrees
constexpr double kVelocityScale = 64.0;       // 1/64 m/s
constexpr double kAngularScale = 128.0;       // 1/128 rad/s
constexpr double kInputScale = 255.0;         // steps of 1/255: 0 and 1 exact, within 1/510
constexpr int64_t kLimit = int64_t{1} << 40;  // no honest value comes near: a bigger one is garbage

// Signed residuals as unsigned: 0, -1, 1, -2, 2 ... -> 0, 1, 2, 3, 4 ...
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

void PutCode(BitWriter& w, Adaptive& a, int64_t residual) {
    const uint64_t u = ZigZag(residual);
    const int k = a.Order();
    const uint64_t v = (u >> k) + 1;
    const int n = static_cast<int>(std::bit_width(v)) - 1;
    // n zeros, v in n + 1 bits, then the k low bits of u: in one go when they fit.
    const uint64_t low = u & ((uint64_t{1} << k) - 1);
    if (2 * n + 1 + k <= 63) {
        w.Bits((v << k) | low, 2 * n + 1 + k);
    } else {
        w.Bits(0, n);
        w.Bits(v, n + 1);
        w.Bits(low, k);
    }
    a.Update(u);
}

bool GetCode(BitReader& r, Adaptive& a, int64_t& residual) {
    const int k = a.Order();
    int n = 0;
    while (r.Bit() == 0) {
        if (r.overrun || ++n > 44) return false;
    }
    const uint64_t v = (uint64_t{1} << n) | r.Bits(n);
    const uint64_t u = ((v - 1) << k) | r.Bits(k);
    if (r.overrun) return false;
    residual = UnZigZag(u);
    a.Update(u);
    return true;
}

// To the nearest whole number, halves away from zero (as llround, without the library call:
// a frame rounds sixteen values).
int64_t Round(double x) {
    const double t = std::trunc(x);
    const double rest = x - t;  // exact below 2^52
    return static_cast<int64_t>(t) + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0);
}
int64_t Quantise(double v, double scale) {
    if (!std::isfinite(v)) return 0;
    return Round(std::clamp(v * scale, -1e12, 1e12));
}
int64_t QuantiseInput(float v) {
    return Round(static_cast<double>(std::clamp(std::isfinite(v) ? v : 0.f, -1.f, 1.f)) * kInputScale);
}
float Unquantise(int64_t q, double scale) { return static_cast<float>(static_cast<double>(q) / scale); }

// A rotation as its three smallest parts (the largest one is positive and follows from
// the others) and which part was left out.
struct SmallestThree {
    int largest = 0;
    int64_t parts[3] = {0, 0, 0};
    bool operator==(const SmallestThree&) const = default;
    bool operator<(const SmallestThree& o) const {
        if (largest != o.largest) return largest < o.largest;
        for (int i = 0; i < 3; ++i)
            if (parts[i] != o.parts[i]) return parts[i] < o.parts[i];
        return false;
    }
};

SmallestThree PackNearest(engine::Quaternion q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    float c[4] = {q.x, q.y, q.z, q.w};
    if (!(len > 1e-6f) || !std::isfinite(len)) {
        c[0] = c[1] = c[2] = 0;
        c[3] = 1;
    } else {
        for (float& v : c) v /= len;
    }
    SmallestThree s;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[s.largest])) s.largest = i;
    const float sign = c[s.largest] < 0 ? -1.f : 1.f;
    int j = 0;
    for (int i = 0; i < 4; ++i)
        if (i != s.largest) s.parts[j++] = Quantise(sign * c[i], kRotationScale);
    return s;
}

bool UnpackRotation(const SmallestThree& s, engine::Quaternion& q) {
    double c[4];
    double sum = 0;
    int j = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == s.largest) continue;
        c[i] = static_cast<double>(s.parts[j++]) / kRotationScale;
        // The three smallest parts of a unit quaternion stay within 1/sqrt(2).
        if (std::fabs(c[i]) > 0.7072) return false;
        sum += c[i] * c[i];
    }
    c[s.largest] = std::sqrt(std::max(0.0, 1.0 - sum));
    const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    q = engine::Quaternion(static_cast<float>(c[3] / len), static_cast<float>(c[0] / len),
                           static_cast<float>(c[1] / len), static_cast<float>(c[2] / len));
    return true;
}

// The code of a rotation, chosen so that the rotation read back from it is coded again to the
// same bits: a race kept in memory and the same race saved to a file and read back must be
// equal to the bit. Where two parts are within a step of each other (a car heading along an
// axis), the left-out part rebuilt from the rounded others can come out smaller than the one
// kept, and the rotation read back would leave out the other one. Reading back and coding again
// leads into a loop of one or two codes; every rotation near it is given the least code of
// that loop, which reads back to a rotation that leads to the same loop.
SmallestThree PackRotation(engine::Quaternion q) {
    constexpr int kMostTries = 8;
    SmallestThree seen[kMostTries];
    seen[0] = PackNearest(q);
    for (int n = 1; n < kMostTries; ++n) {
        engine::Quaternion back;
        if (!UnpackRotation(seen[n - 1], back)) return seen[0];
        const SmallestThree next = PackNearest(back);
        for (int m = 0; m < n; ++m) {
            if (!(seen[m] == next)) continue;
            SmallestThree least = seen[m];
            for (int i = m + 1; i < n; ++i)
                if (seen[i] < least) least = seen[i];
            return least;
        }
        seen[n] = next;
    }
    return seen[kMostTries - 1];
}

}  // namespace

// The smallest k with count * 2^k >= sum, at most 30. It is one of two: the widths of the
// two numbers tell which, without a division.
int Adaptive::Order() const {
    if (sum <= count) return 0;
    int k = static_cast<int>(std::bit_width(sum)) - static_cast<int>(std::bit_width(count));
    if (k < 0) k = 0;
    if ((count << k) < sum) ++k;
    return std::min(k, 30);
}

void Adaptive::Update(uint64_t u) {
    sum += std::min<uint64_t>(u, uint64_t{1} << 32);
    if (++count == 32) {
        sum >>= 1;
        count >>= 1;
    }
}

int64_t Stream::Predict() const {
    if (seen == 0) return 0;
    if (!smooth || seen == 1) return last;
    return 2 * last - beforeLast;
}

void Stream::Push(int64_t v) {
    beforeLast = last;
    last = v;
    ++seen;
}

void Stream::Put(BitWriter& w, int64_t v) {
    PutCode(w, coder, v - Predict());
    Push(v);
}

bool Stream::Get(BitReader& r, int64_t& v) {
    int64_t residual = 0;
    if (!GetCode(r, coder, residual)) return false;
    const int64_t p = Predict();
    if (residual > kLimit || residual < -kLimit || p > kLimit || p < -kLimit) return false;
    v = p + residual;
    if (v > kLimit || v < -kLimit) return false;
    Push(v);
    return true;
}

RotationStreams::RotationStreams() {
    for (Stream& s : parts) s.smooth = true;
}

// One bit when the left-out part is the same as last frame, else two more bits for it and
// the parts start their prediction again.
void RotationStreams::Put(BitWriter& w, const engine::Quaternion& q) {
    const SmallestThree s = PackRotation(q);
    if (s.largest == largest) {
        w.Bit(1);
    } else {
        w.Bit(0);
        w.Bits(static_cast<uint64_t>(s.largest), 2);
        for (Stream& st : parts) st.seen = 0;
        largest = s.largest;
    }
    for (int i = 0; i < 3; ++i) parts[i].Put(w, s.parts[i]);
}

bool RotationStreams::Get(BitReader& r, engine::Quaternion& q) {
    if (r.Bit() == 0) {
        largest = static_cast<int>(r.Bits(2));
        for (Stream& st : parts) st.seen = 0;
    } else if (largest < 0) {
        return false;  // the first frame always says which part is left out
    }
    if (r.overrun) return false;
    SmallestThree s;
    s.largest = largest;
    for (int i = 0; i < 3; ++i)
        if (!parts[i].Get(r, s.parts[i])) return false;
    return UnpackRotation(s, q);
}

VehicleStateCoder::VehicleStateCoder() {
    for (Stream& s : position) s.smooth = true;
}

void VehicleStateCoder::Put(BitWriter& w, const VehicleState& v) {
    for (int i = 0; i < 3; ++i) position[i].Put(w, Quantise(v.Position[i], kPositionScale));
    rotation.Put(w, v.Rotation);
    for (int i = 0; i < 3; ++i) velocity[i].Put(w, Quantise(v.Velocity[i], kVelocityScale));
    for (int i = 0; i < 3; ++i) angular[i].Put(w, Quantise(v.AngularVelocity[i], kAngularScale));
    const float in[4] = {v.Throttle, v.Brake, v.Handbrake, v.Steer};
    for (int i = 0; i < 4; ++i) inputs[i].Put(w, QuantiseInput(in[i]));
}

bool VehicleStateCoder::Get(BitReader& r, VehicleState& v) {
    int64_t q[4];
    for (int k = 0; k < 3; ++k) {
        if (!position[k].Get(r, q[k])) return false;
        v.Position[k] = Unquantise(q[k], kPositionScale);
    }
    if (!rotation.Get(r, v.Rotation)) return false;
    for (int k = 0; k < 3; ++k) {
        if (!velocity[k].Get(r, q[k])) return false;
        v.Velocity[k] = Unquantise(q[k], kVelocityScale);
    }
    for (int k = 0; k < 3; ++k) {
        if (!angular[k].Get(r, q[k])) return false;
        v.AngularVelocity[k] = Unquantise(q[k], kAngularScale);
    }
    for (int k = 0; k < 4; ++k)
        if (!inputs[k].Get(r, q[k]) || q[k] < -255 || q[k] > 255) return false;
    float* in[4] = {&v.Throttle, &v.Brake, &v.Handbrake, &v.Steer};
    for (int k = 0; k < 4; ++k) *in[k] = Unquantise(q[k], kInputScale);
    return true;
}

}  // namespace Vanta::frame_code
