// nfce-tool qr: the module grid of a text as "0"/"1" rows (dark = 1), or as a PNG.
#include "printing/qrcode/QRCodeSymbol.h"
#include "tools/nfce-tool/Command.h"

#include <QImage>
#include <cstdio>
#include <vector>

namespace {

int runQr(const QStringList& args);

const Command kQr{"qr",
                  "TEXT [--encoding qrAuto|qrNumeric|qrAlphanumeric|qrISO88591|qrUTF8BOM|qrUTF8NoBOM] [--quiet N] "
                  "[--png FILE --scale PIXELS]",
                  runQr};
const Command::Registrar kRegister(kQr);

// Names must match exactly, case included. On an unknown name encoding is left unchanged.
bool parseEncoding(const QString& name, TQRCodeEncoding& encoding) {
    static const struct { const char* name; TQRCodeEncoding value; } kNames[] = {
        {"qrAuto", qrAuto},         {"qrNumeric", qrNumeric},     {"qrAlphanumeric", qrAlphanumeric},
        {"qrISO88591", qrISO88591}, {"qrUTF8NoBOM", qrUTF8NoBOM}, {"qrUTF8BOM", qrUTF8BOM},
    };
    for (const auto& n : kNames)
        if (name == QLatin1String(n.name)) {
            encoding = n.value;
            return true;
        }
    return false;
}

int runQr(const QStringList& args) {
    QString text, png;
    bool haveText = false;
    TQRCodeEncoding encoding = qrAuto;
    // -1 means that no quiet zone was asked for and ends up as 4 modules, as any value outside 0
    // to 100 does.
    int quiet = -1, scale = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option in last place has no value and falls through to the "unknown or incomplete
        // option" branch.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--encoding") && hasValue) {
            if (!parseEncoding(args[++i], encoding)) return usageError(kQr, "unknown encoding " + args[i]);
        } else if (a == QLatin1String("--quiet") && hasValue) {
            quiet = args[++i].toInt(&ok);
            if (!ok) return usageError(kQr, "--quiet needs a whole number");
        } else if (a == QLatin1String("--png") && hasValue) {
            png = args[++i];
        } else if (a == QLatin1String("--scale") && hasValue) {
            scale = args[++i].toInt(&ok);
            if (!ok || scale < 1 || scale > 100) return usageError(kQr, "--scale needs a number from 1 to 100");
        } else if (a.startsWith(QLatin1String("--"))) {
            // Only a double dash marks an option, so a text such as "-5" is accepted.
            return usageError(kQr, "unknown or incomplete option " + a);
        } else if (!haveText) {
            text = a;
            // A flag of its own lets an empty argument count as the text, and a second one be
            // refused.
            haveText = true;
        } else {
            return usageError(kQr, "more than one text");
        }
    }
    if (!haveText) return usageError(kQr, "no text");

    // Like the symbol: a quiet zone outside 0..100 is ignored.
    const int qz = quiet >= 0 && quiet <= 100 ? quiet : 4;
    std::vector<std::vector<bool>> grid;
    try {
        grid = GerarMatrizQRCode(text, encoding);
    } catch (const Exception& e) {
        std::fprintf(stderr, "nfce-tool qr: %s\n", e.what());
        return 1;
    }
    const int side = static_cast<int>(grid.size());
    // The quiet zone is added on both sides: 21 modules with a zone of 4 give 29.
    const int size = side + 2 * qz;
    // Takes positions in the full square, quiet zone included, and shifts them into the grid. With
    // a zone of 4, (4, 4) reads grid[0][0], while (3, 4) gives row -1 and is light. The range
    // checks must come before the access, and the grid is indexed by column first, then row.
    auto dark = [&](int row, int column) {
        const int r = row - qz, c = column - qz;
        return r >= 0 && c >= 0 && r < side && c < side && grid[c][r];
    };

    if (png.isEmpty()) {
        QByteArray line;
        for (int r = 0; r < size; ++r) {
            line.clear();
            for (int c = 0; c < size; ++c) line += dark(r, c) ? '1' : '0';
            line += '\n';
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        }
        return 0;
    }
    // Each module becomes a square of scale x scale pixels: 29 modules at scale 10 give 290 pixels
    // a side. Dividing by scale leads back to the module, so pixels 0 to 9 all show module 0.
    QImage image(size * scale, size * scale, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        // QImage may pad its rows, so the start of each one is asked for instead of computed from
        // the width.
        uchar* px = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) px[x] = dark(y / scale, x / scale) ? 0 : 255;
    }
    if (!image.save(png, "PNG")) {
        std::fprintf(stderr, "nfce-tool qr: cannot write %s\n", png.toUtf8().constData());
        return 1;
    }
    return 0;
}

}  // namespace
