// PDF output of prepared pages through libharu: standard fonts in WinAnsi, not embedded.
#include <hpdf.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>

#include "platform/Codec.h"
#include "printing/report/FontMetrics.h"
#include "printing/report/Report.h"

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

// The library reports through a C callback: remember the first failure and raise it once
// control is back in our code.
struct PdfStatus {
    HPDF_STATUS error = 0, detail = 0;
};

// Later errors are often consequences of the first, so only the first is kept. Nothing is thrown
// here, because an exception must not unwind through the library's C frames.
void onError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* st = static_cast<PdfStatus*>(data);
    if (st->error == 0) { st->error = error; st->detail = detail; }
}

// Owns the libharu document and frees it on every way out, including an exception in the middle of
// a page. Drawing calls go through get() unchecked; check() raises afterwards whatever onError
// recorded.
class Doc {
public:
    // status_ is declared before doc_ and so is initialised first; in the other order its
    // initialisers would wipe an error recorded during HPDF_New. If this throws, the destructor
    // does not run, and there is no document to free.
    Doc() : doc_(HPDF_New(onError, &status_)) {
        if (!doc_) throw EReportError(QStringLiteral("Erro ao gerar PDF: memória insuficiente"));
    }
    // The library frees a 1-bit picture's decode parameters only when it writes them, so a
    // document left unwritten (an export stopped half-way) is written to its stream first.
    ~Doc() {
        if (!saved_ && status_.error == 0) HPDF_SaveToStream(doc_);
        HPDF_Free(doc_);
    }
    HPDF_Doc get() const { return doc_; }
    void save() {
        // Set before writing, so that the destructor does not write a second time when check()
        // throws.
        saved_ = true;
        HPDF_SaveToStream(doc_);
        check();
    }
    void check() const {
        if (status_.error != 0)
            throw EReportError(QStringLiteral("Erro ao gerar PDF (código %1, detalhe %2)").arg(status_.error, 0, 16).arg(status_.detail));
    }

private:
    PdfStatus status_;
    HPDF_Doc doc_;
    bool saved_ = false;
};

void setInfo(HPDF_Doc doc, HPDF_InfoType type, const QString& value) {
    // An empty value leaves the entry out of the document.
    if (value.isEmpty()) return;
    // Document information strings in PDFDocEncoding agree with Windows-1252 for the letters in use.
    const QByteArray bytes = codec::toAnsi(value);
    HPDF_SetInfoAttr(doc, type, bytes.constData());
}

// Works on a 24-bit copy, so one test serves every source format. A single pixel that is neither
// pure black nor pure white makes the whole picture RGB; anti-aliased edges are enough for that.
HPDF_Image loadImage(HPDF_Doc doc, const QImage& source) {
    // Two-colour pictures (QR codes, logos) stay 1-bit; everything else goes as RGB.
    const QImage probe = source.convertToFormat(QImage::Format_RGB888);
    bool mono = true;
    for (int y = 0; y < probe.height() && mono; ++y) {
        const uchar* line = probe.constScanLine(y);
        for (int x = 0; x < probe.width() * 3; x += 3) {
            const uchar r = line[x], g = line[x + 1], b = line[x + 2];
            if (!((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255))) { mono = false; break; }
        }
    }
    if (mono) {
        const int w = probe.width(), h = probe.height();
        // Rows are padded to whole bytes: 10 pixels take 2 bytes.
        const int stride = (w + 7) / 8;
        // In 1-bit gray 0 is black, so the buffer starts black and only white pixels set a bit,
        // leftmost pixel in the highest bit. Pixel x = 9 goes to byte 1 with mask 0x80 >> 1 =
        // 0x40.
        QByteArray bits(stride * h, '\0');
        for (int y = 0; y < h; ++y) {
            const uchar* line = probe.constScanLine(y);
            for (int x = 0; x < w; ++x)
                if (line[x * 3] == 255) bits[y * stride + x / 8] = char(uchar(bits[y * stride + x / 8]) | (0x80 >> (x % 8)));
        }
        return HPDF_LoadRawImageFromMem(doc, reinterpret_cast<const HPDF_BYTE*>(bits.constData()), HPDF_UINT(w), HPDF_UINT(h),
                                        HPDF_CS_DEVICE_GRAY, 1);
    }
    QByteArray rgb;
    rgb.reserve(probe.width() * probe.height() * 3);
    // Rows are copied one by one because QImage pads scan lines to four bytes: 5 pixels use 15
    // bytes of a 16-byte line, and the library expects them without the gap.
    for (int y = 0; y < probe.height(); ++y) rgb.append(reinterpret_cast<const char*>(probe.constScanLine(y)), probe.width() * 3);
    return HPDF_LoadRawImageFromMem(doc, reinterpret_cast<const HPDF_BYTE*>(rgb.constData()), HPDF_UINT(probe.width()),
                                    HPDF_UINT(probe.height()), HPDF_CS_DEVICE_RGB, 8);
}

// The picture's rectangle inside its frame (millimetres, relative to the frame).
void pictureRect(const PreparedItem& it, double& x, double& y, double& w, double& h) {
    // Starts from the full frame and shrinks one side to keep the ratio. A square picture in a 40
    // x 20 frame has ratio 1 against 2, so w becomes 20; centred, it lands at x = 10, y = 0.
    // Without keepAspectRatio it fills the frame and centring moves nothing.
    x = 0; y = 0; w = it.width; h = it.height;
    if (it.keepAspectRatio && it.image.width() > 0 && it.image.height() > 0) {
        const double ratio = double(it.image.width()) / it.image.height();
        if (w / h > ratio) w = h * ratio;
        else h = w / ratio;
    }
    if (it.center) { x = (it.width - w) / 2; y = (it.height - h) / 2; }
}

}  // namespace

// Gives the QPainter output the same rectangle, so pictures land alike on screen and in the PDF.
void reportPictureRect(const PreparedItem& it, double& x, double& y, double& w, double& h) { pictureRect(it, x, y, w, h); }

// Draws all pages into an in-memory document and returns its bytes. Library failures surface only
// at the checks after the page loop, as one EReportError.
QByteArray Report::pdfBytes(const PdfInfo& info, ReportProgress* progress) const {
    ReportProgressScope status(progress, ReportStage::Exporting);
    Doc doc;
    HPDF_Doc d = doc.get();
    HPDF_SetCompressionMode(d, HPDF_COMP_ALL);
    setInfo(d, HPDF_INFO_AUTHOR, info.author);
    setInfo(d, HPDF_INFO_CREATOR, info.creator);
    setInfo(d, HPDF_INFO_PRODUCER, info.producer);
    setInfo(d, HPDF_INFO_TITLE, info.title);
    setInfo(d, HPDF_INFO_SUBJECT, info.subject);
    setInfo(d, HPDF_INFO_KEYWORDS, info.keywords);
    int y, mo, da, h, mi, s, ms;
    DecodeDateTime(Now(), y, mo, da, h, mi, s, ms);
    HPDF_Date date{y, mo, da, h, mi, s, 'Z', 0, 0};
    HPDF_SetInfoDateAttr(d, HPDF_INFO_CREATION_DATE, date);

    // Font handles belong to this document, so they are kept per call and cannot come from the
    // metrics document.
    QHash<QByteArray, HPDF_Font> fonts;
    auto font = [&](const char* name) {
        auto it = fonts.find(QByteArray(name));
        if (it == fonts.end()) it = fonts.insert(QByteArray(name), HPDF_GetFont(d, name, "WinAnsiEncoding"));
        return *it;
    };

    for (const PreparedPage& p : prepared_) {
        // The element's address gives its index in the contiguous vector; progress counts from 1.
        status.step(int(&p - prepared_.data()) + 1, int(prepared_.size()));
        HPDF_Page page = HPDF_AddPage(d);
        HPDF_Page_SetWidth(page, HPDF_REAL(p.width * kPtPerMm));
        HPDF_Page_SetHeight(page, HPDF_REAL(p.height * kPtPerMm));
        const double pageH = p.height;
        auto X = [&](double mm) { return HPDF_REAL((p.margins.left + mm) * kPtPerMm); };
        // PDF measures upwards from the sheet's bottom edge, the layout downwards from the top
        // margin. On a 120 mm page with a 2 mm margin, 10 mm becomes 108 mm, about 306.1 pt.
        auto Y = [&](double mm) { return HPDF_REAL((pageH - p.margins.top - mm) * kPtPerMm); };
        for (const PreparedItem& it : p.items) {
            switch (it.kind) {
            case PreparedItem::Kind::Text: {
                const StandardFont sf = standardFont(it.font);
                HPDF_Page_BeginText(page);
                HPDF_Page_SetFontAndSize(page, font(sf.pdfName), HPDF_REAL(it.font.size));
                // Set even at 100 per cent: the scaling outlives the text object, so text after a
                // narrow font would stay narrow.
                HPDF_Page_SetHorizontalScalling(page, HPDF_REAL(sf.hScale));
                for (const PreparedLine& l : it.lines) {
                    const QByteArray bytes = codec::toAnsi(l.text);
                    HPDF_Page_TextOut(page, X(it.left + l.x), Y(it.top + l.baseline), bytes.constData());
                }
                HPDF_Page_EndText(page);
                // PDF allows no path drawing inside a text object, so underlines follow in a
                // second pass after EndText.
                if (it.font.underline) {
                    HPDF_Page_SetLineWidth(page, HPDF_REAL(it.font.size / 18));
                    for (const PreparedLine& l : it.lines) {
                        // Includes the horizontal scaling, so the line ends where the text does.
                        const double w = fontmetrics::textWidth(l.text, it.font);
                        // A tenth of the font size below the baseline: 0.9 pt, or 0.3175 mm, for 9
                        // pt. The stroke above is then 0.5 pt wide.
                        const double uy = it.top + l.baseline + it.font.size * 0.1 * fontmetrics::kMmPerPt;
                        HPDF_Page_MoveTo(page, X(it.left + l.x), Y(uy));
                        HPDF_Page_LineTo(page, X(it.left + l.x + w), Y(uy));
                        HPDF_Page_Stroke(page);
                    }
                }
                break;
            }
            case PreparedItem::Kind::Picture: {
                double x, yy, w, h2;
                pictureRect(it, x, yy, w, h2);
                HPDF_Image img = loadImage(d, it.image);
                // The library places a picture by its lower left corner, hence the bottom edge, yy
                // + h2.
                HPDF_Page_DrawImage(page, img, X(it.left + x), Y(it.top + yy + h2), HPDF_REAL(w * kPtPerMm), HPDF_REAL(h2 * kPtPerMm));
                break;
            }
            case PreparedItem::Kind::Line:
                HPDF_Page_SetLineWidth(page, HPDF_REAL(it.lineWidth * kPtPerMm));
                HPDF_Page_MoveTo(page, X(it.left), Y(it.top));
                HPDF_Page_LineTo(page, X(it.left + it.width), Y(it.top + it.height));
                HPDF_Page_Stroke(page);
                break;
            case PreparedItem::Kind::Rect:
                HPDF_Page_SetLineWidth(page, HPDF_REAL(it.lineWidth * kPtPerMm));
                // Also anchored at the lower left corner, so the height is added to the top.
                HPDF_Page_Rectangle(page, X(it.left), Y(it.top + it.height), HPDF_REAL(it.width * kPtPerMm), HPDF_REAL(it.height * kPtPerMm));
                if (it.fill) HPDF_Page_FillStroke(page);
                else HPDF_Page_Stroke(page);
                break;
            }
        }
    }
    // Raises drawing errors before anything is written; the destructor then skips its own write
    // too.
    doc.check();
    doc.save();
    HPDF_UINT32 size = HPDF_GetStreamSize(d);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    // Reading must start at the beginning of the stream that save() has just filled.
    HPDF_ResetStream(d);
    HPDF_ReadFromStream(d, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    // The read call puts the number of bytes it delivered back into size.
    out.truncate(qsizetype(size));
    return out;
}

void Report::exportPdf(const QString& fileName, const PdfInfo& info, ReportProgress* progress) const {
    // Built in full before the file is opened, so a failed export does not truncate an existing
    // file.
    const QByteArray bytes = pdfBytes(info, progress);
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw EReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(fileName));
}
