/*
 * Reads fields out of a document's XML by searching for tags in the text, without building a tree.
 * rExtrai cuts a group out of the level above it and leaves it in Nivel[level] and Grupo; rCampo,
 * rCampoCNPJCPF and rAtributo then read from Grupo, so a group has to be extracted before its
 * fields. Searches go through a TagIndex that fragments share with the text they were cut from,
 * each fragment being known by its buffer address and its offset there. Values come back as
 * LeitorValue, which converts on request to text, integer, double or Currency.
 */
#include "fiscal/reader/TLeitor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fiscal/reader/ReaderText.h"
#include "fiscal/reader/TagIndex.h"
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

// Keeps the field's text beside the number. The kind stays Double, so toString still formats the
// number and does not return this text.
LeitorValue LeitorValue::number(double value, const QString& written) {
    LeitorValue v = number(value);
    v.text_ = written;
    return v;
}

// Carries the fixed-point amount read from the digits, so that toCurrency can return it without a
// detour through the double.
LeitorValue LeitorValue::decimal(double value, Currency exact) {
    LeitorValue v = number(value);
    v.hasExact_ = true;
    v.exact_ = exact;
    return v;
}

Currency LeitorValue::toCurrency() const {
    if (kind_ == Kind::Integer) return Currency::fromInt(int_);
    if (hasExact_) return exact_;
    const double value = toDouble();
    // Beyond the fixed point's range the value would wrap round and change sign.
    static constexpr double Limite = 922337203685477.0;
    // Written as a negated comparison so that NaN, which fails each comparison, raises too.
    if (!(std::fabs(value) <= Limite))
        throw EConvertError(QStringLiteral("'%1' não é um valor monetário válido").arg(asWritten()));
    return Currency::fromDouble(value);
}

QString LeitorValue::toString() const {
    switch (kind_) {
    case Kind::Text: return text_;
    case Kind::Integer: return QString::number(int_);
    case Kind::Double: break;
    }
    // A whole number below 10^15 prints in the general form as its digits alone.
    if (double_ == std::trunc(double_) && std::fabs(double_) < 1e15 && !(double_ == 0 && std::signbit(double_)))
        return QString::number(static_cast<qint64>(double_));
    // The conversion writes "." whatever the locale, so the regional separator is put in
    // afterwards: 12.5 becomes "12,5" where the separator is a comma.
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
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The negated range test that follows also catches NaN.
    const double r = std::nearbyint(double_);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(asWritten()));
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

// By table: it runs for every character of every tag name asked for.
constexpr auto kUpper = [] {
    // Only a to z change. Bytes from 0x80 up map to themselves, so accented ANSI letters still
    // have to match exactly.
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return t;
}();

char upperAscii(char c) { return kUpper[static_cast<unsigned char>(c)]; }

// A tag form: "<" or "</", a name, then one of the given closing characters.
struct TagForm {
    bool end;             // "</" rather than "<"
    QByteArrayView name;  // upper case when searched without regard to case
};

// Searches the text for the forms of a tag in one pass, from each "<" on. Returns the
// first position at which the name is followed by closings[0]; failing that, the first
// with closings[1], then closings[2] (-1 when none). `upper` compares ASCII letters
// without regard to case, the same as searching the upper case of the text.
qsizetype findTag(QByteArrayView text, TagForm tag, std::string_view closings, bool upper = false) {
    const char* h = text.data();
    const qsizetype size = text.size();
    const qsizetype prefix = tag.end ? 2 : 1;
    const qsizetype n = tag.name.size();
    // One slot per closing character after which the tag may count, so closings may hold three at
    // most.
    qsizetype best[3] = {-1, -1, -1};
    // The strict bound leaves room for the character after the name, which is read below as h[i +
    // prefix + n].
    for (qsizetype i = 0; i + prefix + n < size;) {
        const void* lt = std::memchr(h + i, '<', size_t(size - i));
        if (!lt) break;
        i = static_cast<const char*>(lt) - h;
        if (i + prefix + n >= size) break;
        bool match = !tag.end || h[i + 1] == '/';
        for (qsizetype k = 0; match && k < n; ++k) {
            const char c = h[i + prefix + k];
            match = (upper ? upperAscii(c) : c) == tag.name[k];
        }
        if (match) {
            const size_t form = closings.find(h[i + prefix + n]);
            // Positions only grow, so the first hit with the preferred closing is final. The other
            // closings are just remembered, since a preferred one may still follow: with "> ", a
            // "<a x>" at 0 loses to a "<a>" at 20.
            if (form == 0) return i;
            if (form != std::string_view::npos && best[form] < 0) best[form] = i;
        }
        ++i;
    }
    for (qsizetype b : best)
        if (b >= 0) return b;
    return -1;
}

// The ANSI code page is ASCII below 0x80, where the Latin-1 conversion is the quicker one.
QString ansiText(QByteArrayView raw) {
    // Empty, not null, as the code page conversion gives it; without an allocation.
    static const QString empty = QStringLiteral("");
    if (raw.isEmpty()) return empty;
    const char* p = raw.data();
    qsizetype i = 0;
#if defined(__SSE2__)
    // The mask gathers the top bit of 16 bytes at once; a nonzero mask means some byte is 0x80 or
    // above and needs the code page. The loop after this block checks the remaining bytes one by
    // one.
    for (; i + 16 <= raw.size(); i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return codec::fromAnsi(raw);
#endif
    for (; i < raw.size(); ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return codec::fromAnsi(raw);
    return QString::fromLatin1(raw);
}

// A number at fixed 1-based positions of a date or time text; the class library's
// integer conversion raises when the characters there are not digits.
int fixedNumber(const QString& content, int from, int length) {
    // A text that ends early gives a shorter part, which is still read when it is all digits. Only
    // an empty part or one with another character raises.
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

// A decimal field: plain decimals ("12", "-0.5", "1,25") are read here, exactly; any
// other text goes through the general conversion.
LeitorValue readNumber(QByteArrayView raw) {
    // A plain decimal: an optional sign, digits, at most one "." or ",".
    const qsizetype n = raw.size();
    qsizetype i = 0;
    bool negative = false;
    if (n > 0 && (raw[0] == '-' || raw[0] == '+')) {
        negative = raw[0] == '-';
        ++i;
    }
    __int128 units = 0, fraction = 0;
    int intDigits = 0, fracDigits = 0;
    // Below 48 characters the text fits the buffer used further down; anything longer takes the
    // general conversion.
    bool plain = n < 48, inRange = true, roundUp = false;
    for (; plain && i < n && raw[i] >= '0' && raw[i] <= '9'; ++i, ++intDigits) {
        units = units * 10 + (raw[i] - '0');
        if (units > (__int128)922337203685477LL * 10) inRange = false;
    }
    if (plain && i < n && (raw[i] == '.' || raw[i] == ',')) {
        for (++i; i < n && raw[i] >= '0' && raw[i] <= '9'; ++i) {
            const int d = raw[i] - '0';
            // Four decimals are kept and the fifth alone decides the rounding. "1,23456" collects
            // the fraction 2345, sees the 6 and ends as 1.2346 in fixed point, while its double is
            // still read from the full text.
            if (fracDigits < 4) fraction = fraction * 10 + d;
            else if (fracDigits == 4) roundUp = d >= 5;
            ++fracDigits;
        }
    }
    // Reaching the end with at least one digit is required, so "-", "," and "12 kg" are not plain.
    plain = plain && i == n && intDigits + fracDigits > 0;
    if (plain && inRange) {
        // Pads the fraction to four places before it is added: in "12.5" the 5 becomes 5000, and
        // 12 units then give 125000 ten-thousandths.
        for (int k = fracDigits; k < 4; ++k) fraction *= 10;
        const __int128 scaled = units * Currency::Scale + fraction + (roundUp ? 1 : 0);
        if (scaled <= INT64_MAX) {
            // The sign is applied last, so rounding works on the magnitude and "-0.5" keeps its
            // minus although its units are 0.
            const Currency exact = Currency::fromScaled(int64_t(negative ? -scaled : scaled));
            // Up to four decimals the quotient of two exact integers is the nearest double.
            if (fracDigits <= 4 && scaled < (__int128(1) << 53))
                return LeitorValue::decimal(negative ? -double(int64_t(scaled)) / Currency::Scale
                                                     : double(int64_t(scaled)) / Currency::Scale,
                                            exact);
            // from_chars ignores the locale, accepts only "." and rejects a leading "+", hence the
            // copy with the comma replaced and the plus stepped over.
            char buffer[48];
            for (qsizetype k = 0; k < n; ++k) buffer[k] = raw[k] == ',' ? '.' : raw[k];
            const char* begin = buffer[0] == '+' ? buffer + 1 : buffer;
            double value = 0;
            const auto [end, ec] = std::from_chars(begin, buffer + n, value);
            if (ec == std::errc() && end == buffer + n) return LeitorValue::decimal(value, exact);
        }
    }
    const QString written = ansiText(raw);
    // Text that cannot be converted counts as 0 here instead of raising, and the original text
    // travels with the value.
    return LeitorValue::number(TextoParaNumeroOuPadrao(written, 0), written);
}

// The digits of a field as a 32-bit integer, 0 when there are none or too many.
int32_t digitsToInt(QByteArrayView raw) {
    int64_t v = 0;
    bool any = false;
    for (char c : raw) {
        // Other characters are skipped, not refused: "1.234" reads as 1234 and a minus sign has no
        // effect.
        if (c < '0' || c > '9') continue;
        any = true;
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int32_t>::max()) return 0;
    }
    return any ? int32_t(v) : 0;
}

}  // namespace

TLeitor::TLeitor() = default;

// An empty tagFim means that the group ends with the tag it starts with.
QByteArray TLeitor::rExtrai(int level, QByteArrayView tagInicio, QByteArrayView tagFim, int item) {
    const QByteArrayView inicio = trimBytes(tagInicio);
    QByteArrayView fim = trimBytes(tagFim);
    if (fim.isEmpty()) fim = inicio;
    return extrai(level, inicio, fim, item, nullptr);
}

QByteArray TLeitor::rExtrai(int level, const NomeTag& tag, int item) {
    return extrai(level, tag.nome(), tag.nome(), item, &tag);
}

// Cuts occurrence `item`, counted from 1, of a group out of Nivel[level - 1] and stores it in
// Nivel[level]. Levels build on each other: level 2 searches whatever the last extraction left in
// level 1. A miss returns an empty array and empties Grupo but leaves Nivel[level] as it was, so
// the result must be checked before going deeper.
QByteArray TLeitor::extrai(int level, QByteArrayView inicio, QByteArrayView fim, int item, const NomeTag* chave) {
    if (level < 1 || level > MaxNivel)
        throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(level < 1 ? level - 1 : level));
    // Comparing address and size notices a newly assigned Arquivo without reading it. Level 0 must
    // share Arquivo's buffer, because localizarDeNovo recognises the document by that address.
    if (Nivel[0].constData() != Arquivo.constData() || Nivel[0].size() != Arquivo.size()) Nivel[0] = Arquivo;
    const qsizetype len = fim.size();
    const TagForm endTag{true, fim};

    const QByteArray& source = Nivel[level - 1];  // no other level changes below
    Grupo.clear();

    // Positions are of `base`: the indexed text the fragment is a range of, or the fragment.
    const bool indexed = chave || (TagIndex::searchable(inicio) && TagIndex::searchable(fim));
    const Local local = indexed ? localizar(source) : Local{nullptr, 0, source.size()};
    const TagIndex* index = indexed ? &local.index() : nullptr;
    const QByteArrayView base = index ? QByteArrayView(index->source()) : QByteArrayView(source);
    const qsizetype tokenFim = chave ? len : TagIndex::tokenOf(fim);
    const uint32_t hashInicio = chave ? chave->hashExato() : TagIndex::hashOf(inicio.data(), TagIndex::tokenOf(inicio));
    const uint32_t hashFim = chave ? chave->hashExato() : TagIndex::hashOf(fim.data(), tokenFim);
    // Names without closing characters are looked up once.
    const bool simples = index && tokenFim == len && (chave || TagIndex::tokenOf(inicio) == inicio.size());
    const TagIndex::Name* nomeFim = simples ? index->lookup(fim, hashFim) : nullptr;
    const TagIndex::Name* nomeInicio = !simples ? nullptr : chave || inicio == fim ? nomeFim : index->lookup(inicio, hashInicio);
    auto find = [&](TagForm tag, std::string_view closings, qsizetype lo, qsizetype hi) -> qsizetype {
        if (simples) return index->find(tag.end ? nomeFim : nomeInicio, tag.name.size(), tag.end, closings, lo, hi);
        if (index) return index->find(tag.name, tag.end ? hashFim : hashInicio, tag.end, closings, lo, hi);
        // findTag counts from the start of the slice, so lo is added back to make the position one
        // of base.
        const qsizetype p = findTag(base.sliced(lo, hi - lo), tag, closings);
        return p < 0 ? -1 : lo + p;
    };

    // The occurrence skip only knows the plain end tag.
    qsizetype lo = local.lo, hi = local.hi;
    if (simples) {
        // Passes over item - 1 end tags, as the loop below does for names that cannot use the
        // single lookup.
        lo = index->skipEnds(nomeFim, len, lo, hi, item - 1, saltos_[size_t(level)]);
    } else {
        for (int i = 1; i < item; ++i) {
            const qsizetype p = find(endTag, ">", lo, hi);
            // An end tag is len + 3 characters long with its "</" and ">". For item 3 of a group
            // named det, two "</det>" of 6 characters each are passed. When one is missing the
            // start still moves on, held at hi.
            lo = p >= 0 ? p + len + 3 : std::min(hi, lo + len + 2);
        }
    }

    // Most groups asked for are absent from the whole text.
    if (simples && !nomeInicio) return QByteArray();

    // The start tag counts only up to the first end tag and one more character.
    const qsizetype primeiroFim = find(endTag, ">:", lo, hi);
    // This limit keeps a later occurrence from being taken for the current one. In <a
    // x="1">..</a><a>..</a> the search below prefers "<a>" to "<a ", and without the limit item 1
    // would return the second group.
    hi = std::min(hi, primeiroFim < 0 ? lo + len + 3 : primeiroFim + len + 4);

    const qsizetype s = find(TagForm{false, inicio}, "> :", lo, hi);
    if (s < 0) return QByteArray();
    const qsizetype b = find(endTag, ">:", s, hi);
    // With an end tag the piece runs to just after it: in "<a>x</a>" b is 4 and len is 1, so 4 + 1
    // + 3 = 8 characters. Without one only the start tag's name and the character after it remain.
    const QByteArrayView result = trimRight(base.sliced(s, std::min(b < 0 ? len + 2 : b - s + len + 3, hi - s)));
    Nivel[level] = result.toByteArray();
    Grupo = Nivel[level];
    // The fragment shares its parent's index and notes where it starts there, so reading its
    // fields needs no new index. Only the right end was trimmed, which keeps s a true offset.
    trechos_[size_t(level)] = index ? Trecho{Nivel[level], local.trecho->indice, s} : Trecho{};
    // Its fields are read next.
    if (index) ultimo_.trecho = &trechos_[size_t(level)];
    return Grupo;
}

// Finds the index range of a fragment by buffer address and length, never by content. Each entry
// holds its own reference to the text, so the address cannot be reused for other data while the
// entry stands. A fragment cut from an indexed text is found in trechos_ and costs no new index.
TLeitor::Local TLeitor::localizarDeNovo(const QByteArray& fragment) const {
    auto same = [&](const Trecho& t) {
        return t.indice && t.texto.constData() == fragment.constData() && t.texto.size() == fragment.size();
    };
    const Trecho* found = same(documento_) ? &documento_ : nullptr;
    // Starts at 1 because level 0 is the document itself, which documento_ stands for.
    for (size_t n = 1; !found && n < trechos_.size(); ++n)
        if (same(trechos_[n])) found = &trechos_[n];
    if (!found && same(avulso_)) found = &avulso_;
    if (!found && fragment.constData() == Arquivo.constData() && fragment.size() == Arquivo.size()) {
        documento_ = Trecho{fragment, std::make_shared<const TagIndex>(fragment), 0};
        found = &documento_;
    }
    if (!found) {
        // There is a single slot for texts that belong to no level. Alternating between two such
        // texts rebuilds the index each time.
        avulso_ = Trecho{fragment, std::make_shared<const TagIndex>(fragment), 0};
        found = &avulso_;
    }
    ultimo_.trecho = found;
    return Local{found, found->inicio, found->inicio + fragment.size()};
}

qsizetype TLeitor::posicaoDaTag(const QByteArray& texto, QByteArrayView literal, qsizetype desde) const {
    const Local local = localizar(texto);
    const qsizetype p = local.index().findFrom(literal, local.lo + desde);
    // The index covers the whole underlying text, so a match that runs past the fragment's end
    // counts as absent. The position returned is relative to texto.
    return p < 0 || p + literal.size() > local.hi ? -1 : p - local.lo;
}

// Installs a fragment that the caller has cut out itself. It must be an unbroken piece of parent
// starting at offset, because later searches read the parent's index at that place instead of the
// fragment's bytes.
void TLeitor::definirNivel(int level, const QByteArray& fragment, const QByteArray& parent, qsizetype offset) {
    if (level < 1 || level > MaxNivel)
        throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(level < 1 ? level - 1 : level));
    const Local local = localizar(parent);
    Nivel[level] = fragment;
    Grupo = fragment;
    trechos_[size_t(level)] = Trecho{Nivel[level], local.trecho->indice, local.lo + offset};
}

namespace {
// The upper case of a tag name, held in a buffer of the caller.
QByteArrayView upperName(QByteArrayView tag, char (&buffer)[64], QByteArray& large) {
    // The returned view points into buffer or large, so both must outlive it. Names over 64 bytes
    // go to large.
    char* out = buffer;
    if (tag.size() > qsizetype(sizeof buffer)) {
        large.resize(tag.size());
        out = large.data();
    }
    for (qsizetype i = 0; i < tag.size(); ++i) out[i] = upperAscii(tag[i]);
    return QByteArrayView(out, tag.size());
}
}  // namespace

// Reads a field of Grupo, ignoring letter case in the tag name. With a tagParada the field counts
// only when it starts before that tag, which keeps a field of the same name in a later subgroup
// from being picked up.
LeitorValue TLeitor::rCampo(TqznTipoCampo kind, QByteArrayView tag, QByteArrayView tagParada) const {
    char buffer[64], paradaBuffer[64];
    QByteArray large, paradaLarge;
    const QByteArrayView name = upperName(trimBytes(tag), buffer, large);
    const QByteArrayView parada = trimBytes(tagParada);
    const bool indexed = TagIndex::indexable(name) && (parada.isEmpty() || TagIndex::indexable(parada));
    TagIndex::Pair element;
    qsizetype c = -1;
    if (indexed) {
        // Positions of the indexed text, made positions of Grupo.
        const Local local = localizar(Grupo);
        const TagIndex& index = local.index();
        auto relative = [&](qsizetype p) { return p < 0 ? -1 : p - local.lo; };
        element = index.findElement(name, local.lo, local.hi);
        element.start = relative(element.start);
        element.end = relative(element.end);
        if (!parada.isEmpty())
            c = relative(index.findElement(upperName(parada, paradaBuffer, paradaLarge), local.lo, local.hi).start);
    } else {
        // Names the index cannot hold are searched in the bytes of Grupo, where positions are
        // already relative.
        element.start = findTag(Grupo, TagForm{false, name}, ">", true);
        element.end = findTag(Grupo, TagForm{true, name}, ">", true);
        if (!parada.isEmpty()) c = findTag(Grupo, TagForm{false, upperName(parada, paradaBuffer, paradaLarge)}, ">", true);
    }
    const qsizetype b = element.start;
    // With no stop tag, or none in the group, c equals b and the test below accepts the field.
    // With the field at 120 and the stop tag at 80, c < b and the field is treated as absent.
    if (parada.isEmpty() || c < 0) c = b;
    return campo(kind, name, b >= 0 && c >= b ? b : -1, element.end);
}

LeitorValue TLeitor::rCampo(TqznTipoCampo kind, const NomeTag& tag) const {
    const Local local = localizar(Grupo);
    const TagIndex& index = local.index();
    // A small table keyed by the address of the name, one entry per slot; colliding names
    // overwrite each other. The stored address and the index serial must both match, so a new text
    // invalidates old entries. It depends on a name's characters staying unchanged at their
    // address.
    NomeVisto& visto = nomes_[(reinterpret_cast<uintptr_t>(tag.nome().data()) >> 2) % nomes_.size()];
    if (visto.literal != tag.nome().data() || visto.indice != index.serial())
        visto = NomeVisto{tag.nome().data(), index.serial(), index.lookupUpper(tag.nome(), tag.hash())};
    TagIndex::Pair element = index.findElement(visto.nome, tag.nome().size(), local.lo, local.hi);
    // Relies on the order of the enum: tcBoolStr and the kinds after it go on to campo even when
    // absent, since campo has to raise for tcBoolStr.
    if (element.start < 0 && kind < tcBoolStr) {
        // Most fields of a group are absent: empty text, or integer 0, without more ado.
        static const LeitorValue emptyText = LeitorValue::text(QStringLiteral("")), zero = LeitorValue::integer(0);
        return kind == tcStr || kind == tcEsp ? emptyText : zero;
    }
    if (element.start >= 0) element.start -= local.lo;
    if (element.end >= 0) element.end -= local.lo;
    return campo(kind, tag.nome(), element.start, element.end);
}

// Converts the text between a start tag at b and an end tag at e, both positions in Grupo and -1
// when absent.
LeitorValue TLeitor::campo(TqznTipoCampo kind, QByteArrayView name, qsizetype b, qsizetype e) const {
    QByteArrayView raw;
    if (b >= 0) {
        // Skips "<", the name and ">". In "<CNPJ>12</CNPJ>" b is 0 and start is 6; with e at 8 the
        // content is "12". An end tag missing or lying before start leaves raw empty.
        const qsizetype start = b + name.size() + 2;
        if (e >= start) raw = trimBytes(QByteArrayView(Grupo).sliced(start, e - start));
    }
    if (kind == tcBoolStr || kind == tcStrOrig || kind == tcNumStr) {
        QByteArray upper = name.toByteArray();
        for (char& c : upper) c = upperAscii(c);
        throw Exception(QStringLiteral("Tag <") + codec::fromAnsi(upper) + QStringLiteral("> com conteúdo inválido. ") +
                        ansiText(raw));
    }

    switch (kind) {
    case tcStr:
        // The content is trimmed already: without "&" decoding would change nothing.
        return LeitorValue::text(raw.contains('&') ? DecodificarEntidadesCampoXML(ansiText(raw)) : ansiText(raw));
    case tcEsp: return LeitorValue::text(ansiText(raw));
    default: break;
    }
    // Comes before the date kinds because fixedNumber raises on an empty part; an empty date thus
    // reads as 0.
    if (raw.isEmpty()) return LeitorValue::integer(0);

    // Numbers are read from the bytes: their digits are ASCII in the ANSI code page too.
    switch (kind) {
    case tcInt: return LeitorValue::integer(digitsToInt(raw));
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe10:
    case tcDe6: return readNumber(raw);
    default: break;
    }
    const QString content = ansiText(raw);
    switch (kind) {
    // Layout yyyy-mm-dd. Only the digit positions are read, so the separators may be any
    // character.
    case tcDat:
        return LeitorValue::number(
            EncodeDate(fixedNumber(content, 1, 4), fixedNumber(content, 6, 2), fixedNumber(content, 9, 2)));
    // Layout yyyy-mm-ddThh:nn:ss. Whatever follows position 19, such as a zone offset, is ignored.
    case tcDatHor:
        return LeitorValue::number(EncodeDateTime(fixedNumber(content, 1, 4), fixedNumber(content, 6, 2),
                                                  fixedNumber(content, 9, 2), fixedNumber(content, 12, 2),
                                                  fixedNumber(content, 15, 2), fixedNumber(content, 18, 2), 0));
    case tcHor:
        return LeitorValue::number(
            EncodeTime(fixedNumber(content, 1, 2), fixedNumber(content, 4, 2), fixedNumber(content, 7, 2), 0));
    // The CFe kinds are packed without separators: yyyymmdd here, hhnnss for the time, and
    // yyyymmddhhnnss when both are together.
    case tcDatCFe:
        return LeitorValue::number(
            EncodeDate(fixedNumber(content, 1, 4), fixedNumber(content, 5, 2), fixedNumber(content, 7, 2)));
    case tcHorCFe:
        return LeitorValue::number(
            EncodeTime(fixedNumber(content, 1, 2), fixedNumber(content, 3, 2), fixedNumber(content, 5, 2), 0));
    // Day first, as in dd/mm/yyyy.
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
    static constexpr NomeTag cnpj("CNPJ"), cpf("CPF");
    const bool parada = !trimBytes(tagParada).isEmpty();
    // The overload taking a NomeTag uses the remembered lookup but knows no stop tag, so the
    // slower one is called only when a stop tag is given. CPF is tried when CNPJ is absent or
    // blank.
    QString text = (parada ? rCampo(tcStr, QByteArrayView("CNPJ"), tagParada) : rCampo(tcStr, cnpj)).toString();
    if (trimBlanksAndControls(text).isEmpty())
        text = (parada ? rCampo(tcStr, QByteArrayView("CPF"), tagParada) : rCampo(tcStr, cpf)).toString();
    return text;
}

// Finds an attribute by plain byte search, so letter case counts here, unlike in rCampo. A missing
// attribute, a missing quote and an empty value all give a null string.
QString TLeitor::rAtributo(QByteArrayView atributo, QByteArrayView tag) const {
    const QByteArrayView name = trimBytes(atributo);
    const QByteArrayView where = trimBytes(tag);
    if (name.isEmpty()) return QString();
    const QByteArrayView g = Grupo;
    const qsizetype t = where.isEmpty() ? -1 : reader_text::findBytes(g, where);
    qsizetype a = reader_text::findBytes(g, name);
    // An occurrence before the tag belongs to something else: with the name at 5 and the tag at
    // 40, the search restarts at 40. When the tag itself is not found, the first occurrence in
    // Grupo is used.
    if (t >= 0 && a < t) a = reader_text::findBytes(g, name, t);
    if (a < 0) return QString();

    QByteArrayView rest = trimBytes(g.sliced(a + name.size()));
    const qsizetype dq = rest.indexOf('"');
    const qsizetype sq = rest.indexOf('\'');
    qsizetype q = dq;
    // The nearer of the two quote kinds opens the value and the same kind must close it, so the
    // other kind may appear inside.
    if (q < 0 || (sq >= 0 && sq < q)) q = sq;
    if (q < 0) return QString();
    const char quote = rest[q];
    rest = trimBytes(rest.sliced(q + 1));
    const qsizetype close = rest.indexOf(quote);
    if (close <= 0) return QString();
    // Without "&" decoding would change nothing.
    const QByteArrayView value = rest.first(close);
    return value.contains('&') ? DecodificarEntidadesCampoXML(codec::fromAnsi(value)) : ansiText(value);
}
