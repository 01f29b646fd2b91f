/*
 * Carries out card payments and administrative reports by exchanging request, status and answer
 * files with a payment manager. CRT and ADM both go through transacao, where enviarComando writes
 * the command, waits for the status and then the answer, and saves an approved answer to a backup
 * file. Reports are printed straight from a backup. For a payment, montarResposta turns the answer
 * into numbered fields, which the response class decodes into properties. A payment whose answer
 * came late is rebuilt from the answer file itself by montarRespostaTardia.
 */
#include "tef/clients/TulkTEFDBanese.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/RegionalSettings.h"
#include "tef/core/TefFiles.h"


namespace {

const QString CRLF = QStringLiteral("\r\n");
constexpr int kLarguraComprovante = 40;
constexpr qsizetype kInicioMensagem = 24;  // zero-based: the 25th character
constexpr qsizetype kFimCodigo = 20;       // the answer code ends at the 20th character

// Undoes the escaping on the ANSI bytes; montarResposta applies EscaparBinario to the receipt, so
// its line breaks are back before field 121 is split.
QString texto(const TTulkInformacao& inf) { return codec::fromAnsi(RestaurarBinario(codec::toAnsi(inf.AsString()))); }

}  // namespace


// ---- Response decoder -----------------------------------------------------------------

void TTulkTEFDRespBanese::ConteudoToProperty() {
    // Fields 130 and 899-103 both add to the total, so it must start at zero on every decoding:
    // 100.00 in 899-103 and 20.00 in 130 give 120.00.
    ValorTotal = 0;
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    TTulkTEFDArquivo& c = Conteudo();
    // When this is false, the loop ignores fields 505, 506 and 899-130 and leaves their properties
    // alone.
    const bool parcelamento = decodificaParcelamento();
    for (int i = 0; i < c.Count(); ++i) {
        TTulkTEFDLinha& l = c.Linha(i);
        const TTulkInformacao& inf = l.Informacao();
        const int seq = l.Sequencia();
        switch (l.Identificacao()) {
        case 100: ModalidadePagto = texto(inf); break;
        case 101: ModalidadeExtenso = texto(inf); break;
        case 102: ModalidadePagtoDescrita = texto(inf); break;
        case 105:
            DataHoraTransacaoComprovante = inf.AsTimeStampSQL();
            DataHoraTransacaoHost = DataHoraTransacaoComprovante;
            break;
        case 120: Autenticacao = texto(inf); break;
        case 121: ImagemComprovante1aVia = texto(inf).split(CRLF); break;
        case 122: ImagemComprovante2aVia = texto(inf).split(CRLF); break;
        case 130:
            Saque = inf.AsFloat();
            ValorTotal += Saque;
            break;
        case 131: Instituicao = texto(inf); break;
        case 133: CodigoAutorizacaoTransacao = inf.AsString(); break;
        case 134: NSU = inf.AsString(); break;
        case 501: TipoPessoa = inf.AsInteger() != 0 ? 'F' : 'J'; break;
        case 502: DocumentoPessoa = texto(inf); break;
        case 505:
            if (parcelamento) QtdParcelas = inf.AsInteger();
            break;
        case 506:
            if (parcelamento) DataPreDatado = inf.AsDate();
            break;
        case 527: DataVencimento = inf.AsDate(); break;
        case 613:
            CMC7 = texto(inf);
            // The cheque number is the 21st to 26th characters of the CMC7 text; a text of 20
            // characters or fewer gives an empty one.
            Cheque = CMC7.mid(20, 6);
            break;
        case 626: Banco = texto(inf); break;
        case 627: Agencia = texto(inf); break;
        case 628: AgenciaDC = texto(inf); break;
        case 629: Conta = texto(inf); break;
        case 630: ContaDC = texto(inf); break;
        case 899:
            switch (seq) {
            case 1: lerCNFEnviado(inf.AsString().toUpper() == QLatin1String("S")); break;
            case 2: lerIndiceFPG_ECF(inf.AsString()); break;
            case 3: lerOrdemPagamento(inf.AsInteger()); break;
            case 100: Header = texto(inf); break;
            case 101: ID = inf.AsInteger(); break;
            case 102: DocumentoVinculado = texto(inf); break;
            case 103: ValorTotal += inf.AsFloat(); break;
            case 104: Rede = inf.AsString(); break;
            case 130:
                if (parcelamento) TextoEspecialOperador = inf.AsString();
                break;
            default: break;
            }
            break;
        default: break;
        }
    }
    // Done after the loop, since field 122 would replace the list. With only field 121 written, as
    // montarResposta does, the second copy becomes equal to the first.
    ImagemComprovante2aVia << ImagemComprovante1aVia;
    Parcelas.clear();
    // Instalments are numbered from 1, with the due date in field 141 and the amount in 142 under
    // the same number. This follows the loop because field 505 may set the count there.
    for (int i = 1; i <= QtdParcelas; ++i) {
        TTulkTEFDRespParcela p;
        p.Vencimento = c.LeInformacao(141, i).AsDate();
        p.Valor = c.LeInformacao(142, i).AsFloat();
        Parcelas.push_back(p);
    }
}

// ---- Client ---------------------------------------------------------------------------

TTulkTEFDBanese::TTulkTEFDBanese(QObject* AOwner)
    : TTulkTEFDClienteComando(AOwner, QStringLiteral("CliBanese não pode ser ativado localmente")) {
    setArqReq(QStringLiteral("C:\\bcard\\req\\pergunta.txt"));
    setArqTemp(QStringLiteral("C:\\bcard\\req\\pergunta.tmp"));
    setArqSTS(QStringLiteral("C:\\bcard\\resp\\status.txt"));
    setArqResp(QStringLiteral("C:\\bcard\\resp\\resposta.txt"));
    // Two backups are kept apart: command 3 saves to the movement copy below, the others to this
    // one, so a movement report does not overwrite the last payment's receipt.
    setArqRespBkp(QStringLiteral("C:\\bcard\\resposta.txt"));
    setArqRespMovBkp(QStringLiteral("C:\\bcard\\copiamovimento.txt"));
    setTipo(gpBanese);
    setName(QStringLiteral("Banese"));
}

void TTulkTEFDBanese::setArqRespBkp(const QString& v) { fArqRespBkp = trimBlanksAndControls(v); }

QByteArray TTulkTEFDBanese::comando(int opcao, double valor) const {
    switch (opcao) {
    case 0: {
        // The amount is sent as digits without a separator, padded to 12. With a comma as the
        // decimal separator, 12.5 becomes "12.50", "12,50", "1250" and then "000000001250".
        QString v = QString::number(valor, 'f', 2);
        v.replace(QLatin1Char('.'), regionalSettings().decimalSeparator);
        v.remove(QLatin1Char(','));
        return QByteArrayLiteral("SP0001TTTTC") + codec::toAnsi(v.rightJustified(12, QLatin1Char('0')));
    }
    case 2: return QByteArrayLiteral("SP0001TTTTL");
    default: return QByteArrayLiteral("SP0001TTTTM");
    }
}

// Gives true for an approval and false for a refusal, whose message has then been shown. A missing
// or incomplete answer throws instead, because the outcome is still unknown.
bool TTulkTEFDBanese::enviarComando(int opcao, double valor, const QString& nsu) {
    TTulkTEFD& tefd = TEFD();
    GravaLog(Name() + QStringLiteral(" Comando: ") + codec::fromAnsi(comando(opcao, valor)));
    bool resultado = false;
    try {
        // Kept before the command goes: the manager may answer a moment after a crash.
        if (opcao == 0) guardarEmEspera(nsu, valor);
        gravarRequisicao(comando(opcao, valor) + "\r\n");
        // A stopped wait for the status stops the whole wait: the missing answer fails below.
        if (esperarArquivo(fArqSTS, tefd.ArqSTS(), true, [this] { tef::fileSystem().remove(fArqSTS); }))
            esperarArquivo(fArqResp, tefd.ArqResp(), false);
        const QList<QByteArray> linhas = lerResposta();
        // An answer without its code, still after the short wait, is no refusal: the manager
        // may yet finish it, so it stays, with its waiting record, to be settled later.
        if (linhas.isEmpty())
            throw ETulkTEFDArquivo(QStringLiteral("Arquivo de resposta vazio:") + CRLF + fArqResp);
        if (linhas.first().size() < kFimCodigo)
            throw ETulkTEFDArquivo(QStringLiteral("Arquivo de resposta incompleto:") + CRLF + fArqResp);
        const QByteArray& primeira = linhas.first();
        // The code is the 19th and 20th characters, which the length check above guarantees.
        // Anything but "00" is a final refusal, so the waiting record and the answer are dropped:
        // nothing is left to settle.
        if (primeira.mid(18, 2) != "00") {
            limparEmEspera();
            tef::fileSystem().remove(fArqResp);
            tefd.DoExibeMsg(opmOK, codec::fromAnsi(primeira.mid(kInicioMensagem)));
        } else {
            QByteArray copia;
            for (const QByteArray& l : linhas) copia += l + "\r\n";
            // The payment's copy is what its response is built from: a crash leaves it whole.
            tef::fileSystem().save(opcao == 3 ? fArqRespMovBkp : fArqRespBkp, copia);
            // A payment's answer stays, with its waiting record, until its backup is saved.
            if (opcao != 0) descartarResposta();
            // Only command 2 is confirmed here; a payment's confirmation is not sent by this
            // method.
            if (opcao == 2) CNF(QString(), QString(), QString());
            resultado = true;
        }
    } catch (...) {
        // The request is removed on failure too, so an old command does not stay behind. The
        // waiting record is left alone, so that a payment with an unknown outcome can still be
        // settled.
        tef::fileSystem().remove(fArqReq);
        throw;
    }
    tef::fileSystem().remove(fArqReq);
    return resultado;
}

QStringList TTulkTEFDBanese::comprovante(const QString& arquivo) const {
    QByteArray texto;
    for (const QByteArray& l : lerLinhas(arquivo)) texto += l + "\r\n";
    // Drops the line break added after the last line; with an empty file there is nothing to drop
    // and the receipt has no lines.
    texto.chop(2);
    const QString resto = codec::fromAnsi(texto.mid(kInicioMensagem));
    QStringList linhas;
    // The text after the 24-character prefix is cut into pieces of 40: 100 characters give lines
    // of 40, 40 and 20.
    for (qsizetype i = 0; i < resto.size(); i += kLarguraComprovante) linhas << resto.mid(i, kLarguraComprovante);
    return linhas;
}

bool TTulkTEFDBanese::transacao(const QString& header, double valor) {
    iniciarTransacao();
    // Taken before the command goes, because the same number must be in the waiting record and in
    // field 134 of the response.
    const QString nsu = horaNSU();
    const bool adm = header == QLatin1String("ADM");
    int item = -1;
    bool resultado = true;
    if (adm) {
        // The handler chooses the operation: 1 prints the saved answer again without contacting
        // the manager, while 2 and 3 send that command and print what it returns.
        if (OnObtemInformacao) OnObtemInformacao(item);
    } else {
        resultado = enviarComando(0, valor, nsu);
    }
    if (adm && item == 1) {
        if (!tef::fileSystem().exists(fArqRespBkp)) {
            TEFD().DoExibeMsg(opmOK, QStringLiteral("Não existe arquivo de resposta para imprimir"));
            return false;
        }
    } else if (adm && (item == 2 || item == 3)) {
        resultado = enviarComando(item, 0);
    }
    if (!resultado) return false;
    Resp().Clear();
    // Command 2 has just saved its answer to the same backup that item 1 reprints, so both share
    // this path. Reports return before montarResposta, so no payment fields are written for them.
    if (adm && (item == 1 || item == 2)) {
        imprimirGerencial(comprovante(fArqRespBkp), true);
        return resultado;
    }
    if (adm && item == 3) {
        imprimirGerencial(comprovante(fArqRespMovBkp), true);
        return resultado;
    }
    montarResposta(header, valor, nsu, fArqRespBkp);
    return resultado;
}

void TTulkTEFDBanese::montarResposta(const QString& header, double valor, const QString& nsu, const QString& arquivo) {
    TTulkTEFDArquivo& c = Resp().Conteudo();
    c.GravaInformacao(134, 0, nsu);
    c.GravaInformacao(102, 0, QStringLiteral("T.E.F."));
    // The receipt goes into one field, with its lines joined by CRLF and escaped; decoding
    // reverses both steps.
    c.GravaInformacao(121, 0, codec::fromAnsi(EscaparBinario(codec::toAnsi(comprovante(arquivo).join(CRLF)))));
    c.GravaInformacao(899, 100, header);
    c.GravaInformacao(899, 101, QString::number(Req().ID()));
    c.GravaInformacao(899, 102, Resp().IndiceFPG_ECF());
    // Decoding adds this field to ValorTotal.
    c.GravaInformacao(899, 103, centavos(valor));
    c.GravaInformacao(899, 104, header);
    c.GravaInformacao(899, 130, QStringLiteral("IMPRIMINDO..."));
    Resp().TipoGP = gpBanese;
}

// An approval ("00") that came after its wait ended; the manager was not sent its confirmation.
bool TTulkTEFDBanese::inteira(const QByteArray& b) {
    // An answer is whole when it ends with a line break and its first line reaches the end of the
    // code. value(0) gives an empty line when there is none, so empty content is not whole.
    return b.endsWith('\n') && dividirLinhas(b).value(0).size() >= kFimCodigo;
}

QList<QByteArray> TTulkTEFDBanese::lerResposta() { return dividirLinhas(lerRespostaInteira(fArqResp, inteira)); }

bool TTulkTEFDBanese::montarRespostaTardia(const QString& nsu, double valor) {
    // A payment was sent and not answered: its answer may be on its way (its status, already
    // there or taken by the stopped wait, comes first).
    if (!esperarRespostaDoStatus(inteira)) return false;
    const QList<QByteArray> linhas = lerResposta();
    // A refusal or an empty answer builds nothing. A line too short to hold the code cannot equal
    // "00" and is turned down too.
    if (linhas.isEmpty() || linhas.first().mid(18, 2) != "00") return false;
    // Reads the answer file, not the backup, which may still hold an earlier transaction. The
    // header is always "CRT" because only payments get a waiting record.
    montarResposta(QStringLiteral("CRT"), valor, nsu, fArqResp);
    return true;
}

bool TTulkTEFDBanese::CRT(double Valor, const QString& IndiceFPG_ECF, const QString&, int) {
    ValidarValorPagamento(Valor);
    // A refusal ends here, so no payment is recorded from it.
    if (!transacao(QStringLiteral("CRT"), Valor)) return false;
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return true;
}

bool TTulkTEFDBanese::ADM() { return transacao(QStringLiteral("ADM"), 0); }

// The arguments are ignored: the confirmation is a fixed text. The pauses add up to 5 seconds and
// block the caller.
void TTulkTEFDBanese::CNF(const QString&, const QString&, const QString&, const QString&) {
    Sleep(1000);
    gravarRequisicao(QByteArrayLiteral("CF0000TTTT00\r\n"));
    // The manager gets time to take the confirmation before the answer and status files go. After
    // command 2, enviarComando removes the request file once this returns, so shorter pauses could
    // delete the confirmation unread.
    Sleep(2000);
    tef::fileSystem().remove(fArqResp);
    Sleep(2000);
    tef::fileSystem().remove(fArqSTS);
}

// Client and response class are registered under the same type because they belong together: the
// field numbers montarResposta writes are the ones this response class decodes.
void RegistrarTEFDBanese() {
    TTulkTEFD::RegistrarCliente(gpBanese, [](TTulkTEFD* owner) -> TTulkTEFDClass* { return new TTulkTEFDBanese(owner); });
    RegistrarClasseResposta(gpBanese, [] { return std::make_unique<TTulkTEFDRespBanese>(); });
}
