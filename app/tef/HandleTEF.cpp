#include "app/tef/HandleTEF.h"
#include "tef/clients/TulkTEFDBanese.h"
#include "tef/clients/TulkTEFDCliSiTef.h"
#include "tef/clients/TulkTEFDTicketCar.h"

#include "app/screens/FormSupport.h"
#include "app/screens/IssueJournal.h"
#include "tef/core/TefFiles.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"
#include "platform/ui/Prompter.h"

#include <QScopeGuard>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int mrOk = 1;
constexpr int mrNo = 7;

// Lets the sale screen repaint and take its own messages while the TEF component waits.
void processMessages() { QCoreApplication::processEvents(); }

// The amount as the regional shortest number form: 25,5 for 25.50.
QString floatToStr(double value) {
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), regionalSettings().decimalSeparator);
    return text;
}

// Takes the operator's Esc while the TEF component waits, so the screen under it does not act on it.
// Some clients name no file for their waits: the wait itself is what counts.
// Between two waits of one operation (the library's messages between its waits) it is kept too.
class EscFilter : public QObject {
public:
    EscFilter(const bool& waiting, const bool& busy, bool& pressed) : waiting_(waiting), busy_(busy), pressed_(pressed) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((waiting_ || busy_) && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            pressed_ = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const bool& waiting_;
    const bool& busy_;
    bool& pressed_;
};

// Marks an operation of the adapter under way for its length.
class Busy {
public:
    Busy(bool& flag, bool& pressed) : flag_(flag) {
        flag_ = true;
        pressed = false;
    }
    ~Busy() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

namespace {
// The library and command-file clients live in their own units: they must be known to the
// component before it creates its clients.
std::unique_ptr<TTulkTEFD> NewTEFComponent() {
    static const bool registered = [] {
        RegistrarTEFDCliSiTef();
        RegistrarTEFDBanese();
        RegistrarTEFDTicketCar();
        return true;
    }();
    (void)registered;
    return std::make_unique<TTulkTEFD>();
}
}  // namespace

THandleTEF::THandleTEF() : FCompTEF(NewTEFComponent()) {}

THandleTEF::~THandleTEF() {
    if (FEscFilter && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(FEscFilter.get());
}

void THandleTEF::Response(const QString& text) {
    if (OnResponse) OnResponse(*this, text);
}
void THandleTEF::MessageOp(const QString& text) {
    if (OnMessageOp) OnMessageOp(*this, text);
}
void THandleTEF::MessageCli(const QString& text) {
    if (OnMessageCli) OnMessageCli(*this, text);
}

const TTEF& THandleTEF::Settings(const QString& enterprise) const {
    static const TTEF none;
    return FJobs ? FJobs->GetTEF(enterprise) : none;
}

TTulkTEFDTipo THandleTEF::GP(const QString& enterprise) const {
    const QString name = Settings(enterprise).GP.trimmed();
    for (int t = gpNenhum; t <= gpConvCard; ++t)
        if (IdentificadorTipo(static_cast<TTulkTEFDTipo>(t)).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<TTulkTEFDTipo>(t);
    return gpNenhum;
}

TJobs* THandleTEF::GetTEFConfig() {
    TJobRequest job;
    job.Module->Name = QStringLiteral("tef");
    job.Module->Proc = QStringLiteral("Config");
    job.Host = ServiceHost;
    job.Port = ServicePort;
    auto jobs = JsonToObject<TJobs>(job.Execute());
    FJobs = std::move(jobs);
    return FJobs.get();
}

void THandleTEF::InitializeTEF(const QString& enterprise) {
    // With no manager the component would initialise nothing and still report success.
    if (GP(enterprise) == gpNenhum)
        throw Exception(QStringLiteral("Gerenciador Padrão desconhecido: \"%1\"").arg(Settings(enterprise).GP.trimmed()));
    const TTulkTEFDTipo gp = GP(enterprise);
    // A start recovers what a process before it left: the letter it asks for is the sale's
    // recorded fate, the same in every process, whatever this one's printer went through.
    FRecuperando = !FCompTEF->Inicializado(gp);
    if (FRecuperando) FEstadoRecuperacao = EstadoGravadoDaVenda(enterprise, gp);
    {
        const auto recuperada = qScopeGuard([this] { FRecuperando = false; });
        FCompTEF->Inicializar(gp);
    }
    Response(QStringLiteral("Inicializar"));
    FTag = 1;
}

QString THandleTEF::EstadoGravadoDaVenda(const QString& enterprise, TTulkTEFDTipo gp) const {
    const QString livre = QStringLiteral("L"), emPagamento = QStringLiteral("P");
    const TTulkTEFDClass* cliente = FCompTEF->Cliente(gp);
    if (!cliente) return emPagamento;
    const QStringList backups =
        tef::fileSystem().list(FCompTEF->PathBackup() + QStringLiteral("\\Tulk_") + cliente->Name() + QStringLiteral("_*.tef"));
    if (backups.isEmpty()) return emPagamento;
    const std::vector<TJournalEntry> nfce = IssueJournal().Entries();
    for (const QString& backup : backups) {
        const std::unique_ptr<TTulkTEFDResp> r = CriarResposta(gp);
        try {
            r->LeArquivo(backup);
        } catch (...) {
            return emPagamento;
        }
        bool numero = false;
        const int cupom = r->DocumentoVinculado.trimmed().toInt(&numero);
        const bool autorizada = numero && std::any_of(nfce.begin(), nfce.end(), [&](const TJournalEntry& e) {
            return e.Authorised && !e.Cancellation && e.Number == cupom &&
                   e.Tenant.compare(enterprise, Qt::CaseInsensitive) == 0;
        });
        if (!autorizada) return emPagamento;
    }
    return livre;
}

void THandleTEF::PrepareTEFConp(const QString& enterprise) {
    FIndiceTransacaoTef = -1;
    GetTEFConfig();
    if (!FInputLock && qobject_cast<QApplication*>(QCoreApplication::instance()))
        FInputLock = std::make_unique<ui::WidgetInputLock>();
    if (!FEscFilter && QCoreApplication::instance()) {
        FEscFilter = std::make_unique<EscFilter>(FWaiting, FBusy, FEscPressed);
        QCoreApplication::instance()->installEventFilter(FEscFilter.get());
    }

    TTulkTEFD& tef = *FCompTEF;
    tef.OnComandaECF = [this](TTulkTEFDOperacaoECF op, TTulkTEFDResp& resp, int& ret) { DoComandaECF(op, resp, ret); };
    tef.OnComandaECFAbreVinculado = [this](const QString& coo, const QString& indice, double valor, int& ret) {
        DoComandaECFAbreVinculado(coo, indice, valor, ret);
    };
    tef.OnComandaECFImprimeVia = [this](TTulkTEFDTipoRelatorio tipo, int via, const QStringList& imagem, int& ret) {
        DoComandaECFImprimeVia(tipo, via, imagem, ret);
    };
    tef.OnComandaECFSubtotaliza = [this](double descAcre, int& ret) { DoComandaECFSubtotaliza(descAcre, ret); };
    tef.OnExibeMsg = [this](TTulkTEFDOperacaoMensagem op, const QString& msg, int& result) {
        DoExibeMensagem(op, msg, result);
    };
    tef.OnInfoECF = [this](TTulkTEFDInfoECF op, QString& ret) { DoInfoECF(op, ret); };
    tef.OnAguardaResp = [this](const QString& arquivo, int segundos, bool& interromper) {
        DoAguardaResp(arquivo, segundos, interromper);
    };
    if (auto* cliSiTef = dynamic_cast<TTulkTEFDCliSiTef*>(tef.TEFCliSiTef())) {
        cliSiTef->OnExibeMenu = [this](const QString& titulo, const QStringList& opcoes, int& item, bool& voltar) {
            DoExibeMenu(titulo, opcoes, item, voltar);
        };
        cliSiTef->OnObtemCampo = [this](const QString& titulo, int minimo, int maximo, int tipo,
                                        TTulkTEFDCliSiTefOperacaoCampo operacao, QString& resposta, bool& digitado,
                                        bool& voltar) {
            DoObtemCampo(titulo, minimo, maximo, tipo, operacao, resposta, digitado, voltar);
        };
    }

    const TTEF& s = Settings(enterprise);
    tef.setAutoFinalizarCupom(false);
    tef.CHQEmGerencial = true;
    tef.AutoAtivarGP = s.GPAuto;
    tef.setMultiplosCartoes(s.MultiCards);
    tef.setEsperaSleep(s.WaitSleep);
    tef.setEsperaSTS(s.STS);

    try {
        InitializeTEF(enterprise);
        tef.AtivarGP(GP(enterprise));
        Response(QStringLiteral("Gerenciador Padrão Ativado"));
    } catch (const std::exception& e) {
        Response(ui::exceptionMessage(e));
    }
}

void THandleTEF::Payment(const QString& enterprise, const QString& band, TAutorization& autorization,
                         const QString& cupom, double value) {
    FValue = value;
    if (!FCompTEF->Inicializado(GP(enterprise))) throw Exception(QStringLiteral("TEF não inicializado."));
    const Busy busy(FBusy, FEscPressed);
    sEStadoECF = QStringLiteral("P");

    QString nsu, rede;
    int parcelas = 0;
    // Each card is final at once: with none pending the printer is free again, so an
    // administrative function straight after prints its voucher instead of cancelling a receipt.
    auto freeWhenNothingPending = [this] {
        if (FCompTEF->RespostasPendentes().isEmpty()) sEStadoECF = QStringLiteral("L");
    };
    bool success = false;
    try {
        success = FCompTEF->CRT(value, band, cupom, 0);
    } catch (...) {
        freeWhenNothingPending();
        throw;
    }
    if (success) {
        ++FIndiceTransacaoTef;
        TTulkTEFDRespostasPendentes& pendentes = FCompTEF->RespostasPendentes();
        if (pendentes.Count() > 0) {
            const TTulkTEFDResp* resp = pendentes.Objects(pendentes.Count() - 1);
            nsu = resp->NSU;
            rede = resp->Rede;
            parcelas = static_cast<int>(resp->Parcelas.size());
        }
        Response(QStringLiteral("Pagamento [Cartao:") + FormatFloat(QStringLiteral("###,###,##0.00"), value) +
                 QStringLiteral("][NSU:") + nsu + QStringLiteral("][Rede:") + rede + QStringLiteral("]"));
    } else {
        Response(QStringLiteral("Transação Negada"));
    }
    autorization.Success = success;
    autorization.Code = nsu;
    autorization.Rede = rede;
    autorization.Parcela = parcelas;
    if (success) {
        try {
            ConfirmTransation();
        } catch (const ETulkTEFDArquivo&) {
            // Not confirmed, since the disk could not keep what would repeat the confirmation:
            // the card is undone now, and the sale does not count it.
            autorization.Success = false;
            try {
                FCompTEF->CancelarTransacoesPendentes();
            } catch (...) {
            }
            freeWhenNothingPending();
            throw;
        }
    }
    freeWhenNothingPending();
}

void THandleTEF::ConfirmTransation() { FCompTEF->ConfirmarTransacoesPendentes(true); }

void THandleTEF::PrintTransation() { FCompTEF->ImprimirTransacoesPendentes(); }

void THandleTEF::Administration(const QString& enterprise) {
    PrepareTEFConp(enterprise);
    const Busy busy(FBusy, FEscPressed);
    FCompTEF->ADM(GP(enterprise));
    Response(QStringLiteral("Administrativo TEF"));
}

void THandleTEF::EndTEF(const QString& enterprise) {
    if (FTag != 1) return;
    FCompTEF->DesInicializar(GP(enterprise));
    Response(QStringLiteral("Finalizado"));
    FTag = 0;
}

// The next sale, and an administrative voucher in between, find the printer free.
void THandleTEF::SaleEnded() { sEStadoECF = QStringLiteral("L"); }

// ---- The printer's part, answered by the adapter

void THandleTEF::DoComandaECF(TTulkTEFDOperacaoECF operacao, TTulkTEFDResp&, int& retornoECF) {
    // The recovery's reports free the printer for their vouchers; what the next start decides
    // does not come from here.
    if (FRecuperando && (operacao == opeCancelaCupom || operacao == opeFechaCupom)) FEstadoRecuperacao = QStringLiteral("L");
    try {
        switch (operacao) {
        case opeAbreGerencial: Response(QStringLiteral("Abre Gerencial")); break;
        case opePulaLinhas:
            Response(QStringLiteral("PulaLinhas"));
            Sleep(200);
            break;
        case opeSubTotalizaCupom: Response(QStringLiteral("Sub Totaliza")); break;
        case opeImprimePagamentos: Response(QStringLiteral("ImprimePagamentos")); break;
        default: break;
        }
        retornoECF = 1;
    } catch (const std::exception&) {
        retornoECF = 0;
    }
}

void THandleTEF::DoComandaECFAbreVinculado(const QString&, const QString&, double, int& retornoECF) { retornoECF = 1; }

void THandleTEF::DoComandaECFImprimeVia(TTulkTEFDTipoRelatorio tipoRelatorio, int, const QStringList& imagemComprovante,
                                        int& retornoECF) {
    try {
        const QString text = imagemComprovante.join(QStringLiteral("\r\n"));
        Response((tipoRelatorio == trGerencial ? QStringLiteral("GERENCIAL:") : QStringLiteral("VINCULADO:")) + text);
        retornoECF = 1;
    } catch (const std::exception&) {
        retornoECF = 0;
    }
}

void THandleTEF::DoComandaECFSubtotaliza(double, int& retornoECF) { retornoECF = 1; }

void THandleTEF::DoExibeMensagem(TTulkTEFDOperacaoMensagem operacao, const QString& mensagem, int& modalResult) {
    switch (operacao) {
    case opmOK:
        ui::information(mensagem);
        modalResult = mrOk;
        break;
    case opmYesNo: modalResult = ui::confirm(mensagem) ? mrYes : mrNo; break;
    case opmExibirMsgOperador:
    case opmRemoverMsgOperador: MessageOp(mensagem); break;
    case opmExibirMsgCliente:
    case opmRemoverMsgCliente: MessageCli(mensagem); break;
    case opmDestaqueVia: {
        MessageOp(mensagem);
        const TDateTime deadline = Now() + 3000.0 / MSecsPerDay;
        try {
            do {
                Sleep(200);
                // Whole seconds still to go, counted up: 3, 2, 1, then 0 at the deadline.
                const double left = (deadline - Now()) * MSecsPerDay;
                const int seconds = left <= 0 ? 0 : static_cast<int>(std::ceil(left / 1000.0 - 1e-6));
                MessageOp(mensagem + QLatin1Char(' ') + QString::number(seconds));
                processMessages();
            } while (Now() <= deadline);
        } catch (...) {
            MessageOp(mensagem);
            throw;
        }
        MessageOp(mensagem);
        break;
    }
    }
    processMessages();
}

void THandleTEF::DoInfoECF(TTulkTEFDInfoECF operacao, QString& retornoECF) {
    switch (operacao) {
    case ineSubTotal: retornoECF = floatToStr(std::round(FValue * 100.0) / 100.0); break;
    // Before any payment the component still needs a state letter: the free printer's.
    case ineEstadoECF:
        if (FRecuperando) retornoECF = FEstadoRecuperacao;
        else retornoECF = sEStadoECF.isEmpty() ? QStringLiteral("L") : sEStadoECF;
        break;
    case ineTotalAPagar: retornoECF = QStringLiteral("0"); break;
    }
}

void THandleTEF::DoExibeMenu(const QString&, const QStringList&, int&, bool&) {}

void THandleTEF::DoObtemCampo(const QString&, int, int, int, TTulkTEFDCliSiTefOperacaoCampo, QString&, bool&,
                              bool&) {}

void THandleTEF::DoAguardaResp(const QString& arquivo, int segundosTimeOut, bool& interromper) {
    // The minimum display of a message is a wait the component does not let the operator stop.
    const bool stoppable = arquivo != QLatin1String("TempoMinimoMensagemFinal");
    Response(stoppable ? WaitText() : QStringLiteral("Aguardar Resposta"));
    if (segundosTimeOut < 0) {  // the wait ended
        FWaiting = false;
        processMessages();
        return;
    }
    if (!stoppable) {
        processMessages();
        return;
    }
    if (!FWaiting) {
        // An Esc left from a wait of another kind was meant for that one.
        if (arquivo != FWaitFor) FEscPressed = false;
        FWaitFor = arquivo;
        FWaiting = true;
    }
    processMessages();
    // Taken from the wait's first second; one that came between two waits of one kind (the
    // library's, with its messages between them) stops the next.
    if (FEscPressed) interromper = true;
    FEscPressed = false;
}

std::unique_ptr<TefAdapterSlot> CreateHandleTEF() { return std::make_unique<THandleTEF>(); }
