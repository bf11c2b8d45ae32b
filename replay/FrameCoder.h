#pragma once
// The compact code of recorded frames, shared by the replay files and the lists that hold a
// race in memory. Every value is quantised to a fixed step (positions to 1/128 m, rotations
// to the three smallest quaternion parts in steps of 1/4096, velocities to 1/64 m/s, angular
// velocities to 1/128 rad/s, inputs to 1/255) and written as the difference from a
// prediction out of the values before it, in adaptive exponential-Golomb codes, so a racer
// costs a few bytes per step.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Core.h"
#include "replay/VehicleState.h"

namespace Vanta::frame_code {

// Bits appended to a byte list, the first bit in a byte's highest place. Whole bytes go to
// the list as they fill; a last byte begun is put there, its unused bits zero, when the
// writer is finished or goes away, and `used` says how many of its bits are taken (0: none).
// A writer made on such a list with that count carries on where the last one stopped.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out, int used = 0) : out_(&out) {
        if (used != 0 && !out.empty()) {
            pending_ = static_cast<uint64_t>(out.back() >> (8 - used));
            held_ = used;
            out.pop_back();
        }
    }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;
    ~BitWriter() { PutLastByte(); }

    // The low `count` bits of value (count at most 63), highest first.
    void Bits(uint64_t value, int count) {
        if (count > 56) {
            Bits(value >> 32, count - 32);
            count = 32;
        }
        pending_ = (pending_ << count) | (value & ((uint64_t{1} << count) - 1));
        held_ += count;
        while (held_ >= 8) {
            held_ -= 8;
            out_->push_back(static_cast<uint8_t>(pending_ >> held_));
        }
        pending_ &= (uint64_t{1} << held_) - 1;
    }
    void Bit(uint64_t b) { Bits(b & 1, 1); }
    // The next bit starts a new byte.
    void Finish() { PutLastByte(); }
    int used() const { return held_; }

private:
    void PutLastByte() {
        if (held_ == 0) return;
        out_->push_back(static_cast<uint8_t>(pending_ << (8 - held_)));
        pending_ = 0;
        held_ = 0;
    }
    std::vector<uint8_t>* out_;
    uint64_t pending_ = 0;  // bits not yet in a whole byte, the last one lowest
    int held_ = 0;          // how many
};

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // The next `count` bits (at most 63), first bit highest.
    uint64_t Bits(int count) {
        if (pos_ + static_cast<size_t>(count) > bytes_.size() * 8) {
            pos_ = bytes_.size() * 8;
            overrun = true;
            return 0;
        }
        uint64_t v = 0;
        while (count > 0) {
            const int avail = 8 - static_cast<int>(pos_ % 8);
            const int take = count < avail ? count : avail;
            v = (v << take) | ((bytes_[pos_ / 8] >> (avail - take)) & ((1u << take) - 1));
            pos_ += static_cast<size_t>(take);
            count -= take;
        }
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

// One adaptive exponential-Golomb coder per value stream: its order follows the recent
// mean size of the residuals, so a still input costs one bit and a fast axis a few more.
struct Adaptive {
    uint64_t sum = 4;
    uint64_t count = 1;
    int Order() const;
    void Update(uint64_t u);
};

// A quantised value stream predicted from the values before it: linear extrapolation for
// values that move smoothly (positions, rotations), the last value for the rest.
struct Stream {
    bool smooth = false;
    int64_t last = 0, beforeLast = 0;
    int seen = 0;
    Adaptive coder;
    void Put(BitWriter& w, int64_t v);
    // False when the bits run out or the value is beyond any honest one.
    bool Get(BitReader& r, int64_t& v);

private:
    int64_t Predict() const;
    void Push(int64_t v);
};

// A rotation as its three smallest parts, with which part was left out.
struct RotationStreams {
    Stream parts[3];
    int largest = -1;
    RotationStreams();
    void Put(BitWriter& w, const engine::Quaternion& q);
    bool Get(BitReader& r, engine::Quaternion& q);
};

// The streams one vehicle's frames go through, in the order they are written.
struct VehicleStateCoder {
    Stream position[3];
    RotationStreams rotation;
    Stream velocity[3], angular[3], inputs[4];
    VehicleStateCoder();
    void Put(BitWriter& w, const VehicleState& v);
    bool Get(BitReader& r, VehicleState& v);
};

struct ChassisStateCoder {
    RotationStreams rotation;
    void Put(BitWriter& w, const MotorbikeChassisState& c) { rotation.Put(w, c.chassisRot); }
    bool Get(BitReader& r, MotorbikeChassisState& c) { return rotation.Get(r, c.chassisRot); }
};

template <class Frame> struct CoderOf;
template <> struct CoderOf<VehicleState> { using Type = VehicleStateCoder; };
template <> struct CoderOf<MotorbikeChassisState> { using Type = ChassisStateCoder; };

}  // namespace Vanta::frame_code
