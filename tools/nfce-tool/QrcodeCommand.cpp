// nfce-tool qrcode: for each document of a file, the NFC-e QR-code text computed from its model
// (not the document's own) and the consult URL, one per line.
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "tools/nfce-tool/Command.h"

#include <QTextStream>
#include <cstdio>

namespace {

// Declared ahead because kQrcode stores this function's address before its body appears.
int runQrcode(const QStringList& args);

const Command kQrcode{"qrcode", "FILE [--csc CSC|- --idcsc N]", runQrcode};
// Objects at namespace scope in one source file are initialised in order of declaration, so
// kQrcode has to stay above this line.
const Command::Registrar kRegister(kQrcode);

int runQrcode(const QStringList& args) {
    QString file, csc, idCsc;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option in last place has no value and falls through to the "--" branch: with "a.xml
        // --csc", i is 1 and size is 2, so the result is a usage error and not an empty code.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--csc") && hasValue) {
            csc = args[++i];
            // "-": read from standard input, so that the code stays out of the process list.
            if (csc == QLatin1String("-")) csc = QTextStream(stdin).readLine();
        } else if (a == QLatin1String("--idcsc") && hasValue) {
            // The increment consumes the value, which would otherwise be taken for the file name
            // on the next pass.
            idCsc = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(kQrcode, "unknown or incomplete option " + a);
        } else if (file.isEmpty()) {
            file = a;
        } else {
            return usageError(kQrcode, "more than one file");
        }
    }
    if (file.isEmpty()) return usageError(kQrcode, "no file");

    try {
        TTulkNFe nfe;
        // Both settings go in before any URL is computed, and stay empty when their options are
        // not given.
        nfe.Configuracoes().Geral().CSC = csc;
        nfe.Configuracoes().Geral().IdCSC = idCsc;
        TNotasFiscais& lista = nfe.NotasFiscais();
        if (!lista.LoadFromFile(file)) {
            std::fprintf(stderr, "nfce-tool qrcode: no document in %s\n", file.toUtf8().constData());
            return 1;
        }
        QTextStream out(stdout);
        for (int i = 0; i < lista.Count(); ++i) {
            const TNFe& n = lista[i].NFe();
            // Three documents give six lines, in list order. The digest passed in is the one held
            // in the document's signature.
            out << nfe.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, n.infNFe.ID, n.Dest.CNPJCPF, n.Ide.dEmi,
                                    n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                    n.infNFe.Versao())
                << '\n'
                << nfe.GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, n.infNFe.Versao()) << '\n';
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "nfce-tool qrcode: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace
