/*
 * Prints the two card vouchers of a sale by narrowing the payment table to its card rows and
 * running one report per layout over it. The waits and status texts run on the calling thread,
 * which blocks meanwhile.
 */
#include "app/print/CardVouchers.h"

#include "platform/DateTime.h"
#include "platform/memtable/MemTable.h"
#include "printing/report/Report.h"
#include "printing/report/qt/ReportPrinter.h"

namespace nfceprint {

bool HasCardRows(const MemTable& payments) {
    const int nome = payments.fieldIndex(QStringLiteral("Nome"));
    for (int row = 0; row < payments.recordCount(); ++row)
        if (payments.valueAt(row, nome).toString().startsWith(QLatin1String("CA"))) return true;
    return false;
}

void PrintCardVoucher(const QString& layout, MemTable& payments) {
    Report report;
    report.loadFromFile(layout);
    report.addDataset(QStringLiteral("frxDBDataset1"), &payments);
    // A report that cannot be prepared ends the print here without an error.
    if (!report.prepare(false)) return;
    PrintOptions options;
    options.showDialog = false;
    // Takes the last part but one between dots: ":/print/formPDV.CompTEF1.fr3" gives "CompTEF1".
    options.documentName = layout.section(QLatin1Char('.'), -2, -2);
    printReport(report, options);
}

void PrintCardVouchers(MemTable& payments, const std::function<void(const QString&)>& showStatus) {
    // Must look at the table before it is restricted, and it spares sales without cards the
    // five-second wait.
    if (!HasCardRows(payments)) return;
    Sleep(5000);
    showStatus(QStringLiteral("IMPRIMINDO COMPROVANTE DO TEF - VIA CLIENTE"));
    // A restriction left behind would hide the cash rows of the screen's next sale.
    struct Restriction {
        MemTable& table;
        explicit Restriction(MemTable& t) : table(t) {
            table.setFilter(QStringLiteral("nome like 'CA%'"));
            table.setFiltered(true);
        }
        // Runs on an exception too; the filter text stays set and is merely switched off.
        ~Restriction() { table.setFiltered(false); }
    } restriction(payments);
    PrintCardVoucher(kCompTEF1, payments);
    showStatus(QStringLiteral("IMPRIMINDO COMPROVANTE DO TEF - VIA ESTABELECIMENTO"));
    Sleep(3000);
    PrintCardVoucher(kCompTEF2, payments);
}

}  // namespace nfceprint
