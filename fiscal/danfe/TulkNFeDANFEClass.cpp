/*
 * Turns item and document data into the texts a receipt shows and works out the folder for PDF
 * exports. The print operations here only raise, so a concrete component overrides those it
 * supports. Quantities and unit prices go through FormatQuantidade and FormatValorUnitario, which
 * read the places or masks held in the CasasDecimais child. PathPDF consults the linked document
 * component only when UsarSeparadorPathPDF is set, and then takes its data from the first document
 * in the list.
 */
#include "fiscal/danfe/TulkNFeDANFEClass.h"

#include <cmath>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/TulkDFeException.h"
#include "fiscal/util/TulkDFeUtil.h"
#include "fiscal/util/TulkUtil.h"
#include "fiscal/util/TulkValidador.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

TCasasDecimais::TCasasDecimais(QObject* AOwner) : TTulkComponent(AOwner) {}

// An outside value is replaced, not clamped: 5 gives 2 places, not 4.
void TCasasDecimais::setqCom(int Value) { FqCom = (Value >= 0 && Value <= 4) ? Value : 2; }

void TCasasDecimais::setvUnCom(int Value) { FvUnCom = (Value >= 0 && Value <= 10) ? Value : 2; }

TTulkNFeDANFEClass::TTulkNFeDANFEClass(QObject* AOwner)
    : TTulkNFeDANFELink(AOwner), FCasasDecimais(new TCasasDecimais(this)) {
    FCasasDecimais->setName(QStringLiteral("CasasDecimais"));
}

// The owned CasasDecimais goes with the QObject children.
TTulkNFeDANFEClass::~TTulkNFeDANFEClass() = default;

// metaObject() is virtual, so the message names the concrete component that lacks the operation,
// not this base.
void TTulkNFeDANFEClass::naoImplementado(const char* operacao) const {
    throw ETulkNFeException(QLatin1String(operacao) + QStringLiteral(" não implementado em: ") +
                            QLatin1String(metaObject()->className()));
}

void TTulkNFeDANFEClass::ImprimirDANFE(const TNFe*) { naoImplementado("Imprimir"); }
void TTulkNFeDANFEClass::ImprimirDANFECancelado(const TNFe*) { naoImplementado("ImprimirCancelado"); }
void TTulkNFeDANFEClass::ImprimirDANFEResumido(const TNFe*) { naoImplementado("ImprimirResumido"); }
void TTulkNFeDANFEClass::ImprimirDANFEPDF(const TNFe*) { naoImplementado("ImprimirDANFEPDF"); }
void TTulkNFeDANFEClass::ImprimirDANFEResumidoPDF(const TNFe*) { naoImplementado("ImprimirDANFEResumidoPDF"); }
void TTulkNFeDANFEClass::ImprimirEVENTO(const TNFe*) { naoImplementado("ImprimirEVENTO"); }
void TTulkNFeDANFEClass::ImprimirEVENTOPDF(const TNFe*) { naoImplementado("ImprimirEVENTOPDF"); }
void TTulkNFeDANFEClass::ImprimirINUTILIZACAO(const TNFe*) { naoImplementado("ImprimirINUTILIZACAO"); }
void TTulkNFeDANFEClass::ImprimirINUTILIZACAOPDF(const TNFe*) { naoImplementado("ImprimirINUTILIZACAOPDF"); }

QString TTulkNFeDANFEClass::FormatQuantidade(double dValor, bool dForcarDecimais) const {
    const double fracao = dValor - std::trunc(dValor);
    // Without forced places, 3.0 takes the empty mask and prints as a whole number, while 3.5 goes
    // on to the configured places or mask.
    if (!(fracao > 0) && !dForcarDecimais) {
        const RegionalSettings& rs = regionalSettings();
        return formatNumberMask(dValor, QString(), rs.decimalSeparator, rs.thousandSeparator);
    }
    // The mask is used only in the tdetMascara format; any other format builds one from the number
    // of places.
    if (FCasasDecimais->Formato == tdetMascara) return FormatarNumeroBR(dValor, FCasasDecimais->Mask_qCom);
    return FormatarNumeroBR(dValor, MascaraCasasDecimais(FCasasDecimais->qCom(), true));
}

QString TTulkNFeDANFEClass::FormatValorUnitario(double dValor) const {
    if (FCasasDecimais->Formato == tdetMascara) return FormatarNumeroBR(dValor, FCasasDecimais->Mask_vUnCom);
    return FormatarNumeroBR(dValor, MascaraCasasDecimais(FCasasDecimais->vUnCom(), true));
}

QString TTulkNFeDANFEClass::ManterCodigo(const QString& scEAN, const QString& scProd) const {
    // The barcode is printed only when the setting asks for it and it is a real one: " sem gtin "
    // is trimmed, raised to capitals and matched, so the product code is used instead.
    if (!scEAN.isEmpty() && trimBlanksAndControls(scEAN).toUpper() != QLatin1String("SEM GTIN") && UsaCodigoEanImpressao)
        return trimBlanksAndControls(scEAN);
    return trimBlanksAndControls(scProd);
}

QString TTulkNFeDANFEClass::ManterNomeImpresso(const QString& sXNome, const QString& sXFant) const {
    return (ImprimeNomeFantasia && !sXFant.isEmpty()) ? sXFant : sXNome;
}

QString TTulkNFeDANFEClass::ManterUnidades(const QString& sUCom, const QString& sUTrib) const {
    QString r = trimBlanksAndControls(sUCom);
    const QString trib = trimBlanksAndControls(sUTrib);
    // The second unit goes on a line of its own, and only when something remains after trimming,
    // so an item with one unit has no empty line.
    if (!trib.isEmpty()) r += QStringLiteral("\r\n") + trib;
    return r;
}

QString TTulkNFeDANFEClass::ManterQuantidades(double dQCom, double dQTrib) const {
    QString r = FormatQuantidade(dQCom, true);
    // A second quantity of zero or less leaves a single line. Places are forced in both, so whole
    // quantities also show their decimals.
    if (dQTrib > 0) r += QStringLiteral("\r\n") + FormatQuantidade(dQTrib, true);
    return r;
}

QString TTulkNFeDANFEClass::ManterValoresUnitarios(double dVCom, double dVTrib) const {
    QString r = FormatValorUnitario(dVCom);
    if (dVTrib > 0) r += QStringLiteral("\r\n") + FormatValorUnitario(dVTrib);
    return r;
}

QString TTulkNFeDANFEClass::ManterDocreferenciados(const TNFe& aNFE, bool bImprimirDadosDocReferenciados,
                                                   const QString& sQuebraLinha) const {
    // With nothing to list, the result is empty and carries no line break, so the caller can
    // append it as it is.
    if (!bImprimirDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0) return QString();
    QString texto;
    // Writes the label once for consecutive references of one kind: two NF-e keys and then an
    // NFC-e give "NFe Ref.:(key1), (key2), NFCe Ref.:(key3)".
    auto adicionar = [&texto](const QString& rotulo, const QString& valor) {
        if (texto.isEmpty()) texto = rotulo;
        else if (texto.contains(rotulo)) texto += QStringLiteral(", ");
        else texto += QStringLiteral(", ") + rotulo;
        texto += QLatin1Char('(') + valor + QLatin1Char(')');
    };
    for (const TNFrefCollectionItem& ref : aNFE.Ide.NFref) {
        if (!ref.refNFe.isEmpty()) {
            bool ok = false;
            // In an access key the model is the 21st and 22nd digits, after state, year and month,
            // and CNPJ; "65" there selects the NFC-e label. A key too short or not numeric at that
            // place counts as model 0 and gets the NF-e label.
            int modelo = ref.refNFe.mid(20, 2).toInt(&ok);
            if (!ok) modelo = 0;
            const QString rotulo = modelo == 59   ? QStringLiteral("CFe-SAT Ref.:")
                                   : modelo == 65 ? QStringLiteral("NFCe Ref.:")
                                                  : QStringLiteral("NFe Ref.:");
            adicionar(rotulo, MascararChaveAcesso(ref.refNFe));
        }
        if (!ref.refCTe.isEmpty()) adicionar(QStringLiteral("CTe Ref.:"), MascararChaveAcesso(ref.refCTe));
        // The tests are independent, not alternatives, and each kind has its own sign of being
        // filled: a model for ECF, a CNPJ for NF, a number above zero for NFP.
        if (ref.RefECF.modelo != ECFModRefVazio)
            adicionar(QStringLiteral("ECF Ref.:"), QStringLiteral("modelo: ") + ECFModRefParaCodigo(ref.RefECF.modelo) +
                                                       QStringLiteral(" ECF: ") + ref.RefECF.nECF +
                                                       QStringLiteral(" COO: ") + ref.RefECF.nCOO);
        if (!ref.RefNF.CNPJ.isEmpty())
            adicionar(QStringLiteral("NF Ref.:"),
                      QStringLiteral("série: ") + QString::number(ref.RefNF.serie) + QStringLiteral(" número: ") +
                          QString::number(ref.RefNF.nNF) + QStringLiteral(" emit: ") + MascararCNPJouCPF(ref.RefNF.CNPJ) +
                          QStringLiteral(" modelo: ") + QString::number(ref.RefNF.modelo));
        if (ref.RefNFP.nNF > 0)
            adicionar(QStringLiteral("NFP Ref.:"),
                      QStringLiteral("série: ") + QString::number(ref.RefNFP.serie) + QStringLiteral(" número: ") +
                          QString::number(ref.RefNFP.nNF) + QStringLiteral(" modelo: ") + ref.RefNFP.modelo +
                          QStringLiteral(" emit: ") + MascararCNPJouCPF(ref.RefNFP.CNPJCPF) + QStringLiteral(" IE: ") +
                          ref.RefNFP.IE + QStringLiteral(" UF: ") + CodigoUFParaSigla(ref.RefNFP.cUF));
    }
    // The break is added once after the whole list, not after each reference.
    return texto + sQuebraLinha;
}

void TTulkNFeDANFEClass::setPathPDF(const QString& Value) { FPathPDF = CaminhoComBarra(trimBlanksAndControls(Value)); }

QString TTulkNFeDANFEClass::PathPDF() const {
    QString path = trimBlanksAndControls(FPathPDF);
    if (path.isEmpty()) path = PastaDoExecutavel() + QStringLiteral("pdf");
    TTulkNFe* nfe = TulkNFe();
    // Without a linked component or a loaded document there is nothing to divide by, and the plain
    // folder is returned.
    if (UsarSeparadorPathPDF && nfe && nfe->NotasFiscais().Count() > 0) {
        // The first document decides the folder, even when the list holds several.
        const TNFe& doc = nfe->NotasFiscais()[0].NFe();
        TArquivosConfNFe& arquivos = nfe->Configuracoes().Arquivos();
        // Files are placed by issue date or by the current date, so with the latter the same
        // document can give another folder on another day.
        const TDateTime data = arquivos.EmissaoPathNFe ? doc.Ide.dEmi : Now();
        QString literal;
        // The literal stays empty when the setting is off or the model is none of those below;
        // model 0, not filled in, takes the component's own model name.
        if (arquivos.AdicionarLiteral) {
            switch (doc.Ide.modelo) {
            case 55: literal = QStringLiteral("NFe"); break;
            case 65: literal = QStringLiteral("NFCe"); break;
            case 0: literal = nfe->GetNomeModeloDFe(); break;
            default: break;
            }
        }
        path = arquivos.GetPath(path, literal, doc.Emit.CNPJCPF, data, literal);
    }
    // The separator is added here too because the default folder ends in "pdf" without one, and
    // callers append the file name.
    return CaminhoComBarra(trimBlanksAndControls(path));
}
