/*
 * Coordinates the card clients: it creates one for each listed manager type and passes settings,
 * initialisation and card operations on to them, the operations through the current client that
 * setGPAtual selects. Approved payments are held in a shared list of pending responses, which a
 * sale settles by confirming or cancelling. Confirmation is written to a record file before it is
 * carried out, and records are pruned against the backups still on the disk. Messages, input
 * blocking and waits go through application events, and blocking, key clearing and focus fall back
 * to the platform when the handler does not take them over.
 */
#include "tef/core/TulkTEFD.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/input/InputLock.h"
#include "tef/core/TefFiles.h"
#include "tef/core/TulkTEFDPresets.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <map>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A function-local static is built on first use, so a client may register even while other static
// objects are still being initialised.
std::map<TTulkTEFDTipo, TTulkTEFD::FabricaCliente>& fabricas() {
    static std::map<TTulkTEFDTipo, TTulkTEFD::FabricaCliente> f;
    return f;
}

QString naoProgramado(const char* evento) {
    return QStringLiteral("Evento \"%1\" não programado").arg(QLatin1String(evento));
}

}  // namespace

void TTulkTEFDIdentificacao::setNomeAplicacao(const QString& v) { fNomeAplicacao = trimBlanksAndControls(v); }
void TTulkTEFDIdentificacao::setVersaoAplicacao(const QString& v) { fVersaoAplicacao = trimBlanksAndControls(v); }
// The cut to 8 characters comes after the trimming, so leading blanks do not use up the limit.
void TTulkTEFDIdentificacao::setSoftwareHouse(const QString& v) { fSoftwareHouse = trimBlanksAndControls(v).left(8); }
void TTulkTEFDIdentificacao::setRazaoSocial(const QString& v) { fRazaoSocial = trimBlanksAndControls(v); }
void TTulkTEFDIdentificacao::setRegistroCertificacao(const QString& v) {
    fRegistroCertificacao = trimBlanksAndControls(v);
}

// Registering a type again replaces its factory; a component already constructed keeps the client
// it has.
void TTulkTEFD::RegistrarCliente(TTulkTEFDTipo tipo, FabricaCliente fabrica) { fabricas()[tipo] = std::move(fabrica); }

TTulkTEFD::TTulkTEFD(QObject* AOwner) : TTulkComponent(AOwner) {
    // This list fixes the order of fClientes, and so the order in which clients are initialised,
    // activated and undone. A registered factory wins over the built-in choice, and a type with
    // neither gets the unsupported client, so fPorTipo has an entry for each type listed here.
    const TTulkTEFDTipo ordem[] = {gpTefDial,  gpTefAuttar, gpTefDisc,   gpHiperTef,  gpCliSiTef,
                                   gpVeSPague, gpTefGpu,    gpBanese,    gpGoodCard,  gpFoxWin,
                                   gpCliDTEF,  gpPetrocard, gpCrediShop, gpTicketCar, gpConvCard};
    for (TTulkTEFDTipo tipo : ordem) {
        TTulkTEFDClass* c = nullptr;
        const auto f = fabricas().find(tipo);
        if (f != fabricas().end()) c = f->second(this);
        else switch (tipo) {
            case gpTefDial: c = new TTulkTEFDDial(this); break;
            case gpTefAuttar: c = new TTulkTEFDAuttar(this); break;
            case gpTefDisc: c = new TTulkTEFDDisc(this); break;
            case gpHiperTef: c = new TTulkTEFDHiper(this); break;
            case gpTefGpu: c = new TTulkTEFDGpu(this); break;
            case gpGoodCard: c = new TTulkTEFDGoodCard(this); break;
            case gpFoxWin: c = new TTulkTEFDFoxWin(this); break;
            case gpPetrocard: c = new TTulkTEFDPetroCard(this); break;
            case gpCrediShop: c = new TTulkTEFDCrediShop(this); break;
            case gpConvCard: c = new TTulkTEFDConvCard(this); break;
            default: c = new TTulkTEFDNaoSuportado(this, tipo); break;
            }
        fClientes.push_back(c);
        fPorTipo[tipo] = c;
    }
    // There is a current client from the start, because operations such as CRT call through fTEF
    // without testing it.
    fTEF = fPorTipo[gpTefDial];
    setGPAtual(gpTefDial);
}

TTulkTEFD::~TTulkTEFD() {
    fRespostasPendentes.Clear();
}

TTulkTEFDClass* TTulkTEFD::Cliente(TTulkTEFDTipo tipo) const { return fPorTipo[tipo]; }

// ---- Settings -------------------------------------------------------------------------

namespace {
void recusarComPendentes(bool pendentes, const char* nome) {
    if (pendentes)
        throw ETulkTEFDErro(QStringLiteral("Existem Respostas Pendentes. Não é possível alterar \"%1\"")
                                .arg(QLatin1String(nome)));
}
}  // namespace

void TTulkTEFD::setMultiplosCartoes(bool v) {
    // Only a real change is refused; assigning the present value passes even while responses are
    // pending. The next two settings follow the same rule.
    if (v != fMultiplosCartoes) recusarComPendentes(!fRespostasPendentes.isEmpty(), "MultiplosCartoes");
    fMultiplosCartoes = v;
}
void TTulkTEFD::setAutoEfetuarPagamento(bool v) {
    if (v != fAutoEfetuarPagamento) recusarComPendentes(!fRespostasPendentes.isEmpty(), "AutoEfetuarPagamento");
    fAutoEfetuarPagamento = v;
}
void TTulkTEFD::setAutoFinalizarCupom(bool v) {
    if (v != fAutoFinalizarCupom) recusarComPendentes(!fRespostasPendentes.isEmpty(), "AutoFinalizarCupom");
    fAutoFinalizarCupom = v;
}

// A client follows the new value only while it still holds the component's old one, so a number
// set on that client alone survives. With the component at 2 and one client at 3, setting 1 leaves
// that client at 3. The component's own field must change after the loop, which compares against
// the old value.
void TTulkTEFD::setNumVias(int v) {
    for (TTulkTEFDClass* c : fClientes)
        if (c->TrocaArquivos() && c->NumVias() == fNumVias) c->SetNumVias(v);
    fNumVias = v;
}

void TTulkTEFD::setEsperaSTS(int v) {
    for (TTulkTEFDClass* c : fClientes)
        if (c->TrocaArquivos() && c->EsperaSTS == fEsperaSTS) c->EsperaSTS = v;
    fEsperaSTS = v;
}

void TTulkTEFD::setEsperaSleep(int v) {
    if (v == fEsperaSleep) return;
    // Both ends, 10 and 500, are accepted. A refused value leaves the old one in place.
    if (v < 10) throw ETulkTEFDErro(QStringLiteral("Valor mínimo de EsperaSleep deve ser: 10"));
    if (v > 500) throw ETulkTEFDErro(QStringLiteral("Valor máximo de EsperaSleep deve ser: 500"));
    fEsperaSleep = v;
}

// The default folder is worked out on first use and then kept. Setting an empty path brings the
// default back at the next read.
QString TTulkTEFD::PathBackup() {
    if (fPathBackup.isEmpty()) fPathBackup = PastaDoExecutavel() + QStringLiteral("TEF");
    return fPathBackup;
}

void TTulkTEFD::setPathBackup(const QString& v) {
    if (v == fPathBackup) return;
    // Backups are found through this folder, so it cannot move under a client that is already
    // initialised.
    if (fTEF && fTEF->Inicializado())
        throw ETulkTEFDErro(QStringLiteral("PathBackup não pode ser modificado com o TulkTEFD Inicializado"));
    QString p = trimBlanksAndControls(v);
    // One trailing backslash is dropped, so a folder written with or without it is stored alike.
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    fPathBackup = p;
}

void TTulkTEFD::setArqLOG(const QString& v) {
    for (TTulkTEFDClass* c : fClientes)
        if (c->ArqLOG == fArqLOG) c->ArqLOG = v;
    fArqLOG = v;
}

// gpNenhum changes only the recorded type: fTEF stays on the last client and never becomes null
// through this call.
void TTulkTEFD::setGPAtual(TTulkTEFDTipo v) {
    fGPAtual = v;
    if (v != gpNenhum) fTEF = fPorTipo[v];
}

void TTulkTEFD::setEstadoReq(TTulkTEFDReqEstado v) {
    if (v == fEstadoReq) return;
    // The state is stored before the event fires, so a handler that reads it back sees the new
    // one.
    fEstadoReq = v;
    if (OnMudaEstadoReq) OnMudaEstadoReq(v);
}

void TTulkTEFD::setEstadoResp(TTulkTEFDRespEstado v) {
    if (v == fEstadoResp) return;
    fEstadoResp = v;
    if (OnMudaEstadoResp) OnMudaEstadoResp(v);
}

// ---- Operations -----------------------------------------------------------------------

void TTulkTEFD::Inicializar(TTulkTEFDTipo GP) {
    // The required events are checked before a folder or client is touched, so a missing handler
    // shows at the start and not in the middle of a sale.
    if (!OnExibeMsg) throw ETulkTEFDErro(naoProgramado("OnExibeMsg"));
    if (!OnComandaECF) throw ETulkTEFDErro(naoProgramado("OnComandaECF"));
    if (GP == gpCliSiTef && !OnAguardaResp) throw ETulkTEFDErro(naoProgramado("OnAguardaResp"));
    if (!OnComandaECFAbreVinculado) throw ETulkTEFDErro(naoProgramado("OnComandaECFAbreVinculado"));
    if (!OnComandaECFImprimeVia) throw ETulkTEFDErro(naoProgramado("OnComandaECFImprimeVia"));
    if (!OnInfoECF) throw ETulkTEFDErro(naoProgramado("OnInfoECF"));
    const QString pasta = PathBackup();
    tef::fileSystem().makePath(pasta);
    // The folder itself is tested rather than the result of makePath, as it is its presence that
    // the backups depend on.
    if (!QFileInfo(mapWindowsPath(pasta)).isDir())
        throw ETulkTEFDErro(QStringLiteral("Diretório de Backup não existente:") + CRLF + pasta);
    if (GP != gpNenhum) {
        setGPAtual(GP);
        try {
            fTEF->setInicializado(true);
            // A manager named by the caller becomes enabled only once its initialisation
            // succeeded. On failure it is reset and the error goes on to the caller.
            fTEF->Habilitado = true;
        } catch (...) {
            fTEF->DesInicializar();
            throw;
        }
        return;
    }
    QString erros;
    for (TTulkTEFDClass* c : fClientes) {
        if (!c->Habilitado) continue;
        // With no type given, one failing client does not keep the others from starting: it is
        // reset, its message is collected and the loop goes on. The exception raised at the end
        // can therefore come while other clients are initialised and usable.
        try {
            setGPAtual(c->Tipo());
            c->setInicializado(true);
        } catch (const Exception& e) {
            erros += e.message() + CRLF;
            c->DesInicializar();
        }
    }
    if (!erros.isEmpty()) throw ETulkTEFDErro(erros);
}

void TTulkTEFD::DesInicializar(TTulkTEFDTipo GP) {
    if (GP != gpNenhum) {
        setGPAtual(GP);
        fTEF->setInicializado(false);
        return;
    }
    for (TTulkTEFDClass* c : fClientes)
        if (c->Habilitado) c->setInicializado(false);
}

// Asking about a given type also makes it the current one, which later calls without a type then
// use.
bool TTulkTEFD::Inicializado(TTulkTEFDTipo GP) {
    if (GP != gpNenhum) setGPAtual(GP);
    return fTEF->Inicializado();
}

void TTulkTEFD::AtivarGP(TTulkTEFDTipo GP) {
    if (GP != gpNenhum) {
        setGPAtual(GP);
        fTEF->AtivarGP();
        return;
    }
    for (TTulkTEFDClass* c : fClientes)
        if (c->Habilitado) {
            setGPAtual(c->Tipo());
            c->AtivarGP();
        }
}

void TTulkTEFD::ATV(TTulkTEFDTipo GP) {
    if (GP != gpNenhum) setGPAtual(GP);
    fTEF->ATV();
}

bool TTulkTEFD::ADM(TTulkTEFDTipo GP) {
    if (GP != gpNenhum) setGPAtual(GP);
    return fTEF->ADM();
}

// No manager type is taken here: the payment goes to the current client, which must have been
// selected beforehand.
bool TTulkTEFD::CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado, int Moeda) {
    return fTEF->CRT(Valor, IndiceFPG_ECF, DocumentoVinculado, Moeda);
}

bool TTulkTEFD::CHQ(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado, const QString& CMC7,
                    char TipoPessoa, const QString& DocumentoPessoa, TDateTime DataCheque, const QString& Banco,
                    const QString& Agencia, const QString& AgenciaDC, const QString& Conta, const QString& ContaDC,
                    const QString& Cheque, const QString& ChequeDC, const QString& Compensacao) {
    return fTEF->CHQ(Valor, IndiceFPG_ECF, DocumentoVinculado, CMC7, TipoPessoa, DocumentoPessoa, DataCheque, Banco,
                     Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC, Compensacao);
}

bool TTulkTEFD::CNC(const QString& Rede, const QString& NSU, TDateTime DataHoraTransacao, double Valor) {
    return fTEF->CNC(Rede, NSU, DataHoraTransacao, Valor);
}

void TTulkTEFD::CNF(const QString& Rede, const QString& NSU, const QString& Finalizacao,
                    const QString& DocumentoVinculado) {
    fTEF->CNF(Rede, NSU, Finalizacao, DocumentoVinculado);
}

void TTulkTEFD::NCN(const QString& Rede, const QString& NSU, const QString& Finalizacao, double Valor,
                    const QString& DocumentoVinculado) {
    fTEF->NCN(Rede, NSU, Finalizacao, Valor, DocumentoVinculado);
}

bool TTulkTEFD::PRE(double Valor, const QString& DocumentoVinculado, int Moeda) {
    return fTEF->PRE(Valor, DocumentoVinculado, Moeda);
}

namespace {

// One line of the final-confirmation record: the backup and what identifies its transaction.
QString linhaRegistro(const QString& backup, const TTulkTEFDResp& r) {
    // A backup b1 of network R, NSU 123 and finalisation 9 gives "b1|R|123|9". Records are
    // compared by the whole line, so the backup's name alone is not enough for a match.
    return backup + QLatin1Char('|') + r.Rede + QLatin1Char('|') + r.NSU + QLatin1Char('|') + r.Finalizacao;
}

QStringList lerRegistro(const QString& arquivo) {
    QByteArray bytes;
    if (!tef::fileSystem().exists(arquivo) || !tef::fileSystem().read(arquivo, bytes)) return {};
    QStringList linhas;
    for (const QByteArray& l : bytes.split('\n')) {
        // Splitting at the line feed leaves the carriage return on each line; trimming takes it
        // off, and the blank piece after the last line is dropped.
        const QString t = codec::fromAnsi(l).trimmed();
        if (!t.isEmpty()) linhas << t;
    }
    return linhas;
}

QByteArray textoRegistro(const QStringList& linhas) {
    QByteArray bytes;
    for (const QString& l : linhas) bytes += codec::toAnsi(ValorEmUmaLinha(l)) + "\r\n";
    return bytes;
}

}  // namespace

// Adds a line for each pending response whose backup is on the disk, keeping the lines already
// there. A repeated call finds its lines present and writes nothing. A failed save raises, which
// is what stops ConfirmarTransacoesPendentes before its first confirmation.
void TTulkTEFD::RegistrarConfirmacaoFinal() {
    QStringList linhas = lerRegistro(ArqRegistroConfirmacao());
    bool novo = false;
    for (int i = 0; i < fRespostasPendentes.Count(); ++i) {
        const TTulkTEFDResp* r = fRespostasPendentes.Objects(i);
        if (r->ArqBackup().isEmpty() || !tef::fileSystem().exists(r->ArqBackup())) continue;
        const QString l = linhaRegistro(r->ArqBackup(), *r);
        if (linhas.contains(l)) continue;
        linhas << l;
        novo = true;
    }
    if (novo) tef::fileSystem().save(ArqRegistroConfirmacao(), textoRegistro(linhas));
}

bool TTulkTEFD::ConfirmacaoFinalRegistrada(const QString& backup, const TTulkTEFDResp& r) {
    return lerRegistro(ArqRegistroConfirmacao()).contains(linhaRegistro(backup, r));
}

void TTulkTEFD::LimparRegistroConfirmacao() {
    // The cards of one sale may belong to different managers, so this record is read with one
    // common response class and not with a client's decoder.
    podarRegistro(ArqRegistroConfirmacao(), [](const QString& backup) -> std::unique_ptr<TTulkTEFDResp> {
        auto r = std::make_unique<TTulkTEFDRespTXT>();
        r->LeArquivo(backup);
        return r;
    });
}

// Keeps the entries whose backup still exists and still holds the same transaction, and answers
// whether some remain. Of three entries, one with its backup deleted and one whose file now holds
// another NSU are dropped, which leaves one line and the answer true.
bool TTulkTEFD::podarRegistro(const QString& arquivo,
                              const std::function<std::unique_ptr<TTulkTEFDResp>(const QString&)>& ler) {
    const QStringList linhas = lerRegistro(arquivo);
    if (linhas.isEmpty()) {
        tef::fileSystem().remove(arquivo);
        return false;
    }
    QStringList vivas;
    for (const QString& l : linhas) {
        const QString backup = l.section(QLatin1Char('|'), 0, 0);
        if (!tef::fileSystem().exists(backup)) continue;
        std::unique_ptr<TTulkTEFDResp> r;
        try {
            r = ler(backup);
        } catch (...) {
            vivas << l;  // unreadable now: kept, it may still be the sale's card
            continue;
        }
        // A name taken again by a later backup no longer belongs to the entry.
        if (linhaRegistro(backup, *r) == l) vivas << l;
    }
    // A failed rewrite does not change the answer, which comes from the entries just checked. Dead
    // lines left in the file are dropped at a later pruning.
    try {
        if (vivas.isEmpty()) tef::fileSystem().remove(arquivo);
        else if (vivas != linhas) tef::fileSystem().save(arquivo, textoRegistro(vivas));
    } catch (...) {
    }
    return !vivas.isEmpty();
}

namespace {
std::function<std::unique_ptr<TTulkTEFDResp>(const QString&)> leitorDe(const TTulkTEFDClass& cliente) {
    // Only the type is captured, by value, so the reader does not depend on the client object
    // after this call.
    const TTulkTEFDTipo tipo = cliente.Tipo();
    return [tipo](const QString& backup) {
        std::unique_ptr<TTulkTEFDResp> r = CriarResposta(tipo);
        r->LeArquivo(backup);
        return r;
    };
}
}  // namespace

// Writes a new undo record for the client in place of the old one, where the confirmation record
// is added to. A backup that cannot be read is left out, and when none can be read the file is not
// touched.
void TTulkTEFD::RegistrarDesfazimento(TTulkTEFDClass& cliente, const QStringList& backups) {
    QStringList linhas;
    const auto ler = leitorDe(cliente);
    for (const QString& backup : backups) {
        try {
            linhas << linhaRegistro(backup, *ler(backup));
        } catch (...) {
        }
    }
    if (!linhas.isEmpty()) tef::fileSystem().save(ArqRegistroDesfazimento(cliente), textoRegistro(linhas));
}

// Entries count only while their backup is alive, so a leftover file does not by itself mean yes.
// Asking also prunes, and may rewrite or delete the record.
bool TTulkTEFD::DesfazimentoRegistrado(TTulkTEFDClass& cliente) {
    const QString arquivo = ArqRegistroDesfazimento(cliente);
    return tef::fileSystem().exists(arquivo) && podarRegistro(arquivo, leitorDe(cliente));
}

void TTulkTEFD::LimparRegistroDesfazimento(TTulkTEFDClass& cliente) {
    const QString arquivo = ArqRegistroDesfazimento(cliente);
    if (tef::fileSystem().exists(arquivo)) podarRegistro(arquivo, leitorDe(cliente));
}

// Settles the sale in order: record, marks on the backups, one confirmation per card, then the
// clean-up. Each card is tried on its own, so one that fails does not hold back the next. If the
// second of two cards uses up its attempts, the first is still confirmed, the second keeps its
// backup, and with ApagarRespostasPendentes the list in memory is emptied all the same.
void TTulkTEFD::ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes) {
    log(QStringLiteral("ConfirmarTransacoesPendentes"));
    // The sale is decided in one step: the record of its cards, saved whole before any mark
    // or confirmation, makes a crash from here on confirm every card again, never only part.
    // Without that record on the disk nothing would repeat a confirmation cut short, and a
    // start after a crash would undo what the manager had confirmed: none goes out.
    try {
        RegistrarConfirmacaoFinal();
    } catch (const std::exception& e) {
        log(QStringLiteral("ConfirmarTransacoesPendentes: registro não gravado: ") + QString::fromUtf8(e.what()));
        QString detalhe;
        for (int i = 0; i < fRespostasPendentes.Count(); ++i) {
            const TTulkTEFDResp* r = fRespostasPendentes.Objects(i);
            if (!r->CNFEnviado()) detalhe += CRLF + TTulkTEFDClass::DetalheTransacao(r->Rede, r->NSU, r->ValorTotal);
        }
        // Raised before a confirmation is sent and with the list untouched, so the call can be
        // repeated once the disk accepts the record.
        throw ETulkTEFDArquivo(QStringLiteral("A Transação TEF não foi confirmada: não foi possível gravar o seu "
                                              "registro em disco.") + CRLF + detalhe);
    }
    // Every backup also says that the sale is being confirmed. A mark that cannot be saved now
    // is tried again before its own confirmation.
    for (int i = 0; i < fRespostasPendentes.Count(); ++i) {
        try {
            TTulkTEFDClass::MarcarConfirmacaoEmCurso(*fRespostasPendentes.Objects(i), QStringLiteral("F"));
        } catch (...) {
        }
    }
    bool enviado = false;
    for (int i = 0; i < fRespostasPendentes.Count(); ++i) {
        TTulkTEFDResp* r = fRespostasPendentes.Objects(i);
        // One given up keeps its backup in place for the recovery, which confirms it again.
        const bool feito = Tentar([&] {
            // CNF goes to the current client, so each response first selects the manager that
            // approved it.
            setGPAtual(r->TipoGP);
            // A retry runs this block from the top. When the confirmation went out but deleting
            // the backup failed, this test keeps the next attempt from sending it a second time.
            if (!r->CNFEnviado()) {
                TTulkTEFDClass::MarcarConfirmacaoEmCurso(*r, QStringLiteral("F"));
                CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
                r->setCNFEnviado(true);
                enviado = true;
            }
            if (ApagarRespostasPendentes) {
                fTEF->ApagarRespostaPendente(r->ArqRespPendente);
                // The backup is deleted last, because the recovery needs it for as long as a step
                // before it may fail. A failed delete is raised so that Tentar repeats it.
                if (!tef::fileSystem().remove(r->ArqBackup()))
                    throw ETulkTEFDArquivo(QStringLiteral("Erro ao apagar o arquivo:") + CRLF + r->ArqBackup());
            }
        });
        // Giving up over a file that would not go, after the confirmation was sent, is not told to
        // the operator as an unconfirmed payment.
        if (!feito && !r->CNFEnviado()) fTEF->AvisarConfirmacaoNaoRecebida(*r);
    }
    // Cards whose backups were deleted lose their entries here, while those given up keep theirs
    // along with their backups.
    LimparRegistroConfirmacao();
    // The event fires only when this call sent at least one confirmation, and before the list is
    // cleared, so the handler can still read the responses.
    if (enviado && OnDepoisConfirmarTransacoes) {
        try {
            OnDepoisConfirmarTransacoes(fRespostasPendentes);
        } catch (...) {
            // The cards are already dealt with when the handler raises, so the list is emptied
            // first and they do not run into the next sale.
            if (ApagarRespostasPendentes) fRespostasPendentes.Clear();
            throw;
        }
    }
    if (ApagarRespostasPendentes) fRespostasPendentes.Clear();
}

void TTulkTEFD::CancelarTransacoesPendentes() {
    // Each client undoes its own backups as the current one, since a voucher printed on the
    // way is saved from the current client's response.
    const TTulkTEFDTipo atual = fGPAtual;
    for (TTulkTEFDClass* c : fClientes)
        if (c->Habilitado) {
            setGPAtual(c->Tipo());
            c->CancelarTransacoesPendentesClass();
        }
    // The loop moved the selection from client to client; the caller's manager is put back before
    // the event runs.
    setGPAtual(atual);
    try {
        if (OnDepoisCancelarTransacoes) OnDepoisCancelarTransacoes(fRespostasPendentes);
    } catch (...) {
        // The clients have had their turn by now, so a handler that raises must not leave their
        // responses in the list.
        fRespostasPendentes.Clear();
        throw;
    }
    fRespostasPendentes.Clear();
}

// ---- Messages, keyboard, focus --------------------------------------------------------

int TTulkTEFD::DoExibeMsg(TTulkTEFDOperacaoMensagem Operacao, const QString& Mensagem, bool ManterTempoMinimo) {
    log(fTEF->Name() + QStringLiteral(" DoExibeMsg: Oper: ") + IdentificadorOperacaoMensagem(Operacao) +
        QStringLiteral(" Mensagem: ") + Mensagem);
    // Operator and customer messages keep separate start times, so a message held on one display
    // does not delay the other. Zero means that there is nothing to wait for.
    TDateTime& tempo = Operacao == opmExibirMsgCliente ? fTempoMsgCliente : fTempoMsgOperador;
    if (tempo != 0) AguardarTempoMinimoDeExibicao(tempo);
    if (Operacao == opmOK || Operacao == opmYesNo || Operacao == opmDestaqueVia) RestaurarFocoAplicacao();
    // A message that needs an answer cannot be answered with the keyboard blocked. The block is
    // lifted only if it was on, and is put back after the handler, also when that raises.
    const bool destravar = (Operacao == opmOK || Operacao == opmYesNo) && fTecladoBloqueado;
    if (destravar) BloquearMouseTeclado(false);
    int resultado = 0;
    try {
        if (OnExibeMsg) OnExibeMsg(Operacao, Mensagem, resultado);
    } catch (...) {
        if (destravar) BloquearMouseTeclado(true);
        throw;
    }
    if (destravar) BloquearMouseTeclado(true);
    // The minimum time runs from the end of the handler and is waited out before the next message
    // on the same display, not here. Without ManterTempoMinimo an earlier start time is cleared.
    tempo = ManterTempoMinimo ? Now() : 0;
    return resultado;
}

void TTulkTEFD::BloquearMouseTeclado(bool Bloqueia) {
    fTecladoBloqueado = Bloqueia;
    log(QStringLiteral("BloquearMouseTeclado: ") + (Bloqueia ? QStringLiteral("SIM") : QStringLiteral("NAO")));
    bool tratado = false;
    if (OnBloqueiaMouseTeclado) OnBloqueiaMouseTeclado(Bloqueia, tratado);
    // Keys typed during the block are thrown away before the platform lock is released, so that
    // they do not land on the next screen.
    if (!Bloqueia) LimparTeclado();
    if (!tratado) inputLock().setBlocked(Bloqueia);
}

void TTulkTEFD::LimparTeclado() {
    bool tratado = false;
    if (OnLimpaTeclado) OnLimpaTeclado(tratado);
    if (!tratado) {
        try {
            // A failure to empty the keyboard is dropped, so it does not break off the payment
            // step that asked for it.
            inputLock().drainKeyboard();
        } catch (...) {
        }
    }
}

void TTulkTEFD::RestaurarFocoAplicacao() {
    bool tratado = false;
    if (OnRestauraFocoAplicacao) OnRestauraFocoAplicacao(tratado);
    if (!tratado) inputLock().restoreFocus();
}

void TTulkTEFD::ProcessarMensagens() {
    // Without a Qt application object there are no events to serve. With one, application handlers
    // may run inside this call, in the middle of a wait.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Pauses for one EsperaSleep between two attempts and answers false when the application
// interrupts. Without OnAguardaResp nothing can interrupt it, and the answer is true.
bool TTulkTEFD::EsperarNovaTentativa() {
    Sleep(fEsperaSleep);
    bool interromper = false;
    if (OnAguardaResp) {
        OnAguardaResp(QStringLiteral("NovaTentativa"), 0, interromper);
        // A pause of its own: its end is told as every wait's, or the application would take
        // the operator's Esc for it ever after.
        bool ignorado = false;
        OnAguardaResp(QStringLiteral("NovaTentativa"), -1, ignorado);
    }
    ProcessarMensagens();
    return !interromper;
}

// Repeats a step until it ends without an exception, and answers false when the attempts run out
// or the application interrupts; the exception itself is not passed on. The step must bear being
// run again from its start. With a limit of 3, a step that keeps failing runs three times with two
// pauses, as none follows the last attempt.
bool TTulkTEFD::Tentar(const std::function<void()>& passo) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            passo();
            return true;
        } catch (...) {
            if (tentativa >= TentativasAcerto || !EsperarNovaTentativa()) return false;
        }
    }
}

void TTulkTEFD::AguardarTempoMinimoDeExibicao(TDateTime TempoInicio) {
    for (;;) {
        // TDateTime counts in days, so the difference times 86400 gives seconds.
        const double passados = (Now() - TempoInicio) * 86400.0;
        // The small addition makes up for the rounding of day fractions: 4.9999999 seconds counts
        // as 5 and not as 4.
        if (static_cast<int>(std::trunc(passados + 1e-6)) >= EsperaMinimaMensagemFinal) break;
        log(fTEF->Name() + QStringLiteral(" AguardarTempoMinimoDeExibicao: ") +
            FormatarNumeroBR(passados, QStringLiteral("###.##")) + QStringLiteral(" segundos"));
        bool interromper = false;
        // The application is told the whole seconds passed, to show progress. Its answer does not
        // shorten the wait, since the message must stay up for the minimum time.
        if (OnAguardaResp)
            OnAguardaResp(QStringLiteral("TempoMinimoMensagemFinal"), static_cast<int>(std::trunc(passados)), interromper);
        Sleep(fEsperaSleep);
        ProcessarMensagens();
    }
}
