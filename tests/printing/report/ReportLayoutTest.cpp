// How stretched objects make room inside their band, read back from the PDF.
#include <gtest/gtest.h>

#include "platform/memtable/MemTable.h"
#include "printing/report/Report.h"
#include "tests/printing/report/PdfReading.h"
#include "tests/support/TempDir.h"

namespace {

using pdfreading::Word;

// A stack of stretched texts (A over B), a rule and a text under them; then two stretched
// texts side by side (D beside E) with one text under both.
const char* kStack = R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 100, "endless": true,
  "margins": {"left": 4, "top": 2, "right": 4, "bottom": 2}, "bands": [
  {"type": "data", "name": "Pilha", "height": 22, "stretch": true, "objects": [
    {"type": "text", "name": "A", "left": 0, "top": 0, "width": 72, "height": 3.5, "stretch": true, "text": "[T.A]", "font": {"size": 8}},
    {"type": "text", "name": "B", "left": 0, "top": 3.5, "width": 72, "height": 3.5, "stretch": true, "text": "[T.B]", "font": {"size": 8}},
    {"type": "line", "name": "Regua", "left": 0, "top": 7.5, "width": 72, "height": 0},
    {"type": "text", "name": "C", "left": 0, "top": 8, "width": 72, "height": 3.5, "text": "FIM", "font": {"size": 8}},
    {"type": "text", "name": "D", "left": 0, "top": 12, "width": 34, "height": 3.5, "stretch": true, "text": "[T.D]", "font": {"size": 8}},
    {"type": "text", "name": "E", "left": 38, "top": 12, "width": 34, "height": 3.5, "stretch": true, "text": "[T.E]", "font": {"size": 8}},
    {"type": "text", "name": "F", "left": 0, "top": 15.5, "width": 72, "height": 3.5, "text": "ULTIMO", "font": {"size": 8}}
  ]}]}]})";

class ReportLayout : public testsupport::TempDirTest {
protected:
    std::vector<Word> print(const QString& a, const QString& b, const QString& d, const QString& e) {
        MemTable t;
        for (const char* f : {"A", "B", "D", "E"}) t.addField(QLatin1String(f), FieldType::String, 0);
        t.createDataSet();
        t.append();
        t["A"].setString(a);
        t["B"].setString(b);
        t["D"].setString(d);
        t["E"].setString(e);
        t.post();
        Report r;
        r.loadFromText(QString::fromUtf8(kStack));
        r.addDataset(QStringLiteral("T"), &t);
        EXPECT_TRUE(r.prepare());
        pdf = path(QStringLiteral("pilha.pdf"));
        r.exportPdf(pdf, {});
        return pdfreading::words(pdf);
    }
    QString pdf;
};

// The lowest edge of the lines of one text: the words "X1", "X2", ... of its letter.
double bottomOf(const std::vector<Word>& ws, char letter) {
    double y = -1;
    for (const Word& w : ws)
        if (w.text.size() == 2 && w.text[0] == QLatin1Char(letter) && w.text[1].isDigit()) y = std::max(y, w.yMax);
    return y;
}

TEST_F(ReportLayout, ObjectsBelowStretchedOnesMoveByWhatGrewAboveThem) {
    const struct {
        const char *a, *b, *d, *e;
    } casos[] = {
        {"A1", "B1", "D1", "E1"},                                  // nothing grows
        {"A1\rA2\rA3", "B1", "D1", "E1"},                          // the upper one grows
        {"A1", "B1\rB2\rB3", "D1", "E1"},                          // the lower one grows
        {"A1\rA2\rA3", "B1\rB2\rB3\rB4", "D1\rD2", "E1\rE2\rE3"},  // both, and side by side
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.a + std::string(" / ") + k.b + " / " + k.d + " / " + k.e);
        const std::vector<Word> ws = print(QString::fromUtf8(k.a), QString::fromUtf8(k.b), QString::fromUtf8(k.d), QString::fromUtf8(k.e));
        // No two words share paper.
        for (size_t i = 0; i < ws.size(); ++i)
            for (size_t j = i + 1; j < ws.size(); ++j)
                EXPECT_FALSE(pdfreading::overlap(ws[i], ws[j])) << ws[i].text.toStdString() << " / " << ws[j].text.toStdString();
        // Each text starts below the whole of the texts above it.
        const double aBottom = bottomOf(ws, 'A');
        const Word* b1 = pdfreading::find(ws, QStringLiteral("B1"));
        const Word* fim = pdfreading::find(ws, QStringLiteral("FIM"));
        const Word* d1 = pdfreading::find(ws, QStringLiteral("D1"));
        const Word* e1 = pdfreading::find(ws, QStringLiteral("E1"));
        const Word* ultimo = pdfreading::find(ws, QStringLiteral("ULTIMO"));
        ASSERT_TRUE(b1 && fim && d1 && e1 && ultimo);
        EXPECT_GE(b1->yMin, aBottom - 0.1);
        const double bBottom = bottomOf(ws, 'B');
        EXPECT_GE(fim->yMin, bBottom + 0.4);
        // Texts side by side start on the same line, and what lies under them clears the taller.
        EXPECT_NEAR(d1->yMin, e1->yMin, 0.01);
        const double sideBottom = std::max(bottomOf(ws, 'D'), bottomOf(ws, 'E'));
        EXPECT_GE(ultimo->yMin, sideBottom - 0.1);
        // ... without a gap of more than a line: side-by-side growths do not add up.
        EXPECT_LT(ultimo->yMin, sideBottom + 1.5);

        // The rule runs between the lower stretched text and the text under it.
        const QImage page = pdfreading::page203(pdf, path(QStringLiteral("pilha")));
        const std::vector<double> rules = pdfreading::rules(page, 60);
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_GT(rules[0], bBottom);
        EXPECT_LT(rules[0], fim->yMin);
    }
}

// A band of one line shown only when T.X > 0; then a band with a hidden line over a shown
// one, and a hidden text beside a shown one over a last line.
const char* kHidden = R"({"format": "pdv-report/1", "pages": [{"width": 80, "height": 100, "endless": true,
  "margins": {"left": 4, "top": 2, "right": 4, "bottom": 2}, "bands": [
  {"type": "data", "name": "Antes", "height": 4, "objects": [
    {"type": "text", "name": "P", "left": 0, "top": 0, "width": 72, "height": 4, "text": "ANTES", "font": {"size": 8}}]},
  {"type": "data", "name": "Tributos", "height": 4, "stretch": true, "objects": [
    {"type": "text", "name": "Oculto", "left": 0, "top": 0.5, "width": 72, "height": 3.5, "printCondition": "T.X > 0",
     "text": "TRIBUTOS", "font": {"size": 8}}]},
  {"type": "data", "name": "Bloco", "height": 14, "stretch": true, "objects": [
    {"type": "text", "name": "L1", "left": 0, "top": 0, "width": 72, "height": 3.5, "printCondition": "T.X > 0", "text": "L1", "font": {"size": 8}},
    {"type": "text", "name": "L2", "left": 0, "top": 3.5, "width": 72, "height": 3.5, "text": "L2", "font": {"size": 8}},
    {"type": "text", "name": "S1", "left": 0, "top": 7, "width": 34, "height": 3.5, "printCondition": "T.X > 0", "text": "S1", "font": {"size": 8}},
    {"type": "text", "name": "S2", "left": 38, "top": 7, "width": 34, "height": 3.5, "text": "S2", "font": {"size": 8}},
    {"type": "text", "name": "L3", "left": 0, "top": 10.5, "width": 72, "height": 3.5, "text": "L3", "font": {"size": 8}}]},
  {"type": "data", "name": "Depois", "height": 4, "objects": [
    {"type": "text", "name": "Q", "left": 0, "top": 0, "width": 72, "height": 4, "text": "DEPOIS", "font": {"size": 8}}]}
  ]}]})";

TEST_F(ReportLayout, HiddenObjectsOfAStretchingBandLeaveNoGap) {
    auto tops = [this](int x) {
        MemTable t;
        t.addField(QStringLiteral("X"), FieldType::Integer, 0);
        t.createDataSet();
        t.append();
        t["X"].setInteger(x);
        t.post();
        Report r;
        r.loadFromText(QString::fromUtf8(kHidden));
        r.addDataset(QStringLiteral("T"), &t);
        EXPECT_TRUE(r.prepare());
        pdf = path(QStringLiteral("ocultos.pdf"));
        r.exportPdf(pdf, {});
        QHash<QString, double> out;
        for (const Word& w : pdfreading::words(pdf)) out.insert(w.text, w.yMin);
        return out;
    };
    const QHash<QString, double> shown = tops(1), hidden = tops(0);
    ASSERT_EQ(shown.size(), 8);
    EXPECT_FALSE(hidden.contains(QStringLiteral("TRIBUTOS")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("L1")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("S1")));
    // The band whose only line is hidden takes no room (4 mm), the hidden line over L2 none
    // (3.5 mm); S1 hidden beside S2 leaves the row to S2.
    const struct { const char* word; double up; } casos[] = {{"ANTES", 0}, {"L2", 7.5}, {"S2", 7.5}, {"L3", 7.5}, {"DEPOIS", 7.5}};
    for (const auto& k : casos) {
        const QString w = QLatin1String(k.word);
        ASSERT_TRUE(hidden.contains(w)) << k.word;
        EXPECT_NEAR(shown[w] - hidden[w], k.up, 0.01) << k.word;
    }
}

}  // namespace
