/*
 * Runs the three printing jobs of the component: the DANFE, its events and number voidings. Each
 * registers the tables of the holder FdmDanfe with the report, loads a template, fills the tables
 * and prepares the pages, which are then printed, previewed or exported. The jobs share one holder
 * and one report, so a new preparation replaces the pages of the one before. The holder also keeps
 * pointers to the last document, event batch and voiding between jobs, without owning them.
 */
#include "printing/danfe/TulkNFeDANFEFR.h"

#include <QDir>
#include <QFileInfo>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznEnvEventoNFe.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Paths.h"
#include "printing/report/qt/ReportPreview.h"
#include "printing/report/qt/ReportPrinter.h"
#include "printing/report/qt/ReportProgressWindow.h"

TTulkNFeDANFEFR::TTulkNFeDANFEFR(QObject* AOwner)
    : TTulkNFeDANFEClass(AOwner), FdmDanfe(std::make_unique<TTulkNFeFRClass>(this)) {
    vTroco = Currency();
}

TTulkNFeDANFEFR::~TTulkNFeDANFEFR() { FdmDanfe.reset(); }

void TTulkNFeDANFEFR::setTributosPercentual(TqznPercentualTributos Value) {
    FTributosPercentual = Value;
    if (Value != ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

void TTulkNFeDANFEFR::setTributosPercentualPersonalizado(double Value) {
    // Kept only under ptPersonalizado, so the kind has to be set first: 12.5 given while the kind
    // is ptValorNF is stored as 0.
    FTributosPercentualPersonalizado = FTributosPercentual == ptPersonalizado ? Value : 0;
}

void TTulkNFeDANFEFR::carregarModelo(const QString& arquivo, const QString& nomeDoc) {
    Report& r = FdmDanfe->frxReport();
    if (trimBlanksAndControls(arquivo).isEmpty())
        throw ETulkNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 não assinalado.").arg(nomeDoc));
    // A text ending in .FR3, in upper or lower case, names a file; any other text is taken as the
    // template itself. A path with another ending is thus parsed as a template.
    if (arquivo.right(4).toUpper() == QLatin1String(".FR3")) {
        const QString local = mapWindowsPath(arquivo);
        if (!QFileInfo(local).isFile())
            throw ETulkNFeDANFEFR(QStringLiteral("Caminho do arquivo de impressão %1 \"%2\" inválido.").arg(nomeDoc, arquivo));
        r.loadFromFile(local);
    } else {
        // Clears the name an earlier file left, as this template has none.
        r.setFileName(QString());
        r.loadFromText(arquivo);
    }
}

TTulkNFe& TTulkNFeDANFEFR::exigirTulkNFe() const {
    if (!TulkNFe()) throw ETulkNFeDANFEFR(QStringLiteral("Propriedade TulkNFe não assinalada."));
    return *TulkNFe();
}

void TTulkNFeDANFEFR::aplicarOpcoesDeImpressao() {
    TTulkPrintOptions& op = FdmDanfe->PrintOptions();
    op.Copies = NumCopias;
    op.ShowDialog = ShowDialog;
    op.ShowProgress = MostrarStatus;
    if (!Impressora.isEmpty()) op.Printer = Impressora;
    Report& r = FdmDanfe->frxReport();
    // The progress window is made once and kept for later jobs until MostrarStatus is turned off.
    if (!op.ShowProgress) r.progress.reset();
    else if (!r.progress) r.progress = makeReportProgressWindow();
}

// The holder's document may be one a caller has freed since, or one of a list cleared since:
// keep it only while the linked list still holds it.
void TTulkNFeDANFEFR::esquecerDocumentoAntigo() {
    TTulkNFeFRClass& dm = *FdmDanfe;
    if (!dm.NFe) return;
    if (TulkNFe()) {
        TNotasFiscais& lista = TulkNFe()->NotasFiscais();
        // Only addresses are compared: the old pointer may lead to freed memory and is not
        // followed.
        for (int i = 0; i < lista.Count(); ++i)
            if (&lista[i].NFe() == dm.NFe) return;
    }
    dm.NFe = nullptr;
}

bool TTulkNFeDANFEFR::PrepareReport(const TNFe* NFE) {
    TTulkNFeFRClass& dm = *FdmDanfe;
    DescricaoViaEstabelec = ViaConsumidor ? QStringLiteral("Via Consumidor") : QStringLiteral("Via Estabelecimento");
    dm.ExibirTotalTributosItem = ExibirTotalTributosItem;
    dm.ExibeCampoFatura = ExibeCampoFatura;
    dm.TributosFonte = TributosFonte;
    dm.TributosPercentual = FTributosPercentual;
    dm.TributosPercentualPersonalizado = FTributosPercentualPersonalizado;
    dm.MarcaDaguaMSG = MarcaDaguaMSG;
    dm.ImprimirUnQtVlComercial = ImprimirUnQtVlComercial;
    dm.ExpandirDadosAdicionaisAuto = ExpandirDadosAdicionaisAuto;
    dm.vTroco = vTroco;
    dm.Detalhado = Detalhado;
    dm.DescricaoViaEstabelec = DescricaoViaEstabelec;
    dm.URLConsultaPublica = URLConsultaPublica;
    dm.ImprimirDadosArma = ImprimirDadosArma;
    dm.QuebraLinhaEmDetalhamentoEspecifico = QuebraLinhaEmDetalhamentoEspecifico;
    dm.ImprimirDadosDocReferenciados = ImprimirDadosDocReferenciados;

    dm.SetDataSetsToFrxReport();
    carregarModelo(FastFile, QStringLiteral("do DANFE"));

    aplicarOpcoesDeImpressao();
    dm.PrintOptions().PrintMode = PrintMode;
    dm.PrintOptions().PrintOnSheet = PrintOnSheet;
    dm.PrintOptions().AllowEdit = false;

    Report& r = dm.frxReport();
    bool preparado = false;
    // A given document is printed alone; without one, the documents of the linked list are printed
    // together. An empty list prepares nothing and returns false, so nothing is printed or
    // exported.
    if (NFE) {
        dm.NFe = NFE;
        dm.CarregaDadosNFe();
        preparado = r.prepare(false);
    } else {
        TNotasFiscais& lista = exigirTulkNFe().NotasFiscais();
        for (int i = 0; i < lista.Count(); ++i) {
            // The tables hold one document at a time, so each is filled and prepared before the
            // next. dm.NFe ends on the last one, which the margin step below and the PDF file name
            // use.
            dm.NFe = &lista[i].NFe();
            dm.CarregaDadosNFe();
            // Every document goes into one preview, print job or file.
            preparado = r.prepare(i > 0);
        }
    }
    if (preparado && dm.NFe && dm.NFe->Ide.modelo == 55) {
        for (PreparedPage& pagina : r.preparedPages()) {
            // The component's margin times 10 replaces the template's on each prepared page: 0.8
            // gives 8. A margin of 0 keeps the template's.
            if (MargemSuperior > 0) pagina.margins.top = MargemSuperior * 10;
            if (MargemInferior > 0) pagina.margins.bottom = MargemInferior * 10;
            if (MargemEsquerda > 0) pagina.margins.left = MargemEsquerda * 10;
            if (MargemDireita > 0) pagina.margins.right = MargemDireita * 10;
        }
    }
    return preparado;
}

bool TTulkNFeDANFEFR::PrepareReportEvento() {
    TTulkNFeFRClass& dm = *FdmDanfe;
    dm.SetDataSetsToFrxReport();
    carregarModelo(FastFileEvento, QStringLiteral("do EVENTO"));
    aplicarOpcoesDeImpressao();
    const TEventoNFe& evento = exigirTulkNFe().EventoNFe();
    // Done before the preparation, because the handler that runs before an object is printed reads
    // the document behind dm.NFe whenever the pointer is not null.
    esquecerDocumentoAntigo();
    // An empty batch has nothing to print and no event to name a file after.
    if (evento.Evento.Count() == 0) throw ETulkNFeDANFEFR(QStringLiteral("Evento não foi assinalado."));
    dm.Evento = &evento;
    dm.CarregaDadosEventos();
    TNotasFiscais& lista = TulkNFe()->NotasFiscais();
    // The first document of the list goes along with the events, and PossuiNFe tells the template
    // so. The inner quotes are part of the variable's value.
    if (lista.Count() > 0) {
        dm.frxReport().setVariable(QStringLiteral("PossuiNFe"), QStringLiteral("'S'"));
        dm.NFe = &lista[0].NFe();
        dm.CarregaDadosNFe();
    }
    return dm.frxReport().prepare(false);
}

bool TTulkNFeDANFEFR::PrepareReportInutilizacao() {
    TTulkNFeFRClass& dm = *FdmDanfe;
    dm.SetDataSetsToFrxReport();
    carregarModelo(FastFileInutilizacao, QStringLiteral("de INUTILIZAÇÃO"));
    dm.PrintOptions().Copies = NumCopias;
    dm.Inutilizacao = &exigirTulkNFe().InutNFe().RetInutNFe;
    // Has to precede CarregaDadosInutilizacao, which fills the Parametros table from dm.NFe when
    // there is one.
    esquecerDocumentoAntigo();
    dm.CarregaDadosInutilizacao();
    return dm.frxReport().prepare(false);
}

void TTulkNFeDANFEFR::imprimirOuMostrar() {
    TTulkNFeFRClass& dm = *FdmDanfe;
    PrintOptions op;
    op.printerName = dm.PrintOptions().Printer;
    op.copies = dm.PrintOptions().Copies;
    op.showDialog = dm.PrintOptions().ShowDialog;
    op.documentName = NomeDocumento;
    op.printMode = dm.PrintOptions().PrintMode;
    op.printOnSheet = dm.PrintOptions().PrintOnSheet;
    if (MostrarPreview) {
        showReportPreview(dm.frxReport(), nullptr, dm.frxPDFExport().Info, op);
        return;
    }
    printReport(dm.frxReport(), op);
}

void TTulkNFeDANFEFR::exportarPDF(const QString& titulo, const QString& nomeArquivo, bool danfe) {
    TTulkPDFExport& pdf = FdmDanfe->frxPDFExport();
    pdf.Info.author = pdf.Info.creator = pdf.Info.producer = Sistema;
    pdf.Info.title = pdf.Info.subject = pdf.Info.keywords = titulo;
    const bool dialogo = pdf.ShowDialog;
    pdf.ShowDialog = false;
    if (danfe) {
        pdf.EmbeddedFonts = false;
        pdf.Background = false;
    }
    const QString arquivo = CaminhoComBarra(PathPDF()) + nomeArquivo;
    // ArquivoPDF keeps the path as configured, while the file is written to its local form, whose
    // folder is created when it is missing.
    setArquivoPDF(arquivo);
    const QString local = mapWindowsPath(arquivo);
    const QString pasta = QFileInfo(local).absolutePath();
    if (!QDir(pasta).exists()) QDir().mkpath(pasta);
    FdmDanfe->frxReport().exportPdf(local, pdf.Info);
    if (danfe) pdf.ShowDialog = dialogo;
}

void TTulkNFeDANFEFR::ImprimirDANFE(const TNFe* NFE) {
    Detalhado = true;
    if (PrepareReport(NFE)) imprimirOuMostrar();
}

void TTulkNFeDANFEFR::ImprimirDANFEResumido(const TNFe* NFE) {
    Detalhado = false;
    if (PrepareReport(NFE)) imprimirOuMostrar();
}

void TTulkNFeDANFEFR::ImprimirDANFEPDF(const TNFe* NFE) {
    if (!PrepareReport(NFE)) return;
    // Digits only: an ID of NFe followed by 44 digits names the file by those digits. When the
    // whole list is printed, the name is the last document's.
    exportarPDF(QStringLiteral("Nota Fiscal Eletrônica"), ApenasDigitos(FdmDanfe->NFe->infNFe.ID) + QStringLiteral("-nfe.pdf"), true);
}

void TTulkNFeDANFEFR::ImprimirEVENTO(const TNFe*) {
    if (PrepareReportEvento()) imprimirOuMostrar();
}

void TTulkNFeDANFEFR::ImprimirEVENTOPDF(const TNFe*) {
    if (!PrepareReportEvento()) return;
    // The batch has at least one event here, as PrepareReportEvento throws on an empty one. The
    // file takes the first event's id without its ID mark: ID110111 and the rest becomes 110111
    // and the rest.
    QString id = FdmDanfe->Evento->Evento[0].InfEvento.id;
    const int pos = id.indexOf(QLatin1String("ID"), 0, Qt::CaseInsensitive);
    if (pos >= 0) id.remove(pos, 2);
    exportarPDF(QStringLiteral("Eventos Nota Fiscal Eletrônica"), id + QStringLiteral("-procEventoNFe.pdf"), false);
}

void TTulkNFeDANFEFR::ImprimirINUTILIZACAO(const TNFe*) {
    if (PrepareReportInutilizacao()) imprimirOuMostrar();
}

void TTulkNFeDANFEFR::ImprimirINUTILIZACAOPDF(const TNFe*) {
    if (!PrepareReportInutilizacao()) return;
    exportarPDF(QStringLiteral("Inutilização de Numeração"), ApenasDigitos(FdmDanfe->Inutilizacao->Id) + QStringLiteral("-procInutNFe.pdf"), false);
}

Report* TTulkNFeDANFEFR::PreparedReport() {
    // A blank template yields nullptr without an exception, unlike in the print methods; a
    // template path that does not exist still throws.
    if (!trimBlanksAndControls(FastFile).isEmpty() && PrepareReport(nullptr)) return &FdmDanfe->frxReport();
    return nullptr;
}

Report* TTulkNFeDANFEFR::PreparedReportEvento() {
    if (!trimBlanksAndControls(FastFileEvento).isEmpty() && PrepareReportEvento()) return &FdmDanfe->frxReport();
    return nullptr;
}

Report* TTulkNFeDANFEFR::PreparedReportInutilizacao() {
    if (!trimBlanksAndControls(FastFileInutilizacao).isEmpty() && PrepareReportInutilizacao()) return &FdmDanfe->frxReport();
    return nullptr;
}
