/*
 * Builds the configuration tree of a document component and answers service lookups from a table
 * held in memory. The table is parsed from the lines in WebServices().Params on the first lookup
 * and reused afterwards. A lookup names a section by model, state and environment, picks the best
 * version of the key there, and moves to another section while no value is found.
 */
#include "fiscal/component/TulkDFe.h"

#include "fiscal/util/TulkDFeException.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"

TTulkDFe::TTulkDFe(QObject* AOwner) : TTulkComponent(AOwner) { Inicializar(); }

// Leaves FPConfiguracoes null, so Configuracoes() must not be called until the descendant has run
// Inicializar.
TTulkDFe::TTulkDFe(QObject* AOwner, Adiado) : TTulkComponent(AOwner) {}

TTulkDFe::~TTulkDFe() = default;

void TTulkDFe::Inicializar() {
    FPConfiguracoes = CriarConfiguracoes();
    FPConfiguracoes->setObjectName(QStringLiteral("Configuracoes"));
    // The tree must exist by now, as the path comes from its Arquivos group.
    FPIniParams.setFileName(FPConfiguracoes->Arquivos().IniServicos());
    FPIniParamsCarregado = false;
}

TConfiguracoes* TTulkDFe::CriarConfiguracoes() { return new TConfiguracoes(this); }

// Passing false parses the table again but rereads its source only when Params is empty; to pick
// up a changed file, clear Params first.
void TTulkDFe::CarregarIniParams(bool seNaoCarregado) {
    if (seNaoCarregado && FPIniParamsCarregado) return;
    TWebServicesConf& ws = Configuracoes().WebServices();
    if (ws.Params.isEmpty()) ws.LerParams();
    // fromText yields a whole new object, so the file name is saved and put back.
    const QString nome = FPIniParams.fileName();
    FPIniParams = IniFile::fromText(codec::toAnsi(ws.Params.join(QStringLiteral("\r\n"))));
    FPIniParams.setFileName(nome);
    FPIniParamsCarregado = true;
}

// Tries the exact version, then the highest one below it, then the key without a version, which
// sets Versao to 0. Asked for 4.00 with keys for 1.00 and 3.10, it returns the 3.10 value and sets
// Versao to 3.1. A missing section leaves Versao as it was.
QString TTulkDFe::LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao) {
    CarregarIniParams(true);
    if (!FPIniParams.sectionExists(NomeSessao)) return QString();

    double v = Versao;
    QString chave = NomeServico + QLatin1Char('_') + QString::number(v, 'f', 2);
    if (FPIniParams.readString(NomeSessao, chave).isEmpty()) {
        v = 0;
        chave.clear();
        const QString prefixo = NomeServico + QLatin1Char('_');
        for (const QString& k : FPIniParams.keys(NomeSessao)) {
            if (!k.startsWith(prefixo, Qt::CaseSensitive)) continue;
            const double versaoChave = TextoParaNumeroOuPadrao(k.mid(prefixo.size()), 0);
            // Starting from 0 with a strict comparison, a suffix that converts to 0 is never
            // chosen.
            if (versaoChave > v && versaoChave <= Versao) {
                v = versaoChave;
                chave = k;
            }
        }
    }
    Versao = v;
    return FPIniParams.readString(NomeSessao, v > 0 ? chave : NomeServico);
}

QString TTulkDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TqznTipoAmbiente TipoAmbiente,
                                     const QString& NomeServico, double& Versao) {
    if (ModeloDFe.isEmpty()) throw ETulkDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (UF.isEmpty()) throw ETulkDFeException(QStringLiteral("UF não pode ser vazia"));

    const QString recurso = QLatin1Char('"') + Configuracoes().WebServices().ResourceName + QLatin1Char('"');
    // Model NFCe, UF SP and taHomologacao give "NFCe_SP_H"; an environment other than
    // taHomologacao gives "P".
    QString sessao = ModeloDFe + QLatin1Char('_') + UF + QLatin1Char('_') +
                     (TipoAmbiente == taHomologacao ? QLatin1Char('H') : QLatin1Char('P'));
    double v = Versao;
    QString url = LerServicoChaveDeParams(sessao, NomeServico, v);

    // The sections visited, each after a ";"; a name found anywhere in it counts as visited.
    QString visitadas;
    while (url.isEmpty()) {
        if (visitadas.contains(sessao))
            throw ETulkDFeException(QStringLiteral("Redirecionamento circular detectado: Sessão \"%1\" no arquivo %2")
                                        .arg(sessao, recurso));
        visitadas += QLatin1Char(';') + sessao;
        if (!FPIniParams.sectionExists(sessao))
            throw ETulkDFeException(
                QStringLiteral("Sessão \"%1\", não encontrada no arquivo %2").arg(sessao, recurso));
        const QString proxima = FPIniParams.readString(sessao, QStringLiteral("Usar"));
        if (proxima.isEmpty())
            throw ETulkDFeException(QStringLiteral("URL para o serviço \"%1\" não encontrada na sessão \"%2\" no arquivo %3")
                                        .arg(NomeServico, sessao, recurso));
        sessao = proxima;
        // The failed lookup may have lowered v, so each section starts again from the version
        // asked for.
        v = Versao;
        url = LerServicoChaveDeParams(sessao, NomeServico, v);
    }
    // A key without a version leaves the caller's Versao unchanged.
    if (v > 0) Versao = v;
    return url;
}

QString TTulkDFe::LerURLDeParams(const QString& ModeloDFe, const QString& UF, TqznTipoAmbiente TipoAmbiente,
                                 const QString& NomeServico, double VersaoBase) {
    // The version found stays in this local and is not reported to the caller.
    double versao = VersaoBase;
    return LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao);
}
