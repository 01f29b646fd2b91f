// {"format": "pdv-prepared-report/1", "pages": [{"width": 80, "height": 120,
//   "margins": {"left": 2, "top": 2, "right": 2, "bottom": 2},
//   "items": [{"kind": "text" | "picture" | "line" | "rect", "name": "Memo1",
//     "left": 0, "top": 0, "width": 76, "height": 4,
//     "font": {"name": "Arial", "size": 8, "bold": false, "italic": false, "underline": false},
//     "lines": [{"text": "LOJA", "x": 30.1, "baseline": 2.9}],
//     "image": null | {"format": 1, "png": "<base64>"},
//     "keepAspectRatio": false, "center": false, "lineWidth": 0.2, "fill": false}]}]}
// Millimetres and points as the layout computed them: numbers are written to read back equal.
#include "printing/report/PreparedReportFile.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <stdexcept>
#include <QFile>

#include "printing/report/Report.h"

using json = nlohmann::ordered_json;

namespace {

// Compared whole when reading, so changing the number makes files written before it unreadable.
constexpr const char* kFormat = "pdv-prepared-report/1";
// The order must follow PreparedItem::Kind: writing indexes this array by the enum value, and
// reading turns the position found back into the enum.
constexpr const char* kKinds[] = {"text", "picture", "line", "rect"};

std::string utf8(const QString& s) { return s.toStdString(); }
QString text(const json& j) { return QString::fromStdString(j.get<std::string>()); }

// 1-bit pictures leave bits past their last pixel undefined: clear them, so that a picture
// loaded back is written as the same bytes.
QImage withCleanPadding(const QImage& image) {
    const int spare = image.width() % 8;
    if (image.depth() != 1 || spare == 0) return image;
    // A separate copy, so the report's own picture keeps its bits.
    QImage clean = image.copy();
    // Keeps only the used bits of each row's last byte. For a width of 10, spare is 2 and last is
    // 1: the mask is 0x03 when the lowest bit is the first pixel, 0xC0 when the highest is.
    const uchar keep = image.format() == QImage::Format_MonoLSB ? uchar((1 << spare) - 1) : uchar(0xFF << (8 - spare));
    const int last = (image.width() - 1) / 8;
    for (int y = 0; y < clean.height(); ++y) clean.scanLine(y)[last] &= keep;
    return clean;
}

// A missing picture becomes JSON null, which imageFromJson turns back into a null image. The
// QImage format number is stored beside the PNG because decoding may choose another pixel format.
json imageToJson(const QImage& source) {
    if (source.isNull()) return nullptr;
    const QImage image = withCleanPadding(source);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw EReportError(QStringLiteral("Não foi possível gravar uma imagem do relatório"));
    return json{{"format", int(image.format())}, {"png", png.toBase64().toStdString()}};
}

QImage imageFromJson(const json& j) {
    if (j.is_null()) return {};
    // With this option malformed base64 gives an empty array, which then fails to load as PNG
    // instead of yielding a damaged picture.
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(j.at("png").get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    QImage image;
    const int format = j.at("format").get<int>();
    // The number is range-checked before it is cast to QImage::Format below, since it comes
    // straight from the file.
    if (!image.loadFromData(png, "PNG") || format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        throw std::runtime_error("imagem ilegível");
    // Brings the decoded picture back to the format it had when saved, so that a 1-bit picture is
    // 1-bit again.
    return image.format() == QImage::Format(format) ? image : image.convertToFormat(QImage::Format(format));
}

// Writes every field whatever the kind, because itemFromJson requires them all: even a line
// carries a font and an image entry. A new field must be added to both functions, and files
// without it will then be refused if it is read with at().
json itemToJson(const PreparedItem& it) {
    // Created as an array, so that an item without text lines is written as [] and not as null.
    json lines = json::array();
    for (const PreparedLine& l : it.lines) lines.push_back({{"text", utf8(l.text)}, {"x", l.x}, {"baseline", l.baseline}});
    return {{"kind", kKinds[int(it.kind)]},
            {"name", utf8(it.name)},
            {"left", it.left}, {"top", it.top}, {"width", it.width}, {"height", it.height},
            {"font", {{"name", utf8(it.font.name)}, {"size", it.font.size}, {"bold", it.font.bold},
                      {"italic", it.font.italic}, {"underline", it.font.underline}}},
            {"lines", lines},
            {"image", imageToJson(it.image)},
            {"keepAspectRatio", it.keepAspectRatio}, {"center", it.center},
            {"lineWidth", it.lineWidth}, {"fill", it.fill}};
}

// at() throws when a key is missing and get_to() when a value has the wrong type, so a bad item
// never comes back half filled. preparedPagesFromBytes catches these and names the source.
PreparedItem itemFromJson(const json& j) {
    PreparedItem it;
    const std::string kind = j.at("kind").get<std::string>();
    const auto k = std::find(std::begin(kKinds), std::end(kKinds), kind);
    if (k == std::end(kKinds)) throw std::runtime_error("tipo de objeto desconhecido: " + kind);
    // "line" is found at position 2 and so becomes the third enum value.
    it.kind = PreparedItem::Kind(k - std::begin(kKinds));
    it.name = text(j.at("name"));
    j.at("left").get_to(it.left);
    j.at("top").get_to(it.top);
    j.at("width").get_to(it.width);
    j.at("height").get_to(it.height);
    const json& f = j.at("font");
    it.font.name = text(f.at("name"));
    f.at("size").get_to(it.font.size);
    f.at("bold").get_to(it.font.bold);
    f.at("italic").get_to(it.font.italic);
    f.at("underline").get_to(it.font.underline);
    for (const json& l : j.at("lines")) {
        PreparedLine pl;
        pl.text = text(l.at("text"));
        l.at("x").get_to(pl.x);
        l.at("baseline").get_to(pl.baseline);
        it.lines.push_back(std::move(pl));
    }
    it.image = imageFromJson(j.at("image"));
    j.at("keepAspectRatio").get_to(it.keepAspectRatio);
    j.at("center").get_to(it.center);
    j.at("lineWidth").get_to(it.lineWidth);
    j.at("fill").get_to(it.fill);
    return it;
}

}  // namespace

// Keys keep the order in which they are inserted here, since json is the ordered variant; together
// with the cleared padding bits this keeps the output repeatable for equal pages.
QByteArray preparedPagesToBytes(const std::vector<PreparedPage>& pages) {
    json out = json::array();
    for (const PreparedPage& p : pages) {
        json items = json::array();
        for (const PreparedItem& it : p.items) items.push_back(itemToJson(it));
        out.push_back({{"width", p.width}, {"height", p.height},
                       {"margins", {{"left", p.margins.left}, {"top", p.margins.top}, {"right", p.margins.right},
                                    {"bottom", p.margins.bottom}}},
                       {"items", items}});
    }
    return QByteArray::fromStdString(json{{"format", kFormat}, {"pages", out}}.dump(1));
}

// Pages gather in a local vector, so a failure on any page returns none of them. Parse errors,
// missing keys and the runtime errors thrown above all leave as one EReportError.
std::vector<PreparedPage> preparedPagesFromBytes(const QByteArray& bytes, const QString& source) {
    try {
        const json doc = json::parse(bytes.constData(), bytes.constData() + bytes.size());
        // is_object() comes first because value() throws on other types; a file holding just an
        // array thus gets the plain message and not the JSON library's.
        if (!doc.is_object() || doc.value("format", std::string()) != kFormat)
            throw std::runtime_error("não é um relatório preparado");
        std::vector<PreparedPage> pages;
        for (const json& jp : doc.at("pages")) {
            PreparedPage p;
            jp.at("width").get_to(p.width);
            jp.at("height").get_to(p.height);
            const json& m = jp.at("margins");
            m.at("left").get_to(p.margins.left);
            m.at("top").get_to(p.margins.top);
            m.at("right").get_to(p.margins.right);
            m.at("bottom").get_to(p.margins.bottom);
            for (const json& ji : jp.at("items")) p.items.push_back(itemFromJson(ji));
            pages.push_back(std::move(p));
        }
        return pages;
    } catch (const std::exception& e) {
        throw EReportError(QStringLiteral("Relatório preparado \"%1\" inválido: %2").arg(source, QString::fromUtf8(e.what())));
    }
}

void savePreparedReport(const Report& report, const QString& fileName) {
    // Converted before the file is opened: a picture that cannot be encoded throws while an
    // existing file is still intact.
    const QByteArray bytes = preparedPagesToBytes(report.preparedPages());
    QFile f(fileName);
    // QFile buffers what it is given, so a full disk may show only at flush(); without that test
    // the loss would go unreported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw EReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(fileName));
}

void loadPreparedReport(Report& report, const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Não foi possível abrir o relatório preparado \"%1\"").arg(fileName));
    // The assignment happens only after the whole file has been parsed, so an exception leaves the
    // report's current pages in place.
    report.preparedPages() = preparedPagesFromBytes(f.readAll(), fileName);
}
