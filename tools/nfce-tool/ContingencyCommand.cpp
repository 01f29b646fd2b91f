// nfce-tool contingency: the contingency key of each document of a file, one per line.
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "tools/nfce-tool/Command.h"

#include <QTextStream>
#include <cstdio>

namespace {

// Declared early because kContingency needs its address, while the body needs kContingency for
// usage errors.
int runContingency(const QStringList& args);

const Command kContingency{"contingency", "FILE", runContingency};
// Has to follow kContingency, which it copies into the registry while statics are set up.
const Command::Registrar kRegister(kContingency);

int runContingency(const QStringList& args) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return usageError(kContingency, args.isEmpty() ? QStringLiteral("no file") : QStringLiteral("one file only"));
    try {
        TTulkNFe nfe;
        TNotasFiscais& lista = nfe.NotasFiscais();
        if (!lista.LoadFromFile(args[0])) {
            std::fprintf(stderr, "nfce-tool contingency: no document in %s\n", args[0].toUtf8().constData());
            return 1;
        }
        QTextStream out(stdout);
        // Keys go out one by one. If a later document raises, the stream still flushes the earlier
        // keys when it is destroyed, so exit code 1 can come with partial output.
        for (int i = 0; i < lista.Count(); ++i) out << nfe.GerarChaveContingencia(lista[i].NFe()) << '\n';
    } catch (const Exception& e) {
        std::fprintf(stderr, "nfce-tool contingency: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace
