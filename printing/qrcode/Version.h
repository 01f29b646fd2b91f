#pragma once
#include "printing/qrcode/QRCodeTypes.h"

struct TECB {
    int Count = 0;          // blocks in the group
    int DataCodewords = 0;  // data codewords per block
};

struct TECBlocks {
    int ECCodewordsPerBlock = 0;
    TECB Groups[2];
    int GetNumBlocks() const { return Groups[0].Count + Groups[1].Count; }
    int GetTotalECCodewords() const { return GetNumBlocks() * ECCodewordsPerBlock; }
};

// One row of the standard's version table (level L only: the encoder makes nothing else).
class TVersion {
public:
    int VersionNumber = 0;
    int AlignmentPatternCenters[7] = {};
    int AlignmentPatternCount = 0;
    int TotalCodewords = 0;
    TECBlocks ECBlocksL;

    int GetDimensionForVersion() const { return 17 + 4 * VersionNumber; }
    const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel&) const { return ECBlocksL; }
    int DataCodewords() const { return TotalCodewords - ECBlocksL.GetTotalECCodewords(); }

    // The built-in entry for 1..40, or null for any other number.
    static const TVersion* GetVersionForNumber(int number);
    // The smallest version whose level-L data codewords hold `numInputBits`, or null.
    static const TVersion* ChooseVersion(long long numInputBits, const TErrorCorrectionLevel& level);
};
