/*
 * Turns the numbered lines of a payment response file into typed properties, and keeps the list of
 * responses still open on a sale. A response holds its raw lines in fConteudo, and
 * ConteudoToProperty derives the properties from them, so reading a file and copying a response
 * both end in that call. The program's own state is stored in the same lines under field 899,
 * which lets it survive a round trip through the file. Response objects come from a factory table
 * keyed by manager type, and the pending list owns them and computes the balance from their
 * amounts.
 */
#include "tef/core/TulkTEFDClass.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"

#include <algorithm>
#include <map>

// ---- Responses ------------------------------------------------------------------------

void TTulkTEFDResp::setArqBackup(const QString& v) { fArqBackup = trimBlanksAndControls(v); }

void TTulkTEFDResp::setIndiceFPG_ECF(const QString& v) {
    fIndiceFPG_ECF = v;
    fConteudo.GravaInformacao(899, 2, v);
}

void TTulkTEFDResp::setCNFEnviado(bool v) {
    fCNFEnviado = v;
    fConteudo.GravaInformacao(899, 1, v ? QStringLiteral("S") : QStringLiteral("N"));
}

void TTulkTEFDResp::setOrdemPagamento(int v) {
    fOrdemPagamento = v;
    fConteudo.GravaInformacao(899, 3, QString::number(v));
}

// Reads straight from the raw lines, so the value is current even if nothing has been decoded
// since it was written. A missing line gives a null string.
QString TTulkTEFDResp::campoProprio(int sequencia) const {
    const int i = fConteudo.AchaIndiceLinha(899, sequencia);
    if (i < 0) return QString();
    const QByteArray& linha = fConteudo.Linhas().at(i);
    // Takes what follows the first " = "; the 3 is the length of that separator. A value that
    // contains " = " itself stays whole.
    return codec::fromAnsi(linha.mid(linha.indexOf(" = ") + 3)).trimmed();
}

QString TTulkTEFDResp::ConfirmacaoEmCurso() const { return campoProprio(4).toUpper(); }

// Empties the response for reuse but keeps TipoGP, which CriarResposta sets just once, when the
// object is made.
void TTulkTEFDResp::Clear() {
    const TTulkTEFDTipo tipo = TipoGP;
    // Assigning a fresh data part resets all its fields at once, so a field added to
    // TTulkTEFDRespDados needs no line here. Members outside it must be cleared one by one below.
    static_cast<TTulkTEFDRespDados&>(*this) = TTulkTEFDRespDados();
    fConteudo.Clear();
    Parcelas.clear();
    CorrespBancarios.clear();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    NFCeSAT.Clear();
    ViaClienteReduzida = false;
    ArqRespPendente.clear();
    fArqBackup.clear();
    // These members are reset directly, because their setters would write 899 lines into the
    // content just emptied.
    fIndiceFPG_ECF.clear();
    fCNFEnviado = false;
    fOrdemPagamento = 0;
    TipoGP = tipo;
}

void TTulkTEFDResp::LeArquivo(const QString& NomeArquivo) {
    // The decoder sets most properties only when their line is present, so without this a value
    // from the previous file would remain.
    Clear();
    fConteudo.LeArquivo(NomeArquivo);
    ConteudoToProperty();
}

// Copies the raw lines and decodes them again instead of copying each property. What does not come
// from the lines is copied afterwards.
void TTulkTEFDResp::Assign(const TTulkTEFDResp& Source) {
    fConteudo.Assign(Source.fConteudo);
    ConteudoToProperty();
    fArqBackup = Source.fArqBackup;
    TipoGP = Source.TipoGP;
    ViaClienteReduzida = Source.ViaClienteReduzida;
}

// ---- The file decoder -----------------------------------------------------------------

namespace {

// Removes at most one quote from each end, each on its own, so a line with just an opening quote
// loses that one. Spaces inside the quotes stay, which keeps receipt columns aligned.
QString semAspas(QString v) {
    if (v.startsWith(QLatin1Char('"'))) v.remove(0, 1);
    if (v.endsWith(QLatin1Char('"'))) v.chop(1);
    return v;
}

}  // namespace

void TTulkTEFDRespTXT::ConteudoToProperty() {
    // Fields 22 and 23 are added to this value, so a second decode without the reset would count
    // date and time twice.
    DataHoraTransacaoComprovante = 0;
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    // These flags record which receipt form the lines seen so far have announced, so the result
    // depends on line order.
    bool doisEmUm = false, reduzida = false, cliente = false, loja = false;
    bool temParcelas = false;
    TTulkTEFDArquivo& c = Conteudo();

    for (int i = 0; i < c.Count(); ++i) {
        TTulkTEFDLinha& l = c.Linha(i);
        const TTulkInformacao& inf = l.Informacao();
        const QString s = inf.AsString();
        const int seq = l.Sequencia();
        switch (l.Identificacao()) {
        case 0: Header = s; break;
        case 1: ID = inf.AsInteger(); break;
        case 2: DocumentoVinculado = s; break;
        case 3: ValorTotal = inf.AsFloat(); break;
        case 4: Moeda = inf.AsInteger(); break;
        case 5: CMC7 = s; break;
        // The explicit blank for an empty value matters: at(0) on an empty byte array is out of
        // range.
        case 6: TipoPessoa = s.isEmpty() ? ' ' : codec::toAnsi(s.left(1)).at(0); break;
        case 7: DocumentoPessoa = s; break;
        case 8: DataCheque = inf.AsDate(); break;
        case 9: StatusTransacao = s; break;
        case 10:
            if (seq == 0) Rede = s;
            else if (seq == 4) BIN = s;
            else if (seq == 5) NFCeSAT.CNPJCredenciadora = s;
            break;
        case 11: TipoTransacao = inf.AsInteger(); break;
        case 12: NSU = s; break;
        case 13: CodigoAutorizacaoTransacao = s; break;
        case 14: NumeroLoteTransacao = inf.AsInteger(); break;
        case 15: DataHoraTransacaoHost = inf.AsTimeStamp(); break;
        case 16: DataHoraTransacaoLocal = inf.AsTimeStamp(); break;
        case 17: {
            TipoParcelamento = inf.AsInteger();
            // 0 means the shop finances the instalments and 1 the card administrator; other values
            // give parcNenhum. Transaction type 40 overrides this after the loop.
            ParceladoPor = TipoParcelamento == 0 ? parcLoja : TipoParcelamento == 1 ? parcADM : parcNenhum;
            break;
        }
        case 18: QtdParcelas = inf.AsInteger(); break;
        // Only notes that instalments exist. Their dates, amounts and numbers are fetched by
        // sequence after the loop, when QtdParcelas is known wherever its line stood.
        case 19: temParcelas = true; break;
        // Date and time arrive in separate fields and are summed, so either may come first.
        case 22: DataHoraTransacaoComprovante += inf.AsDate(); break;
        case 23: DataHoraTransacaoComprovante += inf.AsTime(); break;
        case 24: DataPreDatado = inf.AsDate(); break;
        case 25: NSUTransacaoCancelada = s; break;
        case 26: DataHoraTransacaoCancelada = inf.AsTimeStamp(); break;
        case 27: Finalizacao = s; break;
        case 28: {
            const int n = inf.AsInteger();
            if (!reduzida && !cliente) {
                ImagemComprovante1aVia.clear();
                QtdLinhasComprovante = n;
            }
            if (!loja) ImagemComprovante2aVia.clear();
            if (seq == 1) {
                doisEmUm = true;
                ImagemComprovante1aVia.clear();
                ImagemComprovante2aVia.clear();
                QtdLinhasComprovante = n;
            }
            break;
        }
        case 29: {
            const QString linha = semAspas(s);
            if (doisEmUm) {
                (seq > QtdLinhasComprovante ? ImagemComprovante2aVia : ImagemComprovante1aVia) << linha;
            } else {
                // Without that split each line goes to both copies, except a copy that has its own
                // dedicated lines.
                if (!reduzida && !cliente) ImagemComprovante1aVia << linha;
                if (!loja) ImagemComprovante2aVia << linha;
            }
            break;
        }
        case 30: TextoEspecialOperador = s; break;
        case 31: TextoEspecialCliente = s; break;
        case 32: Autenticacao = s; break;
        case 33: Banco = s; break;
        case 34: Agencia = s; break;
        case 35: AgenciaDC = s; break;
        case 36: Conta = s; break;
        case 37: ContaDC = s; break;
        case 38: Cheque = s; break;
        case 39: ChequeDC = s; break;
        case 40: NomeAdministradora = s; break;
        case 131: Instituicao = s; break;
        case 132: CodigoBandeiraPadrao = s; break;
        case 136: BIN = s; break;
        case 300:
            if (seq == 1) NFCeSAT.DataExpiracao = s;
            else if (seq == 2) NFCeSAT.DonoCartao = s;
            break;
        case 600: NFCeSAT.CNPJCredenciadora = s; break;
        case 601: NFCeSAT.Bandeira = s; break;
        case 602: NFCeSAT.Autorizacao = s; break;
        case 603: NFCeSAT.CodCredenciadora = s; break;
        case 707: ValorOriginal = inf.AsFloat(); break;
        case 708: Saque = inf.AsFloat(); break;
        case 709: Desconto = inf.AsFloat(); break;
        case 710: {
            const int n = inf.AsInteger();
            // Fields 710 and 712 both replace the first copy, one with ViaClienteReduzida set and
            // the other without it, so the two flags are never both true in one decode.
            if (n > 0 && ViaClienteReduzida) {
                reduzida = true;
                ImagemComprovante1aVia.clear();
                QtdLinhasComprovante = n;
            }
            break;
        }
        case 711:
            if (reduzida) ImagemComprovante1aVia << semAspas(s);
            break;
        case 712: {
            const int n = inf.AsInteger();
            if (n >= 1 && !ViaClienteReduzida) {
                cliente = true;
                ImagemComprovante1aVia.clear();
                QtdLinhasComprovante = n;
            }
            break;
        }
        case 713:
            if (cliente) ImagemComprovante1aVia << semAspas(s);
            break;
        case 714:
            // The shop's own copy replaces what the 29 lines had put in the second image, and
            // later 28 and 29 lines leave it alone.
            if (inf.AsInteger() >= 1) {
                loja = true;
                ImagemComprovante2aVia.clear();
            }
            break;
        case 715:
            if (loja) ImagemComprovante2aVia << semAspas(s);
            break;
        case 899:
            switch (seq) {
            case 1: lerCNFEnviado(s.toUpper() == QLatin1String("S")); break;
            case 2: lerIndiceFPG_ECF(s); break;
            case 3: lerOrdemPagamento(inf.AsInteger()); break;
            // Adds to the total that field 3 assigned, so it has to come after it: 100.00 and then
            // 5.00 give 105.00.
            case 103: ValorTotal += inf.AsFloat(); break;
            case 500: IdPagamento = inf.AsInteger(); break;
            case 501: IdRespostaFiscal = inf.AsInteger(); break;
            case 502: SerialPOS = s; break;
            case 503: Estabelecimento = s; break;
            default: break;
            }
            break;
        case 999: Trailer = s; break;
        default: break;
        }
    }

    Parcelas.clear();
    if (temParcelas && QtdParcelas > 0) {
        // A field's sequence holds three digits: a larger count from a broken file would only
        // repeat keys (and could exhaust memory), so it stops at the last one that can exist.
        const int ultima = std::min(QtdParcelas, 999);
        for (int p = 1; p <= ultima; ++p) {
            TTulkTEFDRespParcela parcela;
            parcela.Vencimento = c.LeInformacao(19, p).AsDate();
            parcela.Valor = c.LeInformacao(20, p).AsFloat();
            parcela.NSUParcela = c.LeInformacao(21, p).AsString();
            Parcelas.push_back(parcela);
        }
    }

    // Type 22 is debit and in instalments; type 13 is neither debit nor credit and ends as
    // opOutras.
    Debito = (TipoTransacao >= 20 && TipoTransacao <= 25) || TipoTransacao == 40;
    Credito = TipoTransacao >= 10 && TipoTransacao <= 12;
    switch (TipoTransacao) {
    case 10: case 20: case 23: TipoOperacao = opAvista; break;
    case 11: case 12: case 22: TipoOperacao = opParcelado; break;
    case 21: case 24: case 25:
        TipoOperacao = opPreDatado;
        // Takes sequence 0 explicitly, whereas the loop keeps whichever field 24 line came last.
        DataPreDatado = c.LeInformacao(24, 0).AsDate();
        break;
    case 40:
        TipoOperacao = opParcelado;
        ParceladoPor = parcADM;
        break;
    default: TipoOperacao = opOutras; break;
    }
}

bool TTulkTEFDRespTXT::GetTransacaoAprovada() const {
    const QString status = trimBlanksAndControls(StatusTransacao);
    bool ok = false;
    int v = status.toInt(&ok);
    // toInt() returns 0 on failure, which would read as approved. With -1 a blank or "ABC" status
    // is refused, while "0", "000" and "p1" are approved.
    if (!ok) v = -1;
    return v == 0 || status.toUpper() == QLatin1String("P1");
}

// ---- Response classes -----------------------------------------------------------------

namespace {
std::map<TTulkTEFDTipo, std::function<std::unique_ptr<TTulkTEFDResp>()>>& fabricas() {
    // Built on first use, so a registration made during static initialisation in another source
    // file finds the map ready.
    static std::map<TTulkTEFDTipo, std::function<std::unique_ptr<TTulkTEFDResp>()>> f;
    return f;
}
}  // namespace

std::unique_ptr<TTulkTEFDResp> CriarResposta(TTulkTEFDTipo Tipo) {
    const auto it = fabricas().find(Tipo);
    // A type with no registered class gets the plain text decoder.
    std::unique_ptr<TTulkTEFDResp> r = it != fabricas().end() ? it->second() : std::make_unique<TTulkTEFDRespTXT>();
    r->TipoGP = Tipo;
    return r;
}

void RegistrarClasseResposta(TTulkTEFDTipo Tipo, std::function<std::unique_ptr<TTulkTEFDResp>()> fabrica) {
    // Registering a type again replaces its earlier factory.
    fabricas()[Tipo] = std::move(fabrica);
}

// ---- Pending list ---------------------------------------------------------------------

int TTulkTEFDRespostasPendentes::Add(std::unique_ptr<TTulkTEFDResp> item) {
    fItems.push_back(std::move(item));
    return Count() - 1;
}

// Index must lie between 0 and Count(); Count() itself appends.
void TTulkTEFDRespostasPendentes::Insert(int Index, std::unique_ptr<TTulkTEFDResp> item) {
    fItems.insert(fItems.begin() + Index, std::move(item));
}

// Subtracts just the responses not yet tied to a payment, those with order 0. With 100.00 to pay,
// a response of 60.00 with 10.00 withdrawn and 5.00 discount counts as 55.00 and leaves 45.00.
double TTulkTEFDRespostasPendentes::SaldoRestante() const {
    double pendente = 0;
    for (const auto& r : fItems)
        if (r->OrdemPagamento() == 0) pendente = ArredondarTEF(pendente + r->ValorTotal - r->Saque + r->Desconto);
    return ArredondarTEF(fSaldoAPagar - pendente);
}

double TTulkTEFDRespostasPendentes::TotalPago() const {
    double total = 0;
    // Unlike SaldoRestante, this counts every response whatever its payment order. Rounding at
    // each step keeps binary fractions from piling up.
    for (const auto& r : fItems) total = ArredondarTEF(total + r->ValorTotal - r->Saque);
    return total;
}

double TTulkTEFDRespostasPendentes::TotalDesconto() const {
    double total = 0;
    for (const auto& r : fItems) total = ArredondarTEF(total + r->Desconto);
    // The sign is turned: discounts of 5.00 and 2.00 give -7.00.
    return -total;
}
