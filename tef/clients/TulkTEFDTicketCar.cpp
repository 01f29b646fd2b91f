/*
 * Carries out card payments and administrative operations by exchanging numbered-field files with
 * a program started for each request. A transaction writes the request, starts the program, waits
 * for a status file and, if that reports success, for the response. An administrative answer is
 * then printed, while a payment's is turned into the current response and handed to the inherited
 * payment handling. A payment's answer files and waiting record stay on the disk until then, so an
 * answer that comes late is settled through the same building step.
 */
#include "tef/clients/TulkTEFDTicketCar.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "tef/core/TefFiles.h"

#include <cmath>

namespace {

const QString CRLF = QStringLiteral("\r\n");

int segundosDoDia() {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(Now(), h, m, s, ms);
    return h * 3600 + m * 60 + s;
}

// Rounds to the nearest whole number instead of cutting, since scaled decimals can fall just
// short: 19.99 * 100 is 1998.9999999999998 as a double and still gives 1999.
QString inteiro(double v) { return QString::number(static_cast<long long>(std::nearbyint(v))); }

// The voucher lines of a response: field 514 counts them, 515-001 on hold each between quotes.
QStringList linhasComprovante(TTulkTEFDArquivo& resposta) {
    QStringList linhas;
    const int quantidade = resposta.LeInformacao(514, 0).AsInteger();
    for (int i = 1; i <= quantidade; ++i) {
        const QString l = resposta.LeInformacao(515, i).AsString();
        // The first and last characters are dropped as the quotes. A value too short to hold both
        // becomes an empty line, so the voucher keeps its number of lines.
        linhas << (l.size() >= 2 ? l.mid(1, l.size() - 2) : QString());
    }
    return linhas;
}

}  // namespace

TTulkTEFDTicketCar::TTulkTEFDTicketCar(QObject* AOwner)
    : TTulkTEFDClienteComando(AOwner, QStringLiteral("TicketCar não pode ser ativado localmente")) {
    setArqReq(QStringLiteral("C:\\TCS\\TX\\INTTCS.001"));
    setArqTemp(QStringLiteral("C:\\TCS\\TX\\INTTCS.tmp"));
    setArqSTS(QStringLiteral("C:\\TCS\\RX\\INTTCS.RET"));
    setArqResp(QStringLiteral("C:\\TCS\\RX\\INTTCS.001"));
    setGPExeName(QStringLiteral("C:\\TCS\\tcs.exe"));
    setTipo(gpTicketCar);
    setName(QStringLiteral("TicketCar"));
}

// Builds the request as "key = value" lines. CRT is tested first, so a payment sends its full set
// of fields even while AtualizaPrecos is set; that flag replaces only the short request of the
// other headers.
QByteArray TTulkTEFDTicketCar::requisicao(const QString& header, double valor) {
    QStringList linhas;
    auto campo = [&](const char* chave, const QString& v) { linhas << QLatin1String(chave) + QStringLiteral(" = ") + v; };
    if (header == QLatin1String("CRT")) {
        int gnf = 0, coo = 0, cnf = 0, produto = 0, prodServ = 0, iss = 0, totalizador = 0;
        QString codTCS, descricao;
        double quantidade = 0, desconto = 0, unitario = 0;
        // Without a handler the fields keep the zeros and empty texts set above.
        if (OnObtemDadosVenda)
            OnObtemDadosVenda(gnf, coo, cnf, produto, prodServ, iss, totalizador, codTCS, descricao, quantidade,
                              desconto, unitario);
        campo("500-000", header);
        campo("501-000", QString::number(segundosDoDia()));
        campo("502-000", QString::number(NumCaixa));
        campo("503-000", QString::number(gnf));
        campo("504-000", QString::number(coo));
        campo("505-000", QString::number(NumLoja));
        campo("506-000", codTCS);
        // Decimals are implied by scaling: two places for quantity, discount and total, three for
        // the unit price. A quantity of 10.5 at 3.459 goes as 1050 and 3459.
        campo("507-000", inteiro(quantidade * 100));
        campo("508-000", inteiro(desconto * 100));
        campo("509-000", QString::number(produto));
        campo("509-001", descricao);
        campo("510-000", inteiro(valor * 100));
        campo("518-000", QString::number(prodServ));
        campo("519-000", inteiro(unitario * 1000));
        campo("520-000", QString::number(iss));
        campo("521-000", QString::number(cnf));
        campo("522-000", QString::number(totalizador));
        campo("999-999", QStringLiteral("0"));
    } else if (AtualizaPrecos) {
        if (OnObtemListaProdutos) OnObtemListaProdutos(linhas);
    } else {
        campo("500-000", header);
        campo("501-000", QString::number(segundosDoDia()));
        campo("999-999", QStringLiteral("0"));
    }
    QByteArray bytes;
    // A line break inside a value (a product description, a line of the price list) would add a field.
    for (const QString& l : linhas) bytes += codec::toAnsi(ValorEmUmaLinha(l)) + "\r\n";
    return bytes;
}

// Sends one request and reads its answer into fResposta. False means that the status refused it,
// with the reason already shown to the operator, or that no response came after a good status. The
// request file is removed on the way out, after an exception too.
bool TTulkTEFDTicketCar::enviarRequisicao(const QString& header, double valor, const QString& nsu) {
    TTulkTEFD& tefd = TEFD();
    bool resultado = false;
    try {
        // Kept before the request goes: the manager may answer a moment after a crash.
        if (header == QLatin1String("CRT")) guardarEmEspera(nsu, valor);
        gravarRequisicao(requisicao(header, valor));
        const QString parametros = AtualizaPrecos ? QStringLiteral("/A") : QString();
        GravaLog(Name() + QStringLiteral(" Executando: ") + fGPExeName + QLatin1Char(' ') + parametros);
        // Without the program nothing will ever answer: waiting would only hang the till.
        if (!ExecutarComando(fGPExeName, parametros, false, ejNormal))
            throw ETulkTEFDErro(QStringLiteral("Erro ao executar o programa:") + CRLF + fGPExeName);
        esperarArquivo(fArqSTS, tefd.ArqSTS(), true);
        fStatus.LeArquivo(fArqSTS);
        if (fStatus.LeInformacao(517, 0).AsInteger() != 0) {
            // A refusal is final, so nothing is left to settle. The record and the status file go
            // before the message is shown, as the text comes from the status already loaded and
            // the operator may take long to answer.
            limparEmEspera();
            tef::fileSystem().remove(fArqSTS);
            tefd.DoExibeMsg(opmOK, fStatus.LeInformacao(517, 1).AsString());
            fStatus.Clear();
        } else if (!esperarResposta()) {
            // The answer may still come: its waiting record stays, so that it is settled then.
            fStatus.Clear();
        } else {
            fResposta.LeArquivo(fArqResp);
            // A payment's approval is final at the manager: its files stay until its backup is saved.
            if (header != QLatin1String("CRT")) descartarResposta();
            resultado = true;
        }
    } catch (...) {
        tef::fileSystem().remove(fArqReq);
        throw;
    }
    tef::fileSystem().remove(fArqReq);
    return resultado;
}

// A final line feed alone could belong to an early part of the response, so the field that counts
// the voucher lines must be there as well.
bool TTulkTEFDTicketCar::esperarResposta() {
    return esperarRespostaDoStatus([](const QByteArray& b) { return b.endsWith('\n') && b.contains("514-000"); });
}

bool TTulkTEFDTicketCar::transacao(const QString& header, double valor) {
    iniciarTransacao();
    // One NSU serves both the waiting record and the response, so that an answer settled later
    // names the same payment.
    const QString nsu = horaNSU();
    const bool crt = header == QLatin1String("CRT");
    const bool resultado = (crt || header == QLatin1String("ADM")) && enviarRequisicao(header, valor, nsu);
    if (!resultado) throw ETulkTEFDErro(QString());
    Resp().Clear();
    if (!crt) {
        imprimirGerencial(linhasComprovante(fResposta), false);
        return true;
    }
    montarResposta(valor, nsu);
    return true;
}

// Completes the answer in fResposta with the NSU, a fixed text and the voucher before it is
// assigned to Resp(), then adds the operation, request ID, payment index and amount there. Both
// the normal and the late path end here.
void TTulkTEFDTicketCar::montarResposta(double valor, const QString& nsu) {
    const QString header = QStringLiteral("CRT");
    const QStringList linhas = linhasComprovante(fResposta);
    fResposta.GravaInformacao(134, 0, nsu);
    fResposta.GravaInformacao(102, 0, QStringLiteral("T.E.F."));
    fResposta.GravaInformacao(121, 0, codec::fromAnsi(EscaparBinario(codec::toAnsi(linhas.join(CRLF)))));
    TTulkTEFDArquivo& c = Resp().Conteudo();
    c.Assign(fResposta);
    c.GravaInformacao(899, 100, header);
    c.GravaInformacao(899, 101, QString::number(Req().ID()));
    c.GravaInformacao(899, 102, Resp().IndiceFPG_ECF());
    c.GravaInformacao(899, 103, centavos(valor));
    c.GravaInformacao(899, 104, header);
    Resp().TipoGP = gpTicketCar;
}

// A status of success and its response that came after the wait for them ended.
bool TTulkTEFDTicketCar::montarRespostaTardia(const QString& nsu, double valor) {
    if (!tef::fileSystem().exists(fArqSTS)) return false;
    TTulkTEFDArquivo status;
    status.LeArquivo(fArqSTS);
    // A refusal, or a response that does not arrive whole, means there is no approval to rebuild.
    if (status.LeInformacao(517, 0).AsInteger() != 0 || !esperarResposta()) return false;
    fResposta.LeArquivo(fArqResp);
    montarResposta(valor, nsu);
    return true;
}

// A refused or unanswered payment leaves transacao by exception, so ProcessarRespostaPagamento
// runs only with a response built from an answer.
bool TTulkTEFDTicketCar::CRT(double Valor, const QString& IndiceFPG_ECF, const QString&, int) {
    ValidarValorPagamento(Valor);
    transacao(QStringLiteral("CRT"), Valor);
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return true;
}

bool TTulkTEFDTicketCar::ADM() { return transacao(QStringLiteral("ADM"), 0); }

// Must run before the TEF component is constructed: its constructor looks the factory up once and
// otherwise gives gpTicketCar the unsupported client.
void RegistrarTEFDTicketCar() {
    TTulkTEFD::RegistrarCliente(gpTicketCar,
                                [](TTulkTEFD* owner) -> TTulkTEFDClass* { return new TTulkTEFDTicketCar(owner); });
    RegistrarClasseResposta(gpTicketCar, [] { return std::make_unique<TTulkTEFDRespTicketCar>(); });
}
