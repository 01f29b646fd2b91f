/*
 * Checks that prepared pages survive a trip through a file, that unusable files are refused
 * without touching the pages already held, and that progress is told and can cancel the work. Each
 * test starts from two receipts prepared on the fixture's fixed clock. Equality is mostly judged
 * by PDF bytes, and one recorder serves both preparation and export, so its steps run on from one
 * into the other.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "printing/report/PreparedReportFile.h"
#include "tests/printing/report/ReportFixture.h"

using namespace reporttest;

namespace {

const QString kReceipt = QStringLiteral(PDV_TEST_DIR "/receipt.fr3");

class PreparedReport : public PreparedReceipts {
protected:
    void SetUp() override {
        prepareReceipts({"PRIMEIRO", "SEGUNDO"});
        // This margin is set on the prepared page alone, so a load can only get it from the saved
        // file.
        report.preparedPages()[1].margins.left = 4.25;  // written after preparation, kept too
    }
};

TEST_F(PreparedReport, SavedAndLoadedPrintsTheSamePdfBytes) {
    savePreparedReport(report, path("cupom.fp3"));
    Report loaded;  // no template, no datasets: only what the file holds
    loadPreparedReport(loaded, path("cupom.fp3"));
    ASSERT_EQ(loaded.preparedPages().size(), 2u);
    // Bytes can be compared because both exports use the same info and the same fixed clock for
    // the creation date.
    EXPECT_EQ(loaded.pdfBytes(info), report.pdfBytes(info));
    // The pictures came back pixel for pixel: each page still carries its own QR code.
    for (int page : {0, 1}) {
        const QString png = path(QStringLiteral("p%1.png").arg(page));
        ASSERT_TRUE(loaded.renderPage(page, 203).save(png));
        EXPECT_EQ(decodeQr(png), page == 0 ? "PRIMEIRO" : "SEGUNDO");
    }
    // Saving what was loaded writes the same file again.
    savePreparedReport(loaded, path("outra.fp3"));
    EXPECT_EQ(readFile("outra.fp3"), readFile("cupom.fp3"));
}

TEST_F(PreparedReport, FilesThatAreNotPreparedReportsLeaveThePagesAlone) {
    const QByteArray good = preparedPagesToBytes(report.preparedPages());
    QByteArray noItems = good;
    noItems.replace("\"items\"", "\"itens\"");
    QByteArray badKind = good;
    badKind.replace("\"kind\": \"line\"", "\"kind\": \"circle\"");
    // replace() changes nothing when its pattern is absent; this proves the file really was
    // damaged.
    ASSERT_NE(badKind, good);
    struct Case { const char* name; QByteArray bytes; const char* part; };
    const Case cases[] = {
        {"texto.fp3", "isto não é JSON", "inválido"},
        {"modelo.fp3", R"({"format": "pdv-report/1", "pages": []})", "não é um relatório preparado"},
        {"semitens.fp3", noItems, "items"},
        {"tipo.fp3", badKind, "circle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        Report other;
        other.loadFromFile(kReceipt);
        data.bind(other);
        ASSERT_TRUE(other.prepare());
        // Taken before the failed load, to show afterwards that the prepared pages did not change.
        const QByteArray before = other.pdfBytes(info);
        try {
            loadPreparedReport(other, path(c.name));
            ADD_FAILURE() << "loaded";
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().contains(path(c.name))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.part))) << e.message().toStdString();
        }
        EXPECT_EQ(other.pdfBytes(info), before);
    }
    EXPECT_THROW(loadPreparedReport(report, path("nenhum.fp3")), EReportError);
    EXPECT_EQ(report.preparedPages().size(), 2u);
}

// Records what the engine reports and stops at the step asked for.
struct Recorder : ReportProgress {
    QStringList steps;
    int finished = 0;
    int stopAt = -1;  // 0-based step that answers "stop"
    bool step(ReportStage stage, int page, int total) override {
        const char* names[] = {"preparando", "imprimindo", "exportando"};
        steps << QStringLiteral("%1 %2/%3").arg(names[int(stage)]).arg(page).arg(total);
        // The current step is already in the list, so size() - 1 is its 0-based index; a stopAt of
        // -1 never matches.
        return steps.size() - 1 != stopAt;
    }
    void finish() override { ++finished; }
};

TEST_F(PreparedReport, ProgressIsToldOfEveryPageAndCanStopPreparationAndExport) {
    auto rec = std::make_shared<Recorder>();
    report.progress = rec;
    // With true the two pages from SetUp stay and a third is added, hence the three export steps
    // below.
    ASSERT_TRUE(report.prepare(true));
    EXPECT_EQ(rec->steps, QStringList({"preparando 1/0", "preparando 1/1"}));
    report.pdfBytes(info, rec.get());
    EXPECT_EQ(rec->steps.mid(2), QStringList({"exportando 1/3", "exportando 2/3", "exportando 3/3"}));
    EXPECT_EQ(rec->finished, 2);

    struct Case { int stopAt; const char* message; };
    // Three pages are kept and one is added, so steps 0 and 1 are preparation and 2 to 5 export
    // pages 1 to 4: stopping at 4 cancels on page 3.
    for (const Case& c : {Case{0, "Preparação do relatório cancelada pelo usuário"},
                          Case{1, "Preparação do relatório cancelada pelo usuário"},
                          Case{2, "Exportação cancelada pelo usuário"},
                          Case{4, "Exportação cancelada pelo usuário"}}) {
        SCOPED_TRACE(c.stopAt);
        *rec = Recorder();
        // The recorder was reset in place, so report.progress still points to it.
        rec->stopAt = c.stopAt;
        try {
            // Stopped preparations add no page; stopped exports write no file.
            report.prepare(true);
            report.exportPdf(path("parado.pdf"), info, rec.get());
            ADD_FAILURE() << "not stopped";
        } catch (const EReportCancelled& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(report.preparedPages().size(), c.stopAt < 2 ? 3u : 4u);
        EXPECT_FALSE(QFile::exists(path("parado.pdf")));
        // A cancelled stage still calls finish() once; from step 2 on, the completed preparation
        // adds another.
        EXPECT_EQ(rec->finished, c.stopAt < 2 ? 1 : 2);
        // Drops the page this case added, so the next one starts from three again.
        if (c.stopAt >= 2) report.preparedPages().pop_back();
    }
}

}  // namespace
