/*
 * Turns a recording into the bytes of a replay or ghost file and back, and checks whether a
 * recording fits this game's content. The bytes are a header of plain fields, one bit stream with
 * the frames of one racer after another, and a checksum over everything before it. Reading goes
 * from cheap to costly: sizes from the head of the file, then the header, the checksum, the values
 * and at last the frames. Writer and reader must keep the same order of fields and the same coder
 * calls. Problems come back as text, and empty text means success.
 */
#include "replay/ReplayFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Scenes.h"
#include "replay/FrameCoder.h"

namespace Vanta {

namespace {

using frame_code::BitReader;
using frame_code::BitWriter;

constexpr char kMagic[4] = {'V', 'R', 'E', 'C'};
constexpr uint32_t kMostFrames = 1u << 26;    // 15 days at 50 steps a second
constexpr uint32_t kMostRacers = 1000;

// --- the header's plain fields (little-endian) ---

class ByteWriter {
public:
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) { Raw(v, 2); }
    void U32(uint32_t v) { Raw(v, 4); }
    void U64(uint64_t v) { Raw(v, 8); }
    // The float's bit pattern is stored, so it comes back exactly, NaN and infinity included; the
    // reader has to check for those itself.
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    // One length byte and then the characters, so text beyond 255 bytes loses its end.
    void Text(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), 255);
        U8(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void LongText(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), 65535);
        U16(static_cast<uint16_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<uint8_t> out;

private:
    // Low byte first whatever the machine's own order: 0x0102 in two bytes is written as 02 01.
    void Raw(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

// Running past the end is remembered: from then on each read gives zero or empty text and the
// position stays put. A caller can therefore read many fields in a row and ask isShort() once at
// the end.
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
    // Text whose length was read beforehand; with U16 in front it is the counterpart of LongText.
    std::string Bytes(size_t n) {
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

// These bits are stored in the file, so their values are part of its format. DecodeChecked refuses
// a racer with any other bit set.
enum RacerFlags : uint8_t { kMotorbike = 1, kChassis = 2, kPlayer = 4 };
// What a racer's result says (since version 3).
enum ResultFlags : uint8_t { kResultKnown = 1, kFinished = 2, kKnockedOut = 4 };

}  // namespace

// --- CRC-32 (the common reflected polynomial) ---

uint32_t Crc32(const uint8_t* data, size_t n) {
    // Built once, at the first call: entry i is what eight single-bit steps make of the byte i, so
    // the loop below handles a whole byte per lookup.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count; from zero they would leave c at zero,
    // and files differing only in their number would get the same sum.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// --- writing ---------------------------------------------------------------------------------

std::vector<uint8_t> EncodeRecording(const Recording& rec) {
    const uint32_t frames = static_cast<uint32_t>(rec.frameCount());
    ByteWriter w;
    // The racers' codes in memory are a little longer than the file's one stream: reserved
    // once, the payload is written in place without copies.
    size_t coded = 0;
    for (const Recording::Racer& racer : rec.racers) coded += racer.frames.codedBytes() + racer.chassisFrames.codedBytes();
    // The additions for names and header are an estimate; if they fall short the list just grows.
    w.out.reserve(coded + 64 * rec.racers.size() + 1024);
    for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
    // The current version is written with all its fields; the older layouts exist only on the
    // reading side.
    w.U16(Recording::kVersion);
    w.U8(static_cast<uint8_t>(rec.kind));
    w.Text(rec.track);
    w.Text(rec.playerVehicle);
    w.Text(rec.raceType);
    w.Text(rec.difficulty);
    // Clamped so that a count out of range does not wrap: 70000 laps are stored as 65535, not as
    // 4464.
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
        // The chassis bit tells the reader whether chassis frames are woven into this racer's part
        // of the payload; without it the bits could not be taken apart.
        w.U8(static_cast<uint8_t>((racer.motorbike ? kMotorbike : 0) | (racer.chassisFrames.empty() ? 0 : kChassis) |
                                  (racer.player ? kPlayer : 0)));
    }
    w.F32(rec.framesPerSecond);
    w.Text(rec.rulesBuild);
    // The same limit that ReadHeader enforces, so a written file is not refused for its number of
    // overrides.
    const size_t overrides = std::min<size_t>(rec.overrides.size(), 1000);
    w.U16(static_cast<uint16_t>(overrides));
    for (size_t i = 0; i < overrides; ++i) w.LongText(rec.overrides[i]);
    // The results follow in a loop of their own, not beside the names, so the fields of versions 1
    // and 2 keep their places and the reader can simply stop earlier for those.
    for (const Recording::Racer& racer : rec.racers) {
        w.U8(static_cast<uint8_t>((racer.resultKnown ? kResultKnown : 0) | (racer.finished ? kFinished : 0) |
                                  (racer.knockedOut ? kKnockedOut : 0)));
        w.U16(static_cast<uint16_t>(std::clamp(racer.rank, 0, 65535)));
        w.F32(racer.totalSeconds);
        w.F32(racer.bestLapSeconds);
    }
    const size_t sizeAt = w.out.size();
    w.U32(0);  // the payload's size, known once it is written

    const size_t payloadStart = w.out.size();
    // Appends straight to the header's list, so nothing else may be written to it until Finish.
    BitWriter bits(w.out);
    for (const Recording::Racer& racer : rec.racers) {
        // Fresh coders for each racer, as in DecodeChecked: the predictions start anew, but the
        // bits run on without filling up a byte between racers.
        frame_code::VehicleStateCoder vehicle;
        frame_code::ChassisStateCoder chassis;
        const bool withChassis = !racer.chassisFrames.empty();
        for (uint32_t f = 0; f < frames; ++f) {
            // Lists are kept in step; a short one repeats its last frame rather than fail.
            vehicle.Put(bits, f < racer.frames.size() ? racer.frames[f]
                              : racer.frames.empty()   ? VehicleState{}
                                                       : racer.frames.back());
            // Follows its vehicle frame directly. The list is not empty here, so size - 1 cannot
            // wrap, and a short list repeats its last frame.
            if (withChassis) chassis.Put(bits, racer.chassisFrames[std::min<size_t>(f, racer.chassisFrames.size() - 1)]);
        }
    }
    // The last byte begun must be in the list before size and checksum are taken. It also leaves
    // the writer holding nothing, so its destructor does not touch the list once that has been
    // moved out.
    bits.Finish();
    const uint32_t payloadSize = static_cast<uint32_t>(w.out.size() - payloadStart);
    // Fills in the four bytes reserved above in the order U32 writes them. This has to come before
    // the checksum, which covers them too.
    for (int i = 0; i < 4; ++i) w.out[sizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(payloadSize >> (8 * i));
    w.U32(Crc32(w.out.data(), w.out.size()));
    // A member is not moved out by a plain return, so without the move the whole file would be
    // copied.
    return std::move(w.out);
}

// --- reading ---------------------------------------------------------------------------------

namespace {
std::string DecodeChecked(std::span<const uint8_t> bytes, Recording& out);
}

// On any failure `out` is an empty recording and never a half-read one; running out of memory is
// turned into an ordinary problem text.
std::string DecodeRecording(std::span<const uint8_t> bytes, Recording& out) {
    out = Recording{};
    // A file claiming more frames than this machine can hold is refused like any other bad
    // file.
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

// The header, up to the payload's size: the racers' flags and the payload's size come back
// beside the recording. Empty text when it reads.
std::string ReadHeader(ByteReader& r, Recording& rec, std::vector<uint8_t>& flags, uint32_t& frames, uint32_t& payloadSize) {
    // Steps over the magic, which both callers have already compared.
    r.U32();
    const uint16_t version = r.U16();
    if (r.isShort()) return "the file is truncated";
    // Checked before anything else: another version may lay out the rest differently.
    if (version < 1 || version > Recording::kVersion)
        return "format version " + std::to_string(version) + ", but this game reads versions 1 to " +
               std::to_string(Recording::kVersion);
    // Taken as it stands; DecodeChecked judges the kind after the checksum has matched.
    rec.kind = static_cast<Recording::Kind>(r.U8());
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
    frames = r.U32();
    const uint16_t racers = r.U16();
    if (r.isShort()) return "the file is truncated";
    // Tested before the lists are sized. The limits also keep frames times racers times 17 far
    // inside 64 bits for the size checks that follow.
    if (racers > kMostRacers || frames > kMostFrames) return "the file is damaged (impossible sizes)";
    flags.assign(racers, 0);
    rec.racers.resize(racers);
    for (uint16_t i = 0; i < racers && !r.isShort(); ++i) {
        rec.racers[i].name = r.Text();
        rec.racers[i].vehicle = r.Text();
        rec.racers[i].object = r.Text();
        flags[i] = r.U8();
    }
    // Since version 2: how the race was run, so that it can be run again.
    if (version >= 2) {
        rec.framesPerSecond = r.F32();
        rec.rulesBuild = r.Text();
        const uint16_t overrides = r.U16();
        if (overrides > 1000) return "the file is damaged (impossible sizes)";
        for (uint16_t i = 0; i < overrides && !r.isShort(); ++i) {
            const uint16_t n = r.U16();
            rec.overrides.push_back(r.Bytes(n));
        }
    }
    // Since version 3: each racer's result.
    if (version >= 3) {
        // If the header ended earlier, the reads here give zeros, which pass these checks. The
        // isShort test at the end then reports a truncated file, and RecordingSizeProblem depends
        // on that very text.
        for (Recording::Racer& racer : rec.racers) {
            const uint8_t result = r.U8();
            // Any bit outside the three known ones is refused: a byte of 8 leaves 8 after the
            // mask.
            if (result & ~(kResultKnown | kFinished | kKnockedOut)) return "the file is damaged (unknown result flags)";
            racer.resultKnown = result & kResultKnown;
            racer.finished = result & kFinished;
            racer.knockedOut = result & kKnockedOut;
            racer.rank = r.U16();
            racer.totalSeconds = r.F32();
            racer.bestLapSeconds = r.F32();
            if (!std::isfinite(racer.totalSeconds) || racer.totalSeconds < 0 || !std::isfinite(racer.bestLapSeconds) ||
                racer.bestLapSeconds < 0)
                return "the file is damaged (bad result times)";
        }
    }
    payloadSize = r.U32();
    if (r.isShort()) return "the file is truncated";
    return {};
}

std::string DecodeChecked(std::span<const uint8_t> bytes, Recording& out) {
    if (bytes.empty()) return "the file is empty";
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return "not a replay or ghost file";
    ByteReader r(bytes);
    Recording rec;
    std::vector<uint8_t> flags;
    uint32_t frames = 0, payloadSize = 0;
    if (std::string problem = ReadHeader(r, rec, flags, frames, payloadSize); !problem.empty()) return problem;
    const uint8_t kind = static_cast<uint8_t>(rec.kind);
    const size_t racers = rec.racers.size();
    // The header was read without running short, so the position is within the bytes and the
    // subtraction cannot wrap. The 4 is the checksum after the payload.
    if (bytes.size() - r.pos() < static_cast<size_t>(payloadSize) + 4) return "the file is truncated";
    const size_t payloadStart = r.pos();
    const size_t end = payloadStart + payloadSize;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(bytes[end + static_cast<size_t>(i)]) << (8 * i);
    // Compared before the kind, times and rates below are judged, so a byte damaged in one of them
    // is reported by the checksum and not as an odd value.
    if (Crc32(bytes.data(), end) != stored) return "the file is damaged (its checksum does not match)";
    if (bytes.size() != end + 4) return "the file is damaged (bytes after its end)";
    if (kind != static_cast<uint8_t>(Recording::Kind::Replay) && kind != static_cast<uint8_t>(Recording::Kind::Ghost))
        return "the file is damaged (unknown kind)";
    // Written as a negated range so that NaN, which fails every comparison, is refused too; the
    // frame rate below is tested the same way.
    if (!(rec.stepSeconds > 0.0005f && rec.stepSeconds < 1.f)) return "the file is damaged (bad physics step)";
    if (!std::isfinite(rec.lapSeconds) || rec.lapSeconds < 0) return "the file is damaged (bad lap time)";
    if (!(rec.framesPerSecond >= 0 && rec.framesPerSecond <= 100000)) return "the file is damaged (bad frame rate)";
    if (racers == 0 || frames == 0) return "the file holds no frames";
    // Each frame of each racer takes at least 17 bits: more frames than bits is a lie.
    if (static_cast<uint64_t>(frames) * racers * 17 > static_cast<uint64_t>(payloadSize) * 8)
        return "the file is damaged (too few bytes for its frames)";

    // Limited to the payload, so a stream that runs on too long is an overrun and does not take
    // the checksum for frame data.
    BitReader bits(bytes.subspan(payloadStart, payloadSize));
    for (size_t i = 0; i < racers; ++i) {
        Recording::Racer& racer = rec.racers[i];
        racer.motorbike = flags[i] & kMotorbike;
        racer.player = flags[i] & kPlayer;
        const bool chassis = flags[i] & kChassis;
        if (flags[i] & ~(kMotorbike | kChassis | kPlayer)) return "the file is damaged (unknown racer flags)";
        // Made anew for each racer because EncodeRecording does so; coders carried over would
        // predict differently and misread every bit after that.
        frame_code::VehicleStateCoder vehicle;
        frame_code::ChassisStateCoder chassisCoder;
        for (uint32_t f = 0; f < frames; ++f) {
            VehicleState v;
            if (!vehicle.Get(bits, v))
                return bits.overrun ? "the file is truncated" : "the file is damaged (bad frame data)";
            // The frame is coded again as it goes into the list, so a long race stays compact in
            // memory while it loads.
            racer.frames.push_back(v);
            if (chassis) {
                MotorbikeChassisState c;
                if (!chassisCoder.Get(bits, c))
                    return bits.overrun ? "the file is truncated" : "the file is damaged (bad frame data)";
                racer.chassisFrames.push_back(c);
            }
        }
    }
    // Handed over only when the last frame has been read.
    out = std::move(rec);
    return {};
}

}  // namespace

// --- files -----------------------------------------------------------------------------------

std::string WriteRecordingFile(const std::string& path, const Recording& recording) {
    // The whole file is made in memory before anything is written.
    const std::vector<uint8_t> bytes = EncodeRecording(recording);
    // As given (relative to the working folder), not the data folder's own relative names.
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(path, ec);
    if (ec) return path + ": could not be written: " + ec.message();
    return engine::File::WriteWhole(where.string(), bytes.data(), bytes.size());
}

// Judges a file by its first bytes and its full size, so a wrong one is refused before the rest is
// read. Empty text means that no problem was found, or that the header goes on beyond `head` and
// nothing can be said yet.
std::string RecordingSizeProblem(std::span<const uint8_t> head, uint64_t fileSize) {
    if (fileSize == 0) return "the file is empty";
    if (head.size() < 4 || std::memcmp(head.data(), kMagic, 4) != 0) return "not a replay or ghost file";
    ByteReader r(head);
    Recording rec;
    std::vector<uint8_t> flags;
    uint32_t frames = 0, payloadSize = 0;
    std::string problem = ReadHeader(r, rec, flags, frames, payloadSize);
    // A header cut short by the end of `head` rather than of the file: nothing to say yet.
    if (problem == "the file is truncated" && head.size() < fileSize) return {};
    if (!problem.empty()) return problem;
    // The header, the payload and the 4 bytes of checksum: 300 + 12750 + 4 makes a file of 13054
    // bytes. Any other size is refused.
    const uint64_t named = static_cast<uint64_t>(r.pos()) + payloadSize + 4;
    if (fileSize < named) return "the file is truncated";
    if (fileSize > named) return "the file is damaged (bytes after its end)";
    // The same bound as in DecodeChecked: 3000 frames of 2 racers need at least 102000 bits, which
    // is 12750 bytes.
    if (static_cast<uint64_t>(frames) * rec.racers.size() * 17 > static_cast<uint64_t>(payloadSize) * 8)
        return "the file is damaged (too few bytes for its frames)";
    return {};
}

std::string ReadRecordingFile(const std::string& path, Recording& out) {
    out = Recording{};
    std::string why;
    const int fd = engine::File::OpenRegular(path, why);
    if (fd < 0) return path + ": " + why;
    // Closes the descriptor on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asked of the open descriptor and not of the path, so the size belongs to the file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) return path + ": cannot be read";
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // No replay comes near this size; anything bigger is not one.
    constexpr uint64_t kMostBytes = uint64_t{1} << 30;
    if (size > kMostBytes) return path + ": not a replay or ghost file (" + std::to_string(size) + " bytes)";
    // One read may deliver less than asked for, so it repeats until n bytes are there. An
    // interrupted call is tried again; the end of the file or an error stops it, and the caller
    // sees that from the count.
    auto readInto = [fd](uint8_t* at, size_t n) {
        size_t got = 0;
        while (got < n) {
            const ssize_t k = ::read(fd, at + got, n - got);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;
            got += static_cast<size_t>(k);
        }
        return got;
    };
    // The header first (it is at most some hundred kilobytes): the sizes it names must be
    // the file's before the rest is read.
    constexpr size_t kHeadBytes = 1 << 20;
    // The whole file when it is at most 1 MiB. An empty file gives an empty buffer, which the size
    // check then reports as empty.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes)));
    if (readInto(bytes.data(), bytes.size()) != bytes.size()) return path + ": cannot be read";
    if (std::string problem = RecordingSizeProblem(bytes, size); !problem.empty()) return path + ": " + problem;
    if (size > bytes.size()) {
        const size_t head = bytes.size();
        bytes.resize(static_cast<size_t>(size));
        // The descriptor stands where the first read stopped, so this fetches only the remainder
        // and puts it behind the head.
        if (readInto(bytes.data() + head, bytes.size() - head) != bytes.size() - head) return path + ": cannot be read";
    }
    // Goes through the header a second time, now with all the bytes at hand, and checks the
    // checksum and the frames.
    const std::string problem = DecodeRecording(bytes, out);
    return problem.empty() ? problem : path + ": " + problem;
}

// Compares a recording that has been read with what this game holds; the file's own soundness is
// DecodeRecording's concern.
std::string CheckRecordingContent(const Recording& rec) {
    if (!engine::Scenes::Exists(rec.track)) return "it is for the track '" + rec.track + "', which this game does not have";
    if (!engine::Content::TemplateExists("PlayerVehicles/" + rec.playerVehicle))
        return "it is for the vehicle '" + rec.playerVehicle + "', which this game does not have";
    // A stored zero means that the track's file could not be read when the recording was made, so
    // there is nothing to compare.
    if (rec.trackFingerprint != 0 && rec.trackFingerprint != TrackFingerprint(rec.track))
        return "it was recorded on an earlier layout of the track '" + rec.track + "'";
    return {};
}

// A number for the track's layout, taken from the raw bytes of its scene file, so any edit to that
// file changes what is hashed. Zero is returned when the file cannot be opened.
uint64_t TrackFingerprint(const std::string& track) {
    std::ifstream in(std::filesystem::path(engine::App::contentPath()) / "scenes" / (track + ".json"), std::ios::binary);
    if (!in) return 0;
    // FNV-1a over the file's bytes.
    uint64_t h = 1469598103934665603ull;
    char buffer[65536];
    // The last block is usually short: read() then fails but gcount() still tells how much came. A
    // file of 70000 bytes gives 65536 and then 4464, and the next try gives 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    // Zero is taken for an unreadable file, so a real hash of zero becomes 1.
    return h == 0 ? 1 : h;
}

// One file per track name. Callers rule out an empty name before they use the path.
std::string GhostFilePath(const std::string& track) {
    return (std::filesystem::path(engine::App::dataPath()) / "ghosts" / (track + ".ghost")).string();
}

}  // namespace Vanta
