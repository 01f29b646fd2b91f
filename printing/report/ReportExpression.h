#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DateTime.h"

namespace reportexpr {

struct Value {
    enum class Type { Null, Number, Text, Bool, Date, DateTime };
    Type type = Type::Null;
    double number = 0;  // numbers, and dates as TDateTime
    QString text;
    bool boolean = false;

    static Value ofNumber(double v) { Value x; x.type = Type::Number; x.number = v; return x; }
    static Value ofText(const QString& v) { Value x; x.type = Type::Text; x.text = v; return x; }
    static Value ofBool(bool v) { Value x; x.type = Type::Bool; x.boolean = v; return x; }
    static Value ofDate(TDateTime v, bool withTime) { Value x; x.type = withTime ? Type::DateTime : Type::Date; x.number = v; return x; }
    bool isNumeric() const { return type == Type::Number || type == Type::Date || type == Type::DateTime; }
    // The printed text of the value.
    QString toText() const;
    bool truthy() const;
};

// What names mean while a report prints.
class Context {
public:
    virtual ~Context() = default;
    // "Dataset.Field": nullopt when no dataset of that name exists.
    virtual std::optional<Value> field(const QString& dataset, const QString& field) = 0;
    // Report and system variables (Page#, Date, ...): nullopt when unknown.
    virtual std::optional<Value> variable(const QString& name) = 0;
};

struct Node;

class Expression {
public:
    // Raises EReportError naming the position when the text does not read.
    explicit Expression(const QString& text);
    ~Expression();
    Expression(Expression&&) noexcept;
    Value evaluate(Context& ctx) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    std::unique_ptr<Node> root_;
};

// A text with [expressions] inside; brackets nest and quotes inside an expression are skipped.
class TextTemplate {
public:
    explicit TextTemplate(const QString& text);
    QString evaluate(Context& ctx) const;
    bool isConstant() const { return exprs_.empty(); }

private:
    std::vector<QString> literals_;  // literals_[i] precedes exprs_[i]; one more literal at the end
    std::vector<Expression> exprs_;
};

}  // namespace reportexpr
