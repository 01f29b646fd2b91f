#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A growable bit string: bit i lives in word i / 32 at position i % 32.
// Clearing keeps the storage, so a reused array stops allocating once it has grown.
class TBitArray {
public:
    int Size() const { return size_; }
    void Clear() {
        size_ = 0;
        bits_.clear();
    }
    bool Get(int i) const { return (bits_[static_cast<size_t>(i) >> 5] >> (i & 31)) & 1u; }

    void AppendBit(bool bit) {
        if ((size_ & 31) == 0) bits_.push_back(0);
        if (bit) bits_.back() |= 1u << (size_ & 31);
        ++size_;
    }
    // Appends the `numBits` low bits of `value`, most significant first.
    void AppendBits(uint32_t value, int numBits) {
        for (int i = numBits - 1; i >= 0; --i) AppendBit((value >> i) & 1u);
    }
    // Packs 8 bits per byte, the first bit as the most significant; a partial last byte
    // is filled with 0 bits.
    void ToBytes(uint8_t* out) const {
        const int n = (size_ + 7) / 8;
        for (int b = 0; b < n; ++b) {
            uint8_t v = 0;
            for (int k = 0; k < 8; ++k) {
                const int i = b * 8 + k;
                v = static_cast<uint8_t>((v << 1) | (i < size_ ? Get(i) : 0));
            }
            out[b] = v;
        }
    }
    void XorOperation(const TBitArray& other) {
        for (size_t i = 0; i < bits_.size() && i < other.bits_.size(); ++i) bits_[i] ^= other.bits_[i];
    }
    const std::vector<uint32_t>& Bits() const { return bits_; }

private:
    std::vector<uint32_t> bits_;
    int size_ = 0;
};
