/*
 * Speaks to a payment manager through files: a request is written to a temporary file, published
 * under the request name, acknowledged by a status file and, where an answer is due, followed by a
 * response file that is decoded into fResp. The order is IniciarRequisicao, the fReq setters,
 * FinalizarRequisicao, LerRespostaRequisicao, then the handling of the answer; ATV, CNF and NCN
 * end at the status. An approved payment is saved as a backup before it joins the component's
 * pending list, so the next start can confirm, undo or cancel what a crash left open. fReq, fResp
 * and the response file are shared by successive requests, and starting one clears them, so code
 * that needs a response afterwards works from a copy. An answer that turns up outside its wait
 * becomes a marked backup that is undone with an NCN.
 */
#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/input/InputLock.h"
#include "platform/process/Process.h"
#include "platform/Paths.h"
#include "tef/core/TefFiles.h"
#include "tef/core/TulkTEFD.h"

#include <cmath>
#include <exception>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString valor2(double v) { return FormatarNumeroBR(v, QStringLiteral("0.00")); }

// Whole seconds from a to b, cut towards zero. Times are fractions of a day, so five seconds may
// come back as 4.9999999 after the multiplication; the small addend lifts that to 5 where
// truncation alone would give 4.
int segundosEntre(TDateTime a, TDateTime b) { return static_cast<int>(std::trunc((b - a) * 86400.0 + 1e-6)); }

// Ignores a failed deletion, for places where a file left behind must not stop the work.
// apagarArquivo is the counterpart that raises.
void apagarSilencioso(const QString& name) { tef::fileSystem().remove(name); }

}  // namespace

TTulkTEFDClass::TTulkTEFDClass(QObject* AOwner) : TTulkComponent(AOwner) {
    // dynamic_cast gives null for a null owner as well as for one of another class, so both fail
    // here and the methods below can use fTEFD without testing it.
    fTEFD = dynamic_cast<TTulkTEFD*>(AOwner);
    if (!fTEFD) throw ETulkTEFDErro(QStringLiteral("TTulkTEFDClass deve ser criado por TTulkTEFD"));
    fResp = std::make_unique<TTulkTEFDResp>();
    int h, m, s, ms;
    DecodeTime(Now(), h, m, s, ms);
    // Request numbers start from the second of the day: at 14:30:05 the seed is 52205 and the
    // first request gets 52206. Starting from zero would repeat the same low numbers after a
    // restart, and RespostaConfere could then take an old answer for the current one.
    fSequencia = h * 3600 + m * 60 + s;
    fTEFD->setEstadoReq(reqNenhum);
    fTEFD->setEstadoResp(respNenhum);
}

TTulkTEFDClass::~TTulkTEFDClass() = default;

void TTulkTEFDClass::setArqReq(const QString& v) { fArqReq = trimBlanksAndControls(v); }
void TTulkTEFDClass::setArqResp(const QString& v) { fArqResp = trimBlanksAndControls(v); }
void TTulkTEFDClass::setArqSTS(const QString& v) { fArqSTS = trimBlanksAndControls(v); }
void TTulkTEFDClass::setArqTemp(const QString& v) { fArqTemp = trimBlanksAndControls(v); }
void TTulkTEFDClass::setGPExeName(const QString& v) { fGPExeName = trimBlanksAndControls(v); }
void TTulkTEFDClass::setTipo(TTulkTEFDTipo v) {
    fTipo = v;
    fResp->TipoGP = v;
}
// A fresh response does not know its manager yet, so the type is stamped on it here, as setTipo
// does for the response already held. The argument must not be null, and references obtained
// earlier from Resp() end with the old object.
void TTulkTEFDClass::replaceResp(std::unique_ptr<TTulkTEFDResp> resp) {
    fResp = std::move(resp);
    fResp->TipoGP = fTipo;
}

void TTulkTEFDClass::setInicializado(bool v) {
    if (v) Inicializar();
    else DesInicializar();
}

void TTulkTEFDClass::VerificaInicializado() const {
    if (!fInicializado)
        throw ETulkTEFDGPNaoInicializado(QStringLiteral("Gerenciador Padrão: ") + Name() +
                                         QStringLiteral(" não foi inicializado"));
}

void TTulkTEFDClass::GravaLog(const QString& AString, bool Traduz) {
    const QString text = Traduz ? TraduzirControles(codec::toAnsi(AString)) : AString;
    bool tratado = false;
    // The handler sees the text first. Setting tratado keeps it out of the log file, and without a
    // file name the handler is the sole receiver.
    if (fTEFD->OnGravarLog) fTEFD->OnGravarLog(fTEFD->GPAtual(), text, tratado);
    if (tratado || ArqLOG.isEmpty()) return;
    const QString line = QStringLiteral("-- ") + FormatarDataHoraBR(Now(), QStringLiteral("dd/mm hh:nn:ss:zzz")) +
                         QStringLiteral(" - ") + text + CRLF;
    tef::fileSystem().append(ArqLOG, codec::toAnsi(line));
}

bool TTulkTEFDClass::HeaderEhPagamento(const QString& Header) {
    // The empty header needs its own test because an empty string is contained in any other. CRT
    // and CHQ count as payments; ADM, CNC, PRE and the like do not, so they skip the confirmation
    // of earlier cards in IniciarRequisicao.
    return !Header.isEmpty() && QStringLiteral("CRT|CHQ").contains(Header);
}

QString TTulkTEFDClass::DetalheTransacao(const QString& Rede, const QString& NSU, double Valor) {
    QString detalhe;
    if (!Rede.isEmpty()) detalhe += QStringLiteral("Rede: ") + Rede + CRLF;
    if (!NSU.isEmpty()) detalhe += QStringLiteral("NSU: ") + NSU + CRLF;
    // Zero is taken as an unknown amount and gives no line. When nothing is known the result is
    // empty, which the callers test before they add the blank line that separates it from their
    // message.
    if (Valor != 0) detalhe += QStringLiteral("Valor: ") + valor2(Valor);
    return detalhe;
}

// The setter puts the mark into the response's content, and the whole content is then saved, so
// the mark and the transaction reach the disk together. A response that already has this mark is
// not written again. One without a backup on disk keeps the mark in memory and raises nothing.
void TTulkTEFDClass::MarcarConfirmacaoEmCurso(TTulkTEFDResp& r, const QString& tipo) {
    const QString antes = r.ConfirmacaoEmCurso();
    if (antes == tipo) return;
    r.setConfirmacaoEmCurso(tipo);
    if (!r.ArqBackup().isEmpty() && tef::fileSystem().exists(r.ArqBackup())) {
        try {
            r.Conteudo().SalvarArquivo(r.ArqBackup());
        } catch (...) {
            // Held only in memory it would pass for saved, and a retry would confirm unmarked.
            r.setConfirmacaoEmCurso(antes);
            throw;
        }
    }
}

void TTulkTEFDClass::avisarTransacao(const QString& texto, const TTulkTEFDResp& r) {
    QString msg = texto;
    const QString detalhe = DetalheTransacao(r.Rede, r.NSU, r.ValorTotal);
    if (!detalhe.isEmpty()) msg += CRLF + CRLF + detalhe;
    fTEFD->DoExibeMsg(opmOK, msg);
}

void TTulkTEFDClass::AvisarConfirmacaoNaoRecebida(const TTulkTEFDResp& r) {
    avisarTransacao(QStringLiteral("A confirmação da Transação TEF pode não ter chegado ao Gerenciador Padrão."), r);
}

// ATV, CNF and NCN open no transaction, and an answer without an NSU gives no number by which a
// later request could name it. A CRT with an NSU and its trailer counts when it is approved; the
// same CRT without the trailer counts even if it does not read as approved.
bool TTulkTEFDClass::PrecisaAcerto(const TTulkTEFDResp& r) {
    const QString h = r.Header;
    if (h.isEmpty() || h == QLatin1String("ATV") || h == QLatin1String("CNF") || h == QLatin1String("NCN")) return false;
    if (trimBlanksAndControls(r.NSU).isEmpty()) return false;
    // A file without its trailer may be an approval cut short: it is undone rather than lost.
    const auto* txt = dynamic_cast<const TTulkTEFDRespTXT*>(&r);
    return r.TransacaoAprovada() || (txt && !txt->TrailerOk());
}

void TTulkTEFDClass::apagarArquivo(const QString& name) {
    if (!tef::fileSystem().remove(name))
        throw ETulkTEFDArquivo(QStringLiteral("Erro ao apagar o arquivo:") + CRLF + name);
}

QStringList TTulkTEFDClass::listarBackups() const {
    // The pattern must fit the names that novoNomeBackup builds. The client's name in it keeps the
    // backups of different managers in one folder apart.
    return tef::fileSystem().list(fTEFD->PathBackup() + QStringLiteral("\\Tulk_") + Name() + QStringLiteral("_*.tef"));
}

// ---- One cycle ------------------------------------------------------------------------

void TTulkTEFDClass::IniciarRequisicao(const QString& AHeader, int AID) {
    // Only the request that the CNF or NCN starts itself settles its transaction's answer.
    const QString emAcerto = std::exchange(fEmAcerto, QString());
    // The wait loops call handlers of the application. A request started from one of them would
    // delete the files that the outer wait is still polling for, so it is refused here before
    // anything is touched.
    if (fAguardandoResposta) throw ETulkTEFDErro(QStringLiteral("Requisição anterior não concluida"));
    GravaLog(Name() + QStringLiteral(" IniciarRequisicao: ") + AHeader);
    VerificaInicializado();
    // The request deletes the response file: an answer that came after its wait is settled first.
    if (TrocaArquivos()) acertarRespostaFora(emAcerto);
    // This runs complete CNF requests through this same method, using fReq and fResp, so it has to
    // come before both are cleared for the new payment. Their header is no payment header, so they
    // do not come back to this branch.
    if (HeaderEhPagamento(AHeader) && fTEFD->MultiplosCartoes()) ConfirmarTransacoesAnteriores();
    // VerificaAtivo itself sends an ATV, so without this exception an ATV would start another one
    // without end. Other requests are preceded by one ATV exchange, which also uses up a request
    // number.
    if (AHeader != QLatin1String("ATV")) {
        VerificaAtivo();
        // A manager may answer an earlier request just before the ATV's status.
        if (TrocaArquivos()) acertarRespostaFora(emAcerto);
    }
    fTEFD->setEstadoReq(reqIniciando);
    fReq.Clear();
    fResp->Clear();
    // A status or response left from an earlier exchange would be taken for the new one as soon as
    // the wait polls. A file that cannot be deleted therefore raises and the request does not
    // start.
    for (const QString& name : {fArqTemp, fArqReq, fArqResp, fArqSTS}) apagarArquivo(name);
    // A positive AID replaces the counter as well: after a request with 500 the next automatic
    // number is 501. The status and the response must bring this number back to be accepted.
    fSequencia = AID > 0 ? AID : fSequencia + 1;
    fReq.setHeader(AHeader);
    fReq.setID(fSequencia);
    fReq.Conteudo().GravarArquivo(fArqTemp);
}

void TTulkTEFDClass::IncluirIdentificacaoAutomacao() {
    TTulkTEFDIdentificacao& id = fTEFD->Identificacao();
    bool escreveu = false;
    // The trim also removes the joining blank when the name, the version or both are empty, so an
    // application without either gives an empty text and field 701 is left out.
    const QString app = trimBlanksAndControls(id.NomeAplicacao() + QLatin1Char(' ') + id.VersaoAplicacao());
    if (!app.isEmpty()) {
        fReq.GravaInformacao(701, 0, app);
        escreveu = true;
    }
    if (!id.RazaoSocial().isEmpty()) {
        fReq.GravaInformacao(716, 0, id.RazaoSocial());
        escreveu = true;
    }
    if (!id.RegistroCertificacao().isEmpty()) {
        fReq.GravaInformacao(738, 0, id.RegistroCertificacao());
        escreveu = true;
    }
    int cap = 0;
    const bool saque = fTEFD->SuportaSaque, desconto = fTEFD->SuportaDesconto;
    if (!fTEFD->AutoEfetuarPagamento()) {
        // The supported features are added up as flags: withdrawal 1, discount 2, amount
        // adjustment 64, so withdrawal with adjustment gives 65. When the component makes the
        // payment itself, one feature alone is announced and adjustment does not count: with both
        // withdrawal and discount supported the result is 0.
        cap = (saque ? 1 : 0) + (desconto ? 2 : 0) + (fTEFD->SuportaReajusteValor ? 64 : 0);
    } else {
        cap = saque && !desconto ? 1 : desconto && !saque ? 2 : 0;
    }
    // The sum goes out just when an identification field above was written too; a zero sum writes
    // nothing.
    if (cap > 0 && escreveu) fReq.GravaInformacao(706, 0, QString::number(cap));
}

// Polls for the status file until it appears, EsperaSTS seconds pass or the handler asks to stop.
// The loop tests after its first sleep, so even a zero limit gives one look. The method does not
// report the outcome: FinalizarRequisicao checks the file again. Whatever the end, the handler
// gets a last call with -1, by which it can close its display.
void TTulkTEFDClass::esperarSTS() {
    const QString header = fReq.Header();
    const TDateTime limite = Now() + EsperaSTS / 86400.0;
    fAguardandoResposta = true;
    fInterrompidoNoSTS = false;
    bool interromper = false;
    GravaLog(Name() + QStringLiteral(" FinalizarRequisicao: ") + header + QStringLiteral(", Aguardando: ") + fArqSTS);
    try {
        bool recebido = false;
        do {
            Sleep(fTEFD->EsperaSleep());
            // The handler gets the seconds still left here, counting down. In
            // LerRespostaRequisicao it gets the seconds elapsed, counting up.
            if (fTEFD->OnAguardaResp) fTEFD->OnAguardaResp(fArqSTS, segundosEntre(Now(), limite), interromper);
            recebido = tef::fileSystem().exists(fArqSTS);
        } while (!recebido && Now() <= limite && !interromper);
        fInterrompidoNoSTS = recebido && interromper;
        GravaLog(Name() + QStringLiteral(" FinalizarRequisicao: ") + header + QStringLiteral(", Fim da Espera de: ") +
                 fArqSTS + QLatin1Char(' ') + (recebido ? QStringLiteral("Recebido") : QStringLiteral("Não recebido")));
    } catch (...) {
        // The flag must go down before the failure leaves, or the next IniciarRequisicao would
        // refuse to start because a request still seemed to be waiting.
        fAguardandoResposta = false;
        if (fTEFD->OnAguardaResp) fTEFD->OnAguardaResp(fArqSTS, -1, interromper);
        throw;
    }
    fAguardandoResposta = false;
    if (fTEFD->OnAguardaResp) fTEFD->OnAguardaResp(fArqSTS, -1, interromper);
}

void TTulkTEFDClass::FinalizarRequisicao() {
    ExigirRequisicaoIniciada();
    const QString header = fReq.Header();
    fTEFD->setEstadoReq(reqCriandoArquivo);
    // The handler's last chance to change the request: the trailer is added and the text is
    // published right after it.
    if (fTEFD->OnAntesFinalizarRequisicao) fTEFD->OnAntesFinalizarRequisicao(fReq);
    GravaLog(Name() + QStringLiteral(" FinalizarRequisicao: ") + header + QStringLiteral(", Fechando arquivo: ") + fArqTemp);
    fReq.GravaInformacao(999, 999, QStringLiteral("0"));
    if (LogDebug) GravaLog(codec::fromAnsi(fReq.Conteudo().Texto()));
    GravaLog(Name() + QStringLiteral(" FinalizarRequisicao: ") + header + QStringLiteral(", Renomeando: ") + fArqTemp +
             QStringLiteral(" para: ") + fArqReq);
    // The finished text is handed over with both names. A false result means the request did not
    // get to its final name, so no wait is started for it.
    if (!tef::fileSystem().publish(fArqTemp, fArqReq, fReq.Conteudo().Texto()))
        throw ETulkTEFDArquivo(QStringLiteral("Erro ao Renomear:") + CRLF + fArqTemp + QStringLiteral("para:") + CRLF +
                               fArqReq);
    fTEFD->setEstadoReq(reqAguardandoResposta);
    esperarSTS();
    // A wait that timed out and one that was stopped end alike here. VerificaAtivo relies on this
    // exception type to tell an inactive manager, which it may start, from other failures.
    if (!tef::fileSystem().exists(fArqSTS))
        throw ETulkTEFDGPNaoResponde(QStringLiteral("O gerenciador padrão %1 não está ativo !").arg(Name()));
    fTEFD->setEstadoReq(reqConferindoResposta);
    GravaLog(Name() + QStringLiteral(" FinalizarRequisicao: ") + header + QStringLiteral(", Verificando conteudo de: ") +
             fArqSTS);
    // The status is decoded into the same fResp that later takes the answer, so after a CNF or NCN
    // fResp holds the status and not the transaction that was settled.
    fResp->LeArquivo(fArqSTS);
    apagarSilencioso(fArqTemp);
    apagarSilencioso(fArqSTS);
    if (!RespostaConfere()) {
        // Clearing the request leaves no header, so the later steps refuse to run until a new
        // IniciarRequisicao. An answer that is already there is kept as a backup before its file
        // is deleted.
        fReq.Clear();
        fResp->Clear();
        guardarRespostaTardia();
        throw ETulkTEFDSTSInvalido(QStringLiteral("Falha na comunicação com o Gereciador Padrão: ") + Name());
    }
    fTEFD->setEstadoReq(reqFinalizada);
}

// A status or answer in the numbered-field format must repeat the header and number of the request
// and have its trailer. With CRT 52206 on the way, an answer for CRT 52205 belongs to an earlier
// request and is turned down. Responses of other classes are accepted without this comparison.
bool TTulkTEFDClass::RespostaConfere() {
    const auto* txt = dynamic_cast<const TTulkTEFDRespTXT*>(fResp.get());
    if (!txt) return true;
    return txt->Header == fReq.Header() && txt->ID == fReq.ID() && txt->TrailerOk();
}

void TTulkTEFDClass::LerRespostaRequisicao() {
    ExigirRequisicaoIniciada();
    fResp->Clear();
    const QString header = fReq.Header();
    // A keyboard still blocked here would keep the operator from stopping the wait, so it is
    // released for requests other than CNF and ATV.
    if (!QStringLiteral("CNF|ATV").contains(header) && fTEFD->TecladoBloqueado()) fTEFD->BloquearMouseTeclado(false);
    fTEFD->setEstadoResp(respAguardandoResposta);
    bool interromper = false;
    // Stopped as at the wait's first poll.
    bool pararJa = fInterrompidoNoSTS;
    fInterrompidoNoSTS = false;
    // A manager that never answers ends the wait as the operator's stop would.
    const TDateTime limite = Now() + fTEFD->EsperaMaximaResposta / 86400.0;
    try {
        bool valida = false;
        while (!valida && !interromper) {
            // The start time is taken anew for each file awaited, while the overall limit is not.
            // After a discarded answer the handler counts from zero again, but the total time goes
            // on.
            const TDateTime inicio = Now();
            fAguardandoResposta = true;
            GravaLog(Name() + QStringLiteral(" LerRespostaRequisicao: ") + header + QStringLiteral(", Aguardando: ") +
                     fArqResp);
            bool recebido = false;
            try {
                do {
                    Sleep(fTEFD->EsperaSleep());
                    if (fTEFD->OnAguardaResp)
                        fTEFD->OnAguardaResp(fArqResp, segundosEntre(inicio, Now()), interromper);
                    if (pararJa) interromper = true;
                    pararJa = false;
                    recebido = tef::fileSystem().exists(fArqResp);
                    // The limit counts just when there is no file, so an answer that arrives in
                    // the last moment is still read.
                    if (!recebido && Now() > limite) interromper = true;
                } while (!recebido && !interromper);
                GravaLog(Name() + QStringLiteral(" LerRespostaRequisicao: ") + header +
                         QStringLiteral(", Fim da Espera de: ") + fArqResp + QLatin1Char(' ') +
                         (recebido ? QStringLiteral("Recebido") : QStringLiteral("Não recebido")));
            } catch (...) {
                fAguardandoResposta = false;
                if (fTEFD->OnAguardaResp) fTEFD->OnAguardaResp(fArqResp, -1, interromper);
                throw;
            }
            fAguardandoResposta = false;
            if (fTEFD->OnAguardaResp) fTEFD->OnAguardaResp(fArqResp, -1, interromper);
            GravaLog(Name() + QStringLiteral(" LerRespostaRequisicao: ") + header +
                     QStringLiteral(", Verificando conteudo de: ") + fArqResp);
            // A stopped or expired wait also comes through here: with no file to read, the reading
            // raises, and that exception is how the caller learns that no answer came.
            lerRespostaInteira(*fResp, fArqResp);
            const auto* txt = dynamic_cast<const TTulkTEFDRespTXT*>(fResp.get());
            if (txt && !txt->TrailerOk()) {
                // Still unfinished after the short limit: the wait ends, and what it may approve
                // is settled now rather than left to a manager that never finishes it.
                GravaLog(Name() + QStringLiteral(" LerRespostaRequisicao: ") + header +
                         QStringLiteral(", Arquivo incompleto: \"") + fArqResp + QStringLiteral("\""));
                // The copy is needed because settling the answer sends an NCN, whose start clears
                // fResp. Passing it on also spares a second wait for the rest of the file.
                auto lida = CriarResposta(fTipo);
                lida->Assign(*fResp);
                fResp->Clear();
                acertarRespostaFora(QString(), lida.get());
                throw ETulkTEFDSTSInvalido(QStringLiteral("Falha na comunicação com o Gereciador Padrão: ") + Name());
            }
            // An answer to another request is removed from the response name so that the loop can
            // wait for the right one. If it approves something unknown it is saved as a late
            // answer, but not undone yet: an NCN started here would overwrite the request still in
            // progress. The next request undoes it.
            if (!RespostaConfere()) {
                GravaLog(Name() + QStringLiteral(" LerRespostaRequisicao: ") + header +
                         QStringLiteral(", Arquivo inválido desprezado: \"") + fArqResp + QStringLiteral("\"") + CRLF +
                         codec::fromAnsi(fResp->Conteudo().Texto()));
                fResp->Clear();
                // An answer to an earlier request may approve what nobody asks for any more.
                guardarRespostaTardia();
                continue;
            }
            valida = true;
            if (LogDebug) GravaLog(codec::fromAnsi(fResp->Conteudo().Texto()));
        }
    } catch (...) {
        fResp->TipoGP = fTipo;
        fTEFD->setEstadoResp(respNenhum);
        // A manager that starts later must not find a request that nobody waits for any more.
        apagarSilencioso(fArqReq);
        throw;
    }
    fResp->TipoGP = fTipo;
    fTEFD->setEstadoResp(respNenhum);
    apagarSilencioso(fArqReq);
}

// Ends the cycle. An approved payment passes false, because its response file stays until the
// transaction is confirmed and is then deleted through ApagarRespostaPendente. Clearing comes
// last: if the deletion raises, the request and the response are still there.
void TTulkTEFDClass::FinalizarResposta(bool ApagarArqResp) {
    fTEFD->setEstadoResp(respConcluida);
    GravaLog(Name() + QStringLiteral(" FinalizarResposta: ") + fReq.Header());
    if (ApagarArqResp) apagarArquivo(fArqResp);
    fReq.Clear();
    fResp->Clear();
}

void TTulkTEFDClass::ExigirRequisicaoIniciada() {
    if (fReq.Header().isEmpty()) throw ETulkTEFDErro(QStringLiteral("Nenhuma Requisição Iniciada"));
}

void TTulkTEFDClass::ProcessarResposta() {
    ExigirRequisicaoIniciada();
    GravaLog(Name() + QStringLiteral(" ProcessarResposta: ") + fReq.Header());
    fTEFD->setEstadoResp(respProcessando);
    // Without voucher lines there is nothing to print or to settle here; the operator sees the
    // manager's text, if it sent one, and the pending list is left alone.
    if (fResp->QtdLinhasComprovante <= 0) {
        if (!fResp->TextoEspecialOperador.isEmpty()) fTEFD->DoExibeMsg(opmOK, fResp->TextoEspecialOperador);
        return;
    }
    // The report's response goes through the pending list alone: the sale's earlier cards,
    // still to be confirmed, are set aside meanwhile and come back afterwards.
    TTulkTEFDRespostasPendentes& pendentes = fTEFD->RespostasPendentes();
    std::vector<std::unique_ptr<TTulkTEFDResp>> daVenda = pendentes.Retirar();
    // Clearing first removes the report's own copy; the cards of the sale then return in their old
    // order. Both the normal and the failing way out must call this, once, because it moves the
    // saved items away. The balance needs no restoring, since Retirar leaves it in place.
    auto restaurar = [&] {
        pendentes.Clear();
        for (auto& r : daVenda) pendentes.Add(std::move(r));
    };
    // The handler after printing still needs the transaction, while the confirmation inside
    // ImprimirRelatorio clears fResp, so the list receives a copy.
    auto copia = std::make_unique<TTulkTEFDRespTXT>();
    copia->Assign(*fResp);
    pendentes.Add(std::move(copia));
    try {
        ImprimirRelatorio();
        if (fTEFD->OnDepoisConfirmarTransacoes) fTEFD->OnDepoisConfirmarTransacoes(pendentes);
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

void TTulkTEFDClass::ValidarValorPagamento(double Valor) {
    const double valor = ArredondarTEF(Valor);
    if (valor <= 0) throw ETulkTEFDErro(QStringLiteral("Valor inválido"));
    const QChar estado = fTEFD->EstadoECF();
    if (estado != QLatin1Char('N') && estado != QLatin1Char('P') && estado != QLatin1Char('V'))
        throw ETulkTEFDErro(QStringLiteral("ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\""));
    TTulkTEFDRespostasPendentes& pendentes = fTEFD->RespostasPendentes();
    const double subTotal = ArredondarTEF(fTEFD->InfoECFAsDouble(ineSubTotal));
    const double totalAPagar = ArredondarTEF(fTEFD->InfoECFAsDouble(ineTotalAPagar, 0));
    // The balance is taken from the printer for each payment: a subtotal of 100.00 with 20.00 for
    // the second value gives 80.00. It is stored in the shared list because the limits below, and
    // ProcessarRespostaPagamento later, work from SaldoRestante.
    pendentes.setSaldoAPagar(subTotal - totalAPagar);
    const double troco = fTEFD->TrocoMaximo;
    // Without a permitted change the payment may not exceed the remaining balance. With a change
    // of 10.00 and 50.00 remaining, 60.00 passes and 60.02 is refused; the difference is rounded
    // and compared with one cent so that binary fractions do not reject an amount that fits.
    if (troco <= 0) {
        if (valor > pendentes.SaldoRestante())
            throw ETulkTEFDErro(QStringLiteral("Operação TEF deve ser limitada ao Saldo restante a Pagar"));
    } else if (ArredondarTEF(valor - (pendentes.SaldoRestante() + troco)) > 0.01) {
        throw ETulkTEFDErro(QStringLiteral("Operação TEF permite Troco Máximo de R$ ") + valor2(troco));
    }
    const int maximo = fTEFD->NumeroMaximoCartoes();
    if (fTEFD->MultiplosCartoes() && maximo > 0) {
        const QString limite = QStringLiteral("Multiplos Cartões Limitado a %1 operações.").arg(maximo);
        if (pendentes.Count() >= maximo) throw ETulkTEFDErro(limite);
        // The last free card has to cover the whole balance, since no further card could pay the
        // rest. With a maximum of 3 and 2 cards pending, 3 - 2 leaves one, so an amount below the
        // balance is refused. A maximum of zero switches both limits off.
        if (TrocaArquivos() && valor != pendentes.SaldoRestante() && maximo - pendentes.Count() <= 1)
            throw ETulkTEFDErro(limite + CRLF + QStringLiteral("Esta Operação TEF deve ser igual ao Saldo a Pagar"));
    }
}

bool TTulkTEFDClass::ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) {
    LerRespostaRequisicao();
    GravaLog(Name() + QStringLiteral(" ProcessarRespostaPagamento: ") + fReq.Header() + QStringLiteral(" - ") +
             QString::number(fResp->ID) + QStringLiteral(" Indice: ") + IndiceFPG_ECF + QStringLiteral(" Valor:") +
             valor2(Valor));
    TTulkTEFDRespostasPendentes& pendentes = fTEFD->RespostasPendentes();
    // Taken before the new card joins the list, while the balance is still the one this payment
    // was meant for. It decides below whether a refusal leaves the sale without its closing
    // payment.
    const bool ultimoPagamento = Valor >= pendentes.SaldoRestante();
    const bool aprovada = fResp->TransacaoAprovada();
    if (aprovada) {
        // The payment index is set before the backup is saved so that the file holds it as well.
        // The save comes before the card joins the list: if it fails, an undo is attempted and the
        // exception leaves with no entry added.
        fResp->setIndiceFPG_ECF(IndiceFPG_ECF);
        CopiarRespostaOuDesfazer();
        auto nova = std::make_unique<TTulkTEFDRespTXT>();
        nova->ArqRespPendente = fArqResp;
        nova->ViaClienteReduzida = fTEFD->ImprimirViaClienteReduzida;
        nova->Assign(*fResp);
        // The list owns the object from here on. The pointer stays good because moving the
        // unique_ptr does not move the response, and it is not used after the cancellations below.
        TTulkTEFDResp* pendente = nova.get();
        pendentes.Add(std::move(nova));

        // When the application makes the payment on the printer itself, nothing is left to do at
        // this point and the payment counts as done.
        bool feito = !fTEFD->AutoEfetuarPagamento();
        if (!feito) {
            try {
                for (;;) {
                    // Remembers whether the block is set by this attempt. A keyboard that was
                    // already blocked by the caller stays blocked afterwards.
                    const bool desbloqueado = !fTEFD->TecladoBloqueado();
                    try {
                        fTEFD->BloquearMouseTeclado(true);
                        fTEFD->ECFPagamento(IndiceFPG_ECF, Valor);
                        pendentes.setSaldoAPagar(pendentes.SaldoAPagar() - Valor);
                        // The new card is already in the list, so the first card of a sale gets 1
                        // + 1 = 2. A check that is printed in a management report gets 999
                        // instead.
                        pendente->setOrdemPagamento(pendente->Header == QLatin1String("CHQ") && fTEFD->CHQEmGerencial
                                                        ? 999
                                                        : pendentes.Count() + 1);
                        feito = true;
                        if (desbloqueado) fTEFD->BloquearMouseTeclado(false);
                        break;
                    } catch (const ETulkTEFDECF&) {
                        if (desbloqueado) fTEFD->BloquearMouseTeclado(false);
                        // A printer error can be retried as often as the operator agrees.
                        // Declining cancels the receipt, where a further failure is ignored so
                        // that the transactions are still cancelled below.
                        if (fTEFD->DoExibeMsg(opmYesNo, QStringLiteral("Erro na impressão.\r\nDeseja tentar novamente ?")) !=
                            mrYes) {
                            try {
                                fTEFD->ComandarECF(opeCancelaCupom);
                            } catch (...) {
                            }
                            break;
                        }
                    }
                }
            } catch (...) {
                // A failure that is no printer error offers no retry: the approved cards would
                // have no receipt to belong to, so they are cancelled before the exception goes
                // on.
                fTEFD->CancelarTransacoesPendentes();
                throw;
            }
            if (!feito) fTEFD->CancelarTransacoesPendentes();
        }
        if (feito) {
            // The response file is left in place; the pending entry holds its name for the time of
            // its confirmation. The receipt is then closed and the vouchers printed when the
            // balance is covered and the component closes receipts itself.
            FinalizarResposta(false);
            if (fTEFD->AutoFinalizarCupom() && pendentes.SaldoRestante() <= 0) {
                fTEFD->FinalizarCupom(false);
                fTEFD->ImprimirTransacoesPendentes();
            }
        }
    } else {
        ProcessarResposta();
        FinalizarResposta(true);
        // The question makes sense just when the refused payment would have completed the sale and
        // earlier cards are waiting. Declining cancels the receipt first and then those cards.
        if (ultimoPagamento && !pendentes.isEmpty()) {
            if (fTEFD->DoExibeMsg(opmYesNo, QStringLiteral("Gostaria de continuar a transação com outra(s) forma(s) de "
                                                           "pagamento ?")) != mrYes) {
                fTEFD->ComandarECF(opeCancelaCupom);
                fTEFD->CancelarTransacoesPendentes();
            }
        }
    }
    return aprovada;
}

void TTulkTEFDClass::ImprimirRelatorio() {
    ExigirRequisicaoIniciada();
    if (fResp->QtdLinhasComprovante <= 0) return;
    GravaLog(Name() + QStringLiteral(" ImprimirRelatorio: ") + fReq.Header());
    // Saved before printing starts, so a crash during the voucher leaves a file to settle at the
    // next start. The settlement after the loop also depends on this backup.
    if (SalvarBackups) CopiarRespostaOuDesfazer();
    fTEFD->BloquearMouseTeclado(true);
    bool impresso = false;
    // A failure that is no printer's leaves the voucher unprinted too: the transaction is undone
    // below and the failure raised afterwards.
    std::exception_ptr falha;
    while (!impresso && !falha) {
        bool msg = false;
        try {
            QChar estado = fTEFD->EstadoECF();
            // The report needs a free printer, so an open document is closed according to its
            // state: C closes the linked voucher, G or R the management report, and N, P or V
            // cancels the receipt. In another state nothing is sent, the second check raises the
            // printer error, and the operator is asked whether to retry.
            if (estado != QLatin1Char('L')) {
                if (estado == QLatin1Char('C')) fTEFD->ComandarECF(opeFechaVinculado);
                else if (estado == QLatin1Char('G') || estado == QLatin1Char('R')) fTEFD->ComandarECF(opeFechaGerencial);
                else if (estado == QLatin1Char('N') || estado == QLatin1Char('P') || estado == QLatin1Char('V'))
                    fTEFD->ComandarECF(opeCancelaCupom);
                if (fTEFD->EstadoECF() != QLatin1Char('L')) throw ETulkTEFDECF(QStringLiteral("ECF não está LIVRE"));
            }
            const TDateTime inicio = Now();
            if (!fResp->TextoEspecialOperador.isEmpty()) {
                fTEFD->DoExibeMsg(opmExibirMsgOperador, fResp->TextoEspecialOperador);
                msg = true;
            }
            if (!fResp->TextoEspecialCliente.isEmpty()) {
                fTEFD->DoExibeMsg(opmExibirMsgCliente, fResp->TextoEspecialCliente);
                msg = true;
            }
            bool aberto = false;
            for (int i = 1; i <= fNumVias; ++i) {
                // Copy 1 uses the first image and later copies the second, so three copies print
                // the second image twice. An empty image is skipped, and the report is opened with
                // the first copy that has lines, so a voucher without images opens none.
                const QStringList& linhas = i == 1 ? fResp->ImagemComprovante1aVia : fResp->ImagemComprovante2aVia;
                if (linhas.isEmpty()) continue;
                if (!aberto) {
                    fTEFD->ComandarECF(opeAbreGerencial);
                    aberto = true;
                } else {
                    fTEFD->ComandarECF(opePulaLinhas);
                    fTEFD->DoExibeMsg(opmDestaqueVia, QStringLiteral("Destaque a %1ª Via").arg(i));
                }
                fTEFD->ECFImprimeVia(trGerencial, i, linhas);
            }
            if (aberto) fTEFD->ComandarECF(opeFechaGerencial);
            impresso = true;
            if (msg) {
                // The messages stay for at least five seconds counted from before the printing. If
                // the printer took three, two more are waited here while the application's events
                // keep running.
                while (segundosEntre(inicio, Now()) < 5) {
                    Sleep(fTEFD->EsperaSleep());
                    fTEFD->ProcessarMensagens();
                }
                fTEFD->DoExibeMsg(opmRemoverMsgOperador, QString());
                fTEFD->DoExibeMsg(opmRemoverMsgCliente, QString());
            }
        } catch (const ETulkTEFDECF&) {
            if (msg) {
                fTEFD->DoExibeMsg(opmRemoverMsgOperador, QString());
                fTEFD->DoExibeMsg(opmRemoverMsgCliente, QString());
            }
            if (fTEFD->DoExibeMsg(opmYesNo, QStringLiteral("Erro na impressão.\r\nDeseja tentar novamente ?")) != mrYes)
                break;
        } catch (...) {
            falha = std::current_exception();
        }
    }
    // Taken now: the confirmation below clears the response that holds it.
    const QString backup = fResp->ArqBackup();
    if (!backup.isEmpty() && tef::fileSystem().exists(backup)) {
        // A separate copy, because the CNF or NCN below clears fResp while the settlement and the
        // notice after it still read the transaction.
        const std::unique_ptr<TTulkTEFDResp> r = CriarResposta(fTipo);
        r->Assign(*fResp);
        r->setArqBackup(backup);
        bool confirmar = impresso;
        if (confirmar) {
            // Marked before its confirmation goes out, as every confirmation is; a cancellation
            // made by the recovery names the backup it cancels, which is settled with it.
            try {
                if (!fCancelandoBackup.isEmpty() && r->Header == QLatin1String("CNC"))
                    r->setCancelado(fCancelandoBackup, fCancelandoNSU);
                MarcarConfirmacaoEmCurso(*r, QStringLiteral("R"));
            } catch (...) {
                // A confirmation must not go out unmarked: after a crash nothing would show that
                // it may have reached the manager. If the mark cannot be saved, the transaction is
                // undone although its voucher printed.
                confirmar = false;
            }
        }
        const bool feito = fTEFD->Tentar([&] {
            if (confirmar) CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
            else desfazer(*r);
        });
        // One that did not get through keeps its backup, settled again at the next start.
        if (feito && confirmar) acertarCancelado(*r, nullptr);
        // Deleted after the backup of the transaction it cancelled, not before. After a crash
        // between the two, this file still carries the name of the other one and the next start
        // completes the work.
        if (feito) apagarSilencioso(backup);
        else if (confirmar) AvisarConfirmacaoNaoRecebida(*r);
    }
    fTEFD->BloquearMouseTeclado(false);
    // Raised at the very end, after the transaction has been dealt with and the keyboard has been
    // released.
    if (falha) std::rethrow_exception(falha);
    if (!impresso) throw ETulkTEFDECF(QStringLiteral("Impressão de Relatório Falhou"));
}

void TTulkTEFDClass::CopiarRespostaOuDesfazer() {
    try {
        CopiarResposta();
    } catch (...) {
        // Without its backup a crash would leave the transaction neither confirmed nor undone.
        try {
            // A failure of this NCN is dropped, so the caller learns the first cause, that the
            // backup could not be saved.
            NCN();
        } catch (...) {
        }
        throw;
    }
}

// ---- Start and activity ---------------------------------------------------------------

void TTulkTEFDClass::Inicializar() {
    if (fInicializado) return;
    // The response file is left out on purpose: it may hold an approval that the previous process
    // did not handle, which is examined further down.
    for (const QString& name : {fArqTemp, fArqReq, fArqSTS}) apagarArquivo(name);
    // A backup save that a crash cut short left only its temporary file.
    for (const QString& name : tef::fileSystem().list(fTEFD->PathBackup() + QStringLiteral("\\Tulk_") + Name() +
                                                      QStringLiteral("_*.tef.tmp")))
        apagarSilencioso(name);
    apagarSilencioso(tef::FileSystem::temporaryName(fTEFD->ArqRegistroConfirmacao()));
    apagarSilencioso(tef::FileSystem::temporaryName(fTEFD->ArqRegistroDesfazimento(*this)));
    // Set before the recovery, because its requests pass through VerificaInicializado and would be
    // refused otherwise.
    fInicializado = true;
    GravaLog(Name() + QStringLiteral(" Inicializado"));
    if (tef::fileSystem().exists(fArqResp)) {
        fResp->LeArquivo(fArqResp);
        const QString status = trimBlanksAndControls(fResp->StatusTransacao).toUpper();
        // A leftover answer with one of these two statuses is deleted here, before
        // guardarRespostaTardia could keep it as a transaction to undo.
        if (status == QLatin1String("FF") || status == QLatin1String("101")) apagarArquivo(fArqResp);
        fResp->Clear();
    }
    // What a backup does not hold of a leftover answer is kept to be undone with the backups.
    if (TrocaArquivos()) guardarRespostaTardia();
    VerificarTransacoesPendentesClass(fTEFD->ConfirmarAntesDosComprovantes);
    VerificaAtivo();
    // An answer to the request of the process before, written just before the ATV's status.
    if (TrocaArquivos()) acertarRespostaFora();
}

void TTulkTEFDClass::DesInicializar() {
    // An answer that came after its wait is undone now, not left open at the manager until the
    // next start; one that cannot be stays for it.
    if (fInicializado && TrocaArquivos() && !fAguardandoResposta) {
        try {
            acertarRespostaFora();
        } catch (const std::exception& e) {
            GravaLog(Name() + QStringLiteral(" Resposta fora da espera não acertada ao terminar: ") +
                     QString::fromUtf8(e.what()));
        }
    }
    // Cleared after the settlement above, whose NCN still needs an initialised client.
    fInicializado = false;
    GravaLog(Name() + QStringLiteral(" DesInicializado"));
}

void TTulkTEFDClass::AtivarGP() {
    if (fGPExeName.isEmpty())
        throw ETulkTEFDErro(QStringLiteral("Nome do executável do Gerenciador Padrão não definido"));
    VerificaInicializado();
    process::startDetached(mapWindowsPath(fGPExeName), {});
    // Gives the started program time to come up before the focus is taken back and VerificaAtivo
    // sends its second ATV.
    Sleep(2000);
    fTEFD->RestaurarFocoAplicacao();
}

void TTulkTEFDClass::VerificaAtivo() {
    try {
        ATV();
    } catch (const ETulkTEFDGPNaoResponde&) {
        // With automatic start switched off the method returns normally although nobody answered.
        // A caller such as IniciarRequisicao goes on, and the missing manager shows up in the
        // status wait of its own request. Failures of another type pass through, as does a failure
        // of the second ATV.
        if (!AutoAtivarGP) return;
        fTEFD->DoExibeMsg(opmOK, QStringLiteral("O Gerenciador Padrão não está ativo e será ativado automaticamente!"));
        AtivarGP();
        ATV();
    }
}

// ---- Transactions ---------------------------------------------------------------------

void TTulkTEFDClass::ATV() {
    IniciarRequisicao(QStringLiteral("ATV"));
    FinalizarRequisicao();
}

// Sends the request, reads and handles its answer; the response file goes whatever happens,
// though an answer that was not handled is first kept to be undone.
bool TTulkTEFDClass::EnviarEProcessarResposta() {
    bool lida = false;
    try {
        FinalizarRequisicao();
        LerRespostaRequisicao();
        lida = true;
        // Read before the handling, because the voucher's confirmation clears fResp.
        const bool aprovada = fResp->TransacaoAprovada();
        ProcessarResposta();
        FinalizarResposta(true);
        return aprovada;
    } catch (...) {
        // lida tells on which side of the reading the failure fell. Before it, the file may hold
        // an approval that nobody has seen, which is first saved for undoing. After it,
        // ImprimirRelatorio has already dealt with the transaction and the file can go.
        if (!lida) {
            try {
                guardarRespostaTardia();
            } catch (...) {
                // The answer could not be saved as a backup, so its file is the last trace of it
                // and stays for the next request or start.
                FinalizarResposta(false);
                throw;
            }
        }
        FinalizarResposta(true);
        throw;
    }
}

bool TTulkTEFDClass::ADM() {
    IniciarRequisicao(QStringLiteral("ADM"));
    IncluirIdentificacaoAutomacao();
    return EnviarEProcessarResposta();
}

bool TTulkTEFDClass::CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado, int Moeda) {
    // Comes before the request starts, so a refused amount costs no exchange with the manager and
    // confirms no earlier card. It also sets the balance that ProcessarRespostaPagamento uses.
    ValidarValorPagamento(Valor);
    IniciarRequisicao(QStringLiteral("CRT"));
    fReq.setDocumentoVinculado(DocumentoVinculado);
    fReq.setValorTotal(Valor);
    fReq.setMoeda(Moeda);
    IncluirIdentificacaoAutomacao();
    FinalizarRequisicao();
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TTulkTEFDClass::CHQ(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado,
                         const QString& CMC7, char TipoPessoa, const QString& DocumentoPessoa, TDateTime DataCheque,
                         const QString& Banco, const QString& Agencia, const QString& AgenciaDC, const QString& Conta,
                         const QString& ContaDC, const QString& Cheque, const QString& ChequeDC,
                         const QString& /*Compensacao: the managers take no clearing code*/) {
    ValidarValorPagamento(Valor);
    IniciarRequisicao(QStringLiteral("CHQ"));
    fReq.setDocumentoVinculado(DocumentoVinculado);
    fReq.setValorTotal(Valor);
    fReq.setCMC7(CMC7);
    // A blank means that no person type was given, and then the field is not written at all.
    if (TipoPessoa != ' ') fReq.setTipoPessoa(TipoPessoa);
    fReq.setDocumentoPessoa(DocumentoPessoa);
    fReq.setDataCheque(DataCheque);
    fReq.setBanco(Banco);
    fReq.setAgencia(Agencia);
    fReq.setAgenciaDC(AgenciaDC);
    fReq.setConta(Conta);
    fReq.setContaDC(ContaDC);
    fReq.setCheque(Cheque);
    fReq.setChequeDC(ChequeDC);
    fReq.setMoeda(0);
    IncluirIdentificacaoAutomacao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    try {
        // Shows the operator's text of an answer with status 0 and no voucher, which the approved
        // branch of ProcessarRespostaPagamento does not show. The response file stays, so that
        // method finds the same answer again at its first poll. If showing the text fails, the
        // payment is still processed before the failure goes on.
        if (fResp->QtdLinhasComprovante <= 0 && fResp->StatusTransacao == QLatin1String("0")) ProcessarResposta();
    } catch (...) {
        ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
        throw;
    }
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TTulkTEFDClass::CNC() {
    TTulkTEFDRespTXT copia;
    // Cancels the transaction that fResp holds, so the caller has to load it there first, as the
    // recovery does. The copy is taken before IniciarRequisicao, which clears fResp.
    copia.Assign(*fResp);
    IniciarRequisicao(QStringLiteral("CNC"));
    fReq.setDocumentoVinculado(copia.DocumentoVinculado);
    fReq.setValorTotal(copia.ValorTotal);
    fReq.setCMC7(copia.CMC7);
    if (copia.TipoPessoa != ' ') fReq.setTipoPessoa(copia.TipoPessoa);
    fReq.setDocumentoPessoa(copia.DocumentoPessoa);
    fReq.setDataCheque(copia.DataCheque);
    fReq.setRede(copia.Rede);
    fReq.setNSU(copia.NSU);
    fReq.setDataHoraTransacaoComprovante(copia.DataHoraTransacaoComprovante);
    fReq.setBanco(copia.Banco);
    fReq.setAgencia(copia.Agencia);
    fReq.setAgenciaDC(copia.AgenciaDC);
    fReq.setConta(copia.Conta);
    fReq.setContaDC(copia.ContaDC);
    fReq.setCheque(copia.Cheque);
    fReq.setChequeDC(copia.ChequeDC);
    fReq.setMoeda(copia.Moeda);
    IncluirIdentificacaoAutomacao();
    return EnviarEProcessarResposta();
}

bool TTulkTEFDClass::CNC(const QString& Rede, const QString& NSU, TDateTime DataHoraTransacao, double Valor) {
    IniciarRequisicao(QStringLiteral("CNC"));
    fReq.setValorTotal(Valor);
    fReq.setRede(Rede);
    fReq.setNSU(NSU);
    fReq.setDataHoraTransacaoComprovante(DataHoraTransacao);
    IncluirIdentificacaoAutomacao();
    return EnviarEProcessarResposta();
}

// The values are copied first: starting the request clears the response they come from.
void TTulkTEFDClass::CNF() {
    const TTulkTEFDRespDados r = *fResp;
    CNF(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado);
}

namespace {
// Names a transaction for comparing an answer found in the response file with the one being
// settled, for example "X|123|F1". An empty emAcerto matches nothing, since even three empty parts
// give "||".
QString chaveAcerto(const QString& Rede, const QString& NSU, const QString& Finalizacao) {
    return Rede + QLatin1Char('|') + NSU + QLatin1Char('|') + Finalizacao;
}
}  // namespace

void TTulkTEFDClass::CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
                         const QString& DocumentoVinculado) {
    // Set directly before the request that takes it. An answer in the response file with this key
    // is then not kept as a late one, because this CNF settles it; otherwise it would be undone
    // first and confirmed afterwards.
    fEmAcerto = chaveAcerto(Rede, NSU, Finalizacao);
    IniciarRequisicao(QStringLiteral("CNF"));
    fReq.setDocumentoVinculado(DocumentoVinculado);
    fReq.setRede(Rede);
    fReq.setNSU(NSU);
    fReq.setFinalizacao(Finalizacao);
    // A normal return means that the manager acknowledged the confirmation with its status. A
    // missing or wrong status raises, and the caller cannot tell whether the confirmation was
    // taken.
    FinalizarRequisicao();
}

void TTulkTEFDClass::NCN() { desfazer(*fResp); }

// The values are copied first: starting the request clears the response they may come from.
void TTulkTEFDClass::desfazer(const TTulkTEFDResp& resposta) {
    const TTulkTEFDRespDados r = resposta;
    fCabecalhoDesfeito = r.Header;
    try {
        NCN(r.Rede, r.NSU, r.Finalizacao, r.ValorTotal, r.DocumentoVinculado);
    } catch (...) {
        fCabecalhoDesfeito.clear();
        throw;
    }
    fCabecalhoDesfeito.clear();
}

void TTulkTEFDClass::NCN(const QString& Rede, const QString& NSU, const QString& Finalizacao, double Valor,
                         const QString& DocumentoVinculado) {
    fEmAcerto = chaveAcerto(Rede, NSU, Finalizacao);
    IniciarRequisicao(QStringLiteral("NCN"));
    fReq.setDocumentoVinculado(DocumentoVinculado);
    fReq.setRede(Rede);
    fReq.setNSU(NSU);
    fReq.setFinalizacao(Finalizacao);
    FinalizarRequisicao();
    if (!mostrarMensagemNCN()) return;
    const QString detalhe = DetalheTransacao(Rede, NSU, Valor);
    // Undoing a cancellation leaves the card it would have cancelled as it was.
    QString msg = fCabecalhoDesfeito == QLatin1String("CNC") ? QStringLiteral("O cancelamento da Transação TEF foi desfeito")
                                                              : QStringLiteral("Última Transação TEF foi cancelada");
    if (!detalhe.isEmpty()) msg += CRLF + CRLF + detalhe;
    fTEFD->DoExibeMsg(opmOK, msg);
}

bool TTulkTEFDClass::PRE(double Valor, const QString& DocumentoVinculado, int Moeda) {
    IniciarRequisicao(QStringLiteral("PRE"));
    fReq.setDocumentoVinculado(DocumentoVinculado);
    fReq.setValorTotal(Valor);
    fReq.setMoeda(Moeda);
    IncluirIdentificacaoAutomacao();
    return EnviarEProcessarResposta();
}

// ---- Backups and pending transactions -------------------------------------------------

QString TTulkTEFDClass::novoNomeBackup() const {
    const QString prefixo = fTEFD->PathBackup() + QStringLiteral("\\Tulk_") + Name() + QLatin1Char('_');
    QString nome;
    for (int n = 1;; ++n) {
        // Number 7 gives "007". The lowest free number is used, so with 001 and 003 present the
        // next backup is 002, and the numbers say nothing certain about the order of the
        // transactions.
        nome = prefixo + QString::number(n).rightJustified(3, QLatin1Char('0')).left(3) + QStringLiteral(".tef");
        if (!tef::fileSystem().exists(nome)) return nome;
        // Past 999 the names repeat: stop rather than overwrite a pending transaction's backup.
        if (n >= 999) throw ETulkTEFDArquivo(QStringLiteral("Não há nome livre para o backup:") + CRLF + nome);
    }
}

QString TTulkTEFDClass::CopiarResposta() { return salvarBackup(novoNomeBackup()); }

QString TTulkTEFDClass::salvarBackup(const QString& nome) {
    TTulkTEFDResp& atual = fTEFD->Resp();
    fTEFD->TEF().GravaLog(fTEFD->Name() + QStringLiteral(" CopiarResposta: ") + atual.Header + QStringLiteral(" - ") +
                          QString::number(atual.ID) + QStringLiteral(" Arq: ") + nome);
    // The name is set after the save succeeds; a failed save leaves the response without the name
    // of a file that may not exist.
    atual.Conteudo().SalvarArquivo(nome);
    atual.setArqBackup(nome);
    return nome;
}

void TTulkTEFDClass::VerificarTransacoesPendentesClass(bool aVerificarCupom) {
    // An earlier start that decided to undo, and died on the way, decided for this one too: its
    // own reports freed the printer, which no longer tells whether the sale was completed.
    if (aVerificarCupom && !fTEFD->DesfazimentoRegistrado(*this)) {
        QChar estado;
        try {
            estado = fTEFD->EstadoECF();
        } catch (...) {
            estado = QLatin1Char('O');
        }
        fTEFD->setGPAtual(fTipo);
        // A printer state of N, O, P or V leads to undoing, other states to confirming and
        // reprinting. A printer that cannot be read was given O above, so doubt ends in undoing.
        // With L, for instance, the backups are confirmed.
        if (!QStringLiteral("NOPV").contains(estado)) {
            ConfirmarEReimprimirTransacoesPendentes();
            fTEFD->LimparRegistroConfirmacao();
            return;
        }
        try {
            // Written before the first request of the undoing, so that a start which is cut short
            // hands its decision to the next. If it cannot be written, that is logged and the
            // undoing goes on.
            fTEFD->RegistrarDesfazimento(*this, listarBackups());
        } catch (const std::exception& e) {
            GravaLog(Name() + QStringLiteral(" Decisão de desfazer não gravada: ") + QString::fromUtf8(e.what()));
        }
    }
    CancelarTransacoesPendentesClass();
    fTEFD->LimparRegistroConfirmacao();
    fTEFD->LimparRegistroDesfazimento(*this);
}

namespace {
// Sets a flag for the length of a scope.
class Enquanto {
public:
    explicit Enquanto(bool& flag) : flag_(flag), antes_(flag) { flag_ = true; }
    // Puts back the value found, not false, so a nested use does not end the state of the outer
    // one.
    ~Enquanto() { flag_ = antes_; }

private:
    bool& flag_;
    bool antes_;
};
}  // namespace

void TTulkTEFDClass::ConfirmarEReimprimirTransacoesPendentes() {
    // The requests below come back through acertarRespostaFora. With the flag set they undo just
    // an answer that newly arrived, and do not run through the backups that this loop is working
    // on.
    const Enquanto acertando(fAcertando);
    TTulkTEFDRespostasPendentes& pendentes = fTEFD->RespostasPendentes();
    pendentes.Clear();
    QString nsus;
    // Confirmed reports go into a list and a text of their own that are then dropped. In the
    // sale's list they would trigger the notice to reprint the receipt.
    TTulkTEFDRespostasPendentes relatorios, cancelados;
    QString semAviso;
    for (const QString& arquivo : listarBackups()) {
        std::unique_ptr<TTulkTEFDResp> r = lerBackup(arquivo);
        if (!r) continue;
        // The receipt closed without a late answer: it is undone, never confirmed.
        if (r->RespostaTardia()) {
            if (fTEFD->Tentar([&] { desfazer(*r); })) apagarSilencioso(arquivo);
            else avisarDesistencia(*r);
            continue;
        }
        // A report's confirmation was already on its way, after its voucher printed.
        if (r->ConfirmacaoEmCurso() == QLatin1String("R")) {
            confirmarBackup(arquivo, relatorios, semAviso, &cancelados);
            continue;
        }
        confirmarBackup(arquivo, pendentes, nsus);
    }
    avisarReimpressao(pendentes, nsus);
}

// The copy r and the flag enviado outlive a failed attempt. If the CNF succeeds and the deletion
// fails, the next attempt sends no second CNF and repeats just the settling and the deletion.
bool TTulkTEFDClass::confirmarBackup(const QString& arquivo, TTulkTEFDRespostasPendentes& confirmados,
                                     QString& nsus, TTulkTEFDRespostasPendentes* cancelados) {
    std::unique_ptr<TTulkTEFDResp> r;
    bool enviado = false;  // its CNF went out: a retry only deletes the file
    for (int tentativa = 1;; ++tentativa) {
        // A file that is gone before the CNF leaves nothing to confirm and gives false. Gone after
        // it, the work is done and the transaction is reported as confirmed.
        if (!tef::fileSystem().exists(arquivo)) {
            if (!enviado) return false;
            break;
        }
        try {
            if (!r) {
                fResp->LeArquivo(arquivo);
                // Copied before the confirmation, whose request clears the response.
                r = CriarResposta(fResp->TipoGP);
                r->Assign(*fResp);
                r->setArqBackup(arquivo);
            }
            if (!enviado) {
                // A backup that already records its confirmation needs no further CNF, just its
                // deletion.
                if (!r->CNFEnviado()) {
                    // A mark already there says more (a report's, naming what it cancels).
                    if (r->ConfirmacaoEmCurso().isEmpty()) MarcarConfirmacaoEmCurso(*r, QStringLiteral("F"));
                    CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
                }
                enviado = true;
            }
            // Before the backup goes: a crash between the two must not cancel that one again.
            acertarCancelado(*r, cancelados);
            apagarArquivo(arquivo);
            break;
        } catch (...) {
            // Tried again a few times; a backup that still fails stays for the next start.
            if (tentativa >= TTulkTEFD::TentativasAcerto || !fTEFD->EsperarNovaTentativa()) {
                // The manager has the confirmation and merely the file remains, so the result is
                // still true. Its mark or its sent flag stays in the file for the next start.
                if (enviado) break;
                if (r) AvisarConfirmacaoNaoRecebida(*r);
                return false;
            }
        }
    }
    const QString nsu = trimBlanksAndControls(r->NSU);
    if (!nsu.isEmpty()) nsus += QStringLiteral("NSU: ") + nsu + CRLF;
    confirmados.Add(std::move(r));
    return true;
}

void TTulkTEFDClass::avisarReimpressao(TTulkTEFDRespostasPendentes& confirmados, const QString& nsus) {
    if (confirmados.isEmpty()) return;
    if (fTEFD->OnDepoisConfirmarTransacoes) {
        try {
            fTEFD->OnDepoisConfirmarTransacoes(confirmados);
        } catch (...) {
            // The list may be the component's own pending list, so it is emptied on the failing
            // way too; confirmed transactions left there would be counted in the next sale.
            confirmados.Clear();
            throw;
        }
    }
    confirmados.Clear();
    fTEFD->DoExibeMsg(opmOK, QStringLiteral("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n%1\r\n"
                                            "(Para Cielo utilizar os 6 últimos dígitos.)")
                                 .arg(nsus));
}

std::unique_ptr<TTulkTEFDResp> TTulkTEFDClass::lerBackup(const QString& arquivo) {
    std::unique_ptr<TTulkTEFDResp> r = CriarResposta(fTipo);
    try {
        r->LeArquivo(arquivo);
    } catch (...) {
        return nullptr;  // gone meanwhile, or unreadable: nothing to settle from it
    }
    return r;
}

// Looks in the sale's list first and then reads the backups from disk. Without this check a
// repeated answer for a card that the sale still holds would be undone.
bool TTulkTEFDClass::respostaConhecida(const TTulkTEFDResp& r) {
    TTulkTEFDRespostasPendentes& pendentes = fTEFD->RespostasPendentes();
    for (int i = 0; i < pendentes.Count(); ++i)
        if (MesmaTransacao(*pendentes.Objects(i), r)) return true;
    for (const QString& arquivo : listarBackups()) {
        const std::unique_ptr<TTulkTEFDResp> b = lerBackup(arquivo);
        if (b && MesmaTransacao(*b, r)) return true;
    }
    return false;
}

QString TTulkTEFDClass::guardarRespostaTardia(const QString& emAcerto, TTulkTEFDResp* lida) {
    if (fArqResp.isEmpty() || !tef::fileSystem().exists(fArqResp)) return QString();
    std::unique_ptr<TTulkTEFDResp> r = CriarResposta(fTipo);
    if (lida) {
        r->Assign(*lida);
    } else {
        try {
            // Read whole, as in a wait: a first half may not name the transaction yet.
            lerRespostaInteira(*r, fArqResp);
        } catch (...) {
            return QString();  // gone meanwhile
        }
    }
    QString nome;
    // A refusal, the transaction being settled right now and one that is already held elsewhere
    // are not saved; for them the file is simply deleted below.
    if (PrecisaAcerto(*r) && chaveAcerto(r->Rede, r->NSU, r->Finalizacao) != emAcerto && !respostaConhecida(*r)) {
        r->setRespostaTardia();
        nome = novoNomeBackup();
        GravaLog(Name() + QStringLiteral(" Resposta fora da espera guardada para desfazer: ") + r->Header +
                 QStringLiteral(" NSU: ") + r->NSU + QStringLiteral(" Arq: ") + nome);
        r->Conteudo().SalvarArquivo(nome);
    }
    // Follows the save, whose failure leaves by exception with the response file untouched, so the
    // approval is in at least one of the two files throughout.
    apagarSilencioso(fArqResp);
    return nome;
}

void TTulkTEFDClass::acertarRespostaFora(const QString& emAcerto, TTulkTEFDResp* lida) {
    const QString guardada = guardarRespostaTardia(emAcerto, lida);
    if (!fAcertando) {
        // Earlier late answers are tried again here as well, so one whose undoing failed gets
        // another chance with the next request.
        desfazerRespostasTardias();
        return;
    }
    // Within a recovery too the late answer is undone at once: a retried cancellation must not
    // find the first one still open at the manager.
    if (!guardada.isEmpty()) desfazerRespostaTardia(guardada);
}

void TTulkTEFDClass::desfazerRespostaTardia(const QString& arquivo) {
    const std::unique_ptr<TTulkTEFDResp> r = lerBackup(arquivo);
    // Backups without the late mark belong to a sale or a report and are not for this method to
    // undo.
    if (!r || !r->RespostaTardia()) return;
    try {
        desfazer(*r);
        apagarSilencioso(arquivo);
    } catch (const std::exception&) {
        // Stays for the next request, or the next start.
        GravaLog(Name() + QStringLiteral(" Resposta fora da espera ainda não desfeita: ") + arquivo);
    }
}

void TTulkTEFDClass::desfazerRespostasTardias() {
    // The NCN sent for a late answer comes back here through IniciarRequisicao and
    // acertarRespostaFora. The flag ends that circle.
    if (fAcertando) return;
    const Enquanto acertando(fAcertando);
    for (const QString& arquivo : listarBackups()) desfazerRespostaTardia(arquivo);
}

void TTulkTEFDClass::lerRespostaInteira(TTulkTEFDResp& resposta, const QString& arquivo) {
    const TDateTime limite = Now() + fTEFD->EsperaRespostaIncompleta / 86400.0;
    resposta.LeArquivo(arquivo);  // a missing file fails here, as after a stopped wait
    for (;;) {
        const auto* txt = dynamic_cast<const TTulkTEFDRespTXT*>(&resposta);
        // A normal return does not promise a whole file: after the limit the last text read stays
        // in the response, and the caller has to check the trailer. Response classes without a
        // trailer check return after the first reading.
        if (!txt || txt->TrailerOk() || Now() > limite) return;
        GravaLog(Name() + QStringLiteral(" Arquivo ainda incompleto, lido de novo: ") + arquivo);
        // A manager that replaces the file may leave it missing for a moment.
        do {
            Sleep(fTEFD->EsperaSleep());
            fTEFD->ProcessarMensagens();
        } while (!tef::fileSystem().exists(arquivo) && Now() <= limite);
        if (tef::fileSystem().exists(arquivo)) resposta.LeArquivo(arquivo);
    }
}

void TTulkTEFDClass::acertarCancelado(const TTulkTEFDResp& cancelamento, TTulkTEFDRespostasPendentes* cancelados) {
    const QString arquivo = cancelamento.BackupCancelado();
    if (arquivo.isEmpty() || !tef::fileSystem().exists(arquivo)) return;
    std::unique_ptr<TTulkTEFDResp> r = lerBackup(arquivo);
    // Backup numbers are used again once they are free, so the name alone could point to a
    // different transaction by now. The NSU is compared trimmed, as it was stored in the mark.
    if (!r || trimBlanksAndControls(r->NSU) != cancelamento.NSUCancelado()) return;
    GravaLog(Name() + QStringLiteral(" Cancelamento confirmado, backup acertado: ") + arquivo);
    apagarSilencioso(arquivo);
    if (cancelados) cancelados->Add(std::move(r));
}

bool TTulkTEFDClass::MesmaTransacao(const TTulkTEFDResp& a, const TTulkTEFDResp& b) const {
    // Two cards of one sale with the same network and amount still differ by NSU and finalisation.
    // The amounts can be compared exactly, because both were decoded from the same written value
    // when the transaction is the same.
    const bool mesmos = a.Rede == b.Rede && a.NSU == b.NSU && a.Finalizacao == b.Finalizacao && a.ValorTotal == b.ValorTotal;
    if (dynamic_cast<const TTulkTEFDRespTXT*>(fResp.get())) return mesmos;
    // The other managers' responses carry the sale's document, which every card of the sale
    // shares; one without a document (the command clients write none) is only its own backup.
    if (a.DocumentoVinculado.isEmpty() || b.DocumentoVinculado.isEmpty()) return false;
    return a.DocumentoVinculado == b.DocumentoVinculado && mesmos;
}

void TTulkTEFDClass::CancelarTransacoesPendentesClass() {
    GravaLog(Name() + QStringLiteral(" CancelarTransacoesPendentesClass "));
    const Enquanto acertando(fAcertando);
    auto consta = [&](const TTulkTEFDRespostasPendentes& lista, const TTulkTEFDResp& r) {
        for (int i = 0; i < lista.Count(); ++i)
            if (MesmaTransacao(*lista.Objects(i), r)) return true;
        return false;
    };
    const QStringList listados = listarBackups();
    TTulkTEFDRespostasPendentes salvos;
    QStringList frente, atras;
    // Walks the list backwards and puts forward the unconfirmed ones, cancellations,
    // administration reports and unreadable files; confirmed payments follow in list order. With
    // 001 a confirmed CRT, 002 an unconfirmed CRT and 003 a CNC, the run takes 003, 002, 001.
    for (qsizetype i = listados.size() - 1; i >= 0; --i) {
        auto r = std::make_unique<TTulkTEFDRespTXT>();
        bool mover = true;
        try {
            r->LeArquivo(listados.at(i));
            mover = !r->CNFEnviado() || r->Header == QLatin1String("CNC") || r->Header == QLatin1String("ADM");
            salvos.Add(std::move(r));
        } catch (...) {
        }
        if (mover) frente << listados.at(i);
    }
    for (const QString& f : listados)
        if (!frente.contains(f)) atras << f;
    QStringList arquivos = frente + atras;
    // A leftover response that no backup holds is undone first: every request on the way
    // deletes the response file, and with it the only trace of that approval.
    if (tef::fileSystem().exists(fArqResp)) {
        bool temBackup = false;
        try {
            fResp->LeArquivo(fArqResp);
            temBackup = consta(salvos, *fResp);
        } catch (...) {
        }
        // A leftover answer that repeats a backup goes last: its backup is settled first, with the
        // marks that decide its fate, and the answer is then recognised as a repetition. The other
        // case goes to the front.
        if (temBackup) arquivos << fArqResp;
        else arquivos.prepend(fArqResp);
    }

    // Besides the cancelled ones, the run remembers the transactions it confirmed and those it
    // had to leave, so that the leftover response of one of them is not undone after all.
    TTulkTEFDRespostasPendentes cancelados, confirmados, deixados;
    QString nsus;
    int tentativas = 0;
    while (!arquivos.isEmpty()) {
        const QString arquivo = arquivos.first();
        if (!tef::fileSystem().exists(arquivo)) {
            arquivos.removeFirst();
            continue;
        }
        std::unique_ptr<TTulkTEFDResp> lido;
        try {
            fResp->LeArquivo(arquivo);
            lido = CriarResposta(fTipo);
            lido->Assign(*fResp);
            // A second file of a transaction already settled in this run is just deleted. One
            // whose transaction was left for the next start, tested below, stays on disk
            // untouched.
            if (consta(cancelados, *lido) || consta(confirmados, *lido)) {
                apagarSilencioso(arquivo);
                arquivos.removeFirst();
                continue;
            }
            if (consta(deixados, *lido)) {
                arquivos.removeFirst();
                continue;
            }
            // The sale's final confirmation may have reached the manager: it stays confirmed.
            const QString marca = arquivo != fArqResp ? lido->ConfirmacaoEmCurso() : QString();
            if (marca == QLatin1String("F") ||
                (arquivo != fArqResp && fTEFD->ConfirmacaoFinalRegistrada(arquivo, *lido))) {
                // Taken off the list first, because confirmarBackup does its own retries; a
                // failure there must not bring the file round again in this loop.
                arquivos.removeFirst();
                if (!confirmarBackup(arquivo, confirmados, nsus)) deixados.Add(std::move(lido));
                continue;
            }
            // So may a report's, after its voucher printed: confirmed again, and what a
            // cancellation cancelled is settled with it.
            if (marca == QLatin1String("R")) {
                arquivos.removeFirst();
                TTulkTEFDRespostasPendentes relatorio;
                QString semAviso;
                if (!confirmarBackup(arquivo, relatorio, semAviso, &cancelados)) deixados.Add(std::move(lido));
                continue;
            }
            // The handler gets this copy and its failure is ignored, so it cannot stop the
            // cancellation. lido stays apart for the decisions below and for the notices.
            auto copia = CriarResposta(fTipo);
            copia->Assign(*fResp);
            if (fTEFD->OnAntesCancelarTransacao) {
                try {
                    fTEFD->OnAntesCancelarTransacao(*copia);
                } catch (...) {
                }
            }
            bool confirmado = fResp->CNFEnviado();
            if (!confirmado && lido->ConfirmacaoEmCurso() == QLatin1String("A")) {
                // An earlier card whose confirmation may have gone out: confirmed again, then
                // cancelled as a confirmed one.
                CNF(lido->Rede, lido->NSU, lido->Finalizacao, lido->DocumentoVinculado);
                // The CNF has cleared fResp, and the CNC that follows takes its data from there,
                // so the transaction is put back first.
                fResp->Assign(*lido);
                confirmado = true;
            }
            // What was not confirmed is undone with an NCN, and a confirmed card needs a CNC, a
            // transaction of its own with a voucher. Checks take the NCN in both cases.
            if (!confirmado || fResp->Header == QLatin1String("CHQ")) {
                NCN();
            } else {
                // The cancellation's own confirmation names this backup in its mark.
                fCancelandoBackup = arquivo;
                fCancelandoNSU = trimBlanksAndControls(fResp->NSU);
                bool cancelado = false;
                try {
                    cancelado = CNC();
                } catch (...) {
                    fCancelandoBackup.clear();
                    throw;
                }
                fCancelandoBackup.clear();
                // A refused cancellation returns false without raising. Turned into an exception,
                // it goes through the same retries as a failed exchange, and the backup stays.
                if (!cancelado) throw ETulkTEFDErro(QStringLiteral("CNC nao efetuado"));
                avisarCancelada(*copia);
            }
            apagarSilencioso(arquivo);
            arquivos.removeFirst();
            cancelados.Add(std::move(copia));
        } catch (...) {
            // Tried again a few times; a backup that still fails stays for the next start.
            if (++tentativas >= TTulkTEFD::TentativasAcerto || !fTEFD->EsperarNovaTentativa()) {
                // Without lido the reading itself failed and there is no transaction to name, so
                // the file is passed over in silence. The counter starts again for the next file.
                if (lido) {
                    avisarDesistencia(*lido);
                    deixados.Add(std::move(lido));
                }
                arquivos.removeFirst();
                tentativas = 0;
            }
            continue;
        }
        tentativas = 0;
    }
    if (fTEFD->OnDepoisCancelarTransacoes) fTEFD->OnDepoisCancelarTransacoes(cancelados);
    if (avisoCancelamentoAuttar() && !cancelados.isEmpty())
        fTEFD->DoExibeMsg(opmOK, QStringLiteral("Transação TEF não Efetuada Reter o Cupom Fiscal!"));
    avisarReimpressao(confirmados, nsus);
}

void TTulkTEFDClass::ConfirmarTransacoesAnteriores() {
    GravaLog(QStringLiteral("ConfirmarTransacoesAnteriores"));
    TTulkTEFDRespostasPendentes& pendentes = fTEFD->RespostasPendentes();
    for (int i = 0; i < pendentes.Count(); ++i) {
        TTulkTEFDResp* r = pendentes.Objects(i);
        // Skips transactions already confirmed, those of another manager, which this client cannot
        // confirm, and entries that are no payment.
        if (r->CNFEnviado() || r->TipoGP != fTEFD->GPAtual() ||
            (r->Header != QLatin1String("CRT") && r->Header != QLatin1String("CHQ")))
            continue;
        MarcarConfirmacaoEmCurso(*r, QStringLiteral("A"));
        CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
        // Recorded and saved after the CNF returns. A crash before the save leaves the mark A, and
        // the recovery confirms again before it cancels; after the save it cancels directly with a
        // CNC. If the CNF raises, the loop ends and the new payment does not start.
        r->setCNFEnviado(true);
        if (!r->ArqBackup().isEmpty()) r->Conteudo().SalvarArquivo(r->ArqBackup());
        ApagarRespostaPendente(r->ArqRespPendente);
    }
}

void TTulkTEFDClass::avisarCancelada(const TTulkTEFDResp& r) { avisarTransacao(QStringLiteral("Transação TEF cancelada"), r); }

void TTulkTEFDClass::avisarDesistencia(const TTulkTEFDResp& r) {
    avisarTransacao(QStringLiteral("A Transação TEF não pôde ser cancelada agora.") + CRLF +
                        QStringLiteral("Será tentado novamente na próxima inicialização."),
                    r);
}

void TTulkTEFDClass::ApagarRespostaPendente(const QString& arquivo) {
    // The manager may have written another answer there meanwhile.
    if (TrocaArquivos() && !arquivo.isEmpty() && arquivo == fArqResp) acertarRespostaFora();
    apagarArquivo(arquivo);
}

TTulkTEFDClassTXT::TTulkTEFDClassTXT(QObject* AOwner) : TTulkTEFDClass(AOwner) {
    // The base class creates a plain response, which approves everything and decodes nothing. This
    // class replaces it with the numbered-field one, on whose type the header, number and trailer
    // checks above depend.
    replaceResp(std::make_unique<TTulkTEFDRespTXT>());
}
