#include "fiscal/util/qznAuxiliar.h"
#include "fiscal/util/TulkUtil.h"
#include "fiscal/util/TulkValidador.h"
#include "platform/Exception.h"
#include <array>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

constexpr std::array<const char*, 3> kModos = {"tzSistema", "tzQZN", "tzManual"};

struct Uf {
    int codigo;
    const char* sigla;
};
constexpr Uf kUfs[] = {
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"},
    {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"},
    {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"},
    {35, "SP"}, {28, "SE"}, {17, "TO"}, {90, "DF"}, {91, "DF"},
};

bool contemLista(const char* lista, const QString& uf)
{
    return QString::fromLatin1(lista).contains(u'.' + uf + u'.');
}

int valorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

[[noreturn]] void erroInteiro(const QString& texto)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
}

}  // namespace

const EnumInfo& EnumTraits<TTimeZoneModoDeteccao>::info()
{
    static const EnumInfo info{"TTimeZoneModoDeteccao", kModos};
    return info;
}

TTimeZoneConf& FusoHorarioGlobal()
{
    static const std::unique_ptr<TTimeZoneConf> global = std::make_unique<TTimeZoneConf>();
    return *global;
}

QString SiglaDaUFPorCodigo(int codigo)
{
    for (const Uf& uf : kUfs)
        if (uf.codigo == codigo)
            return QString::fromLatin1(uf.sigla);
    return {};
}

bool CodigoUFValido(int codigo)
{
    return !SiglaDaUFPorCodigo(codigo).isEmpty();
}

QString ZerosAEsquerda(int numero, int largura)
{
    if (largura <= 0)
        return {};
    // The fill goes through CompletarEsquerda, which refuses widths no text could need.
    const QString texto = QString::number(numero);
    return texto.size() >= largura ? texto.right(largura) : CompletarEsquerda(texto, largura, u'0');
}

QString DataHoraParaTextoXML(TDateTime dataHora)
{
    // A document's date goes into its QR code: one that has none is a failure, not a text.
    if (!IsDateTimeInRange(dataHora))
        throw EConvertError(QStringLiteral("Data e hora inválida"));
    int y, m, d, h, n, s, ms;
    DecodeDateTime(dataHora, y, m, d, h, n, s, ms);
    return ZerosAEsquerda(y, 4) + u'-' + ZerosAEsquerda(m, 2) + u'-' + ZerosAEsquerda(d, 2) + u'T'
        + ZerosAEsquerda(h, 2) + u':' + ZerosAEsquerda(n, 2) + u':' + ZerosAEsquerda(s, 2);
}

QString FusoHorarioDoSistema()
{
    const int minutos = toQDateTime(Now()).offsetFromUtc() / 60;
    const int absoluto = minutos < 0 ? -minutos : minutos;
    return (minutos < 0 ? QStringLiteral("-") : QStringLiteral("+")) + ZerosAEsquerda(absoluto / 60, 2) + u':'
        + ZerosAEsquerda(absoluto % 60, 2);
}

QString FusoHorarioUTC(const QString& uf, TDateTime momento)
{
    const TTimeZoneConf& conf = FusoHorarioGlobal();
    switch (conf.ModoDeteccao) {
    case tzSistema: return FusoHorarioDoSistema();
    case tzManual: return conf.TimeZoneStr;
    case tzQZN: break;
    }
    const QString estado = (uf.isEmpty() || uf == u"90" || uf == u"91") ? QStringLiteral("DF") : uf;
    if (contemLista(".AM.RR.RO.MT.MS.", estado))
        return VigoraHorarioVerao(estado, momento) ? QStringLiteral("-03:00") : QStringLiteral("-04:00");
    if (contemLista(".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.", estado))
        return VigoraHorarioVerao(estado, momento) ? QStringLiteral("-02:00") : QStringLiteral("-03:00");
    if (contemLista(".AC.", estado))
        return QStringLiteral("-05:00");
    return QStringLiteral("-03:00");
}

TDateTime DomingoDePascoa(int ano)
{
    const int a = (19 * (ano % 19) + 24) % 30;
    const int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
    return a + b < 10 ? EncodeDate(ano, 3, a + b + 22) : EncodeDate(ano, 4, a + b - 9);
}

TDateTime TercaDeCarnaval(int ano)
{
    return DomingoDePascoa(ano) - 47;
}

TDateTime DataTerceiroDomingo(int ano, int mes)
{
    int dia = 1;
    while (dia < 7 && DayOfWeek(EncodeDate(ano, mes, dia)) != 1)
        ++dia;
    return EncodeDate(ano, mes, dia + 14);
}

TDateTime ComecoHorarioVerao(int ano)
{
    return DataTerceiroDomingo(ano, 10);
}

TDateTime TerminoHorarioVerao(int ano)
{
    const TDateTime domingo = DataTerceiroDomingo(ano, 2);
    return domingo == TercaDeCarnaval(ano) - 2 ? domingo + 7 : domingo;
}

bool VigoraHorarioVerao(const QString& uf, TDateTime momento)
{
    int y, m, d;
    DecodeDate(momento, y, m, d);
    if (m >= 10)
        ++y;
    return ComecoHorarioVerao(y - 1) <= momento && momento <= TerminoHorarioVerao(y)
        && contemLista(".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.", uf);
}

bool DigitoChaveAcesso(const QString& chave, int& digito)
{
    static constexpr char kPesos[] = "4329876543298765432987654329876543298765432";
    const QString digitos = ApenasDigitos(chave);
    digito = 0;
    int soma = 0;
    for (int i = 0; i < 43; ++i) {
        if (i >= digitos.size())
            return false;
        soma += (digitos[i].unicode() - u'0') * (kPesos[i] - '0');
    }
    const int resto = soma % 11;
    digito = resto <= 1 ? 0 : 11 - resto;
    return digitos.size() == 43;
}

bool TextoNumerico(const QString& texto)
{
    return EhNumerico(texto);
}

bool AnoMesValido(const QString& anoMes)
{
    if (anoMes.size() != 4 || !TextoNumerico(anoMes))
        return false;
    const int mes = anoMes.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

bool CNPJValido(const QString& cnpj)
{
    return ValidarCNPJ(cnpj).isEmpty();
}

bool ChaveAcessoValida(const QString& chave)
{
    const QString digitos = ApenasDigitos(chave);
    if (digitos.size() != 44)
        return false;
    int digito = 0;
    if (!DigitoChaveAcesso(digitos.left(43), digito) || digito != digitos[43].unicode() - u'0')
        return false;
    return CodigoUFValido(digitos.left(2).toInt()) && AnoMesValido(digitos.mid(2, 4))
        && CNPJValido(digitos.mid(6, 14));
}

QString ModeloDaChave(const QString& chave)
{
    return ChaveAcessoValida(chave) ? ApenasDigitos(chave).mid(20, 2) : QString();
}

int TipoEmissaoDaChave(const QString& chave)
{
    const QString modelo = ModeloDaChave(chave);
    if (modelo != u"55" && modelo != u"65")
        return 0;
    return ApenasDigitos(chave)[34].unicode() - u'0';
}

QString HexParaTexto(const QString& hex)
{
    QString out;
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const QString par = hex.mid(i, 2);
        int valor = 0;
        for (QChar c : par) {
            const int v = valorHex(c);
            if (v < 0)
                erroInteiro(u'$' + par);
            valor = valor * 16 + v;
        }
        out += QChar(valor);
    }
    return out;
}

int HexParaInteiro(const QString& hex)
{
    if (hex.isEmpty())
        erroInteiro(u'$' + hex);
    uint32_t valor = 0;
    for (QChar c : hex) {
        const int v = valorHex(c);
        // Leading zeros are fine; a ninth significant digit overflows.
        if (v < 0 || valor > 0x0FFFFFFFu)
            erroInteiro(u'$' + hex);
        valor = valor * 16 + static_cast<uint32_t>(v);
    }
    return static_cast<int>(valor);
}

namespace {

// The character references "&#x...;" decoded in one pass over the text. A reference is
// read from its "&#x" through the next ";" (or the end), every "&#x" and ";" inside it
// dropped; what it decodes to is read again together with the text that follows it (and
// the two characters before it), as decoding the first reference of the text over and
// over would read it, so a decoded "&" can start a new reference. Each reference gives
// fewer characters than it takes, so the whole runs in time linear in the text.
QString decodificarReferenciasHex(QString texto)
{
    qsizetype r = texto.indexOf(u"&#x");
    if (r < 0)
        return texto;
    QChar* t = texto.data();
    const qsizetype n = texto.size();
    qsizetype w = r;  // [0, w) is decoded text; [r, n) is still to read
    QString hex;
    while (r < n) {
        if (!(t[r] == u'&' && r + 2 < n && t[r + 1] == u'#' && t[r + 2] == u'x')) {
            t[w++] = t[r++];
            continue;
        }
        qsizetype fim = r + 3;
        while (fim < n && t[fim] != u';')
            ++fim;
        hex.clear();
        for (qsizetype i = r + 3; i < fim; ++i) {
            if (t[i] == u'&' && i + 2 < fim && t[i + 1] == u'#' && t[i + 2] == u'x')
                i += 2;
            else
                hex += t[i];
        }
        const QString valor = HexParaTexto(hex);
        r = fim < n ? fim + 1 : n;
        // The result and the last two decoded characters are read again.
        const qsizetype volta = qMin<qsizetype>(w, 2);
        r -= valor.size() + volta;
        for (qsizetype i = 0; i < volta; ++i)
            t[r + i] = t[w - volta + i];
        for (qsizetype i = 0; i < valor.size(); ++i)
            t[r + volta + i] = valor[i];
        w -= volta;
    }
    texto.truncate(w);
    return texto;
}

// The named entities in two passes over the text, each in place: "&amp;" first, then the
// others, which may start at an "&" the first pass gave ("&amp;lt;" is "<"). The same as
// replacing each name in turn over the whole text, without moving the rest of the text at
// every thousand replacements.
QString decodificarEntidades(QString texto, bool apostrofo)
{
    static constexpr std::u16string_view Amp = u"amp;";
    struct Nome {
        std::u16string_view nome;  // after the "&"
        char16_t valor;
    };
    static constexpr Nome Nomes[] = {{u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"#39;", u'\''}, {u"apos;", u'\''}};
    const size_t nomes = apostrofo ? std::size(Nomes) : std::size(Nomes) - 1;
    auto passo = [&texto](auto&& entidade) {
        qsizetype r = texto.indexOf(u'&');
        if (r < 0)
            return;
        QChar* t = texto.data();
        const qsizetype n = texto.size();
        qsizetype w = r;
        while (r < n) {
            if (t[r] == u'&') {
                const std::u16string_view resto(reinterpret_cast<const char16_t*>(t + r + 1), size_t(n - r - 1));
                char16_t valor = 0;
                if (const qsizetype tamanho = entidade(resto, valor)) {
                    t[w++] = QChar(valor);
                    r += 1 + tamanho;
                    continue;
                }
            }
            t[w++] = t[r++];
        }
        texto.truncate(w);
    };
    passo([](std::u16string_view resto, char16_t& valor) -> qsizetype {
        valor = u'&';
        return resto.starts_with(Amp) ? qsizetype(Amp.size()) : 0;
    });
    passo([nomes](std::u16string_view resto, char16_t& valor) -> qsizetype {
        for (size_t i = 0; i < nomes; ++i)
            if (resto.starts_with(Nomes[i].nome)) {
                valor = Nomes[i].valor;
                return qsizetype(Nomes[i].nome.size());
            }
        return 0;
    });
    return trimBlanksAndControls(decodificarReferenciasHex(std::move(texto)));
}

}  // namespace

QString DecodificarEntidadesXML(const QString& texto)
{
    return decodificarEntidades(texto, false);
}

QString DecodificarEntidadesCampoXML(const QString& texto)
{
    return decodificarEntidades(texto, true);
}
