#pragma once
// A list of recorded frames kept in the replay file's compact code: a race of 20 racers
// holds some 1.5 MB instead of 15. Frames are coded in blocks of kBlock, each starting its
// predictions afresh, so any frame is found by decoding one block; the block last read is
// kept decoded, so playing forward, backward or at any speed decodes each block once.
// A frame read back is the recorded one to the file's steps, so a race replayed at once
// and one replayed from its file are the same.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/core/Core.h"
#include "replay/FrameCoder.h"
#include "replay/VehicleState.h"

namespace Vanta {

template <class Frame>
class FrameList {
public:
    static constexpr size_t kBlock = 256;  // frames per block: about five seconds

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Frame;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Frame;
        const_iterator(const FrameList* list, size_t i) : list_(list), i_(i) {}
        Frame operator*() const { return (*list_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const FrameList* list_;
        size_t i_;
    };

    FrameList() = default;
    template <class It>
    FrameList(It first, It last) {
        for (; first != last; ++first) push_back(*first);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void push_back(const Frame& frame);
    template <class... Args>
    void emplace_back(Args&&... args) {
        push_back(Frame(std::forward<Args>(args)...));
    }
    void clear();
    // Keeps the first n frames (all of them when there are no more).
    void truncate(size_t n);

    // The frame at i < size(), as coded.
    Frame operator[](size_t i) const;
    Frame back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // What the list holds on the heap, and the length of its codes, in bytes.
    size_t memoryBytes() const;
    size_t codedBytes() const { return bytes_.size(); }

private:
    using Coder = typename frame_code::CoderOf<Frame>::Type;
    void DecodeBlock(size_t block) const;

    std::vector<uint8_t> bytes_;      // the blocks' codes, one after another
    std::vector<size_t> blockStart_;  // where each block's code begins in bytes_
    size_t size_ = 0;
    Coder coder_;   // the last block's streams, for the next frame written
    int usedBits_ = 0;  // of the last byte of bytes_

    mutable std::vector<Frame> decoded_;  // one block's frames
    mutable size_t decodedBlock_ = 0;
    mutable size_t decodedCount_ = 0;  // 0: nothing decoded
};

extern template class FrameList<VehicleState>;
extern template class FrameList<MotorbikeChassisState>;

}  // namespace Vanta

// Scenes may list frames like any other list.
template <class Frame>
struct engine::FieldTraits<Vanta::FrameList<Frame>> {
    static constexpr bool custom = true;
    static void Read(Vanta::FrameList<Frame>& out, const Json& j, ReadContext& ctx) {
        std::vector<Frame> frames;
        ReadValue(frames, j, ctx);
        out = Vanta::FrameList<Frame>(frames.begin(), frames.end());
    }
    static void Copy(Vanta::FrameList<Frame>& dst, const Vanta::FrameList<Frame>& src, const CopyMap&) { dst = src; }
};
