#pragma once
// The NF-e variant of the configuration tree.
#include "fiscal/component/TulkDFeConfiguracoes.h"

class TGeralConfNFe : public TGeralConf {
public:
    explicit TGeralConfNFe(TConfiguracoes* owner) : TGeralConf(owner) {}

    TqznModeloDF ModeloDF = moNFe;
    int ModeloDFCodigo() const { return ModeloDFParaCodigo(ModeloDF).toInt(); }
    TqznVersaoDF VersaoDF = ve310;
    bool AtualizarXMLCancelado = false;
    // The taxpayer's NFC-e security code and its identifier; the code is a secret that only
    // enters the QR-code hash.
    QString IdCSC;
    QString CSC;
    // With no CSC configured the QR-code hash uses a stand-in built from the access key around
    // these two digits; it was a constant of the code and is a setting now.
    QString ConstanteCSCSubstituto = QStringLiteral("00");
    TqznVersaoQrCode VersaoQRCode = veqr000;
    bool CamposFatObrigatorios = true;
};

struct TDownloadConfNFe {
    QString PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    explicit TArquivosConfNFe(TConfiguracoes* owner) : TArquivosConf(owner) {}

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    QString PathNFe, PathInu, PathEvento, PathArquivoMunicipios;
    TDownloadConfNFe DownloadNFe;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(QObject* AOwner);

    TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }
    QString SessaoIni() const override { return QStringLiteral("NFe"); }

protected:
    TGeralConf* CriarGeralConf() override { return new TGeralConfNFe(this); }
    TArquivosConf* CriarArquivosConf() override { return new TArquivosConfNFe(this); }
};
