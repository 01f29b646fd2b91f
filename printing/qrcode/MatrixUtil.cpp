/*
 * Builds QR Code matrices and scores them for the choice of a mask. PrepareLayout draws what
 * depends on the version alone and records the order in which data modules are visited. ApplyData
 * copies that base, adds the format bits and writes the masked data, so one layout serves several
 * masks. Scoring packs a finished matrix into 64-bit words by row and by column, then evaluates
 * the penalty rules with shifts and bit counts. Coordinates are (x, y) with x the column.
 */
#include "printing/qrcode/MatrixUtil.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Format-information cells of the copy beside the top-left finder, bit 0 first, as (x, y).
constexpr int kFormatCells[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                     {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};

// Cell of format bit i in the second copy, which is split between the other two finders. With side
// 21, bits 0 to 7 run left from (20, 8) to (13, 8) and bits 8 to 14 run down from (8, 14) to (8,
// 20). The dark module at (8, side - 8) is left out.
void formatCell2(int i, int side, int& x, int& y) {
    if (i < 8) {
        x = side - 1 - i;
        y = 8;
    } else {
        x = 8;
        y = side - 7 + (i - 8);
    }
}

// Polynomial division over GF(2): poly is aligned under the top set bit of value and XORed in
// until value is shorter than poly. The zero test comes first because __builtin_clz is undefined
// for 0. For 0x2000 and 0x537 the steps give 0x9B8, then 0x3D6, which lies below bit 10 and is
// returned.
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

// XORs each data bit with the mask condition at its module and touches only the cells in
// Positions. As a template argument the mask is selected once, outside the loop; -1 matches no
// condition and leaves the bits unmasked.
template <int Mask>
void placeData(const TMatrixLayout& layout, const uint8_t* bits, uint8_t* out) {
    const size_t n = layout.Positions.size();
    const uint16_t* pos = layout.Positions.data();
    const uint8_t* px = layout.PosX.data();
    const uint8_t* py = layout.PosY.data();
    for (size_t k = 0; k < n; ++k) out[pos[k]] = static_cast<uint8_t>(bits[k] ^ (maskBit<Mask>(px[k], py[k]) ? 1 : 0));
}

// Each row and each column packed into 64-bit words, bit i = module i; words beyond the
// line are zero, so "outside the matrix" never reads as light. Rules 1 to 3 then run on
// whole words.
template <int W>
struct Line {
    uint64_t w[W];

    Line shr(int k) const {  // bit i takes bit i + k
        Line r;
        for (int i = 0; i < W; ++i) {
            uint64_t v = w[i] >> k;
            // The test on k avoids a shift by 64, which is undefined; k has to stay within 0..63.
            if (i + 1 < W && k) v |= w[i + 1] << (64 - k);
            r.w[i] = v;
        }
        return r;
    }
    Line shl(int k) const {  // bit i takes bit i - k
        Line r;
        for (int i = W - 1; i >= 0; --i) {
            uint64_t v = w[i] << k;
            if (i > 0 && k) v |= w[i - 1] >> (64 - k);
            r.w[i] = v;
        }
        return r;
    }
};

template <int W>
Line<W> lowBits(int n) {  // bits 0 .. n-1 set
    Line<W> m;
    for (int i = 0; i < W; ++i) {
        const int b = n - 64 * i;
        // A shift by 64 is undefined, so full words are set directly. For n = 70 and W = 2, word 1
        // gets b = 6, that is 0x3F.
        m.w[i] = b >= 64 ? ~0ull : b <= 0 ? 0 : (1ull << b) - 1;
    }
    return m;
}

#define PDV_LINE_OP(op)                                                      \
    template <int W>                                                         \
    Line<W> operator op(const Line<W>& a, const Line<W>& b) {                \
        Line<W> r;                                                           \
        for (int i = 0; i < W; ++i) r.w[i] = a.w[i] op b.w[i];               \
        return r;                                                            \
    }
PDV_LINE_OP(&)
PDV_LINE_OP(|)
PDV_LINE_OP(^)
#undef PDV_LINE_OP

template <int W>
Line<W> operator~(const Line<W>& a) {
    // Bits beyond the line turn into ones here, so callers mask the result with lowBits.
    Line<W> r;
    for (int i = 0; i < W; ++i) r.w[i] = ~a.w[i];
    return r;
}

template <int W>
int popcount(const Line<W>& a) {
    int n = 0;
    for (int i = 0; i < W; ++i) n += __builtin_popcountll(a.w[i]);
    return n;
}

struct Packed {
    int width = 0, height = 0, words = 0;
    std::vector<uint64_t> rows, columns;  // lines of `words` words each
};

// The result refers to a per-thread buffer and holds until the next call on that thread. Cells
// must be 0 or 1, as whole bytes are shifted in.
Packed& pack(const TByteMatrix& m) {
    thread_local Packed p;
    const int w = m.Width(), h = m.Height();
    p.width = w;
    p.height = h;
    p.words = (std::max(w, h) + 63) / 64;
    p.rows.assign(static_cast<size_t>(h) * p.words, 0);
    p.columns.assign(static_cast<size_t>(w) * p.words, 0);
    const uint8_t* b = m.Bytes();
    for (int y = 0; y < h; ++y) {
        uint64_t* row = &p.rows[static_cast<size_t>(y) * p.words];
        const int wy = y >> 6;
        const int yBit = y & 63;
        for (int x = 0; x < w; ++x) {
            const uint64_t v = b[static_cast<size_t>(y) * w + x];
            row[x >> 6] |= v << (x & 63);
            p.columns[static_cast<size_t>(x) * p.words + wy] |= v << yBit;
        }
    }
    return p;
}

template <int W>
Line<W> lineAt(const std::vector<uint64_t>& v, int i) {
    Line<W> l;
    for (int k = 0; k < W; ++k) l.w[k] = v[static_cast<size_t>(i) * W + k];
    return l;
}

// Rule 1 on a line: for every run of L >= 5, L - 2. F marks starts of five equal modules
// (L - 4 per run), G the first of them (one per run).
template <int W>
int runPenalty(const Line<W>& l, int n) {
    // Bit i of d says that modules i and i + 1 are equal. Only n - 1 such pairs exist, and the
    // limit keeps the last module from being compared with the zero beyond the line. A run of 7
    // sets six bits in d, three in f and one in g: 3 + 2 * 1 = 5.
    const Line<W> d = ~(l ^ l.shr(1)) & lowBits<W>(n - 1);
    const Line<W> f = d & d.shr(1) & d.shr(2) & d.shr(3);
    const Line<W> g = f & ~f.shl(1);
    return popcount(f) + 2 * popcount(g);
}

// Rule 3 on a line: dark, light, three dark, light, dark with four light modules after
// or before, all inside the line.
template <int W>
int finderLikePenalty(const Line<W>& l, int n) {
    // Limiting z to the line makes a position past either edge neither light nor dark, so the four
    // light modules must really exist. Having them on both sides still counts once.
    const Line<W> z = ~l & lowBits<W>(n);
    const Line<W> p = l & z.shr(1) & l.shr(2) & l.shr(3) & l.shr(4) & z.shr(5) & l.shr(6);
    const Line<W> after = z.shr(7) & z.shr(8) & z.shr(9) & z.shr(10);
    const Line<W> before = z.shl(1) & z.shl(2) & z.shl(3) & z.shl(4);
    return 40 * popcount(p & (after | before));
}

// Rule 2 on two neighbouring rows.
template <int W>
int squarePenalty(const Line<W>& r0, const Line<W>& r1, int n) {
    // Bit i is set when the block whose left column is i has one colour. Blocks may overlap: an
    // area three wide and two high holds two and costs 6.
    const Line<W> q = ~(r0 ^ r1) & ~(r0 ^ r0.shr(1)) & ~(r1 ^ r1.shr(1)) & lowBits<W>(n - 1);
    return 3 * popcount(q);
}

// Rule 4: 10 for every whole 5 % step of the dark share away from 50 %, that is
// floor(|100 * dark / total - 50| / 5), kept in integers.
int darkSharePenalty(long long dark, long long total) {
    if (total == 0) return 0;
    // With 57 dark of 100, 14 * 10 / 100 truncates to 1 and costs 10; with 60 dark it is 2 and
    // costs 20.
    return static_cast<int>(10 * (std::llabs(2 * dark - total) * 10 / total));
}

enum Rule { kRule1 = 1, kRule2 = 2, kRule3 = 4, kRule4 = 8 };

template <int W>
int penaltyOf(const Packed& p, int rules) {
    const int w = p.width, h = p.height;
    int total = 0;
    long long dark = 0;
    for (int y = 0; y < h; ++y) {
        const Line<W> row = lineAt<W>(p.rows, y);
        if (rules & kRule1) total += runPenalty(row, w);
        if (rules & kRule3) total += finderLikePenalty(row, w);
        if ((rules & kRule2) && y + 1 < h) total += squarePenalty(row, lineAt<W>(p.rows, y + 1), w);
        if (rules & kRule4) dark += popcount(row);
    }
    // Rules 1 and 3 depend on direction and need this second pass; the row pass has already
    // covered every square and every dark module.
    for (int x = 0; x < w; ++x) {
        const Line<W> column = lineAt<W>(p.columns, x);
        if (rules & kRule1) total += runPenalty(column, h);
        if (rules & kRule3) total += finderLikePenalty(column, h);
    }
    if (rules & kRule4) total += darkSharePenalty(dark, static_cast<long long>(w) * h);
    return total;
}

int penalty(const TByteMatrix& m, int rules) {
    if (m.Width() == 0 || m.Height() == 0) return 0;
    const Packed& p = pack(m);
    // W has to equal p.words, because lineAt uses it as the stride. A version 40 symbol, 177
    // modules wide, takes three words.
    switch (p.words) {
        case 1: return penaltyOf<1>(p, rules);
        case 2: return penaltyOf<2>(p, rules);
        case 3: return penaltyOf<3>(p, rules);
        default: return penaltyOf<4>(p, rules);  // beyond any symbol; 256 modules at most
    }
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

int TMaskUtil::ApplyMaskPenaltyRule1(const TByteMatrix& m) { return penalty(m, kRule1); }

int TMaskUtil::ApplyMaskPenaltyRule2(const TByteMatrix& m) { return penalty(m, kRule2); }

int TMaskUtil::ApplyMaskPenaltyRule3(const TByteMatrix& m) { return penalty(m, kRule3); }

int TMaskUtil::ApplyMaskPenaltyRule4(const TByteMatrix& m) { return penalty(m, kRule4); }

int TMaskUtil::CalculateMaskPenalty(const TByteMatrix& m) {
    return penalty(m, kRule1 | kRule2 | kRule3 | kRule4);
}

int TMatrixUtil::FormatInformation(const TErrorCorrectionLevel& ecLevel, int maskPattern) {
    const int data = (ecLevel.Bits() << 3) | maskPattern;
    // The five data bits are followed by ten check bits. For level bits 1 and mask 0, data is 8,
    // the remainder 0x3D6 and the result 0x23D6 ^ 0x5412 = 0x77C4.
    return ((data << 10) | bchRemainder(data << 10, 0x537)) ^ 0x5412;
}

int TMatrixUtil::VersionInformation(int version) { return (version << 12) | bchRemainder(version << 12, 0x1F25); }

// All function patterns must be set before the path is walked, because the walk takes every cell
// that is still empty as a data module. Base and the lists are cleared first, so a layout can be
// reused.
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
                // This test needs the timing lines to be drawn later: from version 7 on some
                // centres outside the finders lie on row or column 6 and would be skipped if those
                // cells were already set. In version 2, centres 6 and 18 form four pairs, of which
                // only (18, 18) is drawn.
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
        // Column 6 holds the timing line, so the pairs after (8, 7) are (5, 4), (3, 2) and (1, 0).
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
        // y has just left the matrix by one; this step brings it back to the edge row, where the
        // next pair starts.
        y += direction;
    }
}

// Overwrites the whole matrix, so one candidate can take mask after mask. The layout must come
// from PrepareLayout.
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
    // Bits past the end of the path are dropped, and missing ones stay 0 but are still masked.
    // Version 2 has 359 positions for 44 * 8 = 352 codeword bits, which leaves seven such modules.
    for (size_t k = 0; k < bits.size() && k < static_cast<size_t>(dataBits.Size()); ++k)
        bits[k] = dataBits.Get(static_cast<int>(k)) ? 1 : 0;
    ApplyData(layout, bits.data(), ecLevel, maskPattern, matrix);
}
