/*
 * Appends frames to one byte list in blocks of 256 and reads them back by decoding a whole block.
 * Writing keeps a coder and a bit count between calls, so within a block a frame carries on at the
 * bit where the one before it stopped. Reading fills a mutable decoded block, so even const reads
 * change shared state and need a lock when threads share a list.
 */
#include "replay/FrameList.h"

#include <span>

namespace Vanta {

template <class Frame>
void FrameList<Frame>::push_back(const Frame& frame) {
    if (size_ % kBlock == 0) {
        // A block starts on a whole byte with a fresh coder, so a plain byte offset is enough for
        // DecodeBlock to begin there.
        blockStart_.push_back(bytes_.size());
        coder_ = Coder{};
        usedBits_ = 0;
    }
    // A long race grows its code by a sixteenth at a time rather than doubling it.
    if (bytes_.capacity() - bytes_.size() < 128) bytes_.reserve(bytes_.capacity() + bytes_.capacity() / 16 + 4096);
    {
        frame_code::BitWriter bits(bytes_, usedBits_);
        coder_.Put(bits, frame);
        usedBits_ = bits.used();
    }
    // The block being read back has grown by this frame.
    if (decodedCount_ != 0 && decodedBlock_ == size_ / kBlock) decodedCount_ = 0;
    ++size_;
}

template <class Frame>
void FrameList<Frame>::clear() {
    *this = FrameList{};
}

template <class Frame>
void FrameList<Frame>::truncate(size_t n) {
    if (n >= size_) return;
    // The cut block is coded again with the frames it keeps.
    const size_t block = n / kBlock;
    std::vector<Frame> kept;
    for (size_t i = block * kBlock; i < n; ++i) kept.push_back((*this)[i]);
    bytes_.resize(blockStart_[block]);
    // The cut block's start goes too, since the first push_back records it again. With n = 600,
    // 512 frames stay as coded and 88 are coded anew.
    blockStart_.resize(block);
    size_ = block * kBlock;
    decodedCount_ = 0;
    for (const Frame& f : kept) push_back(f);
}

template <class Frame>
Frame FrameList<Frame>::operator[](size_t i) const {
    const size_t block = i / kBlock;
    if (decodedCount_ == 0 || decodedBlock_ != block) DecodeBlock(block);
    const size_t at = i % kBlock;
    return at < decodedCount_ ? decoded_[at] : Frame{};
}

template <class Frame>
void FrameList<Frame>::DecodeBlock(size_t block) const {
    decodedCount_ = 0;
    if (block >= blockStart_.size()) return;
    const size_t from = blockStart_[block];
    const size_t to = block + 1 < blockStart_.size() ? blockStart_[block + 1] : bytes_.size();
    const size_t frames = std::min(kBlock, size_ - block * kBlock);
    decoded_.resize(kBlock);
    frame_code::BitReader bits(std::span<const uint8_t>(bytes_).subspan(from, to - from));
    Coder coder;
    // Stops at the first frame that does not decode; operator[] gives default frames from there
    // on.
    size_t n = 0;
    while (n < frames && coder.Get(bits, decoded_[n])) ++n;
    decodedBlock_ = block;
    decodedCount_ = n;
}

template <class Frame>
size_t FrameList<Frame>::memoryBytes() const {
    return bytes_.capacity() + blockStart_.capacity() * sizeof(size_t) + decoded_.capacity() * sizeof(Frame);
}

template class FrameList<VehicleState>;
template class FrameList<MotorbikeChassisState>;

}  // namespace Vanta
