#pragma once
// The report holder of the DANFE report component: one report, its PDF settings and the
// eighteen datasets that report templates read under fixed names.
#include <QString>
#include <memory>

#include "fiscal/codes/qznConversao.h"
#include "platform/Currency.h"
#include "platform/Exception.h"
#include "platform/memtable/MemTable.h"
#include "printing/report/Report.h"
#include "printing/report/ReportSheets.h"

// Failures of the DANFE report component.
PDV_DECLARE_EXCEPTION(ETulkNFeDANFEFR, Exception)

class TNFe;
class TDetCollectionItem;
class TEventoNFe;
struct TRetInutNFe;
class TTulkNFeDANFEClass;

// The PDF export filter's settings; the export itself is the report's.
struct TTulkPDFExport {
    bool Background = false;
    bool EmbeddedFonts = false;
    bool ShowDialog = false;
    bool ShowProgress = false;
    PdfInfo Info;
};

// What the report engine is asked to do when it prints.
struct TTulkPrintOptions {
    int Copies = 1;
    bool ShowDialog = false;
    bool ShowProgress = true;
    bool AllowEdit = false;
    QString Printer;  // empty: the default printer
    TfrxPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;
};

// A city name as the receipt prints it: upper case, accents dropped, other signs blank.
QString NormalizarNomeMunicipio(const QString& nome);

class TTulkNFeFRClass {
public:
    explicit TTulkNFeFRClass(TTulkNFeDANFEClass* AOwner);
    ~TTulkNFeFRClass();
    TTulkNFeFRClass(const TTulkNFeFRClass&) = delete;
    TTulkNFeFRClass& operator=(const TTulkNFeFRClass&) = delete;

    TTulkNFeDANFEClass* DANFEClassOwner() const { return FDANFEClassOwner; }

    const TNFe* NFe = nullptr;
    const TEventoNFe* Evento = nullptr;
    const TRetInutNFe* Inutilizacao = nullptr;
    bool ExibirTotalTributosItem = false;
    bool ExibeCampoFatura = true;
    QString TributosFonte;
    TqznPercentualTributos TributosPercentual = ptValorProdutos;
    double TributosPercentualPersonalizado = 0;
    QString MarcaDaguaMSG;
    TImprimirUnidQtdeValor ImprimirUnQtVlComercial = iuComercial;
    bool ExpandirDadosAdicionaisAuto = false;
    Currency vTroco;
    bool Detalhado = false;
    QString URLConsultaPublica;
    QString DescricaoViaEstabelec;
    bool ImprimirDadosArma = true;
    bool QuebraLinhaEmDetalhamentoEspecifico = true;
    QString sQuebraLinha;
    bool IncorporarBackgroundPdf = true;
    bool IncorporarFontesPdf = true;
    bool ImprimirDadosDocReferenciados = true;

    Report& frxReport() { return *FfrxReport; }
    TTulkPDFExport& frxPDFExport() { return FfrxPDFExport; }
    TTulkPrintOptions& PrintOptions() { return FPrintOptions; }

    // The dataset published under a user name ("Identificacao", ...); nullptr when unknown.
    MemTable* DataSet(const QString& userName) const;

    void SetDataSetsToFrxReport();
    void CarregaDadosNFe();
    void CarregaDadosEventos();
    void CarregaDadosInutilizacao();
    // One pixel per module, black on white; the template's picture decides the printed size.
    void PintarQRCode(const QString& QRCodeData, ReportObject* APict);
    // The report's before-print handler.
    void TratarAntesImprimirRelatorio(const ReportComponent& Sender);

    void PreencherParametros();

private:
    struct Par;
    MemTable& tabela(const char* nome) const;
    void PreencherIdentificacao();
    void PreencherEmitente();
    void PreencherDestinatario();
    void PreencherDadosProdutos();
    void PreencherCalculoImposto();
    void PreencherTransportador();
    void PreencherVeiculo();
    void PreencherVolumes();
    void PreencherDuplicatas();
    void PreencherISSQN();
    void PreencherLocalRetirada();
    void PreencherLocalEntrega();
    void PreencherFatura();
    void PreencherPagamento();
    void PreencherInformacoesAdicionais();

    QString ManterInfAdProd(const TDetCollectionItem& det) const;
    QString TextoQRCode();

    TTulkNFeDANFEClass* FDANFEClassOwner;
    std::unique_ptr<Report> FfrxReport;
    TTulkPDFExport FfrxPDFExport;
    TTulkPrintOptions FPrintOptions;
    std::vector<std::pair<QString, std::unique_ptr<MemTable>>> FDataSets;
    MemTable* FParametros = nullptr;
    MemTable* FCalculoImposto = nullptr;
    int FCampoImagem = -1, FCampoContingenciaValor = -1, FCampoVTotTrib = -1;
    // Whether Parametros.LogoCarregado holds a picture.
    bool FTemLogo = false;
    // The QR text of the document being printed, computed once per document.
    const TNFe* FQRCodeNFe = nullptr;
    QString FQRCodeTexto;
};
