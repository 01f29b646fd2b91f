#pragma once
#include "platform/Exception.h"

// Requested text encoding of a symbol.
enum TQRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// Segment modes of ISO/IEC 18004; the encoder writes numeric, alphanumeric and byte only.
enum TMode {
    qmTerminator,
    qmNumeric,
    qmAlphanumeric,
    qmStructuredAppend,
    qmByte,
    qmECI,
    qmKanji,
    qmFNC1FirstPosition,
    qmFNC1SecondPosition,
    qmHanzi
};

// The 4-bit mode indicator.
int ModeBits(TMode mode);
// Width of the character-count field of a mode at a version (1..40).
int CharacterCountBits(TMode mode, int version);

// Every symbol is made at level L.
class TErrorCorrectionLevel {
public:
    int Bits() const { return 1; }
    int Ordinal() const { return 0; }
    void Assign(const TErrorCorrectionLevel&) {}
};

// A text beyond the capacity of version 40 at level L.
PDV_DECLARE_EXCEPTION(EQRCodeError, Exception)
