#include "printing/qrcode/MatrixUtil.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Format-information cells of the copy beside the top-left finder, bit 0 first, as (x, y).
constexpr int kFormatCells[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                     {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};

void formatCell2(int i, int side, int& x, int& y) {
    if (i < 8) {
        x = side - 1 - i;
        y = 8;
    } else {
        x = 8;
        y = side - 7 + (i - 8);
    }
}

int bchRemainder(int value, int poly) {
    int msb = 31 - __builtin_clz(static_cast<unsigned>(poly));
    while (value != 0 && 31 - __builtin_clz(static_cast<unsigned>(value)) >= msb)
        value ^= poly << (31 - __builtin_clz(static_cast<unsigned>(value)) - msb);
    return value;
}

void finder(TByteMatrix& m, int x0, int y0) {
    for (int dy = 0; dy < 7; ++dy)
        for (int dx = 0; dx < 7; ++dx) {
            const bool ring = dx == 0 || dx == 6 || dy == 0 || dy == 6;
            const bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
            m.Set(x0 + dx, y0 + dy, ring || core ? 1 : 0);
        }
}

void separators(TByteMatrix& m) {
    const int s = m.Width();
    for (int i = 0; i < 8; ++i) {
        m.Set(i, 7, 0);          // top-left
        m.Set(7, i, 0);
        m.Set(s - 8 + i, 7, 0);  // top-right
        m.Set(s - 8, i, 0);
        m.Set(i, s - 8, 0);      // bottom-left
        m.Set(7, s - 8 + i, 0);
    }
}

template <int Mask>
inline bool maskBit(int x, int y) {
    const int i = y, j = x;
    if constexpr (Mask == 0) return (i + j) % 2 == 0;
    if constexpr (Mask == 1) return i % 2 == 0;
    if constexpr (Mask == 2) return j % 3 == 0;
    if constexpr (Mask == 3) return (i + j) % 3 == 0;
    if constexpr (Mask == 4) return (i / 2 + j / 3) % 2 == 0;
    if constexpr (Mask == 5) return (i * j) % 2 + (i * j) % 3 == 0;
    if constexpr (Mask == 6) return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    if constexpr (Mask == 7) return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    return false;
}

template <int Mask>
void placeData(const TMatrixLayout& layout, const uint8_t* bits, uint8_t* out) {
    const size_t n = layout.Positions.size();
    const uint16_t* pos = layout.Positions.data();
    const uint8_t* px = layout.PosX.data();
    const uint8_t* py = layout.PosY.data();
    for (size_t k = 0; k < n; ++k) out[pos[k]] = static_cast<uint8_t>(bits[k] ^ (maskBit<Mask>(px[k], py[k]) ? 1 : 0));
}

// Rule 1 over one line.
int runPenalty(const uint8_t* line, int n) {
    int penalty = 0;
    int run = 1;
    for (int i = 1; i < n; ++i) {
        if (line[i] == line[i - 1]) {
            ++run;
        } else {
            if (run >= 5) penalty += run - 2;
            run = 1;
        }
    }
    if (run >= 5) penalty += run - 2;
    return penalty;
}

// Rule 3 over one line: light modules must exist, the border does not count as light.
int finderLikePenalty(const uint8_t* line, int n) {
    int penalty = 0;
    for (int x = 0; x + 7 <= n; ++x) {
        if (!(line[x] && !line[x + 1] && line[x + 2] && line[x + 3] && line[x + 4] && !line[x + 5] && line[x + 6]))
            continue;
        const bool lightAfter = x + 11 <= n && !(line[x + 7] | line[x + 8] | line[x + 9] | line[x + 10]);
        const bool lightBefore = x >= 4 && !(line[x - 4] | line[x - 3] | line[x - 2] | line[x - 1]);
        if (lightAfter || lightBefore) penalty += 40;
    }
    return penalty;
}

// Columns are scored as rows of the transposed matrix, which keeps the reads sequential.
const uint8_t* transposed(const TByteMatrix& m) {
    thread_local std::vector<uint8_t> t;
    const int w = m.Width(), h = m.Height();
    t.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const uint8_t* src = m.Bytes();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t[static_cast<size_t>(x) * h + y] = src[static_cast<size_t>(y) * w + x];
    return t.data();
}

template <int (*Line)(const uint8_t*, int)>
int overRowsAndColumns(const TByteMatrix& m) {
    const int w = m.Width(), h = m.Height();
    int penalty = 0;
    for (int y = 0; y < h; ++y) penalty += Line(m.Bytes() + static_cast<size_t>(y) * w, w);
    const uint8_t* t = transposed(m);
    for (int x = 0; x < w; ++x) penalty += Line(t + static_cast<size_t>(x) * h, h);
    return penalty;
}

}  // namespace

bool TMaskUtil::GetDataMaskBit(int maskPattern, int x, int y) {
    switch (maskPattern) {
        case 0: return maskBit<0>(x, y);
        case 1: return maskBit<1>(x, y);
        case 2: return maskBit<2>(x, y);
        case 3: return maskBit<3>(x, y);
        case 4: return maskBit<4>(x, y);
        case 5: return maskBit<5>(x, y);
        case 6: return maskBit<6>(x, y);
        case 7: return maskBit<7>(x, y);
        default: return false;
    }
}

int TMaskUtil::ApplyMaskPenaltyRule1(const TByteMatrix& m) { return overRowsAndColumns<runPenalty>(m); }

int TMaskUtil::ApplyMaskPenaltyRule2(const TByteMatrix& m) {
    const int w = m.Width(), h = m.Height();
    const uint8_t* b = m.Bytes();
    int penalty = 0;
    for (int y = 0; y + 1 < h; ++y) {
        const uint8_t* r0 = b + static_cast<size_t>(y) * w;
        const uint8_t* r1 = r0 + w;
        for (int x = 0; x + 1 < w; ++x) {
            const int sum = r0[x] + r0[x + 1] + r1[x] + r1[x + 1];
            if (sum == 0 || sum == 4) penalty += 3;
        }
    }
    return penalty;
}

int TMaskUtil::ApplyMaskPenaltyRule3(const TByteMatrix& m) { return overRowsAndColumns<finderLikePenalty>(m); }

int TMaskUtil::ApplyMaskPenaltyRule4(const TByteMatrix& m) {
    const long long total = static_cast<long long>(m.Width()) * m.Height();
    if (total == 0) return 0;
    long long dark = 0;
    const uint8_t* b = m.Bytes();
    for (long long i = 0; i < total; ++i) dark += b[i];
    // floor(|100 * dark / total - 50| / 5), kept in integers
    const long long k = std::llabs(2 * dark - total) * 10 / total;
    return static_cast<int>(10 * k);
}

int TMaskUtil::CalculateMaskPenalty(const TByteMatrix& m) {
    return ApplyMaskPenaltyRule1(m) + ApplyMaskPenaltyRule2(m) + ApplyMaskPenaltyRule3(m) + ApplyMaskPenaltyRule4(m);
}

int TMatrixUtil::FormatInformation(const TErrorCorrectionLevel& ecLevel, int maskPattern) {
    const int data = (ecLevel.Bits() << 3) | maskPattern;
    return ((data << 10) | bchRemainder(data << 10, 0x537)) ^ 0x5412;
}

int TMatrixUtil::VersionInformation(int version) { return (version << 12) | bchRemainder(version << 12, 0x1F25); }

void TMatrixUtil::PrepareLayout(const TVersion& version, TMatrixLayout& layout) {
    const int s = version.GetDimensionForVersion();
    layout.Side = s;
    TByteMatrix& m = layout.Base;
    m.Resize(s, s);
    m.Clear(TByteMatrix::kEmpty);

    finder(m, 0, 0);
    finder(m, s - 7, 0);
    finder(m, 0, s - 7);
    separators(m);
    m.Set(8, s - 8, 1);  // the dark module

    if (version.VersionNumber >= 2) {
        const int n = version.AlignmentPatternCount;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const int cx = version.AlignmentPatternCenters[a], cy = version.AlignmentPatternCenters[b];
                if (!m.IsEmpty(cx, cy)) continue;  // would overlap a finder pattern
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        m.Set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1 ? 1 : 0);
            }
    }

    for (int i = 8; i < s - 8; ++i) {
        const int bit = i % 2 == 0 ? 1 : 0;
        if (m.IsEmpty(i, 6)) m.Set(i, 6, bit);
        if (m.IsEmpty(6, i)) m.Set(6, i, bit);
    }

    for (int i = 0; i < 15; ++i) {
        int x2, y2;
        formatCell2(i, s, x2, y2);
        m.Set(kFormatCells[i][0], kFormatCells[i][1], 0);
        m.Set(x2, y2, 0);
    }

    if (version.VersionNumber >= 7) {
        const int info = VersionInformation(version.VersionNumber);
        for (int k = 0; k < 18; ++k) {
            const int bit = (info >> k) & 1;
            const int i = k / 3, j = k % 3;
            m.Set(i, s - 11 + j, bit);
            m.Set(s - 11 + j, i, bit);
        }
    }

    // Placement path: column pairs from the right, upward first, skipping column 6.
    layout.Positions.clear();
    layout.PosX.clear();
    layout.PosY.clear();
    int direction = -1;
    int y = s - 1;
    for (int x = s - 1; x > 0; x -= 2) {
        if (x == 6) x -= 1;
        for (; y >= 0 && y < s; y += direction)
            for (int i = 0; i < 2; ++i) {
                const int xx = x - i;
                if (!m.IsEmpty(xx, y)) continue;
                layout.Positions.push_back(static_cast<uint16_t>(y * s + xx));
                layout.PosX.push_back(static_cast<uint8_t>(xx));
                layout.PosY.push_back(static_cast<uint8_t>(y));
            }
        direction = -direction;
        y += direction;
    }
}

void TMatrixUtil::ApplyData(const TMatrixLayout& layout, const uint8_t* bits, const TErrorCorrectionLevel& ecLevel,
                            int maskPattern, TByteMatrix& matrix) {
    const int s = layout.Side;
    matrix.Resize(s, s);
    std::memcpy(matrix.Bytes(), layout.Base.Bytes(), static_cast<size_t>(s) * s);

    const int info = FormatInformation(ecLevel, maskPattern);
    for (int i = 0; i < 15; ++i) {
        const int bit = (info >> i) & 1;
        int x2, y2;
        formatCell2(i, s, x2, y2);
        matrix.Set(kFormatCells[i][0], kFormatCells[i][1], bit);
        matrix.Set(x2, y2, bit);
    }

    uint8_t* out = matrix.Bytes();
    switch (maskPattern) {
        case 0: placeData<0>(layout, bits, out); break;
        case 1: placeData<1>(layout, bits, out); break;
        case 2: placeData<2>(layout, bits, out); break;
        case 3: placeData<3>(layout, bits, out); break;
        case 4: placeData<4>(layout, bits, out); break;
        case 5: placeData<5>(layout, bits, out); break;
        case 6: placeData<6>(layout, bits, out); break;
        case 7: placeData<7>(layout, bits, out); break;
        default: placeData<-1>(layout, bits, out); break;
    }
}

void TMatrixUtil::BuildMatrix(const TBitArray& dataBits, const TErrorCorrectionLevel& ecLevel,
                              const TVersion& version, int maskPattern, TByteMatrix& matrix) {
    TMatrixLayout layout;
    PrepareLayout(version, layout);
    std::vector<uint8_t> bits(layout.Positions.size(), 0);
    for (size_t k = 0; k < bits.size() && k < static_cast<size_t>(dataBits.Size()); ++k)
        bits[k] = dataBits.Get(static_cast<int>(k)) ? 1 : 0;
    ApplyData(layout, bits.data(), ecLevel, maskPattern, matrix);
}
