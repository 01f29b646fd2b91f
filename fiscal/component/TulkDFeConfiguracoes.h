#pragma once
// The configuration tree of a document component: general, web-service, certificate and file
// settings with their defaults. The system reads them and never writes one.
#include "fiscal/codes/qznConversaoNFe.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TTulkDFe;
class TConfiguracoes;

// Security libraries of a signing and transmitting side this system does not have; only their
// "none" defaults are ever in force.
enum TSSLLib { libNone, libOpenSSL, libCapicom, libCustom };
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom };
enum TSSLHttpLib { httpNone, httpOpenSSL, httpWinINet };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2 };

// A settings group: owned by the root, named, a sub-component of it.
class TConfGrupo : public QObject {
public:
    TConfGrupo(TConfiguracoes* owner, const char* name);
    TConfiguracoes& Configuracoes() const { return *fpConfiguracoes; }

private:
    TConfiguracoes* fpConfiguracoes;
};

class TGeralConf : public TConfGrupo {
public:
    explicit TGeralConf(TConfiguracoes* owner);

    TSSLLib SSLLib = libNone;
    TSSLCryptLib SSLCryptLib = cryNone;
    TSSLHttpLib SSLHttpLib = httpNone;
    TSSLXmlSignLib SSLXmlSignLib = xsNone;
    TqznTipoEmissao FormaEmissao = teNormal;
    int FormaEmissaoCodigo() const;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;
};

class TWebServicesConf : public TConfGrupo {
public:
    explicit TWebServicesConf(TConfiguracoes* owner);
    ~TWebServicesConf() override;

    bool Visualizar = false;
    const QString& UF() const { return fUF; }
    void setUF(const QString& uf);
    int UFCodigo() const { return fUFCodigo; }
    TqznTipoAmbiente Ambiente = taHomologacao;
    int AmbienteCodigo() const;
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    uint32_t AguardarConsultaRet = 0;
    int Tentativas = 5;
    uint32_t IntervaloTentativas = 1000;
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    // The services table's text once loaded.
    QStringList Params;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;
    QString QuebradeLinha = QStringLiteral("|");
    TTimeZoneConf& TimeZoneConf() { return *fTimeZoneConf; }
    TSSLType SSLType = LT_all;
    QString ResourceName = QStringLiteral("TulkServicos");

    // Fills Params with the override file beside the host program or, failing that, the
    // table carried by the library.
    void LerParams();

private:
    QString fUF = QStringLiteral("SP");
    int fUFCodigo = 35;
    std::unique_ptr<TTimeZoneConf> fTimeZoneConf;
};

class TCertificadosConf : public TConfGrupo {
public:
    explicit TCertificadosConf(TConfiguracoes* owner);

    QString ArquivoPFX;
    QByteArray DadosPFX;
    QString NumeroSerie;
    QByteArray Senha;
    bool VerificarValidade = true;
};

enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral };

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = opNenhum;
};
using TOrdenacaoPath = QList<TOrdenacaoPathItem>;

class TArquivosConf : public TConfGrupo {
public:
    explicit TArquivosConf(TConfiguracoes* owner);

    // Empty until read: then the host folder followed by "Docs" / "Schemas", ending with a
    // delimiter; a value set later is returned trimmed and ending with one.
    QString PathSalvar();
    void setPathSalvar(const QString& value) { fPathSalvar = value; }
    QString PathSchemas();
    void setPathSchemas(const QString& value) { fPathSchemas = value; }
    // The services-table override file: by default the host folder followed by
    // WebServices.ResourceName and ".ini".
    QString IniServicos();
    void setIniServicos(const QString& value) { fIniServicos = value; }

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    TOrdenacaoPath OrdenacaoPath;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return fSepararPorMes; }
    void setSepararPorMes(bool value);
    bool SepararPorDia() const { return fSepararPorDia; }
    void setSepararPorDia(bool value);

    // The folder for a document by the separation settings, created when missing. The
    // separation order is fixed by the first call.
    QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ = QString(),
                    TDateTime Data = 0, const QString& ModeloDescr = QString());

private:
    bool temDono() const;

    QString fPathSalvar, fPathSchemas, fIniServicos;
    bool fSepararPorMes = false;
    bool fSepararPorDia = false;
};

class TConfiguracoes : public QObject {
public:
    // The owner must be a document component.
    explicit TConfiguracoes(QObject* AOwner);
    ~TConfiguracoes() override;

    TGeralConf& Geral() const { return *FPGeral; }
    TWebServicesConf& WebServices() const { return *FPWebServices; }
    TCertificadosConf& Certificados() const { return *FPCertificados; }
    TArquivosConf& Arquivos() const { return *FPArquivos; }
    virtual QString SessaoIni() const { return QString(); }
    TTulkDFe* Owner() const { return fOwner; }

protected:
    struct SemGrupos {};
    // For a variant: its constructor calls CriarGrupos so that its factories are the ones used.
    TConfiguracoes(QObject* AOwner, SemGrupos);
    void CriarGrupos();

    virtual TGeralConf* CriarGeralConf();
    virtual TWebServicesConf* CriarWebServicesConf();
    virtual TCertificadosConf* CriarCertificadosConf();
    virtual TArquivosConf* CriarArquivosConf();

private:
    TTulkDFe* fOwner;
    TGeralConf* FPGeral = nullptr;
    TWebServicesConf* FPWebServices = nullptr;
    TCertificadosConf* FPCertificados = nullptr;
    TArquivosConf* FPArquivos = nullptr;
};
