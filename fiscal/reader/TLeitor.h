#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "fiscal/codes/qznConversao.h"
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
    Kind kind_ = Kind::Text;
    QString text_;
    int32_t int_ = 0;
    double double_ = 0;
    bool hasExact_ = false;
    Currency exact_;
};

class TagIndex;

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

    // The typed content of element `tag` of Grupo; tags match without regard to case.
    // A stop tag found before the element makes the field empty.
    LeitorValue rCampo(TqznTipoCampo kind, QByteArrayView tag,
                       QByteArrayView tagParada = {}) const;

    // The CNPJ element's text, or the CPF element's when the CNPJ is blank.
    QString rCampoCNPJCPF(QByteArrayView tagParada = {}) const;

    // The entity-decoded value of an attribute found in Grupo, searched from `tag` on
    // when `tag` occurs; empty when not found. Pass "Id=" to bind the name to its "=".
    QString rAtributo(QByteArrayView atributo, QByteArrayView tag = {}) const;

private:
    // The tag index of a fragment, kept for the last fragments searched.
    const TagIndex& indexOf(const QByteArray& fragment) const;
    const TagIndex& remember(std::shared_ptr<const TagIndex> index) const;
    // Slot 0 keeps the last large fragment (the whole document), which the many small ones
    // of the items would otherwise push out.
    mutable std::array<std::shared_ptr<const TagIndex>, 13> indexes_;
    mutable std::array<const char*, 13> indexed_{};  // the data of each index's fragment
    mutable size_t nextIndex_ = 1;
};
