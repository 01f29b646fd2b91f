#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/codes/qznConversao.h"
#include "fiscal/reader/TagIndex.h"
#include "fiscal/model/ModelObject.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

// What a field read gives: text, a 32-bit integer or a double (numbers and date-times).
class LeitorValue {
public:
    enum class Kind { Text, Integer, Double };

    LeitorValue() = default;
    static LeitorValue text(const QString& value);
    static LeitorValue integer(int32_t value);
    static LeitorValue number(double value);
    // A number read from a plain decimal text, which rounds to four decimals exactly.
    static LeitorValue decimal(double value, Currency exact);
    // A number read from a text of another form, kept as written for the messages.
    static LeitorValue number(double value, const QString& written);

    Kind kind() const { return kind_; }
    bool isEmptyText() const { return kind_ == Kind::Text && text_.isEmpty(); }

    // An integer 0 reads "0"; a double is written in the general form with the regional
    // decimal separator.
    QString toString() const;
    // Text is read as a whole integer, else EConvertError; a double is rounded.
    int32_t toInt() const;
    // Text is read as a number, else EConvertError.
    double toDouble() const;
    // Rounded to the nearest 1/10000.
    Currency toCurrency() const;
    TDateTime toDateTime() const { return toDouble(); }

private:
    // The text a conversion error quotes: the number as written, when read from a text.
    QString asWritten() const { return kind_ == Kind::Double && !text_.isEmpty() ? text_ : toString(); }

    Kind kind_ = Kind::Text;
    QString text_;  // for a number, its text as written, when known
    int32_t int_ = 0;
    double double_ = 0;
    bool hasExact_ = false;
    Currency exact_;
};


// Reads fields out of an NF-e XML by searching its text for start and end tags; it
// never parses the document. The text is 8-bit, in the ANSI code page.
class TLeitor {
public:
    static constexpr int MaxNivel = 10;

    TLeitor();

    // The whole text; set by the owner before reading.
    QByteArray Arquivo;
    // The current fragment: the last rExtrai result, or whatever the owner assigns.
    QByteArray Grupo;
    // Entry 0 is a copy of Arquivo, entry n the fragment last extracted at level n.
    std::array<QByteArray, MaxNivel + 1> Nivel;

    // The fragment from the start tag (plain, with attributes, or with ":") of the
    // given occurrence through its first end tag, searched in the fragment one level up;
    // also stored in Nivel[level] and Grupo. Empty when not found (Nivel[level] is then
    // left alone). A level outside 1..10 raises EListError.
    QByteArray rExtrai(int level, QByteArrayView tagInicio, QByteArrayView tagFim = {},
                       int item = 1);

    // A tag name known when compiling, with the hash of its upper case, so that the many
    // reads of a document do not work it out again. It points to its literal: small enough
    // to be handed over in two registers rather than built on the stack at every read.
    class NomeTag {
    public:
        static constexpr qsizetype Max = 64;
        template <size_t N>
        explicit consteval NomeTag(const char (&literal)[N]) : nome_(literal), size_(uint32_t(N - 1)) {
            static_assert(N - 1 <= Max, "tag name too long");
            char upper[Max] = {};
            for (size_t i = 0; i + 1 < N; ++i) {
                const char c = literal[i];
                if (c == '>' || c == ' ' || c == ':' || c == '<' || c == '/') throw "not a tag name";
                upper[i] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
            }
            hash_ = TagIndex::hashOf(upper, size_);
            hashExato_ = TagIndex::hashOf(literal, size_);
        }
        QByteArrayView nome() const { return QByteArrayView(nome_, size_); }
        // Of the name in upper case, and as written.
        uint32_t hash() const { return hash_; }
        uint32_t hashExato() const { return hashExato_; }

    private:
        const char* nome_;
        uint32_t size_;
        uint32_t hash_ = 0;
        uint32_t hashExato_ = 0;
    };

    // The typed content of element `tag` of Grupo; tags match without regard to case.
    // A stop tag found before the element makes the field empty.
    LeitorValue rCampo(TqznTipoCampo kind, QByteArrayView tag,
                       QByteArrayView tagParada = {}) const;
    LeitorValue rCampo(TqznTipoCampo kind, const NomeTag& tag) const;
    // rExtrai of a group whose start and end tags carry the same name.
    QByteArray rExtrai(int level, const NomeTag& tag, int item = 1);

    // The CNPJ element's text, or the CPF element's when the CNPJ is blank.
    QString rCampoCNPJCPF(QByteArrayView tagParada = {}) const;

    // The entity-decoded value of an attribute found in Grupo, searched from `tag` on
    // when `tag` occurs; empty when not found. Pass "Id=" to bind the name to its "=".
    QString rAtributo(QByteArrayView atributo, QByteArrayView tag = {}) const;

    // The first position of `literal`, a tag form such as "</det>", in the whole text `texto`
    // from `desde` on, -1 when absent; answered from the text's index.
    qsizetype posicaoDaTag(const QByteArray& texto, QByteArrayView literal, qsizetype desde) const;

    // Sets Nivel[level] and Grupo to `fragment`, which holds the characters of `parent` from
    // `offset` on: its searches are then answered from the parent's index, without a scan.
    void definirNivel(int level, const QByteArray& fragment, const QByteArray& parent, qsizetype offset);

private:
    QByteArray extrai(int level, QByteArrayView inicio, QByteArrayView fim, int item, const NomeTag* chave);
    // The content of the element `name` found at [start, end) of Grupo (end < 0: none), typed.
    LeitorValue campo(TqznTipoCampo kind, QByteArrayView name, qsizetype start, qsizetype end) const;

    // A fragment as a range of an indexed text. The fragment's own bytes are held, so that its
    // address names it for as long as it is remembered.
    struct Trecho {
        QByteArray texto;
        std::shared_ptr<const TagIndex> indice;
        qsizetype inicio = 0;
    };
    struct Local {
        const Trecho* trecho;
        qsizetype lo, hi;
        const TagIndex& index() const { return *trecho->indice; }
    };
    // Where a fragment lies: in the whole text, in a level's fragment or in the last other text
    // searched. Only a text none of these is gets indexed: the whole text once per document,
    // and every fragment of it is a range of that one index.
    Local localizar(const QByteArray& fragment) const {
        // Most reads go to the fragment read last, while its place still holds it.
        const Trecho* t = ultimo_.trecho;
        if (t && t->indice && t->texto.constData() == fragment.constData() && t->texto.size() == fragment.size())
            return Local{t, t->inicio, t->inicio + fragment.size()};
        return localizarDeNovo(fragment);
    }
    Local localizarDeNovo(const QByteArray& fragment) const;
    // Where localizar found the fragment last: one of this reader's own places, so a copy of
    // the reader starts without one.
    struct Ultimo {
        const Trecho* trecho = nullptr;
        Ultimo() = default;
        Ultimo(const Ultimo&) {}
        Ultimo& operator=(const Ultimo&) {
            trecho = nullptr;
            return *this;
        }
    };
    mutable Ultimo ultimo_;
    // The names of the reads known when compiling, looked up in the current index: by the
    // address of their literal.
    struct NomeVisto {
        const char* literal = nullptr;
        uint64_t indice = 0;
        const TagIndex::UpperName* nome = nullptr;
    };
    mutable std::array<NomeVisto, 256> nomes_{};

    mutable Trecho documento_;  // the whole text
    mutable Trecho avulso_;  // the last text searched that is no fragment of the whole text
    std::array<Trecho, MaxNivel + 1> trechos_;  // each level's fragment
    // Where each level's loop found the end tags of its fragment begin.
    std::array<TagIndex::Resume, MaxNivel + 1> saltos_{};
};
