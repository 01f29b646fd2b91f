/*
 * Holds the block structure and alignment centres of the 40 symbol versions and finds a version by
 * number or by the amount of data. A compact constant table is expanded once, during static
 * initialization, into the array that both lookups read. They return pointers into that array, so
 * callers do not own the result, and null means that no version matches.
 */
#include "printing/qrcode/Version.h"

#include <array>

namespace {

// One version: total codewords, error-correction codewords per block, then block count and data
// codewords per block for two groups. total equals count1 * (data1 + ecPerBlock) + count2 * (data2
// + ecPerBlock); version 10 gives 2 * 86 + 2 * 87 = 346. A row must keep this balance when edited.
struct Row {
    int total, ecPerBlock, count1, data1, count2, data2;
    std::array<int, 7> centers;
};

// ISO/IEC 18004 table 9 (level L) and annex E.
constexpr Row kRows[40] = {
    {26, 7, 1, 19, 0, 0, {}},
    {44, 10, 1, 34, 0, 0, {6, 18}},
    {70, 15, 1, 55, 0, 0, {6, 22}},
    {100, 20, 1, 80, 0, 0, {6, 26}},
    {134, 26, 1, 108, 0, 0, {6, 30}},
    {172, 18, 2, 68, 0, 0, {6, 34}},
    {196, 20, 2, 78, 0, 0, {6, 22, 38}},
    {242, 24, 2, 97, 0, 0, {6, 24, 42}},
    {292, 30, 2, 116, 0, 0, {6, 26, 46}},
    {346, 18, 2, 68, 2, 69, {6, 28, 50}},
    {404, 20, 4, 81, 0, 0, {6, 30, 54}},
    {466, 24, 2, 92, 2, 93, {6, 32, 58}},
    {532, 26, 4, 107, 0, 0, {6, 34, 62}},
    {581, 30, 3, 115, 1, 116, {6, 26, 46, 66}},
    {655, 22, 5, 87, 1, 88, {6, 26, 48, 70}},
    {733, 24, 5, 98, 1, 99, {6, 26, 50, 74}},
    {815, 28, 1, 107, 5, 108, {6, 30, 54, 78}},
    {901, 30, 5, 120, 1, 121, {6, 30, 56, 82}},
    {991, 28, 3, 113, 4, 114, {6, 30, 58, 86}},
    {1085, 28, 3, 107, 5, 108, {6, 34, 62, 90}},
    {1156, 28, 4, 116, 4, 117, {6, 28, 50, 72, 94}},
    {1258, 28, 2, 111, 7, 112, {6, 26, 50, 74, 98}},
    {1364, 30, 4, 121, 5, 122, {6, 30, 54, 78, 102}},
    {1474, 30, 6, 117, 4, 118, {6, 28, 54, 80, 106}},
    {1588, 26, 8, 106, 4, 107, {6, 32, 58, 84, 110}},
    {1706, 28, 10, 114, 2, 115, {6, 30, 58, 86, 114}},
    {1828, 30, 8, 122, 4, 123, {6, 34, 62, 90, 118}},
    {1921, 30, 3, 117, 10, 118, {6, 26, 50, 74, 98, 122}},
    {2051, 30, 7, 116, 7, 117, {6, 30, 54, 78, 102, 126}},
    {2185, 30, 5, 115, 10, 116, {6, 26, 52, 78, 104, 130}},
    {2323, 30, 13, 115, 3, 116, {6, 30, 56, 82, 108, 134}},
    {2465, 30, 17, 115, 0, 0, {6, 34, 60, 86, 112, 138}},
    {2611, 30, 17, 115, 1, 116, {6, 30, 58, 86, 114, 142}},
    {2761, 30, 13, 115, 6, 116, {6, 34, 62, 90, 118, 146}},
    {2876, 30, 12, 121, 7, 122, {6, 30, 54, 78, 102, 126, 150}},
    {3034, 30, 6, 121, 14, 122, {6, 24, 50, 76, 102, 128, 154}},
    {3196, 30, 17, 122, 4, 123, {6, 28, 54, 80, 106, 132, 158}},
    {3362, 30, 4, 122, 18, 123, {6, 32, 58, 84, 110, 136, 162}},
    {3532, 30, 20, 117, 4, 118, {6, 26, 54, 82, 110, 138, 166}},
    {3706, 30, 19, 118, 6, 119, {6, 30, 58, 86, 114, 142, 170}},
};

std::array<TVersion, 40> buildVersions() {
    std::array<TVersion, 40> versions;
    for (int i = 0; i < 40; ++i) {
        const Row& r = kRows[i];
        TVersion& v = versions[i];
        v.VersionNumber = i + 1;
        v.TotalCodewords = r.total;
        v.ECBlocksL.ECCodewordsPerBlock = r.ecPerBlock;
        v.ECBlocksL.Groups[0] = {r.count1, r.data1};
        v.ECBlocksL.Groups[1] = {r.count2, r.data2};
        for (int c : r.centers) {
            // Unused places in centers are zero, and no real centre is 0, so the first zero ends
            // the list. Version 1 has none.
            if (c == 0) break;
            v.AlignmentPatternCenters[v.AlignmentPatternCount++] = c;
        }
    }
    return versions;
}

const std::array<TVersion, 40> kVersions = buildVersions();

}  // namespace

const TVersion* TVersion::GetVersionForNumber(int number) {
    if (number < 1 || number > 40) return nullptr;
    return &kVersions[number - 1];
}

const TVersion* TVersion::ChooseVersion(long long numInputBits, const TErrorCorrectionLevel&) {
    // Rounds up to whole codewords. The table ascends in capacity, so the first version that fits
    // is the smallest: 152 bits need 19 bytes and fit version 1, while 153 bits need 20 and move
    // to version 2.
    const long long bytes = (numInputBits + 7) / 8;
    for (const TVersion& v : kVersions)
        if (v.DataCodewords() >= bytes) return &v;
    return nullptr;
}
