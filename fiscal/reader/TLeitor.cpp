#include "fiscal/reader/TLeitor.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "fiscal/reader/ReaderText.h"
#include "fiscal/util/TulkUtil.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/Codec.h"
#include "platform/Exception.h"
#include "platform/RegionalSettings.h"

using reader_text::trimBytes;
using reader_text::trimRight;

LeitorValue LeitorValue::text(const QString& value) {
    LeitorValue v;
    v.kind_ = Kind::Text;
    v.text_ = value;
    return v;
}

LeitorValue LeitorValue::integer(int32_t value) {
    LeitorValue v;
    v.kind_ = Kind::Integer;
    v.int_ = value;
    return v;
}

LeitorValue LeitorValue::number(double value) {
    LeitorValue v;
    v.kind_ = Kind::Double;
    v.double_ = value;
    return v;
}

QString LeitorValue::toString() const {
    switch (kind_) {
    case Kind::Text: return text_;
    case Kind::Integer: return QString::number(int_);
    case Kind::Double: break;
    }
    QString s = QString::number(double_, 'g', 15);
    s.replace(QLatin1Char('.'), regionalSettings().decimalSeparator);
    return s;
}

int32_t LeitorValue::toInt() const {
    switch (kind_) {
    case Kind::Integer: return int_;
    case Kind::Text:
        if (auto v = reader_text::textToInt(text_)) return *v;
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text_));
    case Kind::Double: break;
    }
    const double r = std::nearbyint(double_);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(toString()));
    return static_cast<int32_t>(r);
}

double LeitorValue::toDouble() const {
    switch (kind_) {
    case Kind::Integer: return int_;
    case Kind::Double: return double_;
    case Kind::Text: break;
    }
    return TextoParaNumero(text_);
}

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

QByteArray upperAscii(QByteArrayView text) {
    QByteArray r(text.data(), text.size());
    for (char& c : r) c = upperAscii(c);
    return r;
}

// First position of `needle` (already upper case) in `hay`, comparing ASCII letters
// without regard to case; the same as searching the upper case of `hay`.
qsizetype indexOfUpper(QByteArrayView hay, QByteArrayView needle, qsizetype from = 0) {
    const qsizetype n = needle.size();
    if (n == 0) return -1;
    const char first = needle[0];
    const char* h = hay.data();
    for (qsizetype i = from; i + n <= hay.size(); ++i) {
        if (upperAscii(h[i]) != first) {
            // Tags start with "<", which has no other case: jump to the next one.
            if (first == '<') {
                const void* next = std::memchr(h + i + 1, '<', size_t(hay.size() - i - 1));
                if (!next) return -1;
                i = static_cast<const char*>(next) - h - 1;
            }
            continue;
        }
        qsizetype k = 1;
        while (k < n && upperAscii(h[i + k]) == needle[k]) ++k;
        if (k == n) return i;
    }
    return -1;
}

QByteArray joined(const char* a, QByteArrayView b, const char* c) {
    QByteArray r;
    r.reserve(qsizetype(std::strlen(a)) + b.size() + qsizetype(std::strlen(c)));
    r.append(a).append(b.data(), b.size()).append(c);
    return r;
}

// A number at fixed 1-based positions of a date or time text; the class library's
// integer conversion raises when the characters there are not digits.
int fixedNumber(const QString& content, int from, int length) {
    const QString part = content.mid(from - 1, length);
    if (part.isEmpty()) throw EConvertError(QStringLiteral("'' não é um valor inteiro válido"));
    int v = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(part));
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

}  // namespace

TLeitor::TLeitor() = default;

QByteArray TLeitor::rExtrai(int level, QByteArrayView tagInicio, QByteArrayView tagFim, int item) {
    if (level < 1 || level > MaxNivel)
        throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(level < 1 ? level - 1 : level));
    Nivel[0] = Arquivo;
    const QByteArrayView inicio = trimBytes(tagInicio);
    QByteArrayView fim = trimBytes(tagFim);
    if (fim.isEmpty()) fim = inicio;
    const qsizetype len = fim.size();
    const QByteArray endTag = joined("</", fim, ">");
    const QByteArray endColon = joined("</", fim, ":");

    const QByteArray source = Nivel[level - 1];  // shared, so the view below stays valid
    QByteArrayView text = source;
    Grupo.clear();

    for (int i = 1; i < item; ++i) {
        const qsizetype p = text.indexOf(endTag);
        text = text.sliced(qMin(p + len + 3, text.size()));
    }

    qsizetype a = text.indexOf(endTag);
    if (a < 0) a = text.indexOf(endColon);
    text = text.first(qMin(a + 1 + len + 3, text.size()));

    qsizetype s = text.indexOf(joined("<", inicio, ">"));
    if (s < 0) s = text.indexOf(joined("<", inicio, " "));
    if (s < 0) s = text.indexOf(joined("<", inicio, ":"));
    if (s < 0) return QByteArray();

    text = text.sliced(s);
    qsizetype b = text.indexOf(endTag);
    if (b < 0) b = text.indexOf(endColon);
    const QByteArrayView result = trimRight(text.first(qMin(b + 1 + len + 2, text.size())));
    Nivel[level] = result.toByteArray();
    Grupo = Nivel[level];
    return Grupo;
}

LeitorValue TLeitor::rCampo(TqznTipoCampo kind, QByteArrayView tag, QByteArrayView tagParada) const {
    const QByteArray name = upperAscii(trimBytes(tag));
    const QByteArray open = joined("<", name, ">");
    const QByteArrayView g = Grupo;
    const qsizetype b = indexOfUpper(g, open);
    qsizetype c = b;
    const QByteArrayView parada = trimBytes(tagParada);
    if (!parada.isEmpty()) {
        c = indexOfUpper(g, joined("<", upperAscii(parada), ">"));
        if (c < 0) c = b;
    }
    QByteArrayView raw;
    if (b >= 0 && c >= b) {
        const qsizetype start = b + open.size();
        const qsizetype e = indexOfUpper(g, joined("</", name, ">"));
        if (e >= start) raw = trimBytes(g.sliced(start, e - start));
    }
    const QString content = codec::fromAnsi(raw);

    if (kind == tcBoolStr || kind == tcStrOrig || kind == tcNumStr)
        throw Exception(QStringLiteral("Tag <") + codec::fromAnsi(name) + QStringLiteral("> com conteúdo inválido. ") +
                        content);

    switch (kind) {
    case tcStr: return LeitorValue::text(content.isEmpty() ? QString() : DecodificarEntidadesXML(content));
    case tcEsp: return LeitorValue::text(content);
    default: break;
    }
    if (content.isEmpty()) return LeitorValue::integer(0);

    switch (kind) {
    case tcInt: return LeitorValue::integer(reader_text::textToInt(ApenasDigitos(content)).value_or(0));
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe10:
    case tcDe6: return LeitorValue::number(TextoParaNumeroOuPadrao(content, 0));
    case tcDat:
        return LeitorValue::number(
            EncodeDate(fixedNumber(content, 1, 4), fixedNumber(content, 6, 2), fixedNumber(content, 9, 2)));
    case tcDatHor:
        return LeitorValue::number(EncodeDateTime(fixedNumber(content, 1, 4), fixedNumber(content, 6, 2),
                                                  fixedNumber(content, 9, 2), fixedNumber(content, 12, 2),
                                                  fixedNumber(content, 15, 2), fixedNumber(content, 18, 2), 0));
    case tcHor:
        return LeitorValue::number(
            EncodeTime(fixedNumber(content, 1, 2), fixedNumber(content, 4, 2), fixedNumber(content, 7, 2), 0));
    case tcDatCFe:
        return LeitorValue::number(
            EncodeDate(fixedNumber(content, 1, 4), fixedNumber(content, 5, 2), fixedNumber(content, 7, 2)));
    case tcHorCFe:
        return LeitorValue::number(
            EncodeTime(fixedNumber(content, 1, 2), fixedNumber(content, 3, 2), fixedNumber(content, 5, 2), 0));
    case tcDatVcto:
        return LeitorValue::number(
            EncodeDate(fixedNumber(content, 7, 4), fixedNumber(content, 4, 2), fixedNumber(content, 1, 2)));
    case tcDatHorCFe:
        return LeitorValue::number(EncodeDateTime(fixedNumber(content, 1, 4), fixedNumber(content, 5, 2),
                                                  fixedNumber(content, 7, 2), fixedNumber(content, 9, 2),
                                                  fixedNumber(content, 11, 2), fixedNumber(content, 13, 2), 0));
    default: return LeitorValue::integer(0);
    }
}

QString TLeitor::rCampoCNPJCPF(QByteArrayView tagParada) const {
    QString text = rCampo(tcStr, "CNPJ", tagParada).toString();
    if (trimBlanksAndControls(text).isEmpty()) text = rCampo(tcStr, "CPF", tagParada).toString();
    return text;
}

QString TLeitor::rAtributo(QByteArrayView atributo, QByteArrayView tag) const {
    const QByteArrayView name = trimBytes(atributo);
    const QByteArrayView where = trimBytes(tag);
    if (name.isEmpty()) return QString();
    const QByteArrayView g = Grupo;
    const qsizetype t = where.isEmpty() ? -1 : g.indexOf(where);
    qsizetype a = g.indexOf(name);
    if (t >= 0 && a < t) a = g.indexOf(name, t);
    if (a < 0) return QString();

    QByteArrayView rest = trimBytes(g.sliced(a + name.size()));
    const qsizetype dq = rest.indexOf('"');
    const qsizetype sq = rest.indexOf('\'');
    qsizetype q = dq;
    if (q < 0 || (sq >= 0 && sq < q)) q = sq;
    if (q < 0) return QString();
    const char quote = rest[q];
    rest = trimBytes(rest.sliced(q + 1));
    const qsizetype close = rest.indexOf(quote);
    if (close <= 0) return QString();
    return DecodificarEntidadesXML(codec::fromAnsi(rest.first(close)));
}
