/*
 * Declares the component through which a program prints or exports the DANFE and its companions. A
 * caller sets the public options, links the component that holds the documents and calls an
 * Imprimir method, or a PreparedReport method to use the pages itself. The options are read at
 * each preparation, so a change counts from the next call on.
 */
#pragma once
// The receipt component that prints the DANFE, its events and number voidings from report
// templates.
#include <memory>

#include "fiscal/danfe/TulkNFeDANFEClass.h"
#include "printing/danfe/TulkNFeDANFEFRDM.h"
#include "printing/report/ReportSheets.h"

class TTulkNFeDANFEFR : public TTulkNFeDANFEClass {
    Q_OBJECT
public:
    explicit TTulkNFeDANFEFR(QObject* AOwner = nullptr);
    ~TTulkNFeDANFEFR() override;

    void ImprimirDANFE(const TNFe* NFE = nullptr) override;
    void ImprimirDANFEResumido(const TNFe* NFE = nullptr) override;
    void ImprimirDANFEPDF(const TNFe* NFE = nullptr) override;
    void ImprimirEVENTO(const TNFe* NFE = nullptr) override;
    void ImprimirEVENTOPDF(const TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAO(const TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAOPDF(const TNFe* NFE = nullptr) override;

    // The holder's report after a successful preparation of every document; nullptr otherwise.
    Report* PreparedReport();
    Report* PreparedReportEvento();
    Report* PreparedReportInutilizacao();

    TTulkNFeFRClass& dmDanfe() const { return *FdmDanfe; }

    TqznPercentualTributos TributosPercentual() const { return FTributosPercentual; }
    void setTributosPercentual(TqznPercentualTributos Value);
    double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
    void setTributosPercentualPersonalizado(double Value);

    // Each of the three holds either a path ending in .FR3 or the text of a template.
    QString FastFile;
    QString FastFileEvento;
    QString FastFileInutilizacao;
    int EspessuraBorda = 1;
    bool ShowDialog = false;
    bool ExibirTotalTributosItem = false;
    bool ExibeCampoFatura = true;
    QString TributosFonte;
    QString MarcaDaguaMSG;
    TImprimirUnidQtdeValor ImprimirUnQtVlComercial = iuComercial;
    // ImprimirDANFE sets it to true and ImprimirDANFEResumido to false; ImprimirDANFEPDF and
    // PreparedReport take it as it stands.
    bool Detalhado = false;
    QString URLConsultaPublica;
    // Chosen anew from ViaConsumidor by each PrepareReport.
    QString DescricaoViaEstabelec = QStringLiteral("Via do Consumidor");
    bool ExpandirDadosAdicionaisAuto = false;
    bool ImprimirDadosArma = true;
    bool QuebraLinhaEmDetalhamentoEspecifico = true;
    bool IncorporarBackgroundPdf = true;
    bool IncorporarFontesPdf = true;
    bool ImprimirDadosDocReferenciados = true;
    TfrxPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;

private:
    bool PrepareReport(const TNFe* NFE = nullptr);
    bool PrepareReportEvento();
    bool PrepareReportInutilizacao();
    TTulkNFe& exigirTulkNFe() const;
    void aplicarOpcoesDeImpressao();
    void esquecerDocumentoAntigo();
    void carregarModelo(const QString& arquivo, const QString& nomeDoc);
    void imprimirOuMostrar();
    void exportarPDF(const QString& titulo, const QString& nomeArquivo, bool danfe);

    // Owned here from construction on. The report that the PreparedReport methods return lives in
    // it, so that pointer ends with this component, and the next preparation changes its pages.
    std::unique_ptr<TTulkNFeFRClass> FdmDanfe;
    TqznPercentualTributos FTributosPercentual = ptValorProdutos;
    double FTributosPercentualPersonalizado = 0;
};
