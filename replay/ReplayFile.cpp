#include "replay/ReplayFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Scenes.h"

namespace Vanta {

namespace {

constexpr char kMagic[4] = {'V', 'R', 'E', 'C'};
// Steps of the quantised values.
constexpr double kPositionScale = 128.0;      // 1/128 m: within 4 mm
constexpr double kRotationScale = 4096.0;     // quaternion parts: within 0.03 degrees
constexpr double kVelocityScale = 64.0;       // 1/64 m/s
constexpr double kAngularScale = 128.0;       // 1/128 rad/s
constexpr double kInputScale = 255.0;         // steps of 1/255: 0 and 1 exact, within 1/510
constexpr int64_t kLimit = int64_t{1} << 40;  // no honest value comes near: a bigger one is garbage
constexpr uint32_t kMostFrames = 1u << 26;    // 15 days at 50 steps a second
constexpr uint32_t kMostRacers = 1000;

// --- CRC-32 (the common reflected polynomial) ---

uint32_t Crc32(const uint8_t* data, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// --- bits ---

class BitWriter {
public:
    void Bits(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) Bit((value >> i) & 1);
    }
    void Bit(uint64_t b) {
        acc_ = static_cast<uint8_t>((acc_ << 1) | (b & 1));
        if (++used_ == 8) Flush();
    }
    std::vector<uint8_t> Finish() {
        while (used_ != 0) Bit(0);
        return std::move(out_);
    }

private:
    void Flush() {
        out_.push_back(acc_);
        acc_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t> out_;
    uint8_t acc_ = 0;
    int used_ = 0;
};

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Bits(int count) {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i) v = (v << 1) | Bit();
        return v;
    }
    uint64_t Bit() {
        if (pos_ >= bytes_.size() * 8) {
            overrun = true;
            return 0;
        }
        const uint64_t b = (bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
        ++pos_;
        return b;
    }
    bool overrun = false;

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// Signed residuals as unsigned: 0, -1, 1, -2, 2 ... -> 0, 1, 2, 3, 4 ...
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

// One adaptive exponential-Golomb coder per value stream: its order follows the recent
// mean size of the residuals, so a still input costs one bit and a fast axis a few more.
struct Adaptive {
    uint64_t sum = 4;
    uint64_t count = 1;
    int Order() const {
        int k = 0;
        while (k < 30 && (count << k) < sum) ++k;
        return k;
    }
    void Update(uint64_t u) {
        sum += std::min<uint64_t>(u, uint64_t{1} << 32);
        if (++count == 32) {
            sum >>= 1;
            count >>= 1;
        }
    }
};

void PutCode(BitWriter& w, Adaptive& a, int64_t residual) {
    const uint64_t u = ZigZag(residual);
    const int k = a.Order();
    const uint64_t v = (u >> k) + 1;
    int n = 0;
    while ((v >> (n + 1)) != 0) ++n;
    w.Bits(0, n);
    w.Bits(v, n + 1);
    w.Bits(u & ((uint64_t{1} << k) - 1), k);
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

// A quantised value stream predicted from the values before it: linear extrapolation for
// values that move smoothly (positions, rotations), the last value for the rest.
struct Stream {
    bool smooth = false;
    int64_t last = 0, beforeLast = 0;
    int seen = 0;
    Adaptive coder;
    int64_t Predict() const {
        if (seen == 0) return 0;
        if (!smooth || seen == 1) return last;
        return 2 * last - beforeLast;
    }
    void Push(int64_t v) {
        beforeLast = last;
        last = v;
        ++seen;
    }
    void Put(BitWriter& w, int64_t v) {
        PutCode(w, coder, v - Predict());
        Push(v);
    }
    bool Get(BitReader& r, int64_t& v) {
        int64_t residual = 0;
        if (!GetCode(r, coder, residual)) return false;
        const int64_t p = Predict();
        if (residual > kLimit || residual < -kLimit || p > kLimit || p < -kLimit) return false;
        v = p + residual;
        if (v > kLimit || v < -kLimit) return false;
        Push(v);
        return true;
    }
};

int64_t Quantise(double v, double scale) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::llround(std::clamp(v * scale, -1e12, 1e12)));
}
int64_t QuantiseInput(float v) {
    return static_cast<int64_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.f, -1.f, 1.f) * kInputScale));
}

// A rotation as its three smallest parts (the largest one is positive and follows from
// the others) and which part was left out.
struct SmallestThree {
    int largest = 0;
    int64_t parts[3] = {0, 0, 0};
};

SmallestThree PackRotation(engine::Quaternion q) {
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

// Every stream one racer's frames go through, in the order they are written.
struct RacerStreams {
    Stream position[3], velocity[3], angular[3], inputs[4];
    Stream rotation[3], chassis[3];
    int rotationLargest = -1, chassisLargest = -1;
    RacerStreams() {
        for (Stream& s : position) s.smooth = true;
        for (Stream& s : rotation) s.smooth = true;
        for (Stream& s : chassis) s.smooth = true;
    }
};

// A rotation: one bit when the left-out part is the same as last frame, else two more
// bits for it and the parts start their prediction again.
void PutRotation(BitWriter& w, Stream (&streams)[3], int& largest, const engine::Quaternion& q) {
    const SmallestThree s = PackRotation(q);
    if (s.largest == largest) {
        w.Bit(1);
    } else {
        w.Bit(0);
        w.Bits(static_cast<uint64_t>(s.largest), 2);
        for (Stream& st : streams) st.seen = 0;
        largest = s.largest;
    }
    for (int i = 0; i < 3; ++i) streams[i].Put(w, s.parts[i]);
}

bool GetRotation(BitReader& r, Stream (&streams)[3], int& largest, engine::Quaternion& q) {
    if (r.Bit() == 0) {
        largest = static_cast<int>(r.Bits(2));
        for (Stream& st : streams) st.seen = 0;
    } else if (largest < 0) {
        return false;  // the first frame always says which part is left out
    }
    if (r.overrun) return false;
    SmallestThree s;
    s.largest = largest;
    for (int i = 0; i < 3; ++i)
        if (!streams[i].Get(r, s.parts[i])) return false;
    return UnpackRotation(s, q);
}

// --- the header's plain fields (little-endian) ---

class ByteWriter {
public:
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) { Raw(v, 2); }
    void U32(uint32_t v) { Raw(v, 4); }
    void U64(uint64_t v) { Raw(v, 8); }
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Text(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), 255);
        U8(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<uint8_t> out;

private:
    void Raw(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> b) : b_(b) {}
    uint8_t U8() { return static_cast<uint8_t>(Raw(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Raw(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Raw(4)); }
    uint64_t U64() { return Raw(8); }
    float F32() {
        const uint32_t u = U32();
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    std::string Text() {
        const size_t n = U8();
        if (short_ || pos_ + n > b_.size()) {
            short_ = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    size_t pos() const { return pos_; }
    bool isShort() const { return short_; }

private:
    uint64_t Raw(int n) {
        if (short_ || pos_ + static_cast<size_t>(n) > b_.size()) {
            short_ = true;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(b_[pos_ + static_cast<size_t>(i)]) << (8 * i);
        pos_ += static_cast<size_t>(n);
        return v;
    }
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    bool short_ = false;
};

enum RacerFlags : uint8_t { kMotorbike = 1, kChassis = 2, kPlayer = 4 };

}  // namespace

// --- writing ---------------------------------------------------------------------------------

std::vector<uint8_t> EncodeRecording(const Recording& rec) {
    const uint32_t frames = static_cast<uint32_t>(rec.frameCount());
    BitWriter bits;
    for (const Recording::Racer& racer : rec.racers) {
        RacerStreams s;
        const bool chassis = !racer.chassisFrames.empty();
        for (uint32_t f = 0; f < frames; ++f) {
            // Lists are kept in step; a short one repeats its last frame rather than fail.
            const VehicleState v = f < racer.frames.size() ? racer.frames[f]
                                   : racer.frames.empty()   ? VehicleState{}
                                                            : racer.frames.back();
            for (int i = 0; i < 3; ++i) s.position[i].Put(bits, Quantise(v.Position[i], kPositionScale));
            PutRotation(bits, s.rotation, s.rotationLargest, v.Rotation);
            for (int i = 0; i < 3; ++i) s.velocity[i].Put(bits, Quantise(v.Velocity[i], kVelocityScale));
            for (int i = 0; i < 3; ++i) s.angular[i].Put(bits, Quantise(v.AngularVelocity[i], kAngularScale));
            const float in[4] = {v.Throttle, v.Brake, v.Handbrake, v.Steer};
            for (int i = 0; i < 4; ++i) s.inputs[i].Put(bits, QuantiseInput(in[i]));
            if (chassis) {
                const size_t c = std::min<size_t>(f, racer.chassisFrames.size() - 1);
                PutRotation(bits, s.chassis, s.chassisLargest, racer.chassisFrames[c].chassisRot);
            }
        }
    }
    const std::vector<uint8_t> payload = bits.Finish();

    ByteWriter w;
    for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
    w.U16(Recording::kVersion);
    w.U8(static_cast<uint8_t>(rec.kind));
    w.Text(rec.track);
    w.Text(rec.playerVehicle);
    w.Text(rec.raceType);
    w.Text(rec.difficulty);
    w.U16(static_cast<uint16_t>(std::clamp(rec.laps, 0, 65535)));
    w.U16(static_cast<uint16_t>(std::clamp(rec.opponents, 0, 65535)));
    w.U64(rec.seed);
    w.U64(rec.trackFingerprint);
    w.F32(rec.stepSeconds);
    w.F32(rec.lapSeconds);
    w.U32(frames);
    w.U16(static_cast<uint16_t>(rec.racers.size()));
    for (const Recording::Racer& racer : rec.racers) {
        w.Text(racer.name);
        w.Text(racer.vehicle);
        w.Text(racer.object);
        w.U8(static_cast<uint8_t>((racer.motorbike ? kMotorbike : 0) | (racer.chassisFrames.empty() ? 0 : kChassis) |
                                  (racer.player ? kPlayer : 0)));
    }
    w.U32(static_cast<uint32_t>(payload.size()));
    w.out.insert(w.out.end(), payload.begin(), payload.end());
    w.U32(Crc32(w.out.data(), w.out.size()));
    return std::move(w.out);
}

// --- reading ---------------------------------------------------------------------------------

namespace {
std::string DecodeChecked(std::span<const uint8_t> bytes, Recording& out);
}

std::string DecodeRecording(std::span<const uint8_t> bytes, Recording& out) {
    out = Recording{};
    // Frames unpack to some thirty times their coded size: a file claiming more than this
    // machine can hold is refused like any other bad file.
    try {
        const std::string problem = DecodeChecked(bytes, out);
        if (!problem.empty()) out = Recording{};
        return problem;
    } catch (const std::bad_alloc&) {
        out = Recording{};
        return "the file holds more frames than there is memory for";
    }
}

namespace {

std::string DecodeChecked(std::span<const uint8_t> bytes, Recording& out) {
    if (bytes.empty()) return "the file is empty";
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return "not a replay or ghost file";
    ByteReader r(bytes);
    r.U32();
    const uint16_t version = r.U16();
    if (r.isShort()) return "the file is truncated";
    // Checked before anything else: another version may lay out the rest differently.
    if (version != Recording::kVersion)
        return "format version " + std::to_string(version) + ", but this game reads version " +
               std::to_string(Recording::kVersion);
    Recording rec;
    const uint8_t kind = r.U8();
    rec.track = r.Text();
    rec.playerVehicle = r.Text();
    rec.raceType = r.Text();
    rec.difficulty = r.Text();
    rec.laps = r.U16();
    rec.opponents = r.U16();
    rec.seed = r.U64();
    rec.trackFingerprint = r.U64();
    rec.stepSeconds = r.F32();
    rec.lapSeconds = r.F32();
    const uint32_t frames = r.U32();
    const uint16_t racers = r.U16();
    if (r.isShort()) return "the file is truncated";
    if (racers > kMostRacers || frames > kMostFrames) return "the file is damaged (impossible sizes)";
    std::vector<uint8_t> flags(racers);
    rec.racers.resize(racers);
    for (uint16_t i = 0; i < racers && !r.isShort(); ++i) {
        rec.racers[i].name = r.Text();
        rec.racers[i].vehicle = r.Text();
        rec.racers[i].object = r.Text();
        flags[i] = r.U8();
    }
    const uint32_t payloadSize = r.U32();
    if (r.isShort() || bytes.size() - r.pos() < static_cast<size_t>(payloadSize) + 4) return "the file is truncated";
    const size_t payloadStart = r.pos();
    const size_t end = payloadStart + payloadSize;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(bytes[end + static_cast<size_t>(i)]) << (8 * i);
    if (Crc32(bytes.data(), end) != stored) return "the file is damaged (its checksum does not match)";
    if (bytes.size() != end + 4) return "the file is damaged (bytes after its end)";
    if (kind != static_cast<uint8_t>(Recording::Kind::Replay) && kind != static_cast<uint8_t>(Recording::Kind::Ghost))
        return "the file is damaged (unknown kind)";
    rec.kind = static_cast<Recording::Kind>(kind);
    if (!(rec.stepSeconds > 0.0005f && rec.stepSeconds < 1.f)) return "the file is damaged (bad physics step)";
    if (!std::isfinite(rec.lapSeconds) || rec.lapSeconds < 0) return "the file is damaged (bad lap time)";
    if (racers == 0 || frames == 0) return "the file holds no frames";
    // Each frame of each racer takes at least 17 bits: more frames than bits is a lie.
    if (static_cast<uint64_t>(frames) * racers * 17 > static_cast<uint64_t>(payloadSize) * 8)
        return "the file is damaged (too few bytes for its frames)";

    BitReader bits(bytes.subspan(payloadStart, payloadSize));
    for (uint16_t i = 0; i < racers; ++i) {
        Recording::Racer& racer = rec.racers[i];
        racer.motorbike = flags[i] & kMotorbike;
        racer.player = flags[i] & kPlayer;
        const bool chassis = flags[i] & kChassis;
        if (flags[i] & ~(kMotorbike | kChassis | kPlayer)) return "the file is damaged (unknown racer flags)";
        racer.frames.reserve(frames);
        if (chassis) racer.chassisFrames.reserve(frames);
        RacerStreams s;
        for (uint32_t f = 0; f < frames; ++f) {
            VehicleState v;
            int64_t q[4];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                ok = s.position[k].Get(bits, q[k]);
                v.Position[k] = static_cast<float>(static_cast<double>(q[k]) / kPositionScale);
            }
            ok = ok && GetRotation(bits, s.rotation, s.rotationLargest, v.Rotation);
            for (int k = 0; k < 3 && ok; ++k) {
                ok = s.velocity[k].Get(bits, q[k]);
                v.Velocity[k] = static_cast<float>(static_cast<double>(q[k]) / kVelocityScale);
            }
            for (int k = 0; k < 3 && ok; ++k) {
                ok = s.angular[k].Get(bits, q[k]);
                v.AngularVelocity[k] = static_cast<float>(static_cast<double>(q[k]) / kAngularScale);
            }
            for (int k = 0; k < 4 && ok; ++k) ok = s.inputs[k].Get(bits, q[k]) && q[k] >= -255 && q[k] <= 255;
            if (!ok) return bits.overrun ? "the file is truncated" : "the file is damaged (bad frame data)";
            float* in[4] = {&v.Throttle, &v.Brake, &v.Handbrake, &v.Steer};
            for (int k = 0; k < 4; ++k) *in[k] = static_cast<float>(static_cast<double>(q[k]) / kInputScale);
            racer.frames.push_back(v);
            if (chassis) {
                engine::Quaternion c;
                if (!GetRotation(bits, s.chassis, s.chassisLargest, c))
                    return bits.overrun ? "the file is truncated" : "the file is damaged (bad frame data)";
                racer.chassisFrames.emplace_back(c);
            }
        }
    }
    out = std::move(rec);
    return {};
}

}  // namespace

// --- files -----------------------------------------------------------------------------------

std::string WriteRecordingFile(const std::string& path, const Recording& recording) {
    const std::vector<uint8_t> bytes = EncodeRecording(recording);
    // As given (relative to the working folder), not the data folder's own relative names.
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(path, ec);
    if (ec || !engine::File::WriteWhole(where.string(), bytes.data(), bytes.size())) return path + ": could not be written";
    return {};
}

std::string ReadRecordingFile(const std::string& path, Recording& out) {
    out = Recording{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be opened";
    // No replay comes near this size; anything bigger is not one.
    constexpr std::streamoff kMostBytes = std::streamoff{1} << 30;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMostBytes) return path + ": not a replay or ghost file";
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return path + ": cannot be read";
    const std::string problem = DecodeRecording(bytes, out);
    return problem.empty() ? problem : path + ": " + problem;
}

std::string CheckRecordingContent(const Recording& rec) {
    if (!engine::Scenes::Exists(rec.track)) return "it is for the track '" + rec.track + "', which this game does not have";
    if (!engine::Content::TemplateExists("PlayerVehicles/" + rec.playerVehicle))
        return "it is for the vehicle '" + rec.playerVehicle + "', which this game does not have";
    if (rec.trackFingerprint != 0 && rec.trackFingerprint != TrackFingerprint(rec.track))
        return "it was recorded on an earlier layout of the track '" + rec.track + "'";
    return {};
}

uint64_t TrackFingerprint(const std::string& track) {
    std::ifstream in(std::filesystem::path(engine::App::contentPath()) / "scenes" / (track + ".json"), std::ios::binary);
    if (!in) return 0;
    // FNV-1a over the file's bytes.
    uint64_t h = 1469598103934665603ull;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    return h == 0 ? 1 : h;
}

std::string GhostFilePath(const std::string& track) {
    return (std::filesystem::path(engine::App::dataPath()) / "ghosts" / (track + ".ghost")).string();
}

}  // namespace Vanta
