/*
 * Keeps a copy of the last encoded module grid and answers queries about single modules from it. A
 * setter ignores an unchanged value and otherwise calls update, which encodes through the calling
 * thread's shared encoder and result buffer. Because IsBlack reads only the symbol's own copy,
 * later encodings on the thread do not disturb it.
 */
#include "printing/qrcode/QRCodeSymbol.h"

#include "printing/qrcode/Encoder.h"

#include <cstring>

namespace {

// The result buffer of the calling thread, reused from one encoding to the next.
TQRCode& threadResult() {
    thread_local TQRCode result;
    return result;
}

}  // namespace

void TQRCodeSymbol::setData(const QString& data) {
    if (data == data_) return;
    data_ = data;
    update();
}

void TQRCodeSymbol::setEncoding(TQRCodeEncoding encoding) {
    if (encoding == encoding_) return;
    encoding_ = encoding;
    update();
}

void TQRCodeSymbol::setQuietZone(int quietZone) {
    if (quietZone == quietZone_ || quietZone < 0 || quietZone > 100) return;
    quietZone_ = quietZone;
    update();
}

void TQRCodeSymbol::update() {
    TQRCode& qr = threadResult();
    // Runs before the fields below are assigned, so an exception leaves the previous modules, size
    // and drawn quiet zone consistent with each other.
    TEncoder::ForThisThread().Encode(data_, encoding_, qr);
    side_ = qr.Matrix.Width();
    elements_.resize(static_cast<size_t>(side_) * side_);
    std::memcpy(elements_.data(), qr.Matrix.Bytes(), elements_.size());
    drawnQuietZone_ = quietZone_;
    // A 21-module symbol with a quiet zone of 4 gives 29 rows.
    rows_ = side_ + 2 * quietZone_;
    columns_ = rows_;
}

bool TQRCodeSymbol::IsBlack(int row, int column) const {
    // 64-bit so that no argument can overflow
    const long long r = static_cast<long long>(row) - drawnQuietZone_;
    const long long c = static_cast<long long>(column) - drawnQuietZone_;
    if (r < 0 || c < 0 || r >= side_ || c >= side_) return false;
    return elements_[static_cast<size_t>(r * side_ + c)] != 0;
}

std::vector<std::vector<bool>> GerarMatrizQRCode(const QString& text, TQRCodeEncoding encoding) {
    TQRCode qr;
    TEncoder::ForThisThread().Encode(text, encoding, qr);
    const int side = qr.Matrix.Width();
    std::vector<std::vector<bool>> grid(static_cast<size_t>(side), std::vector<bool>(static_cast<size_t>(side)));
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) grid[x][y] = qr.Matrix.Get(x, y) == 1;
    return grid;
}
