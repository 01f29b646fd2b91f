/*
 * Reads, edits and writes text made of "key = value" lines, and builds requests on top of it.
 * Lines stay in memory as ANSI bytes in sorted order, and writing a field removes the old lines of
 * its key before adding the new one. Reads go through one line object per file, which parses the
 * chosen line into identifier, sequence and value, so a returned reference keeps its content only
 * until the next read. Request setters update a member together with its line. Enum naming and
 * rounding to cents stand beside this.
 */
#include "tef/core/TulkTEFDClass.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "tef/core/TefFiles.h"

#include <algorithm>
#include <cmath>

namespace {

// The blanks belong to the separator, so "a=b" has no key. setLinha skips it with a literal 3,
// which must follow this length.
const QByteArray kSep = " = ";

// The value is the index, so each table must keep the order of its enum; a value outside the table
// comes out as its number.
QString ident(const char* const* names, int count, int value) {
    return value >= 0 && value < count ? QString::fromLatin1(names[value]) : QString::number(value);
}

// The whole trimmed text must be a number: " 12 " gives 12, while "12a" and empty text give 0.
int leadingInt(const QByteArray& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

QString IdentificadorTipo(TTulkTEFDTipo value) {
    static const char* const names[] = {"gpNenhum",   "gpTefDial",   "gpTefDisc",  "gpHiperTef",   "gpCliSiTef",
                                        "gpTefGpu",   "gpVeSPague",  "gpBanese",   "gpTefAuttar",  "gpGoodCard",
                                        "gpFoxWin",   "gpCliDTEF",   "gpPetrocard", "gpCrediShop", "gpTicketCar",
                                        "gpConvCard"};
    return ident(names, 16, value);
}
QString IdentificadorOperacaoMensagem(TTulkTEFDOperacaoMensagem value) {
    static const char* const names[] = {"opmOK",           "opmYesNo",          "opmExibirMsgOperador",
                                        "opmRemoverMsgOperador", "opmExibirMsgCliente", "opmRemoverMsgCliente",
                                        "opmDestaqueVia"};
    return ident(names, 7, value);
}
QString IdentificadorOperacaoECF(TTulkTEFDOperacaoECF value) {
    static const char* const names[] = {"opeAbreGerencial",    "opeFechaGerencial", "opePulaLinhas",
                                        "opeSubTotalizaCupom", "opeFechaCupom",     "opeFechaVinculado",
                                        "opeCancelaCupom",     "opeImprimePagamentos"};
    return ident(names, 8, value);
}
QString IdentificadorTipoRelatorio(TTulkTEFDTipoRelatorio value) {
    static const char* const names[] = {"trGerencial", "trVinculado"};
    return ident(names, 2, value);
}
QString IdentificadorInfoECF(TTulkTEFDInfoECF value) {
    static const char* const names[] = {"ineSubTotal", "ineEstadoECF", "ineTotalAPagar"};
    return ident(names, 3, value);
}

double ArredondarTEF(double valor) {
    // Through the 15-digit decimal form first, so 0.125 held as 0.12499... still counts as a half.
    const double scaled = std::stod(QString::number(valor * 100, 'g', 15).toStdString());
    // In the default rounding mode an exact half goes to the even cent: 0.125 gives 12.5, then 12,
    // so 0.12, while 0.375 gives 37.5, then 38, so 0.38.
    return std::nearbyint(scaled) / 100;
}

// ---- Keys and lines -------------------------------------------------------------------

QString FormatarChaveCampo(int Identificacao, int Sequencia) {
    // Zero padding makes the text order of keys follow their numeric order up to 999: 30 and 1
    // give "030-001".
    const QString seq = QString::number(Sequencia).rightJustified(3, QLatin1Char('0')).left(3);
    return QString::number(Identificacao).rightJustified(3, QLatin1Char('0')) + QLatin1Char('-') + seq;
}

QString TTulkTEFDLinha::Chave() const {
    if (!fLinha.isEmpty()) {
        // The added blank lets a line that ends in " =", with its last blank lost, still show its
        // separator.
        const qsizetype p = (fLinha + ' ').indexOf(kSep);
        return p < 0 ? QString() : codec::fromAnsi(fLinha.left(p));
    }
    if (fIdentificacao != 0) return FormatarChaveCampo(fIdentificacao, fSequencia);
    return {};
}

QByteArray TTulkTEFDLinha::Linha() const {
    if (!fLinha.isEmpty()) return fLinha;
    if (fIdentificacao != 0) return codec::toAnsi(Chave()) + kSep + codec::toAnsi(fInformacao.AsString());
    return {};
}

void TTulkTEFDLinha::setLinha(const QByteArray& value) {
    if (value == fLinha) return;
    fLinha = value;
    const QByteArray padded = value + ' ';
    const qsizetype p = padded.indexOf(kSep);
    // Text without a separator stays available as a raw line, but with identifier 0, sequence 0
    // and an empty value.
    if (p < 0) {
        fInformacao.setAsString(QString());
        fIdentificacao = 0;
        fSequencia = 0;
        return;
    }
    const QByteArray key = value.left(p);
    // A separator matched through the added blank ends past the real text: "001-000 =" has 9 bytes
    // and p + 3 is 10, so the value is empty.
    const QByteArray info = p + 3 <= value.size() ? value.mid(p + 3) : QByteArray();
    qsizetype d = key.indexOf('-') + 1;  // 1-based, 0 when absent
    // Identifiers take at least three characters. "001-000" gives d = 4, so "001" and "000";
    // "1000-001" gives d = 5, so "1000" and "001".
    if (d < 5) d = 4;
    fIdentificacao = static_cast<int16_t>(leadingInt(key.left(d - 1)));
    fSequencia = static_cast<int16_t>(leadingInt(key.mid(d, 3)));
    fInformacao.setAsString(codec::fromAnsi(info));
}

// ---- Files ----------------------------------------------------------------------------

TTulkTEFDLinha& TTulkTEFDArquivo::Linha(int Index) {
    fLinha.setLinha(fLines.at(Index));
    return fLinha;
}

int TTulkTEFDArquivo::findKey(const QString& key) const {
    // Including the separator makes the match cover the whole key, not just its beginning.
    const QByteArray prefix = codec::toAnsi(key) + kSep;
    for (int i = 0; i < fLines.size(); ++i)
        if (fLines.at(i).startsWith(prefix)) return i;
    return -1;
}

void TTulkTEFDArquivo::AdicionaLinha(const QByteArray& line) {
    const QString text = codec::fromAnsi(line);
    auto less = [](const QByteArray& a, const QString& b) {
        return codec::fromAnsi(a).compare(b, Qt::CaseInsensitive) < 0;
    };
    const auto it = std::lower_bound(fLines.begin(), fLines.end(), text, less);
    // The whole line is compared, ignoring case: an equal line is dropped, while the same key with
    // another value is kept as a second line. The binary search needs the list sorted, so
    // insertions have to go through here.
    if (it != fLines.end() && codec::fromAnsi(*it).compare(text, Qt::CaseInsensitive) == 0) return;
    fLines.insert(it, line);
}

// A line break inside a value would come back from LeArquivo as a separate line; each CR or LF
// becomes one blank, so a CRLF leaves two.
QString ValorEmUmaLinha(QString valor) {
    valor.replace(QLatin1Char('\r'), QLatin1Char(' '));
    valor.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return valor;
}

void TTulkTEFDArquivo::GravaInformacao(const QString& Chave, const QString& Informacao) {
    // A loaded file may hold several lines with this key, so the search repeats until none is
    // left. An empty value therefore deletes the field.
    for (int i = findKey(Chave); i >= 0; i = findKey(Chave)) fLines.removeAt(i);
    if (!Informacao.isEmpty()) AdicionaLinha(codec::toAnsi(Chave) + kSep + codec::toAnsi(ValorEmUmaLinha(Informacao)));
}
void TTulkTEFDArquivo::GravaInformacao(const QString& Chave, const TTulkInformacao& Informacao) {
    GravaInformacao(Chave, Informacao.AsString());
}
void TTulkTEFDArquivo::GravaInformacao(int Identificacao, int Sequencia, const QString& Informacao) {
    GravaInformacao(FormatarChaveCampo(Identificacao, Sequencia), Informacao);
}
void TTulkTEFDArquivo::GravaInformacao(int Identificacao, int Sequencia, const TTulkInformacao& Informacao) {
    GravaInformacao(FormatarChaveCampo(Identificacao, Sequencia), Informacao.AsString());
}

int TTulkTEFDArquivo::AchaIndiceLinha(int Identificacao, int Sequencia) const {
    return findKey(FormatarChaveCampo(Identificacao, Sequencia));
}

TTulkTEFDLinha& TTulkTEFDArquivo::LeLinha(int Identificacao, int Sequencia) {
    const QString key = FormatarChaveCampo(Identificacao, Sequencia);
    const int i = findKey(key);
    // An absent field reads as a blank value under the requested key, without being added to the
    // list; AchaIndiceLinha tells absence apart by returning -1.
    fLinha.setLinha(i >= 0 ? fLines.at(i) : codec::toAnsi(key) + " =  ");
    return fLinha;
}

TTulkInformacao& TTulkTEFDArquivo::LeInformacao(int Identificacao, int Sequencia) {
    return LeLinha(Identificacao, Sequencia).Informacao();
}

QByteArray TTulkTEFDArquivo::Texto() const {
    QByteArray text;
    for (const QByteArray& line : fLines) text += line + "\r\n";
    return text;
}

void TTulkTEFDArquivo::GravarArquivo(const QString& NomeArquivo, bool DoFlushToDisk) const {
    if (NomeArquivo.isEmpty()) return;
    tef::FileSystem& files = tef::fileSystem();
    // Empty content does not overwrite an existing file, but it does create a missing one.
    if (fLines.isEmpty() && files.exists(NomeArquivo)) return;
    files.write(NomeArquivo, Texto());
    if (DoFlushToDisk) files.flush(NomeArquivo);  // a failed flush is not reported
}

void TTulkTEFDArquivo::SalvarArquivo(const QString& NomeArquivo) const {
    if (NomeArquivo.isEmpty()) return;
    tef::FileSystem& files = tef::fileSystem();
    if (fLines.isEmpty() && files.exists(NomeArquivo)) return;
    files.save(NomeArquivo, Texto());
}

void TTulkTEFDArquivo::LeArquivo(const QString& NomeArquivo) {
    // Clearing first means a failed read leaves no lines from the previous file.
    Clear();
    QByteArray bytes;
    // A missing file and an unreadable one raise the same exception.
    if (!tef::fileSystem().exists(NomeArquivo) || !tef::fileSystem().read(NomeArquivo, bytes))
        throw ETulkTEFDArquivo(QStringLiteral("Arquivo: \r\n") + NomeArquivo + QStringLiteral("\r\nnão encontrado"));
    const QString text = codec::decodeFileText(bytes);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) ++end;
        AdicionaLinha(codec::toAnsi(QStringView(text).mid(start, end - start)));
        // CRLF counts as one line end, as do a lone CR or LF; without this step each CRLF would
        // add an empty line.
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n')) ++end;
        start = end + 1;
    }
}

// ---- Requests -------------------------------------------------------------------------

void TTulkTEFDReq::setHeader(const QString& v) { setText(0, fHeader, v); }

void TTulkTEFDReq::setID(int v) {
    fID = v;
    // Zero removes the identifier line, since an empty value deletes the field.
    fConteudo.GravaInformacao(1, 0, v == 0 ? QString() : QString::number(v));
}

void TTulkTEFDReq::setDocumentoVinculado(const QString& v) { setText(2, fDocumentoVinculado, ApenasDigitos(v)); }

void TTulkTEFDReq::setValorTotal(double v) {
    fValorTotal = v;
    fInfo.setAsFloat(v);
    fConteudo.GravaInformacao(3, 0, fInfo);
}

void TTulkTEFDReq::setMoeda(int v) {
    fMoeda = v;
    // Unlike the ID, a zero here is written as "0".
    fConteudo.GravaInformacao(4, 0, QString::number(v));
}

void TTulkTEFDReq::setTipoPessoa(char v) {
    fTipoPessoa = v;
    fConteudo.GravaInformacao(6, 0, codec::fromAnsi(QByteArray(1, v)));
}

void TTulkTEFDReq::setDataCheque(TDateTime v) {
    fDataCheque = v;
    fInfo.setAsDate(v);
    fConteudo.GravaInformacao(8, 0, fInfo);
}

void TTulkTEFDReq::setNSU(const QString& v) { setText(12, fNSU, trimBlanksAndControls(v)); }

void TTulkTEFDReq::setDataHoraTransacaoComprovante(TDateTime v) {
    fDataHoraTransacaoComprovante = v;
    fInfo.setAsDate(v);
    fConteudo.GravaInformacao(22, 0, fInfo);
    fInfo.setAsTime(v);
    // One date-time fills two fields, 022-000 with the date and 023-000 with the time; a zero
    // value removes the time line.
    fConteudo.GravaInformacao(23, 0, v == 0 ? QString() : fInfo.AsString());
}

void TTulkTEFDReq::Clear() {
    fConteudo.Clear();
    fID = 0;
    fHeader.clear();
}
