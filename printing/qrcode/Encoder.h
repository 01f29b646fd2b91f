#pragma once
#include "printing/qrcode/BitArray.h"
#include "printing/qrcode/ByteMatrix.h"
#include "printing/qrcode/MatrixUtil.h"
#include "printing/qrcode/QRCodeTypes.h"
#include "printing/qrcode/Version.h"

#include <QString>
#include <cstdint>
#include <vector>

// The result of one encoding.
class TQRCode {
public:
    TMode Mode = qmTerminator;
    TErrorCorrectionLevel ECLevel;
    int Version = 0;
    int MaskPattern = -1;
    TQRCodeEncoding Encoding = qrAuto;  // the encoding after the automatic choice
    TByteMatrix Matrix;
};

// Turns a text into a level-L symbol. An instance keeps its buffers between encodings,
// so encoding again with it does not allocate once the buffers have grown; it holds
// no result of one encoding that another one reads.
class TEncoder {
public:
    // Raises EQRCodeError when the text does not fit version 40.
    void Encode(const QString& text, TQRCodeEncoding encoding, TQRCode& qrCode);

    // The encoder of the calling thread.
    static TEncoder& ForThisThread();

    // Stages, kept for inspection after Encode.
    const std::vector<uint8_t>& SegmentBytes() const { return segmentBytes_; }  // byte mode only
    const std::vector<uint8_t>& DataCodewords() const { return dataCodewords_; }
    const std::vector<uint8_t>& FinalCodewords() const { return finalCodewords_; }
    int CharacterCount() const { return characterCount_; }
    const int* MaskPenalties() const { return penalties_; }

private:
    void chooseMode(const QString& text, TQRCodeEncoding encoding, TQRCode& qrCode);
    void collect(const QString& text, TMode mode, TQRCodeEncoding encoding);
    long long dataBitCount(TMode mode) const;
    void appendData(TMode mode);
    void interleave(const TVersion& version);

    std::vector<uint8_t> segmentBytes_;  // bytes of a byte segment, or the kept characters
    int characterCount_ = 0;
    TBitArray bits_;
    std::vector<uint8_t> dataCodewords_;
    std::vector<uint8_t> ecCodewords_;
    std::vector<uint8_t> finalCodewords_;
    std::vector<uint8_t> positionBits_;
    TMatrixLayout layout_;
    TByteMatrix candidate_;
    int penalties_[8] = {};
};
