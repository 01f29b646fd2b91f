/*
 * Prints a receipt from its XML file by joining a fiscal component, which loads the document, to a
 * receipt component, which holds the layout and printer settings. The settings must be complete
 * before Imprimir runs.
 */
#include "app/print/PrintDANFE.h"

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "printing/danfe/TulkNFeDANFEFR.h"

namespace nfceprint {

QString SistemaText() {
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    return QStringLiteral("Qarvo © %1 - Todos os direitos reservados").arg(year, 4, 10, QLatin1Char('0'));
}

void SetUpReceipt(TTulkNFeDANFEFR& danfe, const QString& printer) {
    danfe.Sistema = SistemaText();
    // An empty printer name turns the preview on; a named printer gets the receipt without one.
    danfe.MostrarPreview = printer.isEmpty();
    danfe.MostrarStatus = false;
    danfe.Detalhado = true;
    danfe.setTipoDANFE(tiRetrato);
    danfe.Impressora = printer;
}

void PrintDANFE(const QString& xmlFile, const QString& printer, const QString& tenant) {
    // Both components live for this print only; the receipt component goes first and unlinks.
    TTulkNFe nfe;
    TTulkNFeDANFEFR danfe;
    nfe.setDANFE(&danfe);

    const QString folder = processImageDir();
    SetUpReceipt(danfe, printer);
    // The logo is chosen per tenant: "brenvola" gives "/report/brenvola.bmp" under the image
    // folder, whereas the layout is the same for all tenants.
    danfe.Logo = folder + QStringLiteral("/report/") + tenant + QStringLiteral(".bmp");
    danfe.FastFile = folder + QStringLiteral("/report/DANFeNFCe2.fr3");

    TNotasFiscais& notas = nfe.NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(xmlFile, false);
    notas.Imprimir();
}

}  // namespace nfceprint
