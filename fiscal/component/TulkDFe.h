#pragma once
// Component base of the fiscal documents: the configuration tree and the services table.
#include "fiscal/codes/qznConversao.h"
#include "fiscal/component/TulkDFeConfiguracoes.h"
#include "fiscal/util/TulkComponent.h"
#include "platform/IniFile.h"

class TTulkDFe : public TTulkComponent {
    Q_OBJECT
public:
    explicit TTulkDFe(QObject* AOwner = nullptr);
    ~TTulkDFe() override;

    virtual QString About() const { return QStringLiteral("TulkDFe Ver: 0.1.0a"); }
    void setAbout(const QString&) {}

    TConfiguracoes& Configuracoes() const { return *FPConfiguracoes; }

    // Loads the services table into memory; with `seNaoCarregado`, only the first time.
    virtual void CarregarIniParams(bool seNaoCarregado = true);
    // The model prefix of the configured document model ("NFe", "NFCe"); empty here.
    virtual QString GetNomeModeloDFe() const { return QString(); }

    // The value of a service key in one section; `Versao` comes back as the version found.
    QString LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao);
    // A service's URL, following the sections' "Usar" redirections.
    QString LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TqznTipoAmbiente TipoAmbiente,
                               const QString& NomeServico, double& Versao);
    virtual QString LerURLDeParams(const QString& ModeloDFe, const QString& UF, TqznTipoAmbiente TipoAmbiente,
                                   const QString& NomeServico, double VersaoBase);

protected:
    struct Adiado {};
    // For a descendant: its constructor calls Inicializar, so that its factory is the one used.
    TTulkDFe(QObject* AOwner, Adiado);
    void Inicializar();
    virtual TConfiguracoes* CriarConfiguracoes();

private:
    TConfiguracoes* FPConfiguracoes = nullptr;
    IniFile FPIniParams;
    bool FPIniParamsCarregado = false;
};
