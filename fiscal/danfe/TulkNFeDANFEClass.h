#pragma once
// Base of the receipt components: the printing settings they share, the link to the document
// component, the decimal places of quantities and unit prices, the texts of item and issuer
// data, and the print operations a concrete receipt component implements.
#include "fiscal/codes/qznConversao.h"
#include "fiscal/component/TulkNFeDANFELink.h"
#include "fiscal/util/TulkComponent.h"
#include "platform/Currency.h"

#include <QString>

class TNFe;

// Decimal places and masks of quantities and unit prices.
class TCasasDecimais : public TTulkComponent {
    Q_OBJECT
public:
    explicit TCasasDecimais(QObject* AOwner = nullptr);

    TDetFormato Formato = tdetInteger;
    int qCom() const { return FqCom; }
    // Outside 0..4 stores 2.
    void setqCom(int Value);
    int vUnCom() const { return FvUnCom; }
    // Outside 0..10 stores 2.
    void setvUnCom(int Value);
    QString Mask_qCom = QStringLiteral(",0.00");
    QString Mask_vUnCom = QStringLiteral(",0.00");

private:
    int FqCom = 2;
    int FvUnCom = 2;
};

class TTulkNFeDANFEClass : public TTulkNFeDANFELink {
    Q_OBJECT
public:
    explicit TTulkNFeDANFEClass(QObject* AOwner = nullptr);
    ~TTulkNFeDANFEClass() override;

    // Print operations; NFE none means every document of the linked component's list.
    // The base implements none of them.
    void ImprimirDANFE(const TNFe* NFE = nullptr) override;
    virtual void ImprimirDANFECancelado(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumido(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFEPDF(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(const TNFe* NFE = nullptr);
    virtual void ImprimirEVENTO(const TNFe* NFE = nullptr);
    virtual void ImprimirEVENTOPDF(const TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAO(const TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(const TNFe* NFE = nullptr);

    QString FormatQuantidade(double dValor, bool dForcarDecimais = true) const;
    QString FormatValorUnitario(double dValor) const;
    QString ManterCodigo(const QString& scEAN, const QString& scProd) const;
    QString ManterNomeImpresso(const QString& sXNome, const QString& sXFant) const;
    QString ManterUnidades(const QString& sUCom, const QString& sUTrib) const;
    QString ManterQuantidades(double dQCom, double dQTrib) const;
    QString ManterValoresUnitarios(double dVCom, double dVTrib) const;
    QString ManterDocreferenciados(const TNFe& aNFE, bool bImprimirDadosDocReferenciados,
                                   const QString& sQuebraLinha) const;

    // The folder of PDF exports: the stored value, or the executable's folder followed by
    // "pdf", after the document component's folder rules when UsarSeparadorPathPDF is set.
    QString PathPDF() const;
    void setPathPDF(const QString& Value);
    const QString& ArquivoPDF() const { return FArquivoPDF; }

    TqznTipoImpressao TipoDANFE() const override { return FTipoDANFE; }
    void setTipoDANFE(TqznTipoImpressao Value) { FTipoDANFE = Value; }
    TCasasDecimais& CasasDecimais() const { return *FCasasDecimais; }

    QString Logo;
    QString Sistema;
    QString Usuario;
    bool UsarSeparadorPathPDF = false;
    QString Impressora;
    QString NomeDocumento;
    bool MostrarPreview = true;
    bool MostrarStatus = true;
    int NumCopias = 1;
    QString Fax;
    QString Site;
    QString Email;
    bool ImprimeNomeFantasia = false;
    bool ImprimirDescPorc = false;
    bool ImprimirTotalLiquido = true;
    QString ProtocoloNFe;
    int LarguraBobina = 302;
    double MargemInferior = 0.8;
    double MargemSuperior = 0.8;
    double MargemEsquerda = 0.6;
    double MargemDireita = 0.51;
    bool ExibirResumoCanhoto = false;
    QString ExibirResumoCanhoto_Texto;
    bool FormularioContinuo = false;
    bool ExpandirLogoMarca = false;
    int TamanhoFonte_DemaisCampos = 8;
    int ProdutosPorPagina = 0;
    bool ImprimirDetalhamentoEspecifico = true;
    bool NFeCancelada = false;
    bool ImprimirItens = true;
    Currency vTroco;
    bool ViaConsumidor = true;
    int TamanhoLogoHeight = 0;
    int TamanhoLogoWidth = 0;
    int RecuoEndereco = 0;
    int RecuoEmpresa = 0;
    bool LogoemCima = false;
    int TamanhoFonteEndereco = 0;
    int RecuoLogo = 0;
    bool ImprimirTributos = true;
    bool TributosSeparadamente = false;
    Currency vTribFed;
    Currency vTribEst;
    Currency vTribMun;
    QString FonteTributos;
    QString ChaveTributos;
    TPosRecibo PosCanhoto = prCabecalho;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeDescAcrescItem = true;
    bool UsaCodigoEanImpressao = false;
    bool QRCodeLateral = false;
    bool ImprimeLogoLateral = false;

protected:
    void setArquivoPDF(const QString& Value) { FArquivoPDF = Value; }
    [[noreturn]] void naoImplementado(const char* operacao) const;

private:
    QString FPathPDF;
    QString FArquivoPDF;
    TqznTipoImpressao FTipoDANFE = tiSemGeracao;
    TCasasDecimais* FCasasDecimais;
};
