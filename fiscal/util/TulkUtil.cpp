#include "fiscal/util/TulkUtil.h"

#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/RegionalSettings.h"
#include "platform/library/SharedLibrary.h"
#include "platform/process/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString inQuotes(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

void checkWidth(int width) {
    if (width > kLarguraMaxima)
        throw EConvertError(QStringLiteral("Largura %1 acima do limite de %2 caracteres").arg(width).arg(kLarguraMaxima));
}

// A non-negative number as decimal digits with the place of its point: value = 0.digits × 10^point,
// i.e. the first `point` digits are the integer part.
struct Decimal {
    bool negative = false;
    QByteArray digits = "0";
    int point = 1;

    bool isZero() const {
        for (char c : digits)
            if (c != '0') return false;
        return true;
    }
    void setZero() {
        negative = false;
        digits = "0";
        point = 1;
    }
    // Integer digits without leading zeros ("" for a value below 1).
    QByteArray integerDigits() const {
        if (point <= 0) return {};
        QByteArray r = digits.left(point);
        if (r.size() < point) r.append(point - r.size(), '0');
        int i = 0;
        while (i < r.size() && r[i] == '0') ++i;
        return r.mid(i);
    }
    // Exactly `count` digits after the point.
    QByteArray fractionDigits(int count) const {
        QByteArray r;
        for (int i = 0; i < count; ++i) {
            int idx = point + i;
            r.append(idx >= 0 && idx < digits.size() ? digits[idx] : '0');
        }
        return r;
    }
};

// The value's 15 significant digits, the precision the class library formats doubles with.
Decimal toDecimal(double value) {
    Decimal d;
    if (value == 0 || !std::isfinite(value)) return d;
    d.negative = value < 0;
    const QByteArray e = QByteArray::number(std::fabs(value), 'e', 14);  // "d.dddddddddddddde+XX"
    const int ePos = e.indexOf('e');
    d.digits = e.left(1) + e.mid(2, ePos - 2);
    d.point = e.mid(ePos + 1).toInt() + 1;
    while (d.digits.size() > 1 && d.digits.endsWith('0')) d.digits.chop(1);
    return d;
}

// Rounds to `decimals` places after the point (negative: to tens, hundreds...), halves away from zero.
void roundDecimal(Decimal& d, int decimals) {
    const int64_t keep = int64_t(d.point) + decimals;
    if (keep >= d.digits.size()) return;
    if (keep < 0) {
        d.setZero();
        return;
    }
    const bool up = d.digits[int(keep)] >= '5';
    d.digits.truncate(int(keep));
    if (up) {
        int i = int(keep) - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits.prepend('1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    while (d.digits.size() > 1 && d.digits.endsWith('0')) d.digits.chop(1);
    if (d.digits.isEmpty() || d.isZero()) d.setZero();
}

double decimalToDouble(const Decimal& d) {
    QByteArray text = d.integerDigits();
    if (text.isEmpty()) text = "0";
    const int fraction = std::max(0, int(d.digits.size()) - d.point);
    if (fraction > 0) text += '.' + d.fractionDigits(fraction);
    if (d.negative) text.prepend('-');
    return text.toDouble();
}

QString generalForm(double value, QChar decimalSep) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Decimal d = toDecimal(value);
    if (d.isZero()) return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    if (d.point > 15 || std::fabs(value) < 0.00001) {
        out += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1) out += decimalSep + QString::fromLatin1(d.digits.mid(1));
        out += QLatin1Char('E') + QString::number(d.point - 1);
        return out;
    }
    const QByteArray integer = d.integerDigits();
    out += integer.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(integer);
    const int fraction = std::max(0, int(d.digits.size()) - d.point);
    if (fraction > 0) out += decimalSep + QString::fromLatin1(d.fractionDigits(fraction));
    return out;
}

struct MaskToken {
    enum Kind { Zero, Hash, Point, Literal, Exponent } kind;
    QString text;  // of an exponent: as the mask writes it, "E+" or "e-" and its zeros
    bool placeholder() const { return kind == Zero || kind == Hash; }
};

}  // namespace

// ---- Text and code pages -------------------------------------------------------------

QString TextoNativo(const QString& texto) { return texto; }
QString FiltrarParaAnsi(const QString& texto) { return codec::fromAnsi(codec::toAnsi(texto)); }
QByteArray CodificarUTF8(const QString& texto) { return codec::toUtf8(texto); }

QString DecodificarUTF8(const QByteArray& texto) {
    QString r = codec::fromUtf8(texto);
    if (r.isEmpty()) r = codec::fromAnsi(texto);
    return r;
}

QString DecodificarAnsi(const QByteArray& texto) { return codec::fromAnsi(texto); }
QString DecodificarTexto(const QByteArray& texto, bool utf8) { return utf8 ? DecodificarUTF8(texto) : DecodificarAnsi(texto); }

QString RemoverOcorrencias(const QString& subTexto, const QString& texto) {
    if (subTexto.isEmpty()) return texto;
    QString r = texto;
    return r.remove(subTexto);
}

QString trimBlanksAndControls(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20) ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

// ---- Character tests and filters -----------------------------------------------------

bool EhLetra(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool EhDigito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool EhLetraOuDigito(QChar c) { return EhLetra(c) || EhDigito(c); }
bool EhDigitoHex(QChar c) {
    const char16_t u = c.unicode();
    return EhDigito(c) || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

bool EhNumerico(const QString& texto) { return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), EhDigito); }
bool TextoHexadecimal(const QString& texto) { return std::all_of(texto.begin(), texto.end(), EhDigitoHex); }

QString ApenasDigitos(const QString& texto) {
    QString r;
    for (QChar c : texto)
        if (EhDigito(c)) r += c;
    return r;
}

QString ApenasLetrasEDigitos(const QString& texto) {
    QString r;
    for (QChar c : texto)
        if (EhLetraOuDigito(c)) r += c;
    return r;
}

bool TextoVazio(const QString& texto) { return texto.isEmpty(); }
bool TextoPreenchido(const QString& texto) { return !texto.isEmpty(); }
bool ValorZero(double valor) { return valor == 0; }
bool ValorNaoZero(double valor) { return valor != 0; }

// ---- Width and integers --------------------------------------------------------------

QString CompletarDireita(const QString& texto, int largura, QChar preenchimento) {
    checkWidth(largura);
    if (largura <= 0) return {};
    if (texto.size() >= largura) return texto.left(largura);
    return texto + QString(largura - texto.size(), preenchimento);
}

QString CompletarEsquerda(const QString& texto, int largura, QChar preenchimento) {
    checkWidth(largura);
    if (largura <= 0) return {};
    if (texto.size() >= largura) return texto.left(largura);
    return QString(largura - texto.size(), preenchimento) + texto;
}

QString ZerosEsquerda(const QString& texto, int largura) {
    return CompletarEsquerda(trimBlanksAndControls(texto), largura, QLatin1Char('0'));
}

QString InteiroComZeros(int64_t valor, int largura) { return ZerosEsquerda(QString::number(valor), largura); }

QString RemoverZerosEsquerda(const QString& texto) {
    qsizetype i = 0;
    while (i < texto.size() - 1 && texto.at(i) == QLatin1Char('0')) ++i;
    return texto.mid(i);
}

// ---- Numbers -------------------------------------------------------------------------

double ArredondarPara(double valor, int potencia) {
    if (!std::isfinite(valor)) return valor;
    Decimal d = toDecimal(valor);
    // Past 10^±400 a double has nothing left to round, and -INT_MIN would not fit an int.
    roundDecimal(d, -std::clamp(potencia, -400, 400));
    return decimalToDouble(d);
}

double ArredondarABNT(double valor, int casasDecimais, double tolerancia) {
    if (!std::isfinite(valor)) return valor;
    const int d = casasDecimais < 0 ? -std::max(casasDecimais, -400) : std::min(casasDecimais, 400);
    const double power = std::pow(10.0, d);
    // The integer part is kept apart from its last digit and the fraction, to limit the
    // binary error of what is rounded. The split is made on the value's decimal digits:
    // done in binary (v / 10) it leaves an error that 10^d lifts past the ninth decimal.
    Decimal dv = toDecimal(valor);
    dv.negative = false;
    const QByteArray integer = dv.integerDigits();
    const double tens = integer.size() > 1 ? integer.left(integer.size() - 1).toDouble() : 0.0;
    QByteArray restText = integer.isEmpty() ? QByteArray("0") : integer.right(1);
    const int fractionDigits = std::max(0, int(dv.digits.size()) - dv.point);
    if (fractionDigits > 0) restText += '.' + dv.fractionDigits(fractionDigits);
    const double rest = restText.toDouble();
    const double scaled = rest * power;
    if (!std::isfinite(scaled * 1e10)) return valor;  // more decimals than a double holds

    const double g = ArredondarPara(scaled, -9);
    double h = std::trunc(g);
    const double next = std::trunc((g - h) * 100);
    if (next > 50) {
        h += 1;
    } else if (next == 50) {
        const double g10 = g * 10;
        if (std::fmod(h, 2) != 0 || g10 - std::trunc(g10) > tolerancia) h += 1;
    }
    const double r = tens * 10 + h / power;
    return valor < 0 ? -r : r;
}

namespace {
// Signed digits with at most one decimal point and an optional exponent: [+-]?(d+.?d*|.d+)([eE][+-]?d+)?
bool formaDeNumero(QStringView t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digitos = [&] {
        const qsizetype de = i;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) ++i;
        return i - de;
    };
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    qsizetype mantissa = digitos();
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fracao = digitos();
        if (mantissa == 0 && fracao == 0) return false;
        mantissa += fracao;
    }
    if (mantissa == 0) return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
        if (digitos() == 0) return false;
    }
    return i == n;
}
}  // namespace

double TextoParaNumero(const QString& texto) {
    QString t = trimBlanksAndControls(texto);
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = formaDeNumero(t);
    double r = ok ? t.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(r)) throw EConvertError(inQuotes(texto) + QStringLiteral(" não é um número válido"));
    return r;
}

double TextoParaNumeroOuPadrao(const QString& texto, double padrao) {
    if (texto.isEmpty()) return padrao;
    try {
        return TextoParaNumero(texto);
    } catch (const EConvertError&) {
        return padrao;
    }
}

namespace {

// The ";" sections of a mask (for positive values, negative values and zero), quoted text
// kept whole.
QStringList maskSections(const QString& mask) {
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : mask) {
        if (quote.isNull() && c == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        if (c == quote) quote = QChar();
        else if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) quote = c;
        sections.last() += c;
    }
    return sections;
}

// One section of a mask; `zero` tells whether the value rounds to zero by it.
QString formatNumberSection(double value, const QString& mask, QChar decimalSep, QChar thousandSep,
                            bool* zero = nullptr);

}  // namespace

QString formatNumberMask(double value, const QString& mask, QChar decimalSep, QChar thousandSep,
                         const QString& absentMask) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // A negative value takes the second section without its sign, zero the third; an empty
    // or absent section leaves the value to the first, an empty first one to `absentMask`.
    const QStringList sections = maskSections(mask.isEmpty() ? absentMask : mask);
    auto section = [&](qsizetype i) { return i < sections.size() ? sections[i] : QString(); };
    const QString firstMask = sections[0].isEmpty() ? absentMask : sections[0];
    bool zero = value == 0;
    const QString first = firstMask.isEmpty() ? generalForm(value, decimalSep)
                                              : formatNumberSection(value, firstMask, decimalSep, thousandSep, &zero);
    if (zero && !section(2).isEmpty()) return formatNumberSection(0, section(2), decimalSep, thousandSep);
    if (!zero && value < 0 && !section(1).isEmpty())
        return formatNumberSection(-value, section(1), decimalSep, thousandSep);
    return first;
}

namespace {

QString formatNumberSection(double value, const QString& mask, QChar decimalSep, QChar thousandSep, bool* zero) {

    // The mask as tokens; "," only switches grouping on, later "." are ignored.
    QList<MaskToken> tokens;
    bool grouping = false, seenPoint = false;
    auto literal = [&](const QString& s) {
        if (!tokens.isEmpty() && tokens.last().kind == MaskToken::Literal) tokens.last().text += s;
        else tokens.append(MaskToken{MaskToken::Literal, s});
    };
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = mask.indexOf(c, i + 1);
            if (end < 0) end = mask.size();
            literal(mask.mid(i + 1, end - i - 1));
            i = end;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < mask.size() &&
                   (mask.at(i + 1) == QLatin1Char('+') || mask.at(i + 1) == QLatin1Char('-'))) {
            // Scientific form; the zeros after "E+" or "E-" are the exponent's least digits.
            qsizetype end = i + 2;
            while (end < mask.size() && end - i - 2 < 4 && mask.at(end) == QLatin1Char('0')) ++end;
            tokens.append(MaskToken{MaskToken::Exponent, mask.mid(i, end - i)});
            i = end - 1;
        } else if (c == QLatin1Char('0')) {
            tokens.append(MaskToken{MaskToken::Zero, {}});
        } else if (c == QLatin1Char('#')) {
            tokens.append(MaskToken{MaskToken::Hash, {}});
        } else if (c == QLatin1Char('.')) {
            if (!seenPoint) tokens.append(MaskToken{MaskToken::Point, {}});
            seenPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!seenPoint) grouping = true;
        } else {
            literal(QString(c));
        }
    }

    qsizetype first = -1, last = -1, point = -1, exponent = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == MaskToken::Exponent && first >= 0 && exponent < 0) exponent = i;
        if (tokens[i].kind == MaskToken::Literal || tokens[i].kind == MaskToken::Exponent || exponent >= 0) continue;
        if (first < 0) first = i;
        last = i;
        if (tokens[i].kind == MaskToken::Point) point = i;
    }
    if (first < 0) {  // no digit places: the mask is all text
        if (zero) *zero = value == 0;
        QString out;
        for (const MaskToken& t : tokens) out += t.text;
        return out;
    }
    const qsizetype intEnd = point >= 0 ? point : last + 1;

    int decimals = 0, minFraction = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i <= last; ++i)
            if (tokens[i].placeholder()) {
                ++decimals;
                if (tokens[i].kind == MaskToken::Zero) minFraction = decimals;
            }
    int minInteger = 0, intPlaces = 0;
    bool zeroSeen = false;
    for (qsizetype i = first; i < intEnd; ++i)
        if (tokens[i].placeholder()) {
            ++intPlaces;
            if (tokens[i].kind == MaskToken::Zero) zeroSeen = true;
            if (zeroSeen) ++minInteger;
        }

    Decimal d = toDecimal(value);
    if (exponent >= 0) {
        // As many integer digits as the mask has places, the rest of the value in the exponent.
        const int integerDigits = std::max(1, intPlaces);
        if (!d.isZero()) roundDecimal(d, integerDigits + decimals - d.point);
        const int power = d.isZero() ? 0 : d.point - integerDigits;
        d.point = d.isZero() ? 1 : integerDigits;
        const QString written = tokens[exponent].text;
        const bool plus = written.at(1) == QLatin1Char('+');
        tokens[exponent].text = written.left(1) + (power < 0 ? QStringLiteral("-") : plus ? QStringLiteral("+") : QString()) +
                                QStringLiteral("%1").arg(std::abs(power), int(written.size() - 2), 10, QLatin1Char('0'));
    }
    roundDecimal(d, decimals);
    if (zero) *zero = d.isZero();
    QByteArray integer = d.integerDigits();
    if (integer.size() < minInteger) integer.prepend(QByteArray(minInteger - integer.size(), '0'));
    QByteArray fraction = d.fractionDigits(decimals);
    while (fraction.size() > minFraction && fraction.endsWith('0')) fraction.chop(1);

    // Integer places are filled from the right; the leftmost place takes whatever is left.
    QString reversed;
    qsizetype next = 0;  // index of the next integer digit, counted from the right
    auto emitDigit = [&]() {
        if (grouping && next > 0 && next % 3 == 0) reversed += thousandSep;
        reversed += QLatin1Char(integer[integer.size() - 1 - next]);
        ++next;
    };
    int placesLeft = intPlaces;
    for (qsizetype i = intEnd - 1; i >= first; --i) {
        const MaskToken& t = tokens[i];
        if (t.placeholder()) {
            --placesLeft;
            if (placesLeft == 0) {
                while (next < integer.size()) emitDigit();
            } else if (next < integer.size()) {
                emitDigit();
            }
        } else if (next < integer.size()) {
            for (qsizetype k = t.text.size() - 1; k >= 0; --k) reversed += t.text.at(k);
        }
    }
    if (intPlaces == 0)
        while (next < integer.size()) emitDigit();
    std::reverse(reversed.begin(), reversed.end());

    QString out;
    if (d.negative && !d.isZero()) out += QLatin1Char('-');
    for (qsizetype i = 0; i < first; ++i) out += tokens[i].text;
    out += reversed;
    if (point >= 0) {
        if (!fraction.isEmpty()) out += decimalSep;
        qsizetype k = 0;
        for (qsizetype i = point + 1; i <= last; ++i) {
            if (tokens[i].placeholder()) {
                if (k < fraction.size()) out += QLatin1Char(fraction[k]);
                ++k;
            } else if (k < fraction.size()) {
                out += tokens[i].text;
            }
        }
    }
    for (qsizetype i = last + 1; i < tokens.size(); ++i) out += tokens[i].text;
    return out;
}

}  // namespace

QString FormatarNumeroBR(double valor, const QString& mascara) {
    return formatNumberMask(valor, mascara, QLatin1Char(','), QLatin1Char('.'), QStringLiteral(",0.00"));
}

QString MascaraCasasDecimais(int casasDecimais, bool agrupar) {
    if (casasDecimais <= 0) return QStringLiteral("0");
    checkWidth(casasDecimais);
    return (agrupar ? QStringLiteral(",0.") : QStringLiteral("0.")) + QString(casasDecimais, QLatin1Char('0'));
}

QString FormatarNumeroSeparador(QChar separadorDecimal, const QString& mascara, double valor) {
    const RegionalSettings& rs = regionalSettings();
    QString r = formatNumberMask(valor, mascara, rs.decimalSeparator, rs.thousandSeparator);
    r.remove(rs.thousandSeparator);
    r.replace(rs.decimalSeparator, separadorDecimal);
    return r;
}

QString BinarioParaHex(const QByteArray& dados) { return QString::fromLatin1(dados.toHex().toUpper()); }

// ---- Dates ---------------------------------------------------------------------------

namespace {

const char* const kShortDays[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kLongDays[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira", "sábado"};
const char* const kShortMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                    "jul", "ago", "set", "out", "nov", "dez"};
const char* const kLongMonths[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                   "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};

QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

bool startsWithCi(const QString& text, qsizetype at, QLatin1StringView what) {
    return text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString formatDateTimeMask(TDateTime value, const QString& mask, QChar dateSep, QChar timeSep) {
    // Like NaN, a value that rounds outside the years 1 to 9999 has no date to show.
    if (!IsDateTimeInRange(value)) return QString();
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    const int dow = DayOfWeek(value) - 1;
    const bool twelveHours = mask.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                             mask.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    int shownHour = hour;
    if (twelveHours) {
        shownHour = hour % 12;
        if (shownHour == 0) shownHour = 12;
    }

    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < mask.size() && mask.at(i + run).toLower() == lower) ++run;
        auto take = [&](qsizetype n) { i += n; };

        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = mask.indexOf(c, i + 1);
            if (end < 0) end = mask.size();
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (lower == QLatin1Char('a')) {
            if (startsWithCi(mask, i, QLatin1StringView("am/pm"))) {
                const QString am = mask.mid(i, 2), pm = mask.mid(i + 3, 2);
                out += hour < 12 ? am : pm;
                take(5);
                continue;
            }
            if (startsWithCi(mask, i, QLatin1StringView("a/p"))) {
                out += hour < 12 ? mask.at(i) : mask.at(i + 2);
                take(3);
                continue;
            }
            out += c;
            take(1);
            continue;
        }
        bool hourToken = false;
        switch (lower.unicode()) {
        case 'd':
            if (run == 1) out += QString::number(day);
            else if (run == 2) out += padded(day, 2);
            else if (run == 3) out += QString::fromUtf8(kShortDays[dow]);
            else if (run == 4) out += QString::fromUtf8(kLongDays[dow]);
            else out += formatDateTimeMask(value, regionalSettings().shortDateFormat, dateSep, timeSep);
            take(run);
            break;
        case 'm':
            if (afterHour) {
                out += run == 1 ? QString::number(minute) : padded(minute, 2);
            } else if (run == 1) {
                out += QString::number(month);
            } else if (run == 2) {
                out += padded(month, 2);
            } else if (run == 3) {
                out += QString::fromUtf8(kShortMonths[month - 1]);
            } else {
                out += QString::fromUtf8(kLongMonths[month - 1]);
            }
            take(run);
            break;
        case 'y':
            out += run <= 2 ? padded(year % 100, 2) : padded(year, 4);
            take(run);
            break;
        case 'h':
            out += run == 1 ? QString::number(shownHour) : padded(shownHour, 2);
            hourToken = true;
            take(run);
            break;
        case 'n':
            out += run == 1 ? QString::number(minute) : padded(minute, 2);
            take(run);
            break;
        case 's':
            out += run == 1 ? QString::number(second) : padded(second, 2);
            take(run);
            break;
        case 'z':
            out += run <= 2 ? QString::number(msec) : padded(msec, 3);
            take(run);
            break;
        case 't':
            out += formatDateTimeMask(value, run == 1 ? regionalSettings().shortTimeFormat : regionalSettings().longTimeFormat,
                                      dateSep, timeSep);
            take(run);
            break;
        case 'c':
            out += formatDateTimeMask(value, regionalSettings().shortDateFormat, dateSep, timeSep);
            if (TimeOf(value) != 0)
                out += QLatin1Char(' ') + formatDateTimeMask(value, regionalSettings().longTimeFormat, dateSep, timeSep);
            take(1);
            break;
        // Separators and plain text do not end an hour: "hh:mm" reads minutes.
        case '/':
            out += dateSep;
            take(1);
            continue;
        case ':':
            out += timeSep;
            take(1);
            continue;
        default:
            out += c;
            take(1);
            if (EhLetra(c)) break;
            continue;
        }
        afterHour = hourToken;
    }
    return out;
}

QString FormatarDataHoraBR(TDateTime valor, const QString& mascara) {
    return formatDateTimeMask(valor, mascara.isEmpty() ? QStringLiteral("DD/MM/YYYY hh:nn:ss") : mascara,
                              QLatin1Char('/'), QLatin1Char(':'));
}

QString FormatarDataBR(TDateTime valor, const QString& mascara) {
    if (!IsDateTimeInRange(valor)) return QString();
    return FormatarDataHoraBR(DateOf(valor), mascara.isEmpty() ? QStringLiteral("DD/MM/YYYY") : mascara);
}

namespace {

// Reads a date and an optional time the way the class library's StrToDateTime does.
class DateTimeScanner {
public:
    DateTimeScanner(const QString& text, const RegionalSettings& rs) : s_(text), rs_(rs) {}

    bool dateTime(TDateTime& out) {
        TDateTime date = 0, time = 0;
        pos_ = 0;
        if (scanDate(date) && (atEnd() || (scanTime(time) && atEnd()))) {
            out = date >= 0 ? date + time : date - time;
            return true;
        }
        pos_ = 0;
        if (scanTime(time) && atEnd()) {
            out = time;
            return true;
        }
        return false;
    }

private:
    bool atEnd() {
        blanks();
        return pos_ >= s_.size();
    }
    void blanks() {
        while (pos_ < s_.size() && s_.at(pos_) == QLatin1Char(' ')) ++pos_;
    }
    bool scanChar(QChar c) {
        blanks();
        if (pos_ < s_.size() && s_.at(pos_) == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool scanWord(QLatin1StringView w) {
        blanks();
        if (startsWithCi(s_, pos_, w)) {
            pos_ += w.size();
            return true;
        }
        return false;
    }
    // At most four digits: a fifth is no other part of the text (a year of 20188 is no date).
    bool scanNumber(int& n, int& length) {
        n = 0;
        length = 0;
        while (pos_ < s_.size() && EhDigito(s_.at(pos_)) && length < 4) {
            n = n * 10 + (s_.at(pos_).unicode() - '0');
            ++pos_;
            ++length;
        }
        return length > 0 && !(pos_ < s_.size() && EhDigito(s_.at(pos_)));
    }
    char dateOrder() const {
        for (QChar c : rs_.shortDateFormat) {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) return char(l.unicode());
        }
        return 'd';
    }
    bool scanDate(TDateTime& out) {
        int n1, n2, n3, l1, l2, l3;
        blanks();
        if (!(scanNumber(n1, l1) && scanChar(rs_.dateSeparator) && (blanks(), scanNumber(n2, l2)))) return false;
        int y, m, d;
        const char order = dateOrder();
        if (scanChar(rs_.dateSeparator)) {
            blanks();
            if (!scanNumber(n3, l3)) return false;
            if (order == 'm') { y = n3; m = n1; d = n2; }
            else if (order == 'y') { y = n1; m = n2; d = n3; l3 = l1; }
            else { y = n3; m = n2; d = n1; }
            if (y <= 99 && l3 <= 2) {
                // Two-digit years fall within the fifty years around the current one.
                int cy, cm, cd;
                DecodeDate(Now(), cy, cm, cd);
                const int base = cy - 50;
                y += base / 100 * 100;
                if (y < base) y += 100;
            }
        } else {
            int cm, cd;
            DecodeDate(Now(), y, cm, cd);
            if (order == 'd') { d = n1; m = n2; }
            else { m = n1; d = n2; }
        }
        scanChar(rs_.dateSeparator);
        blanks();
        return TryEncodeDate(y, m, d, out);
    }
    bool scanTime(TDateTime& out) {
        int base = -1;
        if (scanWord(QLatin1StringView("AM"))) base = 0;
        else if (scanWord(QLatin1StringView("PM"))) base = 12;
        blanks();
        int hour, minute = 0, second = 0, msec = 0, len;
        if (!scanNumber(hour, len)) return false;
        if (scanChar(rs_.timeSeparator)) {
            blanks();
            if (!scanNumber(minute, len)) return false;
            if (scanChar(rs_.timeSeparator)) {
                blanks();
                if (!scanNumber(second, len)) return false;
                if (scanChar(rs_.decimalSeparator) && !scanNumber(msec, len)) return false;
            }
        }
        if (base < 0) {
            if (scanWord(QLatin1StringView("AM"))) base = 0;
            else if (scanWord(QLatin1StringView("PM"))) base = 12;
        }
        if (base >= 0) {
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += base;
        }
        blanks();
        return TryEncodeTime(hour, minute, second, msec, out);
    }

    QString s_;
    const RegionalSettings& rs_;
    qsizetype pos_ = 0;
};

}  // namespace

TDateTime TextoParaDataHora(const QString& texto, const QString& formatoData) {
    if (texto.isEmpty() || texto == QLatin1String("0")) return 0;
    RegionalSettings rs = regionalSettings();
    if (!formatoData.isEmpty()) rs.shortDateFormat = formatoData;
    QString t = texto;
    t.replace(QLatin1Char('/'), rs.dateSeparator);
    t = trimBlanksAndControls(t);
    t.replace(QLatin1Char(':'), rs.timeSeparator);
    TDateTime r = 0;
    if (!DateTimeScanner(t, rs).dateTime(r))
        throw EConvertError(inQuotes(texto) + QStringLiteral(" não é uma data e hora válida"));
    return r;
}

TDateTime TextoParaDataHoraOuPadrao(const QString& texto, const QString& formatoData, TDateTime padrao) {
    if (texto.isEmpty()) return padrao;
    try {
        return TextoParaDataHora(texto, formatoData);
    } catch (const EConvertError&) {
        return padrao;
    }
}

// ---- XML text ------------------------------------------------------------------------

QString ConverterEntidadesXML(const QByteArray& dados, TDirecaoEntidades direcao, bool utf8) {
    if (direcao == TDirecaoEntidades::Codificar) {
        QString t = DecodificarAnsi(dados);
        t.replace(QLatin1String("&"), QLatin1String("&amp;"));
        t.replace(QLatin1String("<"), QLatin1String("&lt;"));
        t.replace(QLatin1String(">"), QLatin1String("&gt;"));
        t.replace(QLatin1String("\""), QLatin1String("&quot;"));
        t.replace(QLatin1String("'"), QLatin1String("&#39;"));
        return t;
    }
    static const char* const kEntities[][2] = {
        {"&amp;", "&"},       {"&lt;", "<"},        {"&gt;", ">"},        {"&quot;", "\""},     {"&#39;", "'"},
        {"&aacute;", "á"},    {"&Aacute;", "Á"},    {"&acirc;", "â"},     {"&Acirc;", "Â"},     {"&atilde;", "ã"},
        {"&Atilde;", "Ã"},    {"&agrave;", "à"},    {"&Agrave;", "À"},    {"&eacute;", "é"},    {"&Eacute;", "É"},
        {"&ecirc;", "ê"},     {"&Ecirc;", "Ê"},     {"&iacute;", "í"},    {"&Iacute;", "Í"},    {"&oacute;", "ó"},
        {"&Oacute;", "Ó"},    {"&otilde;", "õ"},    {"&Otilde;", "Õ"},    {"&ocirc;", "ô"},     {"&Ocirc;", "Ô"},
        {"&uacute;", "ú"},    {"&Uacute;", "Ú"},    {"&uuml;", "ü"},      {"&Uuml;", "Ü"},      {"&ccedil;", "ç"},
        {"&Ccedil;", "Ç"},    {"&apos;", "'"},
    };
    QString t = DecodificarTexto(dados, utf8);
    for (const auto& e : kEntities) t.replace(QLatin1String(e[0]), QString::fromUtf8(e[1]));
    return t;
}

bool NomeDeCodificacaoUTF8(QStringView nome) { return codec::encodingKey(nome.toUtf8()) == "utf8"; }

bool XMLDeclaraUTF8(const QString& texto) {
    static constexpr QLatin1StringView atributo("encoding=\"");
    const QString inicio = texto.left(50).toLower();
    for (qsizetype a = inicio.indexOf(atributo); a >= 0; a = inicio.indexOf(atributo, a + 1)) {
        const qsizetype valor = a + atributo.size();
        const qsizetype fim = inicio.indexOf(QLatin1Char('"'), valor);
        if (fim >= 0 && NomeDeCodificacaoUTF8(QStringView(inicio).sliced(valor, fim - valor))) return true;
    }
    return false;
}

QString ConverterXMLParaUTF8(const QString& texto) {
    if (XMLDeclaraUTF8(texto)) return texto;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + codec::fromAnsi(codec::toUtf8(texto));
}

QString DecodificarXMLUTF8(const QString& texto) {
    if (!XMLDeclaraUTF8(texto)) return texto;
    return RemoverProlog(DecodificarUTF8(codec::toAnsi(texto)));
}

QString ObterProlog(const QString& texto) {
    const qsizetype b = texto.indexOf(QLatin1String("<?"));
    if (b < 0) return {};
    const qsizetype e = texto.indexOf(QLatin1String("?>"), b + 2);
    if (e < 0) return {};
    return texto.mid(b, e + 2 - b);
}

QString RemoverProlog(const QString& texto) {
    const QString prolog = ObterProlog(texto);
    if (prolog.isEmpty()) return texto;
    QString r = texto;
    return r.remove(r.indexOf(prolog), prolog.size());
}

// ---- Exchange-file bytes -------------------------------------------------------------

QByteArray EscaparBinario(const QByteArray& dados) {
    QByteArray r;
    for (char ch : dados) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 32 || b > 127) r += "\\x" + QByteArray(1, ch).toHex().toUpper();
        else r += ch;
    }
    return r;
}

QByteArray RestaurarBinario(const QByteArray& dados) {
    auto hex = [](char c) { return EhDigitoHex(QLatin1Char(c)); };
    QByteArray r = dados;
    qsizetype p = r.indexOf("\\x");
    while (p >= 0) {
        if (p + 3 < r.size() && hex(r[p + 2]) && hex(r[p + 3])) {
            const QByteArray seq = r.mid(p, 4);
            const char byte = static_cast<char>(r.mid(p + 2, 2).toInt(nullptr, 16));
            r.replace(seq, QByteArray(1, byte));
            p = r.indexOf("\\x", p + 1);
        } else {
            p = r.indexOf("\\x", p + 4);
        }
    }
    return r;
}

QString TraduzirControles(const QByteArray& dados) {
    static const struct { unsigned char byte; const char* name; } kNames[] = {
        {0, "NUL"}, {1, "SOH"}, {2, "STX"}, {3, "ETX"}, {5, "ENQ"}, {6, "ACK"},  {8, "BS"},  {9, "TAB"},
        {10, "LF"}, {12, "FF"}, {13, "CR"}, {17, "WAK"}, {21, "NAK"}, {27, "ESC"}, {28, "FS"}, {29, "GS"},
    };
    QString r;
    for (char ch : dados) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 32 && b <= 126) {
            r += QLatin1Char(ch);
            continue;
        }
        QString name = QString::number(b);
        for (const auto& n : kNames)
            if (n.byte == b) name = QLatin1String(n.name);
        r += QLatin1Char('[') + name + QLatin1Char(']');
    }
    return r;
}

TSplitResult DividirTexto(QChar delimitador, const QString& texto) {
    TSplitResult r;
    const QChar quote = QLatin1Char('"');
    qsizetype p = 0;
    const qsizetype n = texto.size();
    while (p < n) {
        QString piece;
        if (texto.at(p) == quote) {
            // A quoted piece ends at the next lone quote; a doubled quote stands for one. A
            // quote that nothing closes quotes nothing: it would swallow every piece after it.
            qsizetype q = p + 1;
            bool closed = false;
            while (q < n && !closed) {
                if (texto.at(q) == quote && q + 1 < n && texto.at(q + 1) == quote) {
                    piece += quote;
                    q += 2;
                } else if (texto.at(q) == quote) {
                    closed = true;
                    ++q;
                } else {
                    piece += texto.at(q++);
                }
            }
            if (closed) p = q;
            else piece.clear();
        }
        // The rest of the piece, up to the delimiter, as it is written.
        const qsizetype b = p;
        while (p < n && texto.at(p) != delimitador) ++p;
        piece += texto.mid(b, p - b);
        r << piece;
        if (p < n && texto.at(p) == delimitador) {
            ++p;
            if (p == n) r << QString();  // a trailing delimiter ends with an empty piece
        }
    }
    return r;
}

// ---- Files, processes and libraries --------------------------------------------------

QString CaminhoComBarra(const QString& pasta) {
    QString p = trimBlanksAndControls(pasta);
    if (p.isEmpty() || p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/'))) return p;
    // A Linux folder gets the Linux delimiter; Windows-style settings keep theirs.
    const bool posix = p.contains(QLatin1Char('/')) && !p.contains(QLatin1Char('\\'));
    return p + (posix ? QLatin1Char('/') : QLatin1Char('\\'));
}

QString PastaDoExecutavel() { return CaminhoComBarra(processImageDir()); }

namespace {

// The folder part of a mask as it was written (up to its last delimiter) and the names in
// that folder matching its pattern, sorted by name as the Windows file system lists them.
QStringList matchingNames(const QString& mask, QString* folderAsWritten) {
    qsizetype cut = -1;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || (c == QLatin1Char(':') && i == 1)) cut = i;
    }
    if (folderAsWritten) *folderAsWritten = mask.left(cut + 1);
    const QString folder = cut >= 0 ? mapWindowsPath(mask.left(cut + 1)) : QStringLiteral(".");
    QString pattern = mask.mid(cut + 1);
    if (pattern.isEmpty()) return {};
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");

    QString rx;
    for (QChar c : pattern) {
        if (c == QLatin1Char('*')) rx += QLatin1String(".*");
        else if (c == QLatin1Char('?')) rx += QLatin1Char('.');
        else rx += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx), QRegularExpression::CaseInsensitiveOption);

    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                       QDir::Name | QDir::IgnoreCase);
    for (const QString& name : entries)
        if (!name.contains(QLatin1String("..")) && re.match(name).hasMatch()) names << name;
    return names;
}

}  // namespace

void ListarArquivos(const QString& mascara, QStringList& lista, bool comPasta) {
    lista.clear();
    QString folder;
    const QStringList names = matchingNames(mascara, &folder);
    for (const QString& name : names) lista << (comPasta ? folder + name : name);
}

bool ExisteArquivoPorMascara(const QString& mascara) { return !matchingNames(mascara, nullptr).isEmpty(); }

void GravarArquivoTexto(const QString& arquivo, const QByteArray& dados, bool adicionar, bool criarPasta,
                        bool quebraLinha) {
    if (arquivo.isEmpty()) return;
    const QString path = mapWindowsPath(arquivo);
    const bool existed = QFileInfo::exists(path);
    if (existed && dados.isEmpty()) return;
    if (!existed && criarPasta) {
        const QString folder = QFileInfo(path).path();
        if (!folder.isEmpty() && !QFileInfo::exists(folder)) QDir().mkpath(folder);
    }
    QFile f(path);
    const QIODevice::OpenMode mode =
        adicionar && existed ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!f.open(mode))
        throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(inQuotes(arquivo), f.errorString()));
    QByteArray bytes = dados;
    if (quebraLinha) bytes += "\r\n";
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EWriteError(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(inQuotes(arquivo), f.errorString()));
}

bool ExecutarComando(const QString& programa, const QString& parametros, bool espera, int estadoJanela) {
    Q_UNUSED(estadoJanela);  // Linux programs take no window state
    const QString program = mapWindowsPath(trimBlanksAndControls(programa));
    if (program.isEmpty()) return false;
    const QStringList arguments = process::splitArguments(trimBlanksAndControls(parametros));
    if (espera) {
        const QString folder = program.contains(QLatin1Char('/')) ? QFileInfo(program).absolutePath() : QString();
        return process::runAndWait(program, arguments, folder) != -1;
    }
    // The "open" verb: a document goes to its handler, a program is started. As the shell
    // does, the verb fails when no program takes the document; the caller's windows keep
    // painting while the answer is awaited.
    const QFileInfo info(program);
    if (info.isFile() && !info.isExecutable())
        return process::openDocumentChecked(info.absoluteFilePath()) == process::OpenResult::Opened;
    return process::startDetached(program, arguments);
}

bool EsvaziarCacheDisco(const QString& unidade) {
    const QString drive = trimBlanksAndControls(unidade);
    if (drive.isEmpty() || !EhLetra(drive.at(0))) return false;
    const QByteArray root = mapWindowsPath(drive.left(1) + QStringLiteral(":\\")).toLocal8Bit();
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool CarregarFuncaoDLL(const QString& arquivoDLL, const QString& funcao, void*& ponteiro) {
    ponteiro = nullptr;
    void* handle = sharedlib::load(arquivoDLL);
    if (!handle) return false;
    ponteiro = sharedlib::symbol(handle, funcao.toLatin1().constData());
    return ponteiro != nullptr;
}

bool DescarregarDLL(const QString& arquivoDLL) {
    if (arquivoDLL.isEmpty()) return true;
    return sharedlib::unload(arquivoDLL);
}

namespace {
bool gBlockInputLoaded = false;
TBlockInput gBlockInput = nullptr;
}  // namespace

void CarregarBlockInput() {
    if (gBlockInputLoaded) return;
    gBlockInputLoaded = true;
    void* p = nullptr;
    if (CarregarFuncaoDLL(QStringLiteral("USER32.DLL"), QStringLiteral("BlockInput"), p))
        gBlockInput = reinterpret_cast<TBlockInput>(p);
}

TBlockInput FuncaoBlockInput() { return gBlockInput; }
