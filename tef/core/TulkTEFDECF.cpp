// The receipt printer as the component sees it: every command goes to the application's
// events, whose result codes say done (> 0), failed (0) or not handled (< 0).
#include "fiscal/util/TulkUtil.h"
#include "tef/core/TulkTEFD.h"

#include <cmath>
#include <set>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Shared by the two retry loops, in ImprimirTransacoesPendentes and FinalizarCupom; any answer
// other than mrYes ends the loop.
const QString kErroImpressao = QStringLiteral("Erro na impressão.\r\nDeseja tentar novamente ?");

QString valor2(double v) { return FormatarNumeroBR(v, QStringLiteral("0.00")); }

// Tells the application, however the scope is left, that the wait for the printer ended once
// one began: as after every other wait, it stops taking the operator's Esc for it.
class FimEsperaECF {
public:
    explicit FimEsperaECF(TTulkTEFD& tefd) : tefd_(tefd) {}
    FimEsperaECF(const FimEsperaECF&) = delete;
    FimEsperaECF& operator=(const FimEsperaECF&) = delete;
    ~FimEsperaECF() {
        // A scope that never had to wait sends nothing, so the application gets the closing call
        // only after at least one real wait.
        if (!comecou || !tefd_.OnAguardaResp) return;
        bool ignorado = false;
        // This may run while another exception is unwinding the stack, and an exception leaving a
        // destructor would end the process, so whatever the handler throws is dropped here.
        try {
            tefd_.OnAguardaResp(QStringLiteral("ECF"), -1, ignorado);
        } catch (...) {
        }
    }
    // Set by the owner just before it calls esperarECF, so that a wait which itself throws is
    // still reported as ended.
    bool comecou = false;

private:
    TTulkTEFD& tefd_;
};

}  // namespace

// One step of a polling loop: sleeps, reports the elapsed seconds and throws once the application
// interrupts or the limit is reached. The time counts from the caller's inicio, so EsperaMaximaECF
// bounds the whole loop and not a single step.
void TTulkTEFD::esperarECF(TDateTime inicio) {
    Sleep(fEsperaSleep);
    // TDateTime counts in days, hence the factor 86400. The small addend keeps floating-point
    // error from losing a second: a difference that comes out as 2.9999999 becomes 3.0000009 and
    // truncates to 3 instead of 2.
    const int segundos = static_cast<int>(std::trunc((Now() - inicio) * 86400.0 + 1e-6));
    bool interromper = false;
    if (OnAguardaResp) OnAguardaResp(QStringLiteral("ECF"), segundos, interromper);
    ProcessarMensagens();
    if (interromper || segundos >= EsperaMaximaECF) {
        log(fTEF->Name() + QStringLiteral(" ECF não respondeu em ") + QString::number(segundos) +
            QStringLiteral(" segundos"));
        throw ETulkTEFDECF(QStringLiteral("Impressora não responde."));
    }
}

// Always throws, so the code after a call to it is not reached; the callers test ret < 0 and then
// ret == 0 without an else. The type ETulkTEFDECF is what the printing loops catch in order to
// offer a retry.
void TTulkTEFD::falhaECF(const QString& message) {
    log(message);
    throw ETulkTEFDECF(message);
}

// Polls OnInfoECF until it yields a non-empty text. An empty answer means "not yet" and leads to a
// wait, while an exception from the handler is put to the operator: yes polls again, anything else
// turns it into ETulkTEFDECF with the same message.
QString TTulkTEFD::InfoECFAsString(TTulkTEFDInfoECF Operacao) {
    log(QStringLiteral("InfoECF: ") + IdentificadorInfoECF(Operacao));
    if (!OnInfoECF) throw ETulkTEFDErro(QStringLiteral("Evento \"OnInfoECF\" não programado"));
    QString ret;
    const TDateTime inicio = Now();
    FimEsperaECF fim(*this);
    for (bool primeira = true; ret.isEmpty(); primeira = false) {
        // The first question goes out at once; only repeats pay for the sleep and count as a wait.
        if (!primeira) {
            fim.comecou = true;
            esperarECF(inicio);
        }
        try {
            OnInfoECF(Operacao, ret);
        } catch (const Exception& e) {
            log(fTEF->Name() + QStringLiteral("   Erro: ") + e.message());
            if (DoExibeMsg(opmYesNo, QStringLiteral("Impressora não responde.\r\nDeseja continuar ?")) != mrYes)
                throw ETulkTEFDECF(e.message());
            // The handler may have filled ret before it threw. Left in place, that text would end
            // the loop and be returned as a valid answer.
            ret.clear();
        }
    }
    log(QStringLiteral("    Ret: ") + ret);
    return ret;
}

// Reads a printer value as a rounded number, taking either decimal mark: "12.34" becomes "12,34"
// before conversion. A text that does not convert yields DefaultValue, and the error is raised
// only when that default is kSemPadraoECF; a caller passing 0 gets 0 instead.
double TTulkTEFD::InfoECFAsDouble(TTulkTEFDInfoECF Operacao, double DefaultValue) {
    QString t = trimBlanksAndControls(InfoECFAsString(Operacao));
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const double v = ArredondarTEF(TextoParaNumeroOuPadrao(t, DefaultValue));
    if (v == kSemPadraoECF)
        throw ETulkTEFDErro(QStringLiteral("Erro na conversão do Valor Retornado de: OnInfoECF( ") +
                            IdentificadorInfoECF(Operacao) + QStringLiteral(")"));
    return v;
}

// Only the first letter of the answer counts, in either case, so "livre" gives 'L'. A letter
// outside the accepted set is raised as ETulkTEFDECF, which FinalizarCupom and the printing loop
// treat as a printer failure that can be retried.
QChar TTulkTEFD::EstadoECF() {
    const QString ret = InfoECFAsString(ineEstadoECF);
    QChar c = ret.isEmpty() ? QLatin1Char(' ') : ret.at(0);
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
    if (!QStringLiteral("CGLNOPRV").contains(c))
        throw ETulkTEFDECF(QStringList{QStringLiteral("Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:"),
                                       QStringLiteral("\"L\" = Livre"), QStringLiteral("\"V\" = Venda de Itens"),
                                       QStringLiteral("\"P\" - Pagamento (ou SubTotal efetuado)"),
                                       QStringLiteral("\"C\" ou \"R\" - CDC ou Cupom Vinculado"),
                                       QStringLiteral("\"G\" ou \"R\" - Relatório Gerencial"),
                                       QStringLiteral("\"N\" - Recebimento Não Fiscal"), QStringLiteral("\"O\" - Outro")}
                               .join(CRLF));
    return c;
}

void TTulkTEFD::ComandarECF(TTulkTEFDOperacaoECF Operacao) {
    const QString id = IdentificadorOperacaoECF(Operacao);
    log(fTEF->Name() + QStringLiteral(" ComandarECF: Oper: ") + id);
    // Starting at -1 makes a missing event, or a handler that leaves the result alone, count as
    // not handled. The other command methods below rely on the same start value.
    int ret = -1;
    if (OnComandaECF) OnComandaECF(Operacao, fTEF->Resp(), ret);
    if (ret < 0) falhaECF(QStringLiteral("Operação [") + id + QStringLiteral("] não tratada em \"OnComandaECF\""));
    if (ret == 0) falhaECF(QStringLiteral("Erro ao executar Operação: [") + id + QStringLiteral("]"));
}

// With the dedicated event the discount or surcharge is handed over and opeImprimePagamentos
// follows once it succeeds. Without it the general subtotal command is sent, which carries no
// amount.
void TTulkTEFD::ECFSubtotaliza(double DescAcres) {
    log(fTEF->Name() + QStringLiteral(" ECFSubtotaliza: DescAcres: ") + valor2(DescAcres));
    if (!OnComandaECFSubtotaliza) {
        ComandarECF(opeSubTotalizaCupom);
        return;
    }
    int ret = -1;
    OnComandaECFSubtotaliza(DescAcres, ret);
    if (ret < 0) falhaECF(QStringLiteral("\"OnComandaECFSubtotaliza\" não tratada"));
    if (ret == 0) falhaECF(QStringLiteral("Erro ao executar \"OnComandaECFSubtotaliza\""));
    ComandarECF(opeImprimePagamentos);
}

void TTulkTEFD::ECFPagamento(const QString& Indice, double Valor) {
    log(fTEF->Name() + QStringLiteral(" ECFPagamento: Indice: ") + Indice + QStringLiteral(" Valor: ") + valor2(Valor));
    int ret = -1;
    if (OnComandaECFPagamento) OnComandaECFPagamento(Indice, Valor, ret);
    if (ret < 0) falhaECF(QStringLiteral("\"OnComandaECFPagamento\" não tratada"));
    if (ret == 0) falhaECF(QStringLiteral("Erro ao executar \"OnComandaECFPagamento\""));
}

void TTulkTEFD::ECFAbreVinculado(const QString& COO, const QString& Indice, double Valor) {
    log(fTEF->Name() + QStringLiteral(" ECFAbreVinculado: COO: ") + COO + QStringLiteral(" Indice: ") + Indice +
        QStringLiteral(" Valor: ") + valor2(Valor));
    int ret = -1;
    if (OnComandaECFAbreVinculado) OnComandaECFAbreVinculado(COO, Indice, Valor, ret);
    if (ret < 0) falhaECF(QStringLiteral("\"OnComandaECFAbreVinculado\" não tratado"));
    if (ret == 0) falhaECF(QStringLiteral("Erro ao executar \"OnComandaECFAbreVinculado\""));
}

void TTulkTEFD::ECFImprimeVia(TTulkTEFDTipoRelatorio TipoRelatorio, int Via, const QStringList& ImagemComprovante) {
    log(fTEF->Name() + QStringLiteral(" ECFImprimeVia: ") + IdentificadorTipoRelatorio(TipoRelatorio) +
        QStringLiteral(" Via: ") + QString::number(Via));
    int ret = -1;
    if (OnComandaECFImprimeVia) OnComandaECFImprimeVia(TipoRelatorio, Via, ImagemComprovante, ret);
    if (ret < 0) falhaECF(QStringLiteral("\"OnComandaECFImprimeVia\" não tratado"));
    if (ret == 0) falhaECF(QStringLiteral("Erro ao executar \"OnComandaECFImprimeVia\""));
}

// ---- Grouping, voucher printing, closing ----------------------------------------------

void TTulkTEFD::AgruparRespostasPendentes(TTulkTEFDArrayGrupoRespostasPendentes& Grupo) {
    // Builds one entry per pair of payment index and payment order, in order of first appearance.
    // With equal orders, responses A 10,00, B 20,00 and A 5,00 give A 15,00 and B 20,00.
    Grupo.clear();
    for (int i = 0; i < fRespostasPendentes.Count(); ++i) {
        const TTulkTEFDResp* r = fRespostasPendentes.Objects(i);
        bool achou = false;
        for (auto& g : Grupo)
            if (g.IndiceFPG_ECF == r->IndiceFPG_ECF() && g.OrdemPagamento == r->OrdemPagamento()) {
                // Rounding at each addition keeps binary fractions from piling up in the total
                // that is later sent to the printer.
                g.Total = ArredondarTEF(g.Total + r->ValorTotal);
                achou = true;
                break;
            }
        if (!achou) Grupo.push_back({r->IndiceFPG_ECF(), r->OrdemPagamento(), r->ValorTotal});
    }
    // Bubble sort by payment order. The strict comparison leaves groups of equal order in the
    // sequence they were found, and an empty or single list skips the loop.
    for (size_t n = Grupo.size(); n > 1; --n)
        for (size_t j = 0; j + 1 < n; ++j)
            if (Grupo[j + 1].OrdemPagamento < Grupo[j].OrdemPagamento) std::swap(Grupo[j], Grupo[j + 1]);
}

// Brings the printer to the free state or throws. An open linked receipt or report is closed; an
// open sale, payment or non-fiscal receipt is finished only if finalizarCupom is set. In other
// states nothing is sent and the second reading raises the error.
void TTulkTEFD::liberarECF(bool finalizarCupom) {
    const QChar estado = EstadoECF();
    if (estado == QLatin1Char('L')) return;
    if (estado == QLatin1Char('C')) ComandarECF(opeFechaVinculado);
    else if (estado == QLatin1Char('G') || estado == QLatin1Char('R')) ComandarECF(opeFechaGerencial);
    else if (finalizarCupom && QStringLiteral("NPV").contains(estado)) FinalizarCupom(false);
    if (EstadoECF() != QLatin1Char('L')) throw ETulkTEFDECF(QStringLiteral("ECF não está LIVRE"));
}

// Prints the receipts of the pending responses once through. Failure leaves by exception, and the
// reference flags then tell the caller which messages are still on the screen. With gerencial
// false each group gets its own receipt; with it true, as on a retry, all responses go into one
// report, starting again from the first.
bool TTulkTEFD::passoImpressao(bool& gerencial, QString& msgAutenticacao, bool& msgOperador, bool& msgCliente) {
    TTulkTEFDArrayGrupoRespostasPendentes grupos;
    AgruparRespostasPendentes(grupos);
    const int total = fRespostasPendentes.Count();
    // The responses in printing order, each with the group that opens its receipt.
    struct Item {
        int indice;
        int grupo;
    };
    std::vector<Item> ordem;
    // A copy, because it can turn true partway through for a group of high order, while gerencial
    // must keep telling whether receipts are closed per group or once at the end.
    bool modoGerencial = gerencial;
    if (modoGerencial) {
        // The failed attempt may have left a receipt open, which has to be closed before a new
        // report can start.
        liberarECF(false);
        // The shared group -1 keeps the items together; it is not used as an index, since report
        // mode does not look at grupos.
        for (int i = 0; i < total; ++i) ordem.push_back({i, -1});
    } else {
        for (int g = 0; g < static_cast<int>(grupos.size()); ++g)
            for (int i = 0; i < total; ++i) {
                const TTulkTEFDResp* r = fRespostasPendentes.Objects(i);
                if (r->OrdemPagamento() == grupos[g].OrdemPagamento && r->IndiceFPG_ECF() == grupos[g].IndiceFPG_ECF)
                    ordem.push_back({i, g});
            }
    }
    bool aberto = false;       // a receipt (linked or report) is open
    bool abertoGerencial = false;
    for (size_t k = 0; k < ordem.size(); ++k) {
        const int g = ordem[k].grupo;
        // FinalizarCupom gives order 999 to cheques meant for the report. Groups are sorted by
        // order, so these come last and the mode can stay switched on for the rest of the pass.
        if (!modoGerencial && g >= 0 && grupos[g].OrdemPagamento > 998) modoGerencial = true;
        TTulkTEFDResp* r = fRespostasPendentes.Objects(ordem[k].indice);
        setGPAtual(r->TipoGP);
        const TDateTime inicio = Now();
        // The number of copies is cut to the images present: with NumVias 2, a missing second
        // image leaves 1 copy, and a missing first image leaves 0 even if the second exists.
        int vias = fTEF->NumVias();
        if (r->ImagemComprovante2aVia.isEmpty()) vias = std::min(vias, 1);
        if (r->ImagemComprovante1aVia.isEmpty()) vias = 0;
        bool mostrou = false;
        // Nothing to print, so no receipt is opened and both texts go into one dialog, with a
        // blank line between them when the operator's text is present.
        if (vias == 0) {
            if (!r->TextoEspecialOperador.isEmpty() || !r->TextoEspecialCliente.isEmpty()) {
                QString m = r->TextoEspecialOperador;
                if (!m.isEmpty()) m += CRLF + CRLF;
                DoExibeMsg(opmOK, m + r->TextoEspecialCliente);
            }
        } else {
            if (!r->TextoEspecialOperador.isEmpty()) {
                DoExibeMsg(opmExibirMsgOperador, r->TextoEspecialOperador);
                // Set only after the message is shown, so that the caller can remove it if a
                // printer command below throws.
                msgOperador = mostrou = true;
            }
            if (!r->TextoEspecialCliente.isEmpty()) {
                DoExibeMsg(opmExibirMsgCliente, r->TextoEspecialCliente);
                msgCliente = mostrou = true;
            }
            // Opened at the first response that has something to print. A group without images
            // therefore opens nothing, which is why the closing test further down also checks
            // aberto.
            if (!aberto) {
                if (modoGerencial) {
                    ComandarECF(opeAbreGerencial);
                    abertoGerencial = true;
                } else {
                    ECFAbreVinculado(r->DocumentoVinculado, grupos[g].IndiceFPG_ECF, grupos[g].Total);
                }
                aberto = true;
            }
            const bool ultimoResp = ordem[k].indice == total - 1;
            for (int i = 1; i <= vias; ++i) {
                ECFImprimeVia(modoGerencial ? trGerencial : trVinculado, i,
                              i == 1 ? r->ImagemComprovante1aVia : r->ImagemComprovante2aVia);
                // After the last copy of the last pending response there is nothing to separate.
                // One response with two copies feeds paper and prompts after copy 1 only.
                if (!(ultimoResp && i == vias)) {
                    ComandarECF(opePulaLinhas);
                    DoExibeMsg(opmDestaqueVia, QStringLiteral("Destaque a %1ª Via").arg(i));
                }
            }
        }
        if (mostrou) {
            // Counts from the start of this response, so fast printing does not take the messages
            // away before they can be read.
            AguardarTempoMinimoDeExibicao(inicio);
            DoExibeMsg(opmRemoverMsgOperador, QString());
            DoExibeMsg(opmRemoverMsgCliente, QString());
            // Cleared once removed, otherwise the caller would remove them a second time.
            msgOperador = msgCliente = false;
        }
        if (ExibirMsgAutenticacao && !r->Autenticacao.isEmpty()) {
            msgAutenticacao = QStringLiteral("Favor anotar no verso do Cheque:") + CRLF + r->Autenticacao;
            // The text of the last pending response is left in msgAutenticacao for
            // ImprimirTransacoesPendentes, which shows it after the keyboard is released. Earlier
            // ones are shown here and cleared so they do not appear again.
            if (ordem[k].indice != total - 1) {
                DoExibeMsg(opmOK, msgAutenticacao);
                msgAutenticacao.clear();
            }
        }
        const bool fimGrupo = k + 1 == ordem.size() || ordem[k + 1].grupo != g;
        // Closes per group in the first pass, with the command matching how the receipt was
        // opened. In a retry the single report stays open until after the loop.
        if (!gerencial && fimGrupo && aberto) {
            ComandarECF(abertoGerencial ? opeFechaGerencial : opeFechaVinculado);
            aberto = abertoGerencial = false;
        }
    }
    if (gerencial && aberto) ComandarECF(opeFechaGerencial);
    return true;
}

// Frees the printer, prints all pending responses with retries, then confirms or cancels them. The
// pending list is emptied at the end, also when an exception interrupts the printing.
void TTulkTEFD::ImprimirTransacoesPendentes() {
    if (fRespostasPendentes.isEmpty()) return;
    log(QStringLiteral("ImprimirTransacoesPendentes"));
    // Runs before the keyboard is blocked and outside the try, so an exception here leaves the
    // pending list as it is.
    liberarECF(true);
    if (ConfirmarAntesDosComprovantes) ConfirmarTransacoesPendentes(false);
    BloquearMouseTeclado(true);
    QString msgAutenticacao;
    bool gerencial = false, impresso = false;
    try {
        while (!impresso) {
            bool msgOperador = false, msgCliente = false;
            try {
                impresso = passoImpressao(gerencial, msgAutenticacao, msgOperador, msgCliente);
            } catch (const ETulkTEFDECF&) {
                // Only printer errors are offered for retry; an exception of another type goes to
                // the outer handler, which releases the keyboard, clears the list and passes it
                // on.
                impresso = false;
            }
            if (msgOperador) DoExibeMsg(opmRemoverMsgOperador, QString());
            if (msgCliente) DoExibeMsg(opmRemoverMsgCliente, QString());
            if (impresso) break;
            if (DoExibeMsg(opmYesNo, kErroImpressao) != mrYes) break;
            // From the second attempt on everything is reprinted in one report instead of linked
            // receipts.
            gerencial = true;
        }
        // Transactions confirmed before printing are not cancelled when the operator gives up on
        // the paper; otherwise only a complete printing leads to confirmation.
        if (ConfirmarAntesDosComprovantes || impresso) {
            ConfirmarTransacoesPendentes(true);
        } else {
            // The printer may be the very thing that failed, so an error in this command must not
            // keep the transactions from being cancelled.
            try {
                ComandarECF(opeCancelaCupom);
            } catch (...) {
            }
            CancelarTransacoesPendentes();
        }
    } catch (...) {
        BloquearMouseTeclado(false);
        fRespostasPendentes.Clear();
        throw;
    }
    // Released before the dialog so that the operator can answer it.
    BloquearMouseTeclado(false);
    if (!msgAutenticacao.isEmpty()) DoExibeMsg(opmOK, msgAutenticacao);
    fRespostasPendentes.Clear();
}

// Walks the open receipt to the free state, one command per state read. A usual sale goes V
// (subtotal), P (payments, then close), L (done). A printer error asks the operator: yes starts
// again from whatever state the printer is in, no cancels the receipt and the pending
// transactions. With the parameter false, the mouse and keyboard stay blocked on return.
void TTulkTEFD::FinalizarCupom(bool DesbloquearMouseTecladoNoTermino) {
    log(QStringLiteral("FinalizarCupom") +
        (DesbloquearMouseTecladoNoTermino ? QStringLiteral(", DesbloquearMouseTecladoNoTermino") : QString()));
    bool feito = false;
    for (;;) {
        try {
            // Inside the loop because the error handler below may have released them before the
            // retry.
            BloquearMouseTeclado(true);
            const TDateTime inicio = Now();
            // Its scope is the try block, so the end of the wait is reported before the handler
            // puts its question to the operator.
            FimEsperaECF fim(*this);
            QChar estado = EstadoECF();
            // A non-fiscal receipt is recognised by the first state only. Its steps are then taken
            // from a simulated cycle V, P, N, V and so on, while the state read from the printer
            // serves just to detect 'L' or 'O'.
            const bool naoFiscal = estado == QLatin1Char('N');
            QChar simulado = QLatin1Char('N');
            while (estado != QLatin1Char('L')) {
                if (estado == QLatin1Char('O')) throw ETulkTEFDECF(QStringLiteral("Erro ao obter Estado do ECF"));
                QChar letra = estado;
                if (naoFiscal) {
                    simulado = simulado == QLatin1Char('N') ? QLatin1Char('V')
                               : simulado == QLatin1Char('V') ? QLatin1Char('P')
                                                              : QLatin1Char('N');
                    letra = simulado;
                }
                bool parar = false;
                try {
                    if (letra == QLatin1Char('V')) {
                        ECFSubtotaliza(fRespostasPendentes.TotalDesconto());
                    } else if (letra == QLatin1Char('P') || letra == QLatin1Char('N')) {
                        // Registers the payments here only when fAutoEfetuarPagamento is off.
                        if (letra == QLatin1Char('P') && !fAutoEfetuarPagamento) {
                            TTulkTEFDArrayGrupoRespostasPendentes grupos;
                            AgruparRespostasPendentes(grupos);
                            int ordem = 0;
                            for (const auto& g : grupos) {
                                // A non-zero order marks a group already dealt with, so coming
                                // back to this state after an error does not register its payment
                                // again.
                                if (g.OrdemPagamento != 0) {
                                    ordem = g.OrdemPagamento;
                                    continue;
                                }
                                ++ordem;
                                // The subtotal is read again for each group, as the previous
                                // payment may have covered it. The order is assigned below even if
                                // no payment was sent.
                                if (InfoECFAsDouble(ineSubTotal) > 0 && g.Total > 0)
                                    ECFPagamento(g.IndiceFPG_ECF, g.Total);
                                for (int i = 0; i < fRespostasPendentes.Count(); ++i) {
                                    TTulkTEFDResp* r = fRespostasPendentes.Objects(i);
                                    if (r->IndiceFPG_ECF() != g.IndiceFPG_ECF) continue;
                                    if (r->Header == QLatin1String("CHQ") && CHQEmGerencial) {
                                        // Above the 998 limit tested in passoImpressao, so the
                                        // cheque is printed in the report rather than in a linked
                                        // receipt.
                                        r->setOrdemPagamento(999);
                                        --ordem;
                                    } else {
                                        r->setOrdemPagamento(ordem);
                                    }
                                }
                            }
                        }
                        if (InfoECFAsDouble(ineSubTotal) > 0) {
                            // The default 0 makes an unreadable amount count as nothing to pay,
                            // which stops the walk instead of raising a conversion error.
                            if (InfoECFAsDouble(ineTotalAPagar, 0) <= 0) {
                                parar = true;
                            } else {
                                ComandarECF(opeImprimePagamentos);
                                // An amount still open after the payments were printed ends the
                                // walk with the receipt unclosed. This counts as done, so nothing
                                // is cancelled; liberarECF then finds the printer not free and
                                // throws.
                                if (InfoECFAsDouble(ineSubTotal) > 0) parar = true;
                            }
                        } else {
                            ComandarECF(opeFechaCupom);
                        }
                    } else {
                        throw ETulkTEFDErro(QStringLiteral("ECF deve estar em Venda ou Pagamento"));
                    }
                } catch (...) {
                    // In the simulated cycle a failing V or P step is passed over and the next
                    // letter is tried. A failure in N, or in any step of an ordinary receipt, is
                    // reported.
                    if (!naoFiscal || letra == QLatin1Char('N')) throw;
                }
                if (parar) break;
                // A printer that stays in one state must not hold the walk for ever.
                fim.comecou = true;
                // Measured from the start of this attempt, so the limit covers the whole walk; a
                // retry starts a new count.
                esperarECF(inicio);
                estado = EstadoECF();
            }
            feito = true;
            if (DesbloquearMouseTecladoNoTermino) BloquearMouseTeclado(false);
            break;
        } catch (const ETulkTEFDECF&) {
            if (DesbloquearMouseTecladoNoTermino) BloquearMouseTeclado(false);
            if (DoExibeMsg(opmYesNo, kErroImpressao) != mrYes) {
                // A failed cancel command is ignored so that the pending transactions are still
                // cancelled after the loop.
                try {
                    ComandarECF(opeCancelaCupom);
                } catch (...) {
                }
                break;
            }
        } catch (...) {
            if (DesbloquearMouseTecladoNoTermino) BloquearMouseTeclado(false);
            throw;
        }
    }
    // Reached with feito false only when the operator refused another attempt; errors of other
    // types have already left the method without cancelling here.
    if (!feito) CancelarTransacoesPendentes();
}
