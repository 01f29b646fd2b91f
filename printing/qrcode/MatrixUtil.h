#pragma once
#include "printing/qrcode/BitArray.h"
#include "printing/qrcode/ByteMatrix.h"
#include "printing/qrcode/Version.h"

#include <cstdint>
#include <vector>

class TMaskUtil {
public:
    // The standard's eight data-mask conditions, i = row Y, j = column X.
    static bool GetDataMaskBit(int maskPattern, int x, int y);

    // Penalty rules, over the whole matrix (function patterns included).
    static int ApplyMaskPenaltyRule1(const TByteMatrix& m);  // runs of five or more
    static int ApplyMaskPenaltyRule2(const TByteMatrix& m);  // 2 x 2 squares of one colour
    static int ApplyMaskPenaltyRule3(const TByteMatrix& m);  // finder-like 1:1:3:1:1 with four light
    static int ApplyMaskPenaltyRule4(const TByteMatrix& m);  // dark share away from 50 %
    static int CalculateMaskPenalty(const TByteMatrix& m);
};

// The part of a matrix that does not depend on the data or the mask: function patterns,
// version information and the placement path. Built once per encoding and reused for
// every mask candidate.
struct TMatrixLayout {
    int Side = 0;
    TByteMatrix Base;                 // function patterns; format cells reserved as light
    std::vector<uint16_t> Positions;  // data modules in placement order, as y * Side + x
    std::vector<uint8_t> PosX, PosY;
};

class TMatrixUtil {
public:
    static void BuildMatrix(const TBitArray& dataBits, const TErrorCorrectionLevel& ecLevel, const TVersion& version,
                            int maskPattern, TByteMatrix& matrix);

    static void PrepareLayout(const TVersion& version, TMatrixLayout& layout);
    // `bits` holds one 0/1 byte per entry of layout.Positions (0 past the end of the data).
    static void ApplyData(const TMatrixLayout& layout, const uint8_t* bits, const TErrorCorrectionLevel& ecLevel,
                          int maskPattern, TByteMatrix& matrix);

    static int FormatInformation(const TErrorCorrectionLevel& ecLevel, int maskPattern);
    static int VersionInformation(int version);
};
