/*
 * Runs the report engine end to end: templates are loaded from JSON, datasets are bound, pages are
 * prepared, and the result is checked as prepared items, rendered images or PDF bytes. Prepared
 * pages are the hinge, because rendering and export read them rather than the data, so a change to
 * rows, variables or pictures shows only after another prepare. PDF content is read back with the
 * poppler command line tools, and QR codes are decoded from the rendered pages, so text and
 * pictures are judged from outside the engine. Later tests cover picture reading, template errors,
 * the expression language and line wrapping without the receipt template. Dates come from a fake
 * clock, which keeps expected texts and bytes repeatable.
 */
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "printing/report/Picture.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportFormat.h"
#include "tests/printing/report/ReportFixture.h"

using namespace reporttest;

namespace {

// The macro must expand to a string literal, since the path is formed by joining adjacent literals
// at compile time.
const QString kReceipt = QStringLiteral(PDV_TEST_DIR "/receipt.fr3");

class ReportOutput : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The clock is replaced before anything is prepared or exported, because both the printed
        // issue time and the PDF bytes depend on it.
        setCurrentClock(&clock);
        report.loadFromFile(kReceipt);
        data.bind(report);
    }
    // Returns the full path so that a call can stand directly in the argument list of an external
    // tool. It exports whatever the last prepare left in the report.
    QString pdf(const QString& name, const PdfInfo& info = {}) {
        report.exportPdf(path(name), info);
        return path(name);
    }
    QString textOf(const QString& file) { return run("pdftotext", {"-layout", file, "-"}); }
    // 5 April 2026, 14:03:09 and 45 ms. The milliseconds are below 100 on purpose of the check for
    // padding: they must print as .045, not .45.
    FakeClock clock{EncodeDateTime(2026, 4, 5, 14, 3, 9, 45)};
    Report report;
    ReceiptData data;
};

TEST_F(ReportOutput, PdfCarriesMetadataStandardFontsAndFormattedTexts) {
    ASSERT_TRUE(report.prepare());
    const PdfInfo info{"Autor X", "Criador Y", "Produtor Z", QString::fromUtf8("Nota Fiscal Eletrônica"), "Assunto", "Chaves"};
    const QString file = pdf("a.pdf", info);
    const QString meta = run("pdfinfo", {file});
    // pdfinfo pads its labels to a column, so each pattern accepts any run of blanks between label
    // and value.
    for (const char* line : {"Author:\\s+Autor X", "Creator:\\s+Criador Y", "Producer:\\s+Produtor Z",
                             "Title:\\s+Nota Fiscal Eletrônica", "Subject:\\s+Assunto", "Keywords:\\s+Chaves"})
        EXPECT_TRUE(meta.contains(QRegularExpression(QString::fromUtf8(line)))) << line << "\n" << meta.toStdString();

    // The first two lines of pdffonts are the column titles and a row of dashes; mid(2) leaves one
    // line per font.
    const QStringList fonts = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts) {
        // The three "no" columns are embedded, subset and Unicode map. The report therefore relies
        // on the viewer's standard Helvetica, and accented text must fit the WinAnsi encoding.
        EXPECT_TRUE(f.contains(QRegularExpression("^Helvetica(-Bold)?\\s+Type 1\\s+WinAnsi\\s+no\\s+no\\s+no"))) << f.toStdString();
    }
    const QString text = textOf(file);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Ação de venda"))) << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL R$ 1.234,50")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 PRODUTO 1")) << text.toStdString();
    EXPECT_TRUE(text.contains("617,25"));
    EXPECT_TRUE(text.contains("Emitida em 05/04/2026 14:03:09.045 SEM NFE")) << text.toStdString();

    // Same input, same date: the same bytes.
    EXPECT_EQ(report.pdfBytes(info), report.pdfBytes(info));
    // The pages are not prepared again, so a difference from a.pdf can come only from a time read
    // during export itself.
    clock.advance(1000);
    EXPECT_NE(report.pdfBytes(info), testsupport::TempDirTest::readFile("a.pdf"));
}

TEST_F(ReportOutput, EachLineBreakFormStartsOneLine) {
    ASSERT_TRUE(report.prepare());
    const PreparedPage& p = report.preparedPages().at(0);
    const auto it = std::find_if(p.items.begin(), p.items.end(), [](const PreparedItem& i) { return i.name == "Endereco"; });
    // Stops the test before the iterator is dereferenced if the item is not on the page.
    ASSERT_NE(it, p.items.end());
    QStringList lines;
    for (const auto& l : it->lines) lines << l.text;
    // The whole list is compared, so a two-character break taken as two breaks would show up as an
    // empty string between two entries.
    EXPECT_EQ(lines, (QStringList{"RUA A, 10", "CENTRO", QString::fromUtf8("SÃO PAULO"), "SP", "CEP 01000-000"}));
    // The stretched address pushes what lies below it down.
    const auto line = std::find_if(p.items.begin(), p.items.end(), [](const PreparedItem& i) { return i.name == "Linha1"; });
    // The 0.01 mm absorbs floating-point error where the lower object starts exactly at the bottom
    // of the address.
    EXPECT_GT(line->top, it->top + it->height - 0.01);
}

TEST_F(ReportOutput, QrPicturePrintedAt203DpiDecodes) {
    const QByteArray payload = "https://exemplo.fazenda.gov.br/nfce?p=35260412345678000195650010000000011000000019|2|1|1|ABC";
    report.findObject("ImgQrCode")->setBitmap(qrImage(payload));
    ASSERT_TRUE(report.prepare());
    // 203 dpi is the usual resolution of thermal receipt printers, about 8 dots per millimetre, so
    // the code has to stay readable on that coarse grid.
    const QImage page = report.renderPage(0, 203);
    ASSERT_TRUE(page.save(path("page.png")));
    EXPECT_EQ(decodeQr(path("page.png")), payload);
    // The PDF keeps the picture one bit deep.
    const QString list = run("pdfimages", {"-list", pdf("qr.pdf")});
    // These columns of pdfimages are colour space, components and bits per component: grey, one,
    // one.
    EXPECT_TRUE(list.contains(QRegularExpression("gray\\s+1\\s+1"))) << list.toStdString();
}

TEST_F(ReportOutput, AppendedDocumentsKeepTheirOwnTextsAndPictures) {
    ReportObject* qr = report.findObject("ImgQrCode");
    QImage first = qrImage("PRIMEIRO");
    qr->setBitmap(first);
    ASSERT_TRUE(report.prepare());
    first.fill(0);  // the report holds its own copy
    data.emitente.first();
    data.emitente.edit();
    data.emitente["XNome"].setString("SEGUNDA LOJA");
    data.emitente.post();
    qr->setBitmap(qrImage("SEGUNDO"));
    // The inner quotes belong to the value: they make it a string literal in the report's
    // expression syntax rather than a name to look up.
    report.setVariable("PossuiNFe", "'S'");
    // Passing true adds the new page behind the existing one. Page 0 must keep the first shop
    // name, variable and picture although all three have changed since.
    ASSERT_TRUE(report.prepare(true));
    ASSERT_EQ(report.preparedPages().size(), 2u);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(report.renderPage(i, 203).save(path(QStringLiteral("p%1.png").arg(i))));
    EXPECT_EQ(decodeQr(path("p0.png")), "PRIMEIRO");
    EXPECT_EQ(decodeQr(path("p1.png")), "SEGUNDO");
    // pdftotext ends each page with a form feed, so two pages split into three pieces with an
    // empty last one. That is why the size check is "at least 2".
    const QStringList pages = textOf(pdf("two.pdf")).split('\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("LOJA EXEMPLO LTDA") && pages[0].contains("SEM NFE"));
    EXPECT_TRUE(pages[1].contains("SEGUNDA LOJA") && pages[1].contains("COM NFE") && !pages[1].contains("EXEMPLO"));
    // A fresh preparation starts over.
    ASSERT_TRUE(report.prepare());
    // Without the argument, prepare drops the two pages collected so far and leaves one.
    EXPECT_EQ(report.preparedPages().size(), 1u);
}

TEST_F(ReportOutput, HiddenObjectsAndBandsLeaveNoTrace) {
    // Two ways of hiding are covered: this flag is set before preparation, while the band
    // ChildTitulo is switched off from inside the callback.
    report.findObject("Memo25")->visible = false;
    QStringList seen;
    // Called during prepare for bands as well as objects, before the component is laid out, so a
    // change made here still affects the page being built. The component is a handle: it can be
    // const and still change what it refers to.
    report.onBeforePrint = [&](const ReportComponent& c) {
        seen << c.name();
        if (c.name() == "ChildTitulo") c.setVisible(false);
        if (c.name() == "ImgQrCode") c.object->setBitmap(qrImage("X"));  // painted at print time
    };
    ASSERT_TRUE(report.prepare());
    const QString text = textOf(pdf("h.pdf"));
    EXPECT_FALSE(text.contains(QString::fromUtf8("CONTINGÊNCIA")));
    EXPECT_FALSE(text.contains(QString::fromUtf8("Ação")));
    // The text checks alone would miss an item that was kept but drawn empty, so the prepared
    // items are searched by name too.
    for (const PreparedItem& i : report.preparedPages()[0].items) {
        EXPECT_NE(i.name, "Memo25");
        EXPECT_NE(i.name, "Titulo");
    }
    EXPECT_TRUE(seen.contains("Memo25"));  // asked, then left out
    // Components are found whatever the case of the name.
    ASSERT_TRUE(report.findComponent("childtitulo"));
    // A component is either a band, with no object behind it, or an object that knows the band it
    // sits in. An unknown name gives a result that tests as false.
    EXPECT_EQ(report.findComponent("ChildTitulo")->object, nullptr);
    EXPECT_EQ(report.findComponent("Memo25")->band, report.findBand("Rodape"));
    EXPECT_FALSE(report.findComponent("ValorTributos"));
    EXPECT_TRUE(seen.contains("ImgQrCode"));
    ASSERT_TRUE(report.renderPage(0, 203).save(path("h.png")));
    EXPECT_EQ(decodeQr(path("h.png")), "X");
}

TEST_F(ReportOutput, MarginsCanBeChangedAfterPreparation) {
    ASSERT_TRUE(report.prepare());
    // Returns the first pixel row from the top that holds a pixel darker than mid grey, or -1 for
    // a blank page. It renders anew on each call, so it sees the margins as they are at that
    // moment.
    auto firstInk = [&] {
        const QImage img = report.renderPage(0, 96);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) return y;
        return -1;
    };
    const int before = firstInk();
    EXPECT_DOUBLE_EQ(report.preparedPages()[0].margins.top, 2);
    report.preparedPages()[0].margins.top = 12;
    // The top margin grows from 2 to 12 mm, and 10 mm at 96 dpi is about 37.8 pixels. Two pixels
    // of slack cover rounding in both renderings.
    EXPECT_NEAR(firstInk() - before, 10 * 96 / 25.4, 2);
}

// ---------------------------------------------------------------------------------------------

class Paging : public ::testing::Test {
protected:
    void SetUp() override {
        rows.addField("Status", FieldType::String, 20);
        rows.addField("Vendedor", FieldType::String, 20);
        rows.addField("Valor", FieldType::Float);
        rows.createDataSet();
        // Group breaks depend on the order of the rows. BIA ends the first status and starts the
        // second, so the inner group's value stays the same across an outer break and must still
        // print its header again.
        const char* list[][2] = {{"AUTORIZADO", "ANA"}, {"AUTORIZADO", "ANA"}, {"AUTORIZADO", "BIA"}, {"CANCELADO", "BIA"}};
        for (auto& r : list) {
            rows.append();
            rows["Status"].setString(r[0]);
            rows["Vendedor"].setString(r[1]);
            rows["Valor"].setFloat(10);
            rows.post();
        }
        report.addDataset("frxDBDataset1", &rows);
    }
    // One list per page, with the texts in the order in which the items were placed. Items without
    // text lines, such as pictures, add nothing.
    std::vector<QStringList> pageTexts() {
        std::vector<QStringList> out;
        for (const PreparedPage& p : report.preparedPages()) {
            QStringList t;
            for (const PreparedItem& i : p.items)
                for (const PreparedLine& l : i.lines) t << l.text;
            out.push_back(t);
        }
        return out;
    }
    // Declared before the report, which is given its address, so the table is destroyed after the
    // report.
    MemTable rows;
    Report report;
};

TEST_F(Paging, GroupsHeadersFootersAndPageBreaks) {
    // Both group headers name the data band D, and the one listed first is the outer group. The
    // group footer instead names its header, G1. G2 has no footer, so nothing prints when only the
    // seller changes.
    report.loadFromText(R"({"format": "pdv-report/1", "pages": [{"width": 100, "height": 40,
      "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}, "bands": [
      {"type": "pageHeader", "name": "PH", "height": 5, "objects": [{"type": "text", "name": "t1", "left": 0, "top": 0, "width": 90, "height": 5, "text": "Cabeçalho"}]},
      {"type": "groupHeader", "name": "G1", "dataBand": "D", "condition": "frxDBDataset1.Status", "height": 5,
       "objects": [{"type": "text", "name": "t2", "left": 0, "top": 0, "width": 90, "height": 5, "text": "S:[frxDBDataset1.Status]"}]},
      {"type": "groupHeader", "name": "G2", "dataBand": "D", "condition": "frxDBDataset1.Vendedor", "height": 5,
       "objects": [{"type": "text", "name": "t3", "left": 0, "top": 0, "width": 90, "height": 5, "text": "V:[frxDBDataset1.Vendedor]"}]},
      {"type": "data", "name": "D", "dataset": "frxDBDataset1", "height": 5,
       "objects": [{"type": "text", "name": "t4", "left": 0, "top": 0, "width": 90, "height": 5, "text": "[Line#]"}]},
      {"type": "groupFooter", "name": "GF1", "dataBand": "G1", "height": 5,
       "objects": [{"type": "text", "name": "t5", "left": 0, "top": 0, "width": 90, "height": 5, "text": "fim [frxDBDataset1.Status]"}]},
      {"type": "pageFooter", "name": "PF", "height": 5, "objects": [{"type": "text", "name": "t6", "left": 0, "top": 0, "width": 90, "height": 5, "text": "Page [Page#] of [TotalPages#]"}]}
    ]}]})");
    ASSERT_TRUE(report.prepare());
    const auto pages = pageTexts();
    QStringList all;
    for (const auto& p : pages) all << p;
    // Page headers and footers are taken out so the body reads as one sequence, wherever the page
    // breaks fall.
    all.removeAll(QString::fromUtf8("Cabeçalho"));
    all.removeIf([](const QString& s) { return s.startsWith("Page "); });
    // [Line#] counts on through the groups, from 1 to 4, and does not restart at a group header.
    // The group footer still shows the status of the group that ended, although the next row
    // already has another one.
    EXPECT_EQ(all, (QStringList{"S:AUTORIZADO", "V:ANA", "1", "2", "V:BIA", "3", "fim AUTORIZADO", "S:CANCELADO", "V:BIA", "4", "fim CANCELADO"}));
    // 30 mm of room minus header and footer: four bands a page.
    ASSERT_EQ(pages.size(), 3u);
    // The eleven body bands checked above fill the pages as 4 + 4 + 3. Page 1 must already say "of
    // 3", so the total is filled in only once the last page is known.
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].first(), QString::fromUtf8("Cabeçalho"));
        EXPECT_EQ(pages[i].last(), QStringLiteral("Page %1 of 3").arg(i + 1));
    }
    // Filtered rows print as filtered.
    rows.setFilter("Status='CANCELADO'");
    rows.setFiltered(true);
    ASSERT_TRUE(report.prepare());
    // One row needs the two group headers, the row itself and the group footer: four bands,
    // exactly one full page.
    EXPECT_EQ(pageTexts().size(), 1u);
}

// The card voucher: one block per card payment of the sale, cash rows filtered out.
TEST(ReportVoucher, OneBlockPerCardPayment) {
    MemTable pag;
    pag.addField("id", FieldType::Integer);
    pag.addField("Nome", FieldType::String, 30);
    pag.addField("Bandeira", FieldType::String, 30);
    pag.addField("Valor", FieldType::Float);
    pag.addField("Autorizacao", FieldType::String, 20);
    pag.addField("Parcelas", FieldType::Integer);
    pag.addField("Rede", FieldType::String, 20);
    pag.addField("NumeroNFCE", FieldType::Integer);
    pag.createDataSet();
    // Name, card brand and authorisation code. The cash row comes first so that the filter has to
    // skip the row the table would otherwise start on.
    const char* rows[][3] = {{"DINHEIRO", "", ""}, {"CARTÃO DE CRÉDITO", "VISA", "123456"}, {"CARTÃO DE DÉBITO", "ELO", "654321"}};
    int id = 0;
    for (auto& r : rows) {
        pag.append();
        // The increment here is what the later lines of the loop use. The second row gets id 2,
        // value 1234.5 * 2 = 2469.00 and 2 - 1 = 1 instalment; the third gets 3703.50 and 2.
        pag["id"].setInteger(++id);
        pag["Nome"].setString(QString::fromUtf8(r[0]));
        pag["Bandeira"].setString(QString::fromUtf8(r[1]));
        pag["Autorizacao"].setString(QString::fromUtf8(r[2]));
        pag["Valor"].setFloat(1234.5 * id);
        pag["Parcelas"].setInteger(id - 1);
        pag["Rede"].setString("REDE");
        pag["NumeroNFCE"].setInteger(77);
        pag.post();
    }
    // The filter spells the field in lower case although it was added as "Nome". The pattern keeps
    // both card rows and drops DINHEIRO.
    pag.setFilter("nome like 'CA%'");
    pag.setFiltered(true);
    Report r;
    r.addDataset("frxDBDataset1", &pag);
    // Inside the raw string, \n is a JSON escape, so Memo1 becomes three prepared lines. The
    // template also covers a quoted field name and a bracketed field nested inside a Format call.
    r.loadFromText(R"({"format": "pdv-report/1", "pages": [{"width": 74, "height": 306, "margins": {"left": 1, "top": 1, "right": 1, "bottom": 1},
      "bands": [{"type": "data", "name": "MasterData1", "dataset": "frxDBDataset1", "height": 51, "objects": [
        {"type": "text", "name": "Memo1", "left": 0, "top": 4.6, "width": 72, "height": 11, "align": "center", "font": {"name": "Arial Narrow", "size": 8.25},
         "text": "COMPROVANTE NÃO FISCAL VINCULADO\nTEF CRÉDITO/DÉBITO\nVIA DO CLIENTE"},
        {"type": "text", "name": "Memo3", "left": 0, "top": 22.6, "width": 72, "height": 5, "align": "center", "font": {"size": 6.75},
         "text": "Número da NFC-e: [frxDBDataset1.\"NumeroNFCE\"]"},
        {"type": "text", "name": "Memo6", "left": 0, "top": 32.6, "width": 72, "height": 5, "align": "center", "font": {"size": 6.75},
         "text": "[frxDBDataset1.Rede] : [frxDBDataset1.Bandeira] NSU: [frxDBDataset1.Autorizacao] Parcela(s): [frxDBDataset1.Parcelas]"},
        {"type": "text", "name": "Memo8", "left": 0, "top": 42.5, "width": 72, "height": 5, "align": "center", "font": {"size": 6.75},
         "text": "Valor: [Format('%2.2m', [frxDBDataset1.Valor])]"}]}]}]})");
    ASSERT_TRUE(r.prepare());
    // The page has 306 - 2 = 304 mm between its margins, so two blocks of 51 mm fit on one.
    ASSERT_EQ(r.preparedPages().size(), 1u);
    QStringList texts;
    for (const PreparedItem& i : r.preparedPages()[0].items)
        for (const PreparedLine& l : i.lines) texts << l.text;
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("COMPROVANTE NÃO FISCAL VINCULADO"), QString::fromUtf8("TEF CRÉDITO/DÉBITO"), "VIA DO CLIENTE",
                                  QString::fromUtf8("Número da NFC-e: 77"), "REDE : VISA NSU: 123456 Parcela(s): 1", "Valor: R$ 2.469,00",
                                  QString::fromUtf8("COMPROVANTE NÃO FISCAL VINCULADO"), QString::fromUtf8("TEF CRÉDITO/DÉBITO"), "VIA DO CLIENTE",
                                  QString::fromUtf8("Número da NFC-e: 77"), "REDE : ELO NSU: 654321 Parcela(s): 2", "Valor: R$ 3.703,50"}));
    // Lifting the filter again gives every row back for the next sale.
    pag.setFiltered(false);
    EXPECT_EQ(pag.recordCount(), 3);
}

TEST(ReportPicture, ReadsItsImageFromABlobField) {
    MemTable params;
    params.addField("LogoCarregado", FieldType::Blob);
    params.createDataSet();
    QByteArray bmp;
    {
        // The writing buffer lives in its own scope, so it is closed before another buffer reads
        // the same bytes from the start.
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        qrImage("LOGO").save(&b, "BMP");
    }
    QBuffer in(&bmp);
    in.open(QIODevice::ReadOnly);
    params.append();
    // The stream goes into the record being appended, so it has to be loaded between append and
    // post.
    params["LogoCarregado"].loadFromStream(in);
    params.post();
    Report r;
    r.addDataset("Parametros", &params);
    // The band names no dataset. The picture still finds its bytes through dataField, which gives
    // the dataset and the field.
    r.loadFromText(R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 60, "bands": [{"type": "data", "name": "B", "height": 50,
        "objects": [{"type": "picture", "name": "ImgLogo", "left": 10, "top": 5, "width": 40, "height": 40, "dataField": "Parametros.LogoCarregado"}]}]}]})");
    ASSERT_TRUE(r.prepare());
    QTemporaryDir dir;
    const QString file = dir.filePath("logo.png");
    ASSERT_TRUE(r.renderPage(0, 203).save(file));
    EXPECT_EQ(decodeQr(file), "LOGO");
    // No bytes, no picture.
    params.emptyDataSet();
    ASSERT_TRUE(r.prepare());
    // The page itself remains; only the picture item is left out, instead of an empty frame or a
    // failed preparation.
    EXPECT_TRUE(r.preparedPages()[0].items.empty());
}

// A 64 x 64 BMP of 8-bit run-length rows, one colour per row: its compressed size is in its header.
QByteArray rleBmp() {
    QByteArray rows;
    // Four bytes a row: a run of 64 pixels, its colour index, and the two zeros that end a row. A
    // colour index of 0 is itself a zero byte, so the pieces are joined by length, not as C
    // strings.
    for (int y = 0; y < 64; ++y) rows += QByteArray::fromRawData("\x40", 1) + char(y % 4) + QByteArray(2, '\0');
    // The end-of-bitmap mark starts with a zero byte, so its length must be given; otherwise the
    // literal would count as empty. The rows now take 64 * 4 + 2 = 258 bytes.
    rows += QByteArray("\0\1", 2);
    QByteArray palette;
    // Grey entries of four bytes, the last one reserved: 1024 bytes in all.
    for (int i = 0; i < 256; ++i) palette += QByteArray(3, char(i)) + '\0';
    // Writes the lowest byte first, as BMP headers require. For example, 1336 is 0x0538 and
    // becomes 38 05 00 00.
    auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i) b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // File header, info header and palette: 14 + 40 + 1024 = 1078, where the pixel data starts.
    // With the 258 bytes of rows the file is 1336 bytes long, the total expected in the test
    // below.
    const quint32 offset = 14 + 40 + quint32(palette.size());
    // The length of run-length data cannot be worked out from width and height, so the header has
    // to carry it; it is the field after the compression type 1.
    return "BM" + le(offset + quint32(rows.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(64, 4) + le(64, 4) + le(1, 2) +
           le(8, 2) + le(1, 4) + le(quint32(rows.size()), 4) + le(2835, 4) + le(2835, 4) + le(256, 4) + le(0, 4) + palette + rows;
}

TEST(ReportPicture, IsReadWholeOrRefusedWithItsReason) {
    QImage image(200, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    auto saved = [&](const char* format) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&b, format));
        return b.data();
    };
    const QByteArray bmp = saved("BMP"), png = saved("PNG"), jpeg = saved("JPG"), rle = rleBmp();
    // A null reason means the picture must be read, an empty one that it must be refused with some
    // explanation, and any other that it must be refused with exactly that text. The plain BMP has
    // 200 * 80 * 3 + 54 = 48054 bytes, with no row padding because 600 is a multiple of 4; half of
    // it is 24027.
    const struct { const char* name; QByteArray bytes; const char* reason; } cases[] = {
        {"a BMP", bmp, nullptr},
        {"a BMP cut in half", bmp.left(bmp.size() / 2), "the file ends after 24027 of its 48054 bytes"},
        {"a BMP short of one byte", bmp.chopped(1), "the file ends after 48053 of its 48054 bytes"},
        {"a run-length BMP", rle, nullptr},
        {"a run-length BMP cut short", rle.chopped(100), "the file ends after 1236 of its 1336 bytes"},
        {"a PNG", png, nullptr},
        {"a PNG cut short", png.chopped(100), ""},
        {"a JPEG", jpeg, nullptr},
        {"a JPEG cut short", jpeg.chopped(100), "the picture ends before its last part"},
        {"no picture", "no picture here", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a text, so a successful read has to clear it and not merely leave it alone.
        QString reason = QStringLiteral("not set");
        const QImage read = readWholePicture(c.bytes, &reason);
        // A damaged file must give a null image, never the part that could be decoded.
        EXPECT_EQ(read.isNull(), c.reason != nullptr);
        if (!c.reason) EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        else if (*c.reason) EXPECT_EQ(reason, QLatin1String(c.reason));
        else EXPECT_FALSE(reason.isEmpty());
    }
}

TEST(ReportEndless, GrowingPagesStopAtThePdfLimit) {
    MemTable rows;
    rows.addField("n", FieldType::Integer);
    rows.createDataSet();
    for (int i = 0; i < 3; ++i) { rows.append(); rows["n"].setInteger(i); rows.post(); }
    Report r;
    r.addDataset("Linhas", &rows);
    // An endless page grows with its content, and the 100 mm given is not its final height. PDF
    // pages are commonly limited to 14400 points, which is 5080 mm: two bands of 2000 mm fit, and
    // the third would make 6000, so it starts a second page.
    r.loadFromText(R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 100, "endless": true, "bands": [
      {"type": "data", "name": "D", "dataset": "Linhas", "height": 2000}]}]})");
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.preparedPages().size(), 2u);
    EXPECT_DOUBLE_EQ(r.preparedPages()[0].height, 4000);
    EXPECT_DOUBLE_EQ(r.preparedPages()[1].height, 2000);
    EXPECT_TRUE(r.pdfBytes({}).startsWith("%PDF-"));
}

TEST(ReportTemplate, ErrorsNameWhere) {
    struct Case { const char* json; const char* where; };
    // Each template has one mistake, paired with the text its message must contain, mostly the
    // path to the faulty element. For an unknown member such as "cor" the path ends at the object
    // that holds it. The object named "b" is refused because names are unique regardless of case
    // and the band is already "B". Expressions are parsed while loading, so the unclosed IIF is
    // reported without any data.
    const Case cases[] = {
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "data", "name": "B", "height": 5,
            "objects": [{"type": "text", "name": "M", "left": "x", "top": 0, "width": 1, "height": 1}]}]}]})",
         "pages[0].bands[0].objects[0].left"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "dados", "name": "B", "height": 5}]}]})",
         "pages[0].bands[0].type"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "data", "name": "B", "height": 5, "cor": 1}]}]})",
         "pages[0].bands[0]"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "data", "name": "B", "height": 5,
            "objects": [{"type": "text", "name": "b", "left": 0, "top": 0, "width": 1, "height": 1}]}]}]})",
         "pages[0].bands[0].objects[0]"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "data", "name": "B", "height": 5,
            "objects": [{"type": "text", "name": "M", "left": 0, "top": 0, "width": 1, "height": 1, "text": "[IIF(1, 2]"}]}]}]})",
         "pages[0].bands[0].objects[0].text"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "header", "name": "H", "height": 5, "dataBand": "X"}]}]})",
         "pages[0].bands[0].dataBand"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": [{"type": "data", "name": "B", "height": 5, "child": "C"}]}]})",
         "pages[0].bands[0].child"},
        {R"({"format": "pdv-report/1", "pages": []})", "raiz.pages"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "width": 90, "height": 10, "bands": []}]})", "membro \"width\" repetido"},
        {R"({"format": "frx", "pages": []})", "raiz.format"},
        {R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 10, "bands": []}]} x)", "texto"},
    };
    for (const Case& c : cases) {
        // A new report for each case, so nothing left by one failed load can influence the next.
        Report r;
        try {
            r.loadFromText(QString::fromUtf8(c.json));
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.where))) << e.message().toStdString() << " / " << c.where;
        }
    }
    Report r;
    EXPECT_THROW(r.loadFromFile("/nao/existe.fr3"), EReportError);
    // With nothing loaded, prepare reports failure through its result and does not throw.
    EXPECT_FALSE(r.prepare());  // nothing loaded
}

// ---------------------------------------------------------------------------------------------

class Expressions : public ::testing::Test, public reportexpr::Context {
protected:
    // The fixture itself is the evaluation context. Returning no value marks a name as unknown,
    // which evaluation turns into an error. Any field of Dados other than Valor and Nome yields
    // the date, so a mistyped field name in a case gives a date and not an error.
    std::optional<reportexpr::Value> field(const QString& ds, const QString& f) override {
        if (ds.compare("Dados", Qt::CaseInsensitive) != 0) return std::nullopt;
        if (f.compare("Valor", Qt::CaseInsensitive) == 0) return reportexpr::Value::ofNumber(1234.5);
        if (f.compare("Nome", Qt::CaseInsensitive) == 0) return reportexpr::Value::ofText("ANA");
        return reportexpr::Value::ofDate(EncodeDateTime(2026, 1, 2, 3, 4, 5, 6), true);
    }
    std::optional<reportexpr::Value> variable(const QString& n) override {
        if (n == "Page#") return reportexpr::Value::ofNumber(3);
        return std::nullopt;
    }
    // Works in two phases: the constructor parses the text, and evaluate then looks up fields and
    // variables in this fixture.
    QString eval(const char* t) { return reportexpr::TextTemplate(QString::fromUtf8(t)).evaluate(*this); }
};

TEST_F(Expressions, EvaluateAsThePrintedTextsNeed) {
    struct Case { const char* text; const char* out; };
    // Patterns use a comma for thousands and a point for decimals, while the output has them
    // swapped. Halves round away from zero on the decimal digits as written: 1.005 gives 1,01
    // although its binary value lies just below. A negative number that rounds to zero loses its
    // sign, so -0.4 gives 0. After hh, mm means minutes and not the month. A precision such as
    // %.3d counts digits without the sign, hence -005.
    const Case cases[] = {
        {"[FormatFloat('R$ ###,##0.00', Dados.Valor)]", "R$ 1.234,50"},
        {"[FormatFloat('###,###,##0.00', <Dados.\"valor\"> * 1000)]", "1.234.500,00"},
        {"[FormatFloat('0.00', 1.005)] [FormatFloat('0.00', -2.675)] [FormatFloat('#,##0.###', 0.5)]", "1,01 -2,68 0,5"},
        {"[FormatFloat('0', 2.5)] [FormatFloat('0', -0.4)] [FormatFloat('000', 7)]", "3 0 007"},
        {"[FormatDateTime('dd/mm/yyyy hh:nn:ss.zzz', dados.Quando)] [FormatDateTime('hh:mm', dados.Quando)]", "02/01/2026 03:04:05.006 03:04"},
        {"[IIF(Dados.Nome = 'ANA', 'sim', 'não')] [IIF(Dados.Valor > 2000, 1, 2)]", "sim 2"},
        {"[Dados.Valor + 0.5] [(1 + 2) * 3 - 4 / 8] [10 div 3] [10 mod 3] [-Dados.Valor]", "1235 8,5 3 1 -1234,5"},
        {"[Dados.Nome + ' e ' + 'BIA'] [1 < 2] [not (1 < 2) or False]", "ANA e BIA True False"},
        {"Página [Page#]: [Format('%2.2m', [Dados.Valor])] [Format('%d itens', 3)]", "Página 3: R$ 1.234,50 3 itens"},
        {"sem expressão", "sem expressão"},
        {"[Format('%d%%', 15)] [Format('%%d %s%%%%', 'x')]", "15% %d x%%"},
        // Whole numbers past 64 bits keep their digits.
        {"[Format('%d', Dados.Valor * 100000000000000000)] [Format('%d', -Dados.Valor * 100000000000000000)] [Format('%.3d', -5)]",
         "123450000000000000000 -123450000000000000000 -005"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.text), QString::fromUtf8(c.out)) << c.text;
}

TEST_F(Expressions, FailuresNameTheExpression) {
    // These are refused by the constructor alone, without a context: bad syntax, an unknown
    // function or a wrong number of arguments.
    for (const char* bad : {"[1 +]", "['aberto]", "[Foo(1)]", "[IIF(1, 2)]", "[(1]", "[1 2]", "[Dados.]", "[x"})
        EXPECT_THROW(reportexpr::TextTemplate(QString::fromUtf8(bad)), EReportError) << bad;
    // These are well formed; they fail on unknown names, on division by zero or on operand types,
    // which are known only during evaluation.
    for (const char* bad : {"[Outro.Campo]", "[Desconhecida]", "[1 / 0]", "['a' * 2]", "[Format('%d', 'x')]"})
        EXPECT_THROW(eval(bad), EReportError) << bad;
}

TEST(ReportWrap, ALabelStaysOnTheLineOfItsValue) {
    // At every width a wrap may fall anywhere but between a label and its value; below 40 mm
    // the label and the value's first word no longer fit one line, and wrap as words.
    const char* texts[] = {
        "Av. Rio de Janeiro, 1060, Comercial - Centro - ASSAI - PR - CEP: 86220-000",
        "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO: 141170000012345 04/01/2027 06:50:00",
        "CNPJ: 10.422.724/0001-87  IE:  9045932653",
    };
    for (const char* text : texts) {
        // Trying each width from 30 to 80 mm moves the break through the text, so every label
        // comes near the end of a line at some point.
        for (int width = 30; width <= 80; ++width) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 mm").arg(QString::fromUtf8(text)).arg(width).toStdString());
            Report r;
            // The text goes into the JSON unescaped, so the samples must not contain quotes or
            // backslashes. With "stretch" the 3 mm object grows to hold all its lines.
            r.loadFromText(QStringLiteral(R"({"format": "pdv-report/1", "pages": [{"width": 90, "height": 40, "bands": [{"type": "data",
                "name": "B", "height": 5, "objects": [{"type": "text", "name": "M", "left": 0, "top": 0, "width": %1, "height": 3,
                "stretch": true, "text": "%2", "font": {"size": 6.5}}]}]}]})").arg(width).arg(QString::fromUtf8(text)));
            ASSERT_TRUE(r.prepare());
            QStringList lines;
            for (const PreparedLine& l : r.preparedPages()[0].items[0].lines) lines << l.text;
            // No word may be lost, repeated or moved by wrapping. Blanks are collapsed on both
            // sides, because a break may swallow them and the CNPJ sample contains double ones.
            EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), QString::fromUtf8(text).simplified());
            // In these samples a colon followed by a blank ends a label, so a line ending in a
            // colon has been parted from its value.
            for (const QString& l : lines)
                EXPECT_FALSE(width >= 40 && l.trimmed().endsWith(QLatin1Char(':'))) << lines.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST(ReportClock, DateTimeAndNowComeFromTheClock) {
    FakeClock clock(EncodeDateTime(2026, 7, 8, 0, 0, 0, 0));
    setCurrentClock(&clock);
    Report r;
    r.loadFromText(R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 20, "bands": [{"type": "data", "name": "B", "height": 5,
        "objects": [{"type": "text", "name": "M", "left": 0, "top": 0, "width": 80, "height": 5, "text": "[Date] [Time]|[Now]"}]}]}]})");
    ASSERT_TRUE(r.prepare());
    // At midnight exactly, [Now] prints the date alone, while [Time] still prints 00:00:00.
    EXPECT_EQ(r.preparedPages()[0].items[0].lines[0].text, "08/07/2026 00:00:00|08/07/2026");
}

}  // namespace
