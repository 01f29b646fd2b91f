// nfce-tool danfe FILE... -o OUT [--printer NAME] [--logo FILE]: draws the DANFE NFC-e of the
// documents of each file with the shipped template, set up as the module's print routine sets
// up the receipt component. One file writes OUT as a PDF (or into OUT when it is a folder);
// several files write one PDF each, named after the file, into the folder OUT. --printer
// prints through CUPS instead.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

#include "app/print/PrintDANFE.h"
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "platform/Exception.h"
#include "printing/danfe/TulkNFeDANFEFR.h"
#include "printing/report/Picture.h"
#include "tools/nfce-tool/Command.h"

namespace {

int runDanfe(const QStringList& args);

const Command kDanfe{"danfe", "FILE... (-o OUT.pdf|-o FOLDER | --printer NAME) [--logo FILE]", runDanfe, true};
const Command::Registrar kRegister(kDanfe);

int fail(const QString& file, const QString& problem) {
    std::fprintf(stderr, "nfce-tool danfe: %s: %s\n", file.toUtf8().constData(), problem.toUtf8().constData());
    return 1;
}

QString shippedTemplate() {
    QFile f(QStringLiteral(":/nfce-tool/DANFeNFCe2.fr3"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Prints the documents of one file; the PDF goes into `pdfFolder` (named by the module's rule)
// unless a printer is named. Returns the PDF written, or raises.
QString printFile(const QString& file, const QString& pdfFolder, const QString& printer, const QString& logo) {
    TTulkNFe nfe;
    TTulkNFeDANFEFR danfe;
    nfe.setDANFE(&danfe);
    nfceprint::SetUpReceipt(danfe, printer);
    danfe.MostrarPreview = false;  // a tool draws or prints, never shows
    danfe.Logo = logo;
    danfe.FastFile = shippedTemplate();
    TNotasFiscais& notas = nfe.NotasFiscais();
    if (!notas.LoadFromFile(file, false)) throw Exception(QStringLiteral("no NF-e document in the file"));
    if (!printer.isEmpty()) {
        notas.Imprimir();
        return QString();
    }
    danfe.setPathPDF(pdfFolder);
    danfe.ImprimirDANFEPDF();
    return danfe.ArquivoPDF();
}

// Writes the PDF of one file under `target`, replacing it.
void writePdf(const QString& file, const QString& target, const QString& logo) {
    const QFileInfo out(target);
    // Drawn in a folder of its own beside the target, so that nothing else there is touched.
    QTemporaryDir work(out.absolutePath() + QStringLiteral("/.nfce-tool-XXXXXX"));
    if (!work.isValid()) throw Exception(QStringLiteral("cannot write into %1").arg(out.absolutePath()));
    const QString drawn = printFile(file, work.path(), QString(), logo);
    QFile::remove(target);
    if (!QFile::rename(drawn, target)) throw Exception(QStringLiteral("cannot write %1").arg(target));
}

int runDanfe(const QStringList& args) {
    QStringList files;
    QString out, printer, logo;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("-o") && hasValue) out = args[++i];
        else if (a == QLatin1String("--printer") && hasValue) printer = args[++i];
        else if (a == QLatin1String("--logo") && hasValue) logo = args[++i];
        else if (a.startsWith(QLatin1Char('-'))) return usageError(kDanfe, "unknown or incomplete option " + a);
        else files << a;
    }
    if (files.isEmpty()) return usageError(kDanfe, QStringLiteral("no file given"));
    if (out.isEmpty() == printer.isEmpty()) return usageError(kDanfe, QStringLiteral("give either -o or --printer"));
    if (!logo.isEmpty()) {
        if (!QFileInfo(logo).isFile()) return fail(logo, QStringLiteral("no such logo file"));
        // The module would print without a logo it cannot read; asked for one, the tool stops.
        QFile file(logo);
        if (!file.open(QIODevice::ReadOnly)) return fail(logo, QStringLiteral("cannot read the logo: ") + file.errorString());
        QString why;
        if (readWholePicture(file.readAll(), &why).isNull())
            return fail(logo, QStringLiteral("the logo is no picture that can be read (%1)").arg(why));
    }

    const bool intoFolder = files.size() > 1 || QFileInfo(out).isDir();
    if (!out.isEmpty() && intoFolder) {
        if (!QDir().mkpath(out)) return fail(out, QStringLiteral("cannot create the folder"));
        QSet<QString> names;
        for (const QString& f : files) {
            const QString name = QFileInfo(f).completeBaseName();
            if (names.contains(name)) return fail(f, QStringLiteral("another file of the same name would write the same PDF"));
            names.insert(name);
        }
    }
    int status = 0;
    for (const QString& file : files) {
        try {
            if (!printer.isEmpty()) printFile(file, QString(), printer, logo);
            else if (intoFolder) writePdf(file, QDir(out).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf")), logo);
            else writePdf(file, out, logo);
        } catch (const Exception& e) {
            status = fail(file, e.message());
        }
    }
    return status;
}

}  // namespace
