#include "tef/clients/TulkTEFDClienteComando.h"

#include "fiscal/util/TulkUtil.h"
#include "tef/core/TefFiles.h"

#include <cmath>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kImpressoraNaoResponde = QStringLiteral("Impressora não responde\r\nDeseja imprimir novamente ?");

int segundosDesde(TDateTime inicio) { return static_cast<int>(std::floor((Now() - inicio) * 86400.0 + 1e-6)); }

void liberarECF(TTulkTEFD& tefd) {
    const QChar estado = tefd.EstadoECF();
    if (estado == QLatin1Char('C')) tefd.ComandarECF(opeFechaVinculado);
    else if (estado == QLatin1Char('G') || estado == QLatin1Char('R')) tefd.ComandarECF(opeFechaGerencial);
    else if (estado == QLatin1Char('P') || estado == QLatin1Char('V')) tefd.ComandarECF(opeCancelaCupom);
    if (tefd.EstadoECF() != QLatin1Char('L')) throw ETulkTEFDECF(QStringLiteral("ECF não está LIVRE"));
}

}  // namespace

TTulkTEFDClienteComando::TTulkTEFDClienteComando(QObject* AOwner, const QString& mensagemAtivarGP)
    : TTulkTEFDClass(AOwner), fMensagemAtivarGP(mensagemAtivarGP) {}

void TTulkTEFDClienteComando::setArqReq(const QString& v) { fArqReq = trimBlanksAndControls(v); }
void TTulkTEFDClienteComando::setArqTemp(const QString& v) { fArqTemp = trimBlanksAndControls(v); }
void TTulkTEFDClienteComando::setArqSTS(const QString& v) { fArqSTS = trimBlanksAndControls(v); }
void TTulkTEFDClienteComando::setArqResp(const QString& v) { fArqResp = trimBlanksAndControls(v); }

void TTulkTEFDClienteComando::AtivarGP() { throw ETulkTEFDErro(fMensagemAtivarGP); }

void TTulkTEFDClienteComando::iniciarTransacao() {
    if (!AguardandoResposta()) acertarRespostaTardia();
    for (const QString& nome : {fArqTemp, fArqReq, fArqSTS, fArqResp}) apagarArquivo(nome);
    if (AguardandoResposta()) throw ETulkTEFDErro(QStringLiteral("Requisição anterior não concluida"));
}

bool TTulkTEFDClienteComando::avisarCancelamentoNoGerenciador(const QString& NSU, double Valor) {
    const QString nsu = trimBlanksAndControls(NSU);
    const QString valor = FormatarNumeroBR(Valor, QStringLiteral("0.00"));
    GravaLog(Name() + QStringLiteral(" Cancelamento não aceito pelo gerenciador. NSU: ") + nsu +
             QStringLiteral(" Valor: ") + valor);
    // A cancellation run tries a backup again when it fails: the operator is told, and asked, once.
    const QString chave = nsu + QLatin1Char('|') + valor;
    if (fPerguntando && chave == fAvisado) return false;
    fAvisado = chave;
    QString msg = QStringLiteral("Transação TEF não cancelada.") + CRLF + QStringLiteral("Cancele-a no gerenciador ") +
                  Name() + QLatin1Char('.');
    const QString detalhe = DetalheTransacao(QString(), nsu, Valor);
    if (!detalhe.isEmpty()) msg += CRLF + CRLF + detalhe;
    if (!fPerguntando) {
        TEFD().DoExibeMsg(opmOK, msg);
        return false;
    }
    // Only the operator can settle it: once he says it was cancelled there, its backup goes.
    msg += CRLF + CRLF + QStringLiteral("A transação já foi cancelada no gerenciador ") + Name() + QStringLiteral("?");
    if (TEFD().DoExibeMsg(opmYesNo, msg) != mrYes) return false;
    GravaLog(Name() + QStringLiteral(" Cancelamento no gerenciador informado pelo operador. NSU: ") + nsu +
             QStringLiteral(" Valor: ") + valor);
    return true;
}

QString TTulkTEFDClienteComando::arqEmEspera() {
    return TEFD().PathBackup() + QStringLiteral("\\Tulk_") + Name() + QStringLiteral("_EmEspera.txt");
}

void TTulkTEFDClienteComando::guardarEmEspera(const QString& nsu, double valor) {
    fNSUEmEspera = nsu;
    fValorEmEspera = valor;
    TTulkTEFDArquivo registro;
    registro.GravaInformacao(134, 0, nsu);
    registro.GravaInformacao(899, 103, centavos(valor));
    registro.SalvarArquivo(arqEmEspera());
}

void TTulkTEFDClienteComando::limparEmEspera() {
    fNSUEmEspera.clear();
    fValorEmEspera = 0;
    tef::fileSystem().remove(arqEmEspera());
}

void TTulkTEFDClienteComando::descartarResposta() {
    for (const QString& nome : {fArqSTS, fArqResp}) tef::fileSystem().remove(nome);
    limparEmEspera();
}

bool TTulkTEFDClienteComando::pagamentoGuardado(const TTulkTEFDResp& pagamento) {
    for (const QString& arquivo : listarBackups()) {
        const std::unique_ptr<TTulkTEFDResp> r = novaResposta();
        try {
            r->LeArquivo(arquivo);
        } catch (const std::exception&) {
            continue;
        }
        if (trimBlanksAndControls(r->NSU) == trimBlanksAndControls(pagamento.NSU) &&
            centavos(r->ValorTotal) == centavos(pagamento.ValorTotal) &&
            r->ImagemComprovante1aVia == pagamento.ImagemComprovante1aVia)
            return true;
    }
    return false;
}

void TTulkTEFDClienteComando::acertarRespostaTardia(bool avisar) {
    QString nsu = fNSUEmEspera;
    double valor = fValorEmEspera;
    // After a crash only the disk remembers the payment that was waiting.
    if (nsu.isEmpty() && tef::fileSystem().exists(arqEmEspera())) {
        TTulkTEFDArquivo registro;
        try {
            registro.LeArquivo(arqEmEspera());
            nsu = registro.LeInformacao(134, 0).AsString();
            valor = registro.LeInformacao(899, 103).AsFloat();
        } catch (const std::exception&) {
        }
    }
    Resp().Clear();
    // No payment was waiting: what is left answers an administrative request, nothing to cancel.
    if (nsu.isEmpty() || !montarRespostaTardia(nsu, valor)) {
        limparEmEspera();
        return;
    }
    // A payment whose backup was saved is settled through it: its answer is no late one.
    if (pagamentoGuardado(*respostaAtual())) {
        Resp().Clear();
        limparEmEspera();
        return;
    }
    Resp().setRespostaTardia();
    Resp().ConteudoToProperty();
    GravaLog(Name() + QStringLiteral(" Resposta fora da espera guardada para desfazer. NSU: ") + Resp().NSU);
    CopiarResposta();
    Resp().Clear();
    for (const QString& nome : {fArqSTS, fArqResp}) tef::fileSystem().remove(nome);
    limparEmEspera();
    if (avisar) avisarCancelamentoNoGerenciador(nsu, valor);
}

void TTulkTEFDClienteComando::Inicializar() {
    // What a stopped wait or a crash left in the exchange files is settled with the backups,
    // whose recovery asks the operator about it: one box for it, not two.
    if (!Inicializado()) acertarRespostaTardia(false);
    TTulkTEFDClass::Inicializar();
}

std::unique_ptr<TTulkTEFDResp> TTulkTEFDClienteComando::respostaAtual() {
    std::unique_ptr<TTulkTEFDResp> r = novaResposta();
    r->Assign(Resp());
    return r;
}

void TTulkTEFDClienteComando::NCN() {
    const std::unique_ptr<TTulkTEFDResp> r = respostaAtual();
    NCN(r->Rede, r->NSU, r->Finalizacao, r->ValorTotal, r->DocumentoVinculado);
}

void TTulkTEFDClienteComando::NCN(const QString&, const QString& NSU, const QString&, double Valor, const QString&) {
    if (avisarCancelamentoNoGerenciador(NSU, Valor)) return;
    throw ETulkTEFDErro(QStringLiteral("Transação TEF não cancelada: cancele-a no gerenciador ") + Name());
}

// The base's cancellation of the current response would write a request to exchange files
// this client does not have.
bool TTulkTEFDClienteComando::CNC() {
    const std::unique_ptr<TTulkTEFDResp> r = respostaAtual();
    return CNC(r->Rede, r->NSU, r->DataHoraTransacaoComprovante, r->ValorTotal);
}

bool TTulkTEFDClienteComando::CNC(const QString&, const QString& NSU, TDateTime, double Valor) {
    return avisarCancelamentoNoGerenciador(NSU, Valor);
}

void TTulkTEFDClienteComando::perguntandoAoOperador(const std::function<void()>& acerto) {
    fAvisado.clear();  // each run tells again what is still open
    fPerguntando = true;
    try {
        acerto();
    } catch (...) {
        fPerguntando = false;
        throw;
    }
    fPerguntando = false;
}

void TTulkTEFDClienteComando::CancelarTransacoesPendentesClass() {
    perguntandoAoOperador([this] { TTulkTEFDClass::CancelarTransacoesPendentesClass(); });
}

// A start that confirms the backups also finds late approvals to undo, which only the operator can.
void TTulkTEFDClienteComando::ConfirmarEReimprimirTransacoesPendentes() {
    perguntandoAoOperador([this] { TTulkTEFDClass::ConfirmarEReimprimirTransacoesPendentes(); });
}

bool TTulkTEFDClienteComando::esperarArquivo(const QString& arquivo, const QString& nomeComponente, bool marcar,
                                             const std::function<void()>& aoChegar, int segundos) {
    TTulkTEFD& tefd = TEFD();
    const TDateTime inicio = Now();
    // A manager that never answers ends the wait as the operator's stop would.
    const TDateTime limite = inicio + (segundos > 0 ? segundos : tefd.EsperaMaximaResposta) / 86400.0;
    bool interromper = false;
    if (marcar) setAguardandoResposta(true);
    try {
        do {
            Sleep(tefd.EsperaSleep());
            if (tefd.OnAguardaResp) tefd.OnAguardaResp(nomeComponente, segundosDesde(inicio), interromper);
            if (Now() > limite) interromper = true;
        } while (!tef::fileSystem().exists(arquivo) && !interromper);
    } catch (...) {
        setAguardandoResposta(false);
        if (tefd.OnAguardaResp) tefd.OnAguardaResp(nomeComponente, -1, interromper);
        throw;
    }
    if (aoChegar) aoChegar();
    setAguardandoResposta(false);
    if (tefd.OnAguardaResp) tefd.OnAguardaResp(nomeComponente, -1, interromper);
    return !interromper;
}

void TTulkTEFDClienteComando::gravarRequisicao(const QByteArray& bytes) {
    if (!tef::fileSystem().publish(fArqTemp, fArqReq, bytes))
        throw ETulkTEFDArquivo(QStringLiteral("Erro ao renomear o arquivo:") + CRLF + fArqTemp);
}

namespace {
QByteArray lerBytes(const QString& arquivo) {
    QByteArray bytes;
    if (!tef::fileSystem().exists(arquivo) || !tef::fileSystem().read(arquivo, bytes))
        throw ETulkTEFDArquivo(QStringLiteral("Arquivo: \r\n") + arquivo + QStringLiteral("\r\nnão encontrado"));
    return bytes;
}
}  // namespace

QByteArray TTulkTEFDClienteComando::lerRespostaInteira(const QString& arquivo,
                                                      const std::function<bool(const QByteArray&)>& inteira) {
    TTulkTEFD& tefd = TEFD();
    const TDateTime limite = Now() + tefd.EsperaRespostaIncompleta / 86400.0;
    QByteArray bytes = lerBytes(arquivo);
    // A text that stays as it is for a second is whole too, whatever it ends with.
    TDateTime desde = Now();
    while (!inteira(bytes) && Now() <= limite) {
        GravaLog(Name() + QStringLiteral(" Arquivo ainda incompleto, lido de novo: ") + arquivo);
        Sleep(tefd.EsperaSleep());
        tefd.ProcessarMensagens();
        QByteArray nova;
        if (!tef::fileSystem().exists(arquivo) || !tef::fileSystem().read(arquivo, nova)) continue;
        if (nova != bytes) {
            bytes = nova;
            desde = Now();
        } else if (!bytes.isEmpty() && Now() - desde >= 1 / 86400.0) {
            break;
        }
    }
    return bytes;
}

bool TTulkTEFDClienteComando::esperarRespostaDoStatus(const std::function<bool(const QByteArray&)>& inteira) {
    TTulkTEFD& tefd = TEFD();
    if (!tef::fileSystem().exists(fArqResp))
        esperarArquivo(fArqResp, tefd.ArqResp(), true, {}, tefd.EsperaRespostaIncompleta);
    if (!tef::fileSystem().exists(fArqResp)) return false;
    lerRespostaInteira(fArqResp, inteira);
    return true;
}

QList<QByteArray> TTulkTEFDClienteComando::lerLinhas(const QString& arquivo) { return dividirLinhas(lerBytes(arquivo)); }

QList<QByteArray> TTulkTEFDClienteComando::dividirLinhas(const QByteArray& bytes) {
    QList<QByteArray> linhas;
    qsizetype inicio = 0;
    while (inicio < bytes.size()) {
        qsizetype fim = inicio;
        while (fim < bytes.size() && bytes.at(fim) != '\r' && bytes.at(fim) != '\n') ++fim;
        linhas << bytes.mid(inicio, fim - inicio);
        if (fim + 1 < bytes.size() && bytes.at(fim) == '\r' && bytes.at(fim + 1) == '\n') ++fim;
        inicio = fim + 1;
    }
    return linhas;
}

QString TTulkTEFDClienteComando::horaNSU() {
    TTulkInformacao inf;
    inf.setAsTime(Now());
    return inf.AsString();
}

QString TTulkTEFDClienteComando::centavos(double valor) { return QString::number(std::llround(valor * 100)); }

void TTulkTEFDClienteComando::imprimirGerencial(const QStringList& linhas, bool mensagem) {
    TTulkTEFD& tefd = TEFD();
    // No backup: the response was emptied before the report, and the manager's report needs no
    // confirmation or undo, so a backup would only leave the next start a transaction of nothing.
    if (mensagem) tefd.BloquearMouseTeclado(true);
    try {
        bool impresso = false, tentativa = false;
        while (!impresso) {
            try {
                if (tentativa) liberarECF(tefd);
                tentativa = true;
                const TDateTime inicio = Now();
                if (mensagem) tefd.DoExibeMsg(opmExibirMsgOperador, QStringLiteral("IMPRIMINDO..."));
                if (!linhas.isEmpty()) {
                    tefd.ComandarECF(opeAbreGerencial);
                    tefd.ECFImprimeVia(trGerencial, 1, linhas);
                    tefd.ComandarECF(opeFechaGerencial);
                    impresso = true;
                }
                if (impresso && mensagem) {
                    while (Now() < inicio + 5 / 86400.0) {
                        Sleep(tefd.EsperaSleep());
                        tefd.ProcessarMensagens();
                    }
                    tefd.DoExibeMsg(opmRemoverMsgOperador, QString());
                }
            } catch (const ETulkTEFDECF&) {
                impresso = false;
            }
            if (!impresso && tefd.DoExibeMsg(opmYesNo, kImpressoraNaoResponde) != mrYes) break;
        }
    } catch (...) {
        if (mensagem) tefd.BloquearMouseTeclado(false);
        throw;
    }
    if (mensagem) tefd.BloquearMouseTeclado(false);
}

bool TTulkTEFDClienteComando::ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) {
    TTulkTEFD& tefd = TEFD();
    Resp().setIndiceFPG_ECF(IndiceFPG_ECF);
    try {
        CopiarRespostaOuDesfazer();
    } catch (...) {
        descartarResposta();  // the operator was told to cancel it at the manager
        throw;
    }
    depoisDoBackup();
    descartarResposta();
    std::unique_ptr<TTulkTEFDResp> copia = novaResposta();
    copia->Assign(Resp());
    TTulkTEFDResp* pendente = copia.get();
    TTulkTEFDRespostasPendentes& pendentes = tefd.RespostasPendentes();
    pendentes.Add(std::move(copia));
    if (tefd.AutoEfetuarPagamento()) {
        for (;;) {
            try {
                tefd.ECFPagamento(IndiceFPG_ECF, Valor);
                pendentes.setSaldoAPagar(pendentes.SaldoAPagar() - ArredondarTEF(Valor));
                pendente->setOrdemPagamento(pendentes.Count() + 1);
                break;
            } catch (const ETulkTEFDECF&) {
                if (tefd.DoExibeMsg(opmYesNo, kImpressoraNaoResponde) != mrYes) {
                    try {
                        tefd.ComandarECF(opeCancelaCupom);
                    } catch (...) {
                    }
                    tefd.CancelarTransacoesPendentes();
                    return true;
                }
            }
        }
    }
    if (pendentes.SaldoRestante() <= 0 && tefd.AutoFinalizarCupom()) {
        tefd.FinalizarCupom();
        tefd.ImprimirTransacoesPendentes();
    }
    return true;
}
