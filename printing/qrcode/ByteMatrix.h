#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// One byte per module: 0 light, 1 dark, 255 empty. Cell (X, Y) is column X of row Y,
// stored row by row. Resizing to a size it already had room for does not allocate.
class TByteMatrix {
public:
    static constexpr uint8_t kEmpty = 255;

    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
        bytes_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // -1 for an empty module.
    int Get(int x, int y) const {
        const uint8_t v = bytes_[index(x, y)];
        return v == kEmpty ? -1 : v;
    }
    void Set(int x, int y, int value) { bytes_[index(x, y)] = static_cast<uint8_t>(value); }
    bool IsEmpty(int x, int y) const { return bytes_[index(x, y)] == kEmpty; }
    void Clear(uint8_t value) { std::memset(bytes_.data(), value, bytes_.size()); }
    uint8_t* Bytes() { return bytes_.data(); }
    const uint8_t* Bytes() const { return bytes_.data(); }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }
    std::vector<uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
};
