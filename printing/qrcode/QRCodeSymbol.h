#pragma once
#include "printing/qrcode/QRCodeTypes.h"

#include <QString>
#include <cstdint>
#include <vector>

// A QR Code symbol at level L for a text; the receipt draws its consultation code with it.
// Every change of Data, Encoding or QuietZone encodes again; a failed encoding (a text
// beyond version 40) raises EQRCodeError and keeps the previous symbol.
class TQRCodeSymbol {
public:
    TQRCodeSymbol() = default;

    const QString& Data() const { return data_; }
    void setData(const QString& data);
    TQRCodeEncoding Encoding() const { return encoding_; }
    void setEncoding(TQRCodeEncoding encoding);
    int QuietZone() const { return quietZone_; }
    // Values outside 0..100 are ignored.
    void setQuietZone(int quietZone);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // Row 0 is the top; the quiet zone and anything outside the symbol are light.
    bool IsBlack(int row, int column) const;

private:
    void update();

    QString data_;
    TQRCodeEncoding encoding_ = qrAuto;
    int quietZone_ = 4;
    // The quiet zone of the symbol held, which a failed encoding leaves behind QuietZone.
    int drawnQuietZone_ = 4;
    int rows_ = 0;
    int columns_ = 0;
    int side_ = 0;
    std::vector<uint8_t> elements_;  // row by row, 1 dark
};

// The module grid of one encoding: first index column, second index row, true dark.
// Raises EQRCodeError when the text does not fit version 40.
std::vector<std::vector<bool>> GerarMatrizQRCode(const QString& text, TQRCodeEncoding encoding);
