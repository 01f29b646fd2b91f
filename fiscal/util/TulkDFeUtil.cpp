#include "fiscal/util/TulkDFeUtil.h"

#include "fiscal/util/TulkUtil.h"

#include <chrono>
#include <cstdlib>

namespace {
// The process's pseudo-random generator is seeded from the clock once, when the library loads.
const bool kGeradorSemeado = [] {
    std::srand(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return true;
}();
}  // namespace

QString MascararChaveAcesso(const QString& AChaveAcesso) {
    const QString digits = ApenasDigitos(AChaveAcesso);
    QStringList groups;
    for (qsizetype i = 0; i < digits.size(); i += 4) groups << digits.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

QString MascararNumeroDocumento(const QString& ANumero) {
    const QString n = CompletarEsquerda(trimBlanksAndControls(ANumero), 9, QLatin1Char('0'));
    return n.mid(0, 3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6, 3);
}

bool ContemAssinatura(const QString& AXML) { return AXML.toLower().contains(QLatin1String("<signature")); }
