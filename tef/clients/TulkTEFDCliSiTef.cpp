/*
 * Runs card functions through the CliSiTef library, loaded at run time and called in-process.
 * Inicializar loads and configures it; after that each operation starts a function, and
 * ContinuarFuncaoSiTef answers the library's commands round by round until a final status comes.
 * The values received go into the response's contents, which ConteudoToProperty turns into
 * properties. Approved payments join the pending list and the sale, while other functions only
 * print their voucher. CNF or NCN then settles the transaction by its document number. The answers
 * preset in fRespostas, the backup file name and the reprint and cancellation flags are shared
 * between these steps.
 */
#include "tef/clients/TulkTEFDCliSiTef.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/RegionalSettings.h"
#include "tef/core/TefFiles.h"

#include <cmath>
#include <utility>

namespace {

// Breaks the lines of operator messages, and joins the additional parameters before they are
// turned into a single line.
const QString CRLF = QStringLiteral("\r\n");
// One byte is kept for the terminating zero, so an answer can carry up to 20000 bytes.
constexpr int kTamBuffer = 20001;
// The status by which the library says that the function is still running. Any other value is
// final, and 0 is approval.
constexpr int kContinua = 10000;

// Index of the first "key=value" entry for the key, ignoring case, or -1. The equals sign is part
// of the search, so key 50 does not find "501=1".
int valorIndice(const QStringList& lista, const QString& chave) {
    const QString prefixo = chave + QLatin1Char('=');
    for (int i = 0; i < lista.size(); ++i)
        if (lista[i].startsWith(prefixo, Qt::CaseInsensitive)) return i;
    return -1;
}

// A missing key and a key with an empty value both give an empty text; valorIndice tells them
// apart.
QString valorDe(const QStringList& lista, const QString& chave) {
    const int i = valorIndice(lista, chave);
    return i < 0 ? QString() : lista[i].mid(chave.size() + 1);
}

// Replaces the entry when the key is already there, so a key set twice keeps only its last value.
void definirValor(QStringList& lista, const QString& chave, const QString& valor) {
    const int i = valorIndice(lista, chave);
    const QString linha = chave + QLatin1Char('=') + valor;
    if (i < 0) lista.append(linha);
    else lista[i] = linha;
}

// 5 March 2024 gives 20240305.
QString data8(TDateTime d) { return formatDateTimeMask(d, QStringLiteral("yyyymmdd"), '/', ':'); }
// In this mask "nn" stands for the minutes: 14:05:09 gives 140509.
QString hora6(TDateTime d) { return formatDateTimeMask(d, QStringLiteral("hhnnss"), '/', ':'); }

// Messages mark a line break with "@" or "/n": "A@B/nC" is shown as three lines.
QString traduzirQuebrasLinha(QString texto) {
    texto.replace(QLatin1Char('@'), CRLF);
    texto.replace(QStringLiteral("/n"), CRLF);
    return texto;
}

// Fields that may arrive several times in one function. GravaInformacao numbers them from 1
// instead of storing them under sequence 0.
bool campoRepetido(int id) { return id == 141 || id == 142 || (id >= 600 && id <= 607) || (id >= 611 && id <= 624); }

// Undoes the escaping done by GravaInformacao. It works on the ANSI bytes, so the text goes to
// bytes and back.
QString texto(const TTulkInformacao& info) { return codec::fromAnsi(RestaurarBinario(codec::toAnsi(info.AsString()))); }

// Fixed-width number for the cheque's data: "12-3" in width 4 gives 0123, and a longer number
// keeps its leftmost digits, so 12345 gives 1234.
QString digitos(const QString& valor, int largura) {
    return ZerosEsquerda(ApenasDigitos(valor.trimmed()).left(largura), largura);
}

}  // namespace

// ---- Response -------------------------------------------------------------------------

void TTulkTEFDRespCliSiTef::GravaInformacao(int Identificacao, const QString& Informacao) {
    // A field that comes once stays under sequence 0; a repeatable one takes the first free
    // sequence from 1 on.
    int seq = 0;
    if (campoRepetido(Identificacao)) {
        // A slot holding only blanks counts as free and is taken by the next value.
        seq = 1;
        while (!Conteudo().LeInformacao(Identificacao, seq).AsString().trimmed().isEmpty()) ++seq;
    }
    // The escaped form is what the contents and the backup hold. Whoever reads a field that may
    // carry line breaks, such as a voucher, has to go through texto().
    Conteudo().GravaInformacao(Identificacao, seq, QString::fromLatin1(EscaparBinario(codec::toAnsi(Informacao))));
}

// Works out the properties from the stored contents alone, so it serves a live answer as well as
// one read back from a backup.
void TTulkTEFDRespCliSiTef::ConteudoToProperty() {
    // Has to start from zero because several fields add to it or subtract from it; converting the
    // same contents twice would otherwise double the amount. A sale of 100.00 with 20.00 of Saque
    // and 5.00 of Desconto ends as 115.00.
    ValorTotal = 0;
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Digitado = false;
    // Vouchers may break lines with CRLF or with LF alone. Bringing both to LF first leaves no
    // stray carriage return at the end of a line.
    auto linhas = [](const QString& t) {
        QString s = t;
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return s.split(QLatin1Char('\n'));
    };
    TTulkTEFDArquivo& c = Conteudo();
    for (int i = 0; i < c.Count(); ++i) {
        TTulkTEFDLinha& l = c.Linha(i);
        const int id = l.Identificacao();
        const int seq = l.Sequencia();
        const TTulkInformacao info = l.Informacao();
        const QString txt = texto(info);
        // The value as stored, with its escapes, for the fields that are used without restoring.
        const QString crua = info.AsString();
        switch (id) {
        case 29: Digitado = txt == QLatin1String("True"); break;
        // Two pairs of digits: the first tells debit (1) from credit (2), the second the payment
        // terms. "0203" gives Credito, parcADM and opParcelado. A text with no second pair reads
        // as 0 and so as opAvista.
        case 100: {
            ModalidadePagto = txt;
            const int a = txt.left(2).toInt();
            if (a == 1) Debito = true;
            if (a == 2) Credito = true;
            const int b = txt.mid(2, 2).toInt();
            // Only terms 2 and 3 say who finances the instalments; with the others ParceladoPor is
            // left as it was.
            if (b == 2) ParceladoPor = parcLoja;
            else if (b == 3) ParceladoPor = parcADM;
            TipoOperacao = b == 0 ? opAvista : b == 1 ? opPreDatado : (b == 2 || b == 3) ? opParcelado : opOutras;
            break;
        }
        case 101: ModalidadeExtenso = txt; break;
        case 102: ModalidadePagtoDescrita = txt; break;
        case 105:
            // The library's single time stamp serves as voucher, host and local time. The
            // instalments' fallback due dates below count from it.
            DataHoraTransacaoComprovante = info.AsTimeStampSQL();
            DataHoraTransacaoHost = DataHoraTransacaoLocal = DataHoraTransacaoComprovante;
            break;
        case 120: Autenticacao = txt; break;
        case 121: ImagemComprovante1aVia = linhas(txt); break;
        case 122: ImagemComprovante2aVia = linhas(txt); break;
        case 123: TipoTransacao = info.AsInteger(); break;
        // Added to the total, not put in its place: the amount of the sale comes separately in
        // field 899, sequence 103, and the two may be read in either order.
        case 130: Saque = info.AsFloat(); ValorTotal += Saque; break;
        case 131: Instituicao = txt; break;
        case 132: CodigoBandeiraPadrao = txt; break;
        case 133: CodigoAutorizacaoTransacao = crua; break;
        case 134: NSU = txt; break;
        case 136: BIN = crua; break;
        case 139: ValorEntradaCDC = info.AsFloat(); break;
        case 140: DataEntradaCDC = info.AsDate(); break;
        case 156: Rede = txt; break;
        case 501: TipoPessoa = info.AsInteger() != 0 ? 'F' : 'J'; break;
        case 502: DocumentoPessoa = txt; break;
        case 504: TaxaServico = info.AsFloat(); break;
        // Both fields carry the number of instalments; when both are present, the one read last
        // stays.
        case 505:
        case 511: QtdParcelas = info.AsInteger(); break;
        case 506: DataPreDatado = info.AsDate(); break;
        case 515: DataHoraTransacaoCancelada = info.AsDate(); break;
        case 516: NSUTransacaoCancelada = txt; break;
        case 527: DataVencimento = info.AsDate(); break;
        case 589: CodigoOperadoraCelular = txt; break;
        case 590: NomeOperadoraCelular = txt; break;
        case 591: ValorRecargaCelular = info.AsFloat(); break;
        case 592: NumeroRecargaCelular = txt; break;
        // One 607 stands for one whole title, and its sequence picks the other fields: title 2 is
        // put together from 600 to 605, 611, 612, 623 and 624, all under sequence 2.
        case 607: {
            // The first title empties the list, so that converting the contents again does not
            // repeat the titles.
            if (seq == 1) CorrespBancarios.clear();
            auto v = [&](int campo) { return c.LeInformacao(campo, seq); };
            TTulkTEFDRespCB cb;
            cb.DataVencimento = v(600).AsDate();
            cb.ValorPago = v(601).AsFloat();
            cb.ValorOriginal = v(602).AsFloat();
            cb.Acrescimo = v(603).AsFloat();
            cb.Desconto = v(604).AsFloat();
            cb.DataPagamento = v(605).AsDate();
            cb.NSUTransacaoCB = texto(v(611));
            cb.TipoDocumento = v(612).AsInteger();
            cb.NSUCancelamento = texto(v(623));
            cb.Documento = texto(v(624));
            CorrespBancarios.push_back(cb);
            break;
        }
        case 609: CorrespBancarios.TotalTitulos = info.AsFloat(); break;
        case 610: CorrespBancarios.TotalTitulosNaoPago = info.AsFloat(); break;
        // The cheque number is taken from characters 21 to 26 of the CMC7 line.
        case 613: CMC7 = txt; Cheque = txt.mid(20, 6); break;
        case 626: Banco = txt; break;
        case 627: Agencia = txt; break;
        case 628: AgenciaDC = txt; break;
        case 629: Conta = txt; break;
        case 630: ContaDC = txt; break;
        // Field 899 holds the component's own notes, not the library's data. IniciarFuncaoSiTef
        // writes sequences 100 to 103, which lets a backup be tied to its request and document.
        case 899:
            switch (seq) {
            case 1: lerCNFEnviado(crua.toUpper() == QLatin1String("S")); break;
            case 2: lerIndiceFPG_ECF(crua); break;
            case 3: lerOrdemPagamento(info.AsInteger()); break;
            case 100: Header = txt; break;
            case 101: ID = info.AsInteger(); break;
            case 102: DocumentoVinculado = txt; break;
            case 103: ValorTotal += info.AsFloat(); break;
            case 500: IdPagamento = info.AsInteger(); break;
            case 501: IdRespostaFiscal = info.AsInteger(); break;
            default: break;
            }
            break;
        case 950: NFCeSAT.CNPJCredenciadora = crua; break;
        case 951: NFCeSAT.Bandeira = crua; break;
        case 952: NFCeSAT.Autorizacao = crua; break;
        case 953: NFCeSAT.CodCredenciadora = crua; break;
        case 1002: NFCeSAT.DataExpiracao = crua; break;
        case 1003: NFCeSAT.DonoCartao = crua; break;
        case 1190: NFCeSAT.UltimosQuatroDigitos = crua; break;
        // The discount lowers the amount paid, so it leaves the total that the instalments are
        // worked out from.
        case 4029: Desconto = info.AsFloat(); ValorTotal -= Desconto; break;
        default: break;
        }
    }
    // The longer of the two copies counts. Zero means no voucher at all, and ProcessarResposta
    // then prints nothing.
    QtdLinhasComprovante = std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size());

    // Built after all fields are read, since it needs the final total, the NSU and the host time,
    // whatever order they came in.
    Parcelas.clear();
    double somadas = 0;
    for (int i = 1; i <= QtdParcelas; ++i) {
        TTulkTEFDRespParcela p;
        p.NSUParcela = NSU;
        p.Vencimento = c.LeInformacao(140, i).AsDate();
        if (i > 1) p.Vencimento += c.LeInformacao(508, i).AsInteger();
        // Without a usable date, the instalments fall due 30 days apart from the transaction: the
        // third one 90 days after it.
        if (p.Vencimento <= 0) p.Vencimento = DataHoraTransacaoHost + 30.0 * i;
        p.Valor = c.LeInformacao(i == 1 ? 524 : 525, i).AsFloat();
        // Without an amount, the total is shared out and the last instalment takes what is left,
        // so the sum matches the total: 100.00 in three gives 33.33, 33.33 and 33.34. With
        // QtdParcelas at 0 the loop does not run and nothing is divided by zero.
        if (p.Valor <= 0) {
            p.Valor = i < QtdParcelas ? ArredondarABNT(ValorTotal / QtdParcelas, 2) : ArredondarTEF(ValorTotal - somadas);
        }
        somadas += p.Valor;
        Parcelas.push_back(p);
    }
}

// ---- Client ---------------------------------------------------------------------------

TTulkTEFDCliSiTef::TTulkTEFDCliSiTef(QObject* AOwner) : TTulkTEFDClass(AOwner) {
    setName(QStringLiteral("CliSiTef"));
    setTipo(gpCliSiTef);
    // The exchange goes through library calls, so there is no request, answer, status or temporary
    // file to name and no program to start.
    setArqReq(QString());
    setArqResp(QString());
    setArqSTS(QString());
    setArqTemp(QString());
    setGPExeName(QString());
    // The response must be of this class: ContinuarFuncaoSiTef casts Resp() to it without
    // checking.
    auto resp = std::make_unique<TTulkTEFDRespCliSiTef>();
    resp->TipoGP = gpCliSiTef;
    replaceResp(std::move(resp));
    SetNumVias(2);
    int h, m, s, ms;
    DecodeTime(Now(), h, m, s, ms);
    // The request IDs start from the seconds since midnight, 37815 at 10:30:15, so a client
    // created later in the same day starts from a higher number.
    fSequencia = h * 3600 + m * 60 + s;
}

TTulkTEFDCliSiTef::~TTulkTEFDCliSiTef() = default;

// The number asked for is ignored: this client always works with two copies.
void TTulkTEFDCliSiTef::SetNumVias(int) { TTulkTEFDClass::SetNumVias(2); }

// Without a document set, the time of day serves as its number. It changes with every second, so
// the caller must hold on to the value it got, as IniciarFuncaoSiTef does in the request and in
// field 899.
QString TTulkTEFDCliSiTef::DocumentoFiscal() const {
    return fDocumentoFiscal.isEmpty() ? hora6(Now()) : fDocumentoFiscal;
}

// Zero means not set and gives the current time.
TDateTime TTulkTEFDCliSiTef::DataHoraFiscal() const { return fDataHoraFiscal == 0 ? Now() : fDataHoraFiscal; }

// Without a path the bare file name is used, and finding the library is left to the system.
QString TTulkTEFDCliSiTef::arquivoDLL() const {
    return PathDLL.isEmpty() ? NomeDLL() : CaminhoComBarra(PathDLL) + NomeDLL();
}

// Fetches every entry point and throws at the first one missing, naming it.
void TTulkTEFDCliSiTef::CarregarDLLCliSiTef() {
    const QString arquivo = arquivoDLL();
    auto carregar = [&](const char* nome, auto& ponteiro) {
        // A pointer already filled is kept, so a call after a partial failure fetches only what is
        // still missing.
        if (ponteiro) return;
        void* p = nullptr;
        if (!CarregarFuncaoDLL(arquivo, QLatin1String(nome), p) || !p)
            throw ETulkTEFDErro(QStringLiteral("Erro ao carregar a função:") + QLatin1String(nome) +
                                QStringLiteral(" de: ") + NomeDLL());
        // The type comes from the member passed in, so each member's declaration must match the
        // signature of the library's function exactly; nothing checks it here.
        ponteiro = reinterpret_cast<std::remove_reference_t<decltype(ponteiro)>>(p);
    };
    carregar("ConfiguraIntSiTefInterativoEx", xConfiguraIntSiTefInterativoEx);
    carregar("IniciaFuncaoSiTefInterativo", xIniciaFuncaoSiTefInterativo);
    carregar("ContinuaFuncaoSiTefInterativo", xContinuaFuncaoSiTefInterativo);
    carregar("FinalizaTransacaoSiTefInterativo", xFinalizaTransacaoSiTefInterativo);
    carregar("EscreveMensagemPermanentePinPad", xEscreveMensagemPermanentePinPad);
    carregar("ObtemQuantidadeTransacoesPendentes", xObtemQuantidadeTransacoesPendentes);
    carregar("ValidaCampoCodigoEmBarras", xValidaCampoCodigoEmBarras);
    carregar("EnviaRecebeSiTefDireto", xEnviaRecebeSiTefDireto);
    carregar("VerificaPresencaPinPad", xVerificaPresencaPinPad);
}

// The pointers must be cleared with the library: IniciarFuncaoSiTef and FinalizarTransacao take a
// null one as "not initialized", and CarregarDLLCliSiTef would skip an old one that points into
// unloaded code.
void TTulkTEFDCliSiTef::DescarregarDLLCliSiTef() {
    // The name is worked out again from PathDLL, so the path has to be the one used for loading.
    DescarregarDLL(arquivoDLL());
    xConfiguraIntSiTefInterativoEx = nullptr;
    xIniciaFuncaoSiTefInterativo = nullptr;
    xContinuaFuncaoSiTefInterativo = nullptr;
    xFinalizaTransacaoSiTefInterativo = nullptr;
    xEscreveMensagemPermanentePinPad = nullptr;
    xObtemQuantidadeTransacoesPendentes = nullptr;
    xValidaCampoCodigoEmBarras = nullptr;
    xEnviaRecebeSiTefDireto = nullptr;
    xVerificaPresencaPinPad = nullptr;
}

// Decides both the VersaoAutomacaoCielo parameter and the special treatment asked for payments. It
// takes a software house name, a subtotal handler and payments that the component does not
// register by itself.
bool TTulkTEFDCliSiTef::UsaVersaoAutomacao() {
    return !TEFD().Identificacao().SoftwareHouse().isEmpty() && TEFD().OnComandaECFSubtotaliza &&
           !TEFD().AutoEfetuarPagamento();
}

// Does nothing when already started. The order matters: handlers checked, library loaded, library
// configured, and only then the base, whose settling of backups may already call the library.
void TTulkTEFDCliSiTef::Inicializar() {
    if (Inicializado()) return;
    // Both handlers are required here because the command loop calls them without testing for
    // them.
    if (!OnExibeMenu) throw ETulkTEFDErro(QStringLiteral("Evento \"OnExibeMenu\" não programado"));
    if (!OnObtemCampo) throw ETulkTEFDErro(QStringLiteral("Evento \"OnObtemCampo\" não programado"));
    CarregarDLLCliSiTef();
    // A PortaPinPad entry in the additional parameters wins over the property; without one, the
    // property's value is added to the list. With the property at 0 or less, neither is touched.
    if (PortaPinPad > 0) {
        const QString porta = valorDe(fParametrosAdicionais, QStringLiteral("PortaPinPad"));
        if (!porta.isEmpty()) PortaPinPad = porta.toInt();
        else fParametrosAdicionais.append(QStringLiteral("PortaPinPad=") + QString::number(PortaPinPad));
    }
    // The software house goes in exactly eight characters followed by 10: "ABC" becomes ABC, five
    // blanks and 10. The entry stays in the list, so a later start finds it and does not add it
    // again.
    if (valorDe(fParametrosAdicionais, QStringLiteral("VersaoAutomacaoCielo")).isEmpty() && UsaVersaoAutomacao())
        fParametrosAdicionais.append(QStringLiteral("VersaoAutomacaoCielo=") +
                                     CompletarDireita(TEFD().Identificacao().SoftwareHouse().left(8), 8) +
                                     QStringLiteral("10"));
    // The library takes one bracketed line: the entries A=1 and B=2 become [A=1;B=2], and an empty
    // list becomes []. CRLF is replaced before the single characters, otherwise each pair would
    // give two semicolons.
    QString parametros = fParametrosAdicionais.join(CRLF).trimmed();
    parametros.replace(CRLF, QStringLiteral(";"))
        .replace(QLatin1Char('\r'), QLatin1Char(';'))
        .replace(QLatin1Char('\n'), QLatin1Char(';'));
    parametros = QLatin1Char('[') + parametros + QLatin1Char(']');
    GravaLog(QStringLiteral("*** ConfiguraIntSiTefInterativoEx. EnderecoIP: ") + EnderecoIP +
             QStringLiteral(" CodigoLoja: ") + CodigoLoja + QStringLiteral(" NumeroTerminal: ") + NumeroTerminal +
             QStringLiteral(" Resultado: 0") + QStringLiteral(" ParametrosAdicionais: ") + parametros);
    // The converted texts are temporaries that live until the call returns, so their pointers are
    // valid only during it.
    const int sts = xConfiguraIntSiTefInterativoEx(codec::toAnsi(EnderecoIP).constData(),
                                                   codec::toAnsi(CodigoLoja).constData(),
                                                   codec::toAnsi(NumeroTerminal).constData(), 0,
                                                   codec::toAnsi(parametros).constData());
    QString erro;
    // Only the codes listed here stop the start; with any other, 0 included, it goes on.
    switch (sts) {
    case 1: erro = QStringLiteral("Endereço IP inválido ou não resolvido"); break;
    case 2: erro = QStringLiteral("Código da loja inválido"); break;
    case 3: erro = QStringLiteral("Código de terminal inválido"); break;
    case 6: erro = QStringLiteral("Erro na inicialização do TCP/IP"); break;
    case 7: erro = QStringLiteral("Falta de memória"); break;
    case 8: erro = QStringLiteral("Não encontrou a CliSiTef ou ela está com problemas"); break;
    case 10:
        erro = QStringLiteral("Erro de acesso na pasta CliSiTef (possível falta de permissão para escrita) \r\n"
                              "ou o PinPad não está devidamente configurado no arquivo CliSiTef.ini \r\n"
                              "ou parâmetros IdLoja e IdTerminal inválidos");
        break;
    case 11: erro = QStringLiteral("Dados inválidos passados pela automação."); break;
    case 12:
        erro = QStringLiteral("Modo seguro não ativo (possível falta de configuração no servidor SiTef do arquivo .cha).");
        break;
    case 13:
        erro = QStringLiteral("Caminho da DLL inválido (o caminho completo das bibliotecas está muito grande).");
        break;
    default: break;
    }
    if (!erro.isEmpty()) throw ETulkTEFDErro(erro);
    GravaLog(Name() + QStringLiteral(" Inicializado CliSiTEF"));
    // The base marks the client started and settles the backups; this client always asks to
    // reprint what it confirms there.
    TTulkTEFD& tefd = TEFD();
    // The setting belongs to the whole component, not to this client, so the earlier value is put
    // back on success and on failure alike.
    const bool confirmarAntes = tefd.ConfirmarAntesDosComprovantes;
    tefd.ConfirmarAntesDosComprovantes = true;
    try {
        TTulkTEFDClass::Inicializar();
    } catch (...) {
        tefd.ConfirmarAntesDosComprovantes = confirmarAntes;
        // Takes back the base's started mark, so that a later Inicializar runs in full instead of
        // returning at once.
        TTulkTEFDClass::DesInicializar();
        throw;
    }
    tefd.ConfirmarAntesDosComprovantes = confirmarAntes;
}

// After this, starting a function throws until Inicializar has loaded the library again.
void TTulkTEFDCliSiTef::DesInicializar() {
    DescarregarDLLCliSiTef();
    TTulkTEFDClass::DesInicializar();
}

// There is no separate manager program to bring up: the library runs inside this process.
void TTulkTEFDCliSiTef::AtivarGP() {
    throw ETulkTEFDErro(QStringLiteral("CliSiTef não pode ser ativado localmente"));
}

// The flag is raised when a function starts or continues and lowered by FinalizarTransacao, so
// this throws once the transaction is settled.
void TTulkTEFDCliSiTef::ExigirRequisicaoIniciada() {
    if (!fIniciouRequisicao) throw ETulkTEFDErro(QStringLiteral("Nenhuma Requisição Iniciada"));
}

// Only trailing blanks are dropped; leading ones stay, since they align the text of vouchers and
// messages.
QString TTulkTEFDCliSiTef::recebido(const QByteArray& dados) const {
    QString t = UsaUTF8 ? FiltrarParaAnsi(QString::fromUtf8(dados)) : codec::fromAnsi(dados);
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    return t;
}

// Opens a function and returns the library's status; only kContinua means that
// ContinuarFuncaoSiTef has to follow. An empty document is replaced here, and the number chosen
// goes to the request, to the library and to the response alike.
int TTulkTEFDCliSiTef::IniciarFuncaoSiTef(int Funcao, const QString& Header, QString Restricoes, QString Documento,
                                         double Valor) {
    if (!xIniciaFuncaoSiTefInterativo) throw ETulkTEFDErro(QStringLiteral("CliSiTEF não inicializado"));
    if (Documento.isEmpty()) Documento = DocumentoFiscal();
    // Rounded once: the text the library gets and the cents the response keeps are one amount.
    Valor = ArredondarPara(Valor, -2);
    // Rounded rather than truncated: 19.99 times 100 is slightly below 1999 in floating point, and
    // cutting it would lose a cent.
    const int64_t centavos = std::llround(Valor * 100);
    Req().setDocumentoVinculado(Documento);
    Req().setValorTotal(Valor);
    // The flag is up while the command loop runs, so a handler called from the loop cannot start a
    // second function inside the first.
    if (AguardandoResposta()) throw ETulkTEFDErro(QStringLiteral("Requisição anterior não concluida"));
    // Added for card and cheque payments only, and not when the caller's restrictions already
    // bring it.
    if (!Restricoes.contains(QLatin1String("{TipoTratamento=4}")) &&
        (Header == QLatin1String("CRT") || Header == QLatin1String("CHQ")) && UsaVersaoAutomacao())
        Restricoes += QStringLiteral("{TipoTratamento=4}");
    fIniciouRequisicao = true;
    const TDateTime quando = DataHoraFiscal();
    const QString data = data8(quando), hora = hora6(quando);
    const QString valor = FormatarNumeroBR(Valor, QStringLiteral(",0.00"));
    // Each function starts with no settled documents. Without this, a number used again would be
    // taken as already settled and FinalizarTransacao would send nothing.
    fDocumentosProcessados.clear();
    GravaLog(QStringLiteral("*** IniciaFuncaoSiTefInterativo. Modalidade: ") + QString::number(Funcao) +
             QStringLiteral(" Valor: ") + valor + QStringLiteral(" Documento: ") + Documento +
             QStringLiteral(" Data: ") + data + QStringLiteral(" Hora: ") + hora + QStringLiteral(" Operador: ") +
             Operador + QStringLiteral(" Restricoes: ") + Restricoes);
    const int sts = xIniciaFuncaoSiTefInterativo(Funcao, codec::toAnsi(valor).constData(),
                                                 codec::toAnsi(Documento).constData(), data.toLatin1().constData(),
                                                 hora.toLatin1().constData(), codec::toAnsi(Operador).constData(),
                                                 codec::toAnsi(Restricoes).constData());
    // Cleared before the 899 fields are written, which would be lost otherwise. From here on the
    // previous function's response is gone.
    Resp().Clear();
    Req().setHeader(Header);
    // Raised even when the library refused the start, so a request ID is not used twice by this
    // client.
    ++fSequencia;
    Req().setID(fSequencia);
    Resp().Conteudo().GravaInformacao(899, 100, Header);
    Resp().Conteudo().GravaInformacao(899, 101, QString::number(fSequencia));
    Resp().Conteudo().GravaInformacao(899, 102, Documento);
    // The amount goes in cents, without a decimal mark: 19.99 is stored as 1999.
    Resp().Conteudo().GravaInformacao(899, 103, QString::number(centavos));
    Resp().TipoGP = gpCliSiTef;
    return sts;
}

void TTulkTEFDCliSiTef::exibirMensagem(TTulkTEFDOperacaoMensagem op, const QString& texto, bool manterTempoMinimo) {
    TEFD().DoExibeMsg(op, texto, manterTempoMinimo);
}

// Each round calls the library, carries out the command it returns and sends the reply in the same
// buffer with the next call. Of `continua`, 0 goes on, 1 goes back a step and -1 gives up. Even
// after giving up, the loop runs until the library itself returns a final status, which is the
// result.
int TTulkTEFDCliSiTef::ContinuarFuncaoSiTef() {
    auto& resp = static_cast<TTulkTEFDRespCliSiTef&>(Resp());
    fIniciouRequisicao = true;
    // Both flags describe this function only, but they outlive the loop: FinalizarTransacao reads
    // them later.
    fReimpressao = fCancelamento = false;
    bool interromper = false;
    // Only the name is forgotten. The previous function's backup may belong to a payment still
    // pending, and its file must not be deleted from here.
    fArqBackUp.clear();
    QString resposta, titulo;
    int continua = 0;
    int sts = kContinua;
    setAguardandoResposta(true);
    QByteArray buffer(kTamBuffer, '\0');
    TTulkTEFD& tefd = TEFD();
    tefd.BloquearMouseTeclado(true);
    // The library's waits (command 23) are reported ended, as every other wait of the component,
    // once it asks for anything else or the function ends.
    bool esperando = false;
    // The mark is lowered before the handler is called, so a handler that throws is not called a
    // second time by the cleanup below.
    auto fimDaEspera = [&] {
        if (!esperando) return;
        esperando = false;
        // The handler may ask for an interruption, but the wait is already over, so its answer is
        // not used.
        bool ignorado = false;
        if (tefd.OnAguardaResp) tefd.OnAguardaResp(QStringLiteral("23"), -1, ignorado);
    };
    // The operator needs mouse and keyboard for menus and fields. The lock comes back even when
    // the handler throws, and the loop's own cleanup then lifts it for good.
    auto desbloqueado = [&](auto&& f) {
        tefd.BloquearMouseTeclado(false);
        try {
            f();
        } catch (...) {
            tefd.BloquearMouseTeclado(true);
            throw;
        }
        tefd.BloquearMouseTeclado(true);
    };
    try {
        do {
            GravaLog(QStringLiteral("ContinuaFuncaoSiTefInterativo, Chamando: Continua = ") +
                     QString::number(continua) + QStringLiteral(" Buffer = ") + resposta);
            int16_t comando = 0, tamMin = 0, tamMax = 0;
            int32_t tipoCampo = 0;
            sts = xContinuaFuncaoSiTefInterativo(&comando, &tipoCampo, &tamMin, &tamMax, buffer.data(), kTamBuffer,
                                                 continua);
            continua = 0;
            // Guarantees an end to the text, whatever the library wrote, before it is read as a
            // zero-terminated string.
            buffer[kTamBuffer - 1] = '\0';
            const QString mensagem = recebido(QByteArray(buffer.constData()));
            resposta.clear();
            // Fresh in each round: a command that asks the operator nothing counts as answered.
            bool voltar = false, digitado = true;
            GravaLog(QStringLiteral("ContinuaFuncaoSiTefInterativo, Retornos: STS = ") + QString::number(sts) +
                     QStringLiteral(" ProximoComando = ") + QString::number(comando) + QStringLiteral(" TipoCampo = ") +
                     QString::number(tipoCampo) + QStringLiteral(" Buffer = ") + mensagem +
                     QStringLiteral(" Tam.Min = ") + QString::number(tamMin) + QStringLiteral(" Tam.Max = ") +
                     QString::number(tamMax));
            if (sts != kContinua || comando != 23) fimDaEspera();
            if (sts != kContinua) {
                GravaLog(QStringLiteral("*** ContinuaFuncaoSiTefInterativo, Finalizando: STS = ") +
                         QString::number(sts));
            } else {
                // CHQ and CNC leave answers ready by field number. They become the initial reply,
                // which a field handler receives and may change, and which a menu choice or a
                // yes/no question replaces.
                if (tipoCampo > 0) {
                    const QString chave = QString::number(tipoCampo);
                    if (valorIndice(fRespostas, chave) >= 0) resposta = valorDe(fRespostas, chave);
                }
                const bool manter = tipoCampo == 5005;
                const QString linhas = traduzirQuebrasLinha(mensagem);
                // The handler gets the library's text and length limits, and replies through the
                // last three arguments: the value, whether anything was entered and whether to go
                // back.
                auto campo = [&](TTulkTEFDCliSiTefOperacaoCampo op) {
                    desbloqueado([&] {
                        OnObtemCampo(mensagem, tamMin, tamMax, tipoCampo, op, resposta, digitado, voltar);
                    });
                };
                switch (comando) {
                case 0:
                    resp.GravaInformacao(tipoCampo, mensagem);
                    switch (tipoCampo) {
                    case 15:
                    case 25:
                    // For these fields the arrival itself is the information, so "True" is stored
                    // whatever text came along; ConteudoToProperty looks for exactly that word in
                    // field 29.
                    case 29: resp.GravaInformacao(tipoCampo, QStringLiteral("True")); break;
                    case 56:
                    case 57:
                    // A reprint leaves nothing to settle, and FinalizarTransacao returns without
                    // calling the library.
                    case 58: fReimpressao = true; break;
                    // FinalizarTransacao confirms a cancellation even when asked to undo it.
                    case 110: fCancelamento = true; break;
                    case 133:
                    // Saved in the middle of the function, as soon as the authorization arrives,
                    // so a crash before the end still leaves a record. When both fields come, the
                    // second backup replaces the first.
                    case 952: fArqBackUp = CopiarResposta(); break;
                    default: break;
                    }
                    break;
                case 1: exibirMensagem(opmExibirMsgOperador, linhas, manter); break;
                case 2: exibirMensagem(opmExibirMsgCliente, linhas, manter); break;
                case 3:
                    exibirMensagem(opmExibirMsgOperador, linhas, manter);
                    exibirMensagem(opmExibirMsgCliente, linhas, manter);
                    break;
                // The title comes ahead of its menu and is kept for command 21 until command 14
                // clears it.
                case 4: titulo = mensagem; break;
                case 11: exibirMensagem(opmRemoverMsgOperador, QString(), false); break;
                case 12: exibirMensagem(opmRemoverMsgCliente, QString(), false); break;
                case 13:
                    exibirMensagem(opmRemoverMsgOperador, QString(), false);
                    exibirMensagem(opmRemoverMsgCliente, QString(), false);
                    break;
                case 14: titulo.clear(); break;
                case 20: {
                    const int r = tefd.DoExibeMsg(opmYesNo, mensagem.isEmpty() ? QStringLiteral("CONFIRMA ?") : mensagem);
                    // The library expects 0 for yes and 1 for no.
                    resposta = r == mrYes ? QStringLiteral("0") : QStringLiteral("1");
                    // An interruption asked for during a wait outlasts the round and would go on
                    // sending -1; a "no" to this question withdraws it.
                    if (tipoCampo == 5013 && resposta == QLatin1String("1")) interromper = false;
                    break;
                }
                case 21: {
                    // Options come as "1:Credit;2:Debit": picking the second, index 1, replies
                    // with 2, the text before the colon. An option with no colon gives an empty
                    // reply.
                    const QStringList opcoes = mensagem.split(QLatin1Char(';'));
                    int item = -1;
                    desbloqueado([&] { OnExibeMenu(titulo, opcoes, item, voltar); });
                    if (!voltar) {
                        if (item >= 0 && item < opcoes.size()) {
                            const QString& op = opcoes[item];
                            const int p = op.indexOf(QLatin1Char(':'));
                            resposta = p < 0 ? QString() : op.left(p);
                        } else {
                            // An index outside the list, such as the initial -1, means that
                            // nothing was chosen, and the function is given up.
                            digitado = false;
                        }
                    }
                    break;
                }
                case 22:
                    tefd.DoExibeMsg(opmOK, mensagem.isEmpty() ? QStringLiteral("PRESSIONE <ENTER>") : mensagem);
                    break;
                case 23:
                    // Asked anew at each wait, so an earlier request to interrupt does not carry
                    // over into this one.
                    interromper = false;
                    esperando = true;
                    if (tefd.OnAguardaResp) tefd.OnAguardaResp(QStringLiteral("23"), 0, interromper);
                    break;
                case 30:
                    campo(tcString);
                    // What was entered is also kept in the response under its field number, where
                    // ConteudoToProperty finds it.
                    resp.GravaInformacao(tipoCampo, resposta);
                    break;
                case 31: campo(tcCMC7); break;
                case 34:
                    campo(tcDouble);
                    // Takes a dot or a comma as the decimal mark: 12.5 is sent as 12,50. Text that
                    // is not a number is sent as 0,00.
                    resposta = FormatarNumeroBR(
                        TextoParaNumeroOuPadrao(QString(resposta).replace(QLatin1Char('.'), QLatin1Char(',')), 0),
                        QStringLiteral(",0.00"));
                    break;
                case 35: campo(tcBarCode); break;
                default: break;
                }
            }
            // Going back wins over giving up when both are asked for in the same round.
            continua = voltar ? 1 : (!digitado || interromper) ? -1 : 0;
            // When the operator goes back or enters nothing, the messages on both displays no
            // longer apply.
            if ((voltar && sts == kContinua) || !digitado) {
                exibirMensagem(opmRemoverMsgOperador, QString(), false);
                exibirMensagem(opmRemoverMsgCliente, QString(), false);
            }
            // An answer that does not fit the library's buffer is cut to it.
            const QByteArray bytes = codec::toAnsi(resposta).left(kTamBuffer - 1);
            // The whole buffer is zeroed, so a short reply is not followed by the rest of a longer
            // message.
            buffer.fill('\0');
            std::copy(bytes.begin(), bytes.end(), buffer.begin());
        } while (sts == kContinua);
    } catch (...) {
        // An error from the wait handler must neither hide the original one nor skip the cleanup
        // that follows.
        try {
            fimDaEspera();
        } catch (...) {
        }
        // A function that broke off leaves no backup, no lock and no waiting flag behind; with the
        // flag still up, no other function could start.
        apagarBackupDaFuncao();
        tefd.BloquearMouseTeclado(false);
        Resp().ConteudoToProperty();
        setAguardandoResposta(false);
        throw;
    }
    // An approved function's backup stays until the backup of its success step replaces it.
    if (sts != 0) apagarBackupDaFuncao();
    tefd.BloquearMouseTeclado(false);
    if (LogDebug) GravaLog(codec::fromAnsi(Resp().Conteudo().Texto()));
    // Has to run before the callers go on: they decide by the voucher's line count and the amounts
    // it works out.
    Resp().ConteudoToProperty();
    setAguardandoResposta(false);
    return sts;
}

// Only tells the operator; the result of the operation does not change. Status -5 is passed over
// in silence, as is everything when ExibirErroRetorno is off.
void TTulkTEFDCliSiTef::TratarRetornoSiTef(int Sts) {
    if (!ExibirErroRetorno || Sts == 0 || Sts == -5) return;
    QString msg;
    switch (Sts) {
    case -1: msg = QStringLiteral("Módulo não inicializado"); break;
    case -2: msg = QStringLiteral("Operação cancelada pelo operador"); break;
    case -3: msg = QStringLiteral("Fornecido um código de função inválido"); break;
    case -4: msg = QStringLiteral("Falta de memória para rodar a função"); break;
    case -6: msg = QStringLiteral("Operação cancelada pelo usuário"); break;
    case -40: msg = QStringLiteral("Transação negada pelo SiTef"); break;
    case -43: msg = QStringLiteral("Falha no pinpad"); break;
    case -50: msg = QStringLiteral("Transação não segura"); break;
    case -100: msg = QStringLiteral("Erro interno do módulo"); break;
    // Other negative codes are errors of the library itself, positive ones a refusal: 51 shows
    // "Negada pelo autorizador (51)".
    default:
        msg = Sts < 0 ? QStringLiteral("Erros detectados internamente pela rotina (%1)").arg(Sts)
                      : QStringLiteral("Negada pelo autorizador (%1)").arg(Sts);
    }
    TEFD().DoExibeMsg(opmOK, msg);
}

// The common path of all operations. The loop is entered only when the start returned kContinua; a
// refused start goes straight to the message. True means status 0.
bool TTulkTEFDCliSiTef::executar(int Funcao, const QString& Header, const QString& Restricoes,
                                 const QString& Documento, double Valor) {
    int sts = IniciarFuncaoSiTef(Funcao, Header, Restricoes, Documento, Valor);
    if (sts == kContinua) sts = ContinuarFuncaoSiTef();
    if (sts != 0) TratarRetornoSiTef(sts);
    return sts == 0;
}

void TTulkTEFDCliSiTef::ATV() {
    if (executar(OperacaoATV, QStringLiteral("ATV"), QString(), QString(), 0)) ProcessarResposta();
}

bool TTulkTEFDCliSiTef::ADM() {
    const bool ok = executar(OperacaoADM, QStringLiteral("ADM"), Restricoes, QString(), 0);
    if (ok) ProcessarResposta();
    return ok;
}

// True says that the card was approved, not that the payment stayed in the sale:
// ProcessarRespostaPagamento may still undo it, and its result is not looked at here.
bool TTulkTEFDCliSiTef::CRT(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado, int) {
    // An amount of 0 skips the check against the sale.
    if (Valor != 0) ValidarValorPagamento(Valor);
    // If this is empty too, IniciarFuncaoSiTef makes up a number from the time.
    const QString doc = DocumentoVinculado.isEmpty() ? fDocumentoFiscal : DocumentoVinculado;
    const bool ok = executar(OperacaoCRT, QStringLiteral("CRT"),
                             Restricoes.isEmpty() ? QStringLiteral("[10]") : Restricoes, doc, Valor);
    if (ok) ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return ok;
}

// The cheque's data is handed over as ready answers by field number, so the operator only has to
// fill in or confirm what the library asks.
bool TTulkTEFDCliSiTef::CHQ(double Valor, const QString& IndiceFPG_ECF, const QString& DocumentoVinculado,
                            const QString& CMC7, char TipoPessoa, const QString& DocumentoPessoa,
                            TDateTime DataCheque, const QString& Banco, const QString& Agencia,
                            const QString& AgenciaDC, const QString& Conta, const QString& ContaDC,
                            const QString& Cheque, const QString& ChequeDC, const QString& Compensacao) {
    if (!DocumentoVinculado.isEmpty() && Valor != 0) ValidarValorPagamento(Valor);
    fRespostas.clear();
    definirValor(fRespostas, QStringLiteral("501"), TipoPessoa == 'J' ? QStringLiteral("1") : QStringLiteral("0"));
    if (!DocumentoPessoa.trimmed().isEmpty())
        definirValor(fRespostas, QStringLiteral("502"), ApenasDigitos(DocumentoPessoa.trimmed()));
    // A date of 0 means none was given; the field then has no ready answer and is left to the
    // operator.
    if (DataCheque != 0)
        definirValor(fRespostas, QStringLiteral("506"),
                     formatDateTimeMask(DataCheque, QStringLiteral("ddmmyyyy"), '/', ':'));
    // A CMC7 line that was read goes whole after "1:". Otherwise "0:" is followed by 29 digits in
    // fixed widths, 3+3+4+1+10+1+6+1, with no separators, so each part has to be padded and cut
    // exactly.
    definirValor(fRespostas, QStringLiteral("517"),
                 !CMC7.isEmpty() ? QStringLiteral("1:") + CMC7
                                 : QStringLiteral("0:") + digitos(Compensacao, 3) + digitos(Banco, 3) +
                                       digitos(Agencia, 4) + digitos(AgenciaDC, 1) + digitos(Conta, 10) +
                                       digitos(ContaDC, 1) + digitos(Cheque, 6) + digitos(ChequeDC, 1));
    const QString doc = DocumentoVinculado.isEmpty() ? fDocumentoFiscal : DocumentoVinculado;
    const bool ok = executar(OperacaoCHQ, QStringLiteral("CHQ"),
                             Restricoes.isEmpty() ? QStringLiteral("[15;25]") : Restricoes, doc, Valor);
    if (ok) ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return ok;
}

// The values are copied first: starting the function clears the response they come from.
bool TTulkTEFDCliSiTef::CNC() {
    const TTulkTEFDRespDados r = Resp();
    return CNC(r.Rede, r.NSU, r.DataHoraTransacaoComprovante, r.ValorTotal);
}

bool TTulkTEFDCliSiTef::CNC(const QString&, const QString& NSU, TDateTime DataHoraTransacao, double Valor) {
    fRespostas.clear();
    // Uses the regional decimal mark and no thousands separator. The same text answers both amount
    // fields below.
    const QString valor = formatNumberMask(Valor, QStringLiteral("0.00"), regionalSettings().decimalSeparator, QChar());
    definirValor(fRespostas, QStringLiteral("146"), valor);
    definirValor(fRespostas, QStringLiteral("147"), valor);
    definirValor(fRespostas, QStringLiteral("515"),
                 formatDateTimeMask(DataHoraTransacao, QStringLiteral("ddmmyyyy"), '/', ':'));
    definirValor(fRespostas, QStringLiteral("516"), NSU);
    // Started with amount 0: the value to cancel travels only in the ready answers, along with the
    // original date and NSU.
    const bool ok = executar(OperacaoCNC, QStringLiteral("CNC"), QString(), QString(), 0);
    if (ok) ProcessarResposta();
    return ok;
}

// Handled as a report: its voucher is printed, but it does not join the sale's payments.
bool TTulkTEFDCliSiTef::PRE(double Valor, const QString&, int) {
    const bool ok = executar(OperacaoPRE, QStringLiteral("PRE"), Restricoes, QString(), Valor);
    if (ok) ProcessarResposta();
    return ok;
}

// The document number alone identifies what is settled; network, NSU and the finalization code are
// not used.
void TTulkTEFDCliSiTef::CNF(const QString&, const QString&, const QString&, const QString& DocumentoVinculado) {
    FinalizarTransacao(true, DocumentoVinculado);
}

void TTulkTEFDCliSiTef::NCN(const QString&, const QString&, const QString&, double, const QString& DocumentoVinculado) {
    FinalizarTransacao(false, DocumentoVinculado);
}

// Settles a document at most once per function and drops the ready answers, so they do not leak
// into the next one.
void TTulkTEFDCliSiTef::FinalizarTransacao(bool Confirma, const QString& DocumentoVinculado) {
    fRespostas.clear();
    fIniciouRequisicao = false;
    // Checked before the library is required, so settling a reprint or an already settled document
    // does nothing even with the library unloaded.
    if (fReimpressao || fDocumentosProcessados.contains(DocumentoVinculado + QLatin1Char('|'))) return;
    if (!xFinalizaTransacaoSiTefInterativo) throw ETulkTEFDErro(QStringLiteral("CliSiTEF não inicializado"));
    fDocumentosProcessados += DocumentoVinculado + QLatin1Char('|');
    // A cancellation goes out as confirmed even through NCN, and the message below then asks for a
    // reprint instead of saying that nothing was done.
    const int16_t confirma = (Confirma || fCancelamento) ? 1 : 0;
    const TDateTime agora = Now();
    const QString data = data8(agora), hora = hora6(agora);
    GravaLog(QStringLiteral("*** FinalizaTransacaoSiTefInterativo. Confirma: ") +
             (Confirma ? QStringLiteral("SIM") : QStringLiteral("NAO")) + QStringLiteral(" Documento: ") +
             DocumentoVinculado + QStringLiteral(" Data: ") + data + QStringLiteral(" Hora: ") + hora);
    xFinalizaTransacaoSiTefInterativo(confirma, codec::toAnsi(DocumentoVinculado).constData(),
                                      data.toLatin1().constData(), hora.toLatin1().constData());
    // Confirming is silent; only an undo has something to tell the operator.
    if (Confirma) return;
    if (fCancelamento) {
        TEFD().DoExibeMsg(opmOK, QStringLiteral("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n%1\r\n"
                                                "(Para Cielo utilizar os 6 últimos dígitos.)")
                                     .arg(Resp().NSU));
    } else {
        QChar estado = QLatin1Char('O');
        try {
            estado = TEFD().EstadoECF();
        } catch (const Exception&) {
            // When the printer cannot be asked, it counts as state O, and the message does not
            // mention a coupon to hold back. The notice must come out in any case.
            estado = QLatin1Char('O');
        }
        TEFD().DoExibeMsg(opmOK, estado == QLatin1Char('O')
                                     ? QStringLiteral("Transação não efetuada.")
                                     : QStringLiteral("Transação não efetuada.\r\nFavor reter o Cupom"));
    }
}

// The function's earlier backup is replaced in one step, never deleted first: until the new
// one is on the disk it is the only record of the approval.
QString TTulkTEFDCliSiTef::CopiarResposta() {
    // The name is taken out first: if saving fails with an exception, apagarBackupDaFuncao finds
    // no name and the earlier file survives.
    const QString anterior = std::exchange(fArqBackUp, QString()).trimmed();
    if (!anterior.isEmpty() && tef::fileSystem().exists(anterior)) return salvarBackup(anterior);
    return TTulkTEFDClass::CopiarResposta();
}

// Emptying the name makes a second call harmless, and a file already gone is not an error.
void TTulkTEFDCliSiTef::apagarBackupDaFuncao() {
    const QString arquivo = std::exchange(fArqBackUp, QString());
    if (!arquivo.isEmpty() && tef::fileSystem().exists(arquivo)) tef::fileSystem().remove(arquivo);
}

// Ends the functions that are not payments of the sale: prints their voucher, if there is one, and
// leaves the sale as it was.
void TTulkTEFDCliSiTef::ProcessarResposta() {
    GravaLog(Name() + QStringLiteral(" ProcessarResposta: ") + Req().Header());
    TEFD().setEstadoResp(respProcessando);
    // Without a voucher, or without backups, nothing replaces the command loop's backup.
    if (Resp().QtdLinhasComprovante <= 0 || !SalvarBackups) apagarBackupDaFuncao();
    if (Resp().QtdLinhasComprovante <= 0) return;
    // The report goes through the pending list alone; the sale's earlier cards wait aside.
    TTulkTEFDRespostasPendentes& pendentes = TEFD().RespostasPendentes();
    std::vector<std::unique_ptr<TTulkTEFDResp>> daVenda = pendentes.Retirar();
    // Drops the report and puts the sale's payments back in their order. It must run on both ways
    // out, or the sale would lose the cards already approved.
    auto restaurar = [&] {
        pendentes.Clear();
        for (auto& r : daVenda) pendentes.Add(std::move(r));
    };
    // The list owns its items, so it gets a copy, and Resp() stays with the client.
    auto copia = std::make_unique<TTulkTEFDRespCliSiTef>();
    copia->Assign(Resp());
    pendentes.Add(std::move(copia));
    try {
        ImprimirRelatorio();
        // At this point the handler finds only the report in the list, not the sale's cards.
        if (TEFD().OnDepoisConfirmarTransacoes) TEFD().OnDepoisConfirmarTransacoes(pendentes);
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

// Returns true on every path that does not throw: by now the card is approved, and what can still
// fail is registering it in the sale.
bool TTulkTEFDCliSiTef::ProcessarRespostaPagamento(const QString& IndiceFPG_ECF, double Valor) {
    TTulkTEFD& tefd = TEFD();
    // Set before the backup is made, so that the saved copy also knows its payment method.
    Resp().setIndiceFPG_ECF(IndiceFPG_ECF);
    CopiarRespostaOuDesfazer();
    TTulkTEFDRespostasPendentes& pendentes = tefd.RespostasPendentes();
    auto nova = std::make_unique<TTulkTEFDRespCliSiTef>();
    nova->Assign(Resp());
    // The list takes over ownership; this pointer is only for marking the item and must not be
    // used once the pending transactions are cancelled.
    TTulkTEFDResp* pendente = nova.get();
    pendentes.Add(std::move(nova));
    if (tefd.AutoEfetuarPagamento()) {
        bool feito = false;
        try {
            for (;;) {
                try {
                    tefd.ECFPagamento(IndiceFPG_ECF, Valor);
                    // Lowered only after the ECF took the payment, so a retry does not subtract
                    // twice. With 100.00 due, a card of 60.00 leaves 40.00.
                    pendentes.setSaldoAPagar(ArredondarTEF(pendentes.SaldoAPagar() - Valor));
                    pendente->setOrdemPagamento(pendentes.Count() + 1);
                    feito = true;
                    break;
                } catch (const ETulkTEFDECF&) {
                    // Only printer errors can be tried again; any other exception goes to the
                    // outer handler, which undoes the pending transactions.
                    if (tefd.DoExibeMsg(opmYesNo, QStringLiteral("Erro na impressão.\r\nDeseja tentar novamente ?")) !=
                        mrYes) {
                        // A printer that fails here as well must not keep the pending transactions
                        // from being cancelled below.
                        try {
                            tefd.ComandarECF(opeCancelaCupom);
                        } catch (...) {
                        }
                        break;
                    }
                }
            }
        } catch (...) {
            tefd.CancelarTransacoesPendentes();
            throw;
        }
        // The operator gave up on the printer: every pending card of the sale is undone, not just
        // this one, since the coupon they belong to is being cancelled.
        if (!feito) {
            tefd.CancelarTransacoesPendentes();
            return true;
        }
    }
    // Once nothing is left to pay, the coupon is closed first and the card vouchers are printed
    // after it.
    if (pendentes.SaldoRestante() <= 0 && tefd.AutoFinalizarCupom()) {
        tefd.FinalizarCupom();
        tefd.ImprimirTransacoesPendentes();
    }
    return true;
}

// Registers two things: how to create the client, and which response class to use for this manager
// when there is no client's Resp() at hand, as with saved responses.
void RegistrarTEFDCliSiTef() {
    TTulkTEFD::RegistrarCliente(gpCliSiTef, [](TTulkTEFD* owner) { return new TTulkTEFDCliSiTef(owner); });
    RegistrarClasseResposta(gpCliSiTef, [] { return std::make_unique<TTulkTEFDRespCliSiTef>(); });
}

namespace {
// Registers while the program loads, so no explicit call is needed. The constant's value itself
// has no use.
const bool registrado = (RegistrarTEFDCliSiTef(), true);
}
