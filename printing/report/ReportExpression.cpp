/*
 * Parses and evaluates the expressions of report texts, conditions and variables. Parser is a
 * recursive descent parser whose methods call each other from the loosest operator to the tightest
 * and build a tree of Nodes; eval walks that tree and asks a Context for fields and variables. An
 * Expression parses once, when constructed, and can then be evaluated many times against changing
 * records. A TextTemplate splits a text into literal pieces and bracketed expressions and joins
 * their values again. Errors of either stage are raised as EReportError with the expression and a
 * position counted from 1.
 */
#include "printing/report/ReportExpression.h"

#include <cmath>

#include "printing/report/ReportFormat.h"
#include "printing/report/ReportTypes.h"

namespace reportexpr {

// This is the form in which a value is printed, joined by "+" and compared with a value of another
// type, so a change here also changes the results of comparisons.
QString Value::toText() const {
    switch (type) {
    case Type::Null: return QString();
    case Type::Number: return reportformat::floatToStr(number);
    case Type::Text: return text;
    case Type::Bool: return boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date: return reportformat::dateToStr(number);
    case Type::DateTime: return reportformat::dateTimeToStr(number);
    }
    return QString();
}

// A text is true when it is not empty, so even 'False' or '0' counts as true. Null and dates are
// false, so a date alone as a condition does not hold.
bool Value::truthy() const {
    switch (type) {
    case Type::Bool: return boolean;
    case Type::Number: return number != 0;
    case Type::Text: return !text.isEmpty();
    default: return false;
    }
}

// The parser fixes the number of args: one for Unary, two for Binary, and the checked count for
// Call. eval indexes them without testing, so code that builds nodes must keep to this. pos counts
// from 0, and the messages add 1.
struct Node {
    enum class Kind { Literal, Name, Field, Unary, Binary, Call } kind = Kind::Literal;
    Value literal;
    QString name, name2;  // Name; Field: dataset and field; Call: function; Unary/Binary: operator
    std::vector<std::unique_ptr<Node>> args;
    int pos = 0;
};

namespace {

[[noreturn]] void fail(const QString& text, int pos, const QString& what) {
    throw EReportError(QStringLiteral("Expressão inválida \"%1\" na posição %2: %3").arg(text).arg(pos + 1).arg(what));
}

class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    // The whole text must be used up: "1 2" parses the 1 and then fails at position 3.
    std::unique_ptr<Node> parse() {
        auto n = parseOr();
        skip();
        if (i_ < s_.size()) fail(s_, int(i_), QStringLiteral("texto inesperado"));
        return n;
    }

private:
    void skip() { while (i_ < s_.size() && s_[i_].isSpace()) ++i_; }
    // Matches whole words only, so "order" is not taken for "or". It moves past blanks but not
    // past the word; the caller adds its length.
    bool atWord(const char* w) {
        skip();
        const QLatin1String word(w);
        if (s_.mid(i_, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
        const qsizetype end = i_ + word.size();
        return end >= s_.size() || !(s_[end].isLetterOrNumber() || s_[end] == QLatin1Char('_'));
    }
    // A plain prefix test that moves past blanks but not past the operator. "<" also matches the
    // start of "<=", so callers have to try longer operators first.
    bool atOp(const char* op) {
        skip();
        return s_.mid(i_, qsizetype(strlen(op))) == QLatin1String(op);
    }
    std::unique_ptr<Node> binary(const QString& op, std::unique_ptr<Node> a, std::unique_ptr<Node> b, int pos) {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Binary;
        n->name = op;
        n->pos = pos;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    // The loosest level: "a or b and c" becomes a or (b and c). The loops here and in the levels
    // of "and", sums and products group from the left.
    std::unique_ptr<Node> parseOr() {
        auto a = parseAnd();
        while (atWord("or")) { const int p = int(i_); i_ += 2; a = binary(QStringLiteral("or"), std::move(a), parseAnd(), p); }
        return a;
    }
    std::unique_ptr<Node> parseAnd() {
        auto a = parseNot();
        while (atWord("and")) { const int p = int(i_); i_ += 3; a = binary(QStringLiteral("and"), std::move(a), parseNot(), p); }
        return a;
    }
    // Binds looser than a comparison: "not a = b" means not (a = b).
    std::unique_ptr<Node> parseNot() {
        if (atWord("not")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->name = QStringLiteral("not");
            n->pos = int(i_);
            i_ += 3;
            n->args.push_back(parseNot());
            return n;
        }
        return parseCompare();
    }
    // Takes one comparison at most; in "1 < 2 < 3" the second "<" is left over and parse() rejects
    // it.
    std::unique_ptr<Node> parseCompare() {
        auto a = parseSum();
        // The operators of two characters come first; otherwise "<=" would be read as "<" and the
        // "=" would be left where an operand should be.
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (atOp(op)) {
                const int p = int(i_);
                i_ += qsizetype(strlen(op));
                return binary(QLatin1String(op), std::move(a), parseSum(), p);
            }
        }
        return a;
    }
    // The tree grows to the left: 10 - 3 - 2 becomes (10 - 3) - 2 = 5.
    std::unique_ptr<Node> parseSum() {
        auto a = parseProduct();
        for (;;) {
            if (atOp("+") || atOp("-")) {
                const int p = int(i_);
                const QString op(s_[i_++]);
                a = binary(op, std::move(a), parseProduct(), p);
            } else {
                return a;
            }
        }
    }
    // The right operand goes through parseUnary, so "2 * -3" needs no parentheses.
    std::unique_ptr<Node> parseProduct() {
        auto a = parseUnary();
        for (;;) {
            if (atOp("*") || atOp("/")) {
                const int p = int(i_);
                const QString op(s_[i_++]);
                a = binary(op, std::move(a), parseUnary(), p);
            } else if (atWord("div") || atWord("mod")) {
                const int p = int(i_);
                const QString op = s_.mid(i_, 3).toLower();
                i_ += 3;
                a = binary(op, std::move(a), parseUnary(), p);
            } else {
                return a;
            }
        }
    }
    std::unique_ptr<Node> parseUnary() {
        if (atOp("-")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->name = QStringLiteral("-");
            n->pos = int(i_++);
            n->args.push_back(parseUnary());
            return n;
        }
        // A leading plus leaves no node, so it does not check that its operand is a number, as
        // minus does in eval.
        if (atOp("+")) { ++i_; return parseUnary(); }
        return parsePrimary();
    }

    // "#" belongs to names, so Page# and TotalPages# are read whole. The result may be empty, and
    // callers that need a name test for that.
    QString identifier() {
        const qsizetype start = i_;
        while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_') || s_[i_] == QLatin1Char('#'))) ++i_;
        return s_.mid(start, i_ - start);
    }

    // Expects i_ on the opening quote and leaves it after the closing one. A doubled quote stands
    // for one character: 'it''s' gives it's. An unclosed text is reported at its opening quote,
    // where the mistake is easier to find than at the end.
    QString quoted(QChar q) {
        const int start = int(i_);
        ++i_;
        QString out;
        while (i_ < s_.size()) {
            if (s_[i_] == q) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == q) { out += q; i_ += 2; continue; }
                ++i_;
                return out;
            }
            out += s_[i_++];
        }
        fail(s_, start, QStringLiteral("texto sem aspas de fechamento"));
    }

    // Reads what may follow a name: with a dot it is a field, without one a variable. The field
    // name must follow the dot directly; in double quotes it may hold blanks and other signs, as
    // in Vendas."Valor Total".
    std::unique_ptr<Node> nameNode(const QString& first, int pos) {
        auto n = std::make_unique<Node>();
        n->pos = pos;
        if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
            ++i_;
            QString field;
            if (i_ < s_.size() && s_[i_] == QLatin1Char('"')) field = quoted(QLatin1Char('"'));
            else field = identifier();
            if (field.isEmpty()) fail(s_, int(i_), QStringLiteral("nome de campo esperado"));
            n->kind = Node::Kind::Field;
            n->name = first;
            n->name2 = field;
        } else {
            n->kind = Node::Kind::Name;
            n->name = first;
        }
        return n;
    }

    std::unique_ptr<Node> parsePrimary() {
        skip();
        if (i_ >= s_.size()) fail(s_, int(i_), QStringLiteral("fim inesperado"));
        const int pos = int(i_);
        const QChar c = s_[i_];
        if (c == QLatin1Char('(')) {
            ++i_;
            auto n = parseOr();
            if (!atOp(")")) fail(s_, int(i_), QStringLiteral("\")\" esperado"));
            ++i_;
            return n;
        }
        // The brackets add no node, so [x] is simply x. TextTemplate counts nested brackets, so
        // this form also works inside a bracketed expression of a text.
        if (c == QLatin1Char('[')) {  // a one-value array, as Format takes it
            ++i_;
            auto n = parseOr();
            if (!atOp("]")) fail(s_, int(i_), QStringLiteral("\"]\" esperado"));
            ++i_;
            return n;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            auto n = std::make_unique<Node>();
            n->pos = pos;
            // Both kinds of quotes give a text here; double quotes mean a field name only after a
            // dot.
            n->literal = Value::ofText(quoted(c));
            return n;
        }
        if (c.isDigit()) {
            const qsizetype start = i_;
            while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == QLatin1Char('.'))) ++i_;
            if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
                ++i_;
                if (i_ < s_.size() && (s_[i_] == QLatin1Char('+') || s_[i_] == QLatin1Char('-'))) ++i_;
                while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            }
            bool ok = false;
            const double v = s_.mid(start, i_ - start).toDouble(&ok);
            if (!ok) fail(s_, pos, QStringLiteral("número inválido"));
            auto n = std::make_unique<Node>();
            n->pos = pos;
            n->literal = Value::ofNumber(v);
            return n;
        }
        // No clash with the comparison: here an operand is expected, while parseCompare looks for
        // "<" after one. So "<a> < <b>" parses. Blanks are not skipped between the angle brackets.
        if (c == QLatin1Char('<')) {  // <Dataset."Field"> or <Variable>
            ++i_;
            const QString first = identifier();
            if (first.isEmpty()) fail(s_, pos, QStringLiteral("nome esperado"));
            auto n = nameNode(first, pos);
            if (i_ >= s_.size() || s_[i_] != QLatin1Char('>')) fail(s_, int(i_), QStringLiteral("\">\" esperado"));
            ++i_;
            return n;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const QString first = identifier();
            // Bare true and false are literals, so a variable with such a name can be reached only
            // in angle brackets.
            if (first.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                first.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                auto n = std::make_unique<Node>();
                n->pos = pos;
                n->literal = Value::ofBool(first.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                return n;
            }
            skip();
            if (i_ < s_.size() && s_[i_] == QLatin1Char('(')) {
                ++i_;
                auto n = std::make_unique<Node>();
                n->kind = Node::Kind::Call;
                n->name = first.toLower();
                n->pos = pos;
                if (!atOp(")")) {
                    for (;;) {
                        n->args.push_back(parseOr());
                        if (atOp(",")) { ++i_; continue; }
                        break;
                    }
                }
                if (!atOp(")")) fail(s_, int(i_), QStringLiteral("\")\" esperado"));
                ++i_;
                // Names and argument counts are checked while parsing, so a wrong call fails on
                // loading the expression rather than on some record. A new function needs an entry
                // here and a branch in eval; without the branch it would be evaluated as format.
                static const char* known[][2] = {{"iif", "3"}, {"formatfloat", "2"}, {"formatdatetime", "2"}, {"format", "2"}};
                bool found = false;
                for (const auto& k : known) {
                    if (n->name == QLatin1String(k[0])) {
                        found = true;
                        if (int(n->args.size()) != QByteArray(k[1]).toInt())
                            fail(s_, pos, QStringLiteral("número de argumentos errado para %1").arg(first));
                    }
                }
                if (!found) fail(s_, pos, QStringLiteral("função desconhecida %1").arg(first));
                return n;
            }
            return nameNode(first, pos);
        }
        fail(s_, pos, QStringLiteral("texto inesperado"));
    }

    QString s_;
    qsizetype i_ = 0;
};

[[noreturn]] void evalFail(const QString& text, const Node& n, const QString& what) {
    throw EReportError(QStringLiteral("Erro ao avaliar \"%1\" na posição %2: %3").arg(text).arg(n.pos + 1).arg(what));
}

// Evaluates a node and, by recursion, its operands. text serves the messages only. A nullopt from
// the context means an unknown name and becomes an error at the node's position.
Value eval(const QString& text, const Node& n, Context& ctx) {
    switch (n.kind) {
    case Node::Kind::Literal: return n.literal;
    case Node::Kind::Field: {
        auto v = ctx.field(n.name, n.name2);
        if (!v) evalFail(text, n, QStringLiteral("conjunto de dados \"%1\" desconhecido").arg(n.name));
        return *v;
    }
    case Node::Kind::Name: {
        auto v = ctx.variable(n.name);
        if (!v) evalFail(text, n, QStringLiteral("variável \"%1\" desconhecida").arg(n.name));
        return *v;
    }
    case Node::Kind::Unary: {
        const Value a = eval(text, *n.args[0], ctx);
        // "not" takes a value of any type by its truth, while minus insists on a number.
        if (n.name == QLatin1String("not")) return Value::ofBool(!a.truthy());
        if (!a.isNumeric()) evalFail(text, n, QStringLiteral("número esperado"));
        return Value::ofNumber(-a.number);
    }
    case Node::Kind::Binary: {
        const QString& op = n.name;
        // The right side is evaluated only when the left one leaves the result open, so "b <> 0
        // and a / b > 1" does not divide when b is 0. The result is a Bool, not one of the
        // operands.
        if (op == QLatin1String("and")) return Value::ofBool(eval(text, *n.args[0], ctx).truthy() && eval(text, *n.args[1], ctx).truthy());
        if (op == QLatin1String("or")) return Value::ofBool(eval(text, *n.args[0], ctx).truthy() || eval(text, *n.args[1], ctx).truthy());
        const Value a = eval(text, *n.args[0], ctx);
        const Value b = eval(text, *n.args[1], ctx);
        // Null counts as a number here, so a missing number does not turn a sum into a joining of
        // texts.
        const bool numeric = (a.isNumeric() || a.type == Value::Type::Null) && (b.isNumeric() || b.type == Value::Type::Null);
        if (op == QLatin1String("+")) {
            if (numeric) {
                Value r = Value::ofNumber(a.number + b.number);
                // The sum takes the type of a date on its left, so a date plus days still prints
                // as a date. With the date on the right, or in a difference, the result is a plain
                // number.
                if (a.type == Value::Type::Date || a.type == Value::Type::DateTime) r.type = a.type;
                return r;
            }
            // One operand that is not a number is enough to join: '1' + 2 does not give 3.
            return Value::ofText(a.toText() + b.toText());
        }
        if ((op.size() == 1 && QStringLiteral("-*/").contains(op)) || op == QLatin1String("div") || op == QLatin1String("mod")) {
            if (!numeric) evalFail(text, n, QStringLiteral("números esperados"));
            const double x = a.number, y = b.number;
            if (op == QLatin1String("-")) return Value::ofNumber(x - y);
            if (op == QLatin1String("*")) return Value::ofNumber(x * y);
            if (y == 0) evalFail(text, n, QStringLiteral("divisão por zero"));
            if (op == QLatin1String("/")) return Value::ofNumber(x / y);
            // Rounds towards zero: -7 div 2 is trunc(-3.5) = -3.
            if (op == QLatin1String("div")) return Value::ofNumber(std::trunc(x / y));
            return Value::ofNumber(std::fmod(std::trunc(x), std::trunc(y)));
        }
        // Reduces the comparison to a sign that the operators below read. Numbers go by value and
        // false comes before true; any other pair goes by its text, with regard to case, so '10' <
        // '9' holds.
        int c = 0;
        if (numeric) c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        else if (a.type == Value::Type::Bool && b.type == Value::Type::Bool) c = int(a.boolean) - int(b.boolean);
        else c = a.toText().compare(b.toText());
        if (op == QLatin1String("=")) return Value::ofBool(c == 0);
        if (op == QLatin1String("<>")) return Value::ofBool(c != 0);
        if (op == QLatin1String("<")) return Value::ofBool(c < 0);
        if (op == QLatin1String(">")) return Value::ofBool(c > 0);
        if (op == QLatin1String("<=")) return Value::ofBool(c <= 0);
        return Value::ofBool(c >= 0);
    }
    case Node::Kind::Call: {
        // Comes before the arguments are evaluated below, so that only the chosen branch runs; the
        // other may then hold a division by zero or an unknown name.
        if (n.name == QLatin1String("iif"))
            return eval(text, *n.args[0], ctx).truthy() ? eval(text, *n.args[1], ctx) : eval(text, *n.args[2], ctx);
        const Value a = eval(text, *n.args[0], ctx);
        const Value b = eval(text, *n.args[1], ctx);
        // Accepts a text as a number, with a comma or a point as decimal sign: "3,5" gives 3.5.
        // With both, as in "1.234,5", the text becomes "1.234.5" and fails.
        auto number = [&](const Value& v) {
            if (v.isNumeric() || v.type == Value::Type::Null) return v.number;
            if (v.type == Value::Type::Text) {
                bool ok = false;
                QString t = v.text.trimmed();
                t.replace(QLatin1Char(','), QLatin1Char('.'));
                const double d = t.toDouble(&ok);
                if (ok) return d;
            }
            evalFail(text, n, QStringLiteral("número esperado"));
        };
        if (n.name == QLatin1String("formatfloat")) return Value::ofText(reportformat::formatFloat(a.toText(), number(b)));
        if (n.name == QLatin1String("formatdatetime")) return Value::ofText(reportformat::formatDateTime(a.toText(), number(b)));
        try {
            // Passes the value as number and as text, with a flag telling which kind it was. A
            // conversion error is raised again as a report error that names the expression.
            return Value::ofText(reportformat::formatValue(a.toText(), b.number, b.toText(), b.isNumeric() || b.type == Value::Type::Null));
        } catch (const EConvertError& e) {
            evalFail(text, n, e.message());
        }
    }
    }
    return Value();
}

}  // namespace

// Invalid text throws from the constructor, so an existing Expression has a tree to evaluate;
// Report::setVariable relies on this for its check. The text is kept for the messages of eval.
Expression::Expression(const QString& text) : text_(text), root_(Parser(text).parse()) {}
// Defaulted here and not at the declaration, because deleting the tree needs the full definition
// of Node.
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Value Expression::evaluate(Context& ctx) const { return eval(text_, *root_, ctx); }

// Keeps one literal more than expressions, empty ones included: "[a] de [b]" gives "", " de ", ""
// and the expressions a, b. evaluate relies on this. A "]" outside an expression is ordinary text;
// a "[" has to be written as an expression, ['['].
TextTemplate::TextTemplate(const QString& text) {
    QString literal;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] != QLatin1Char('[')) { literal += text[i++]; continue; }
        // Find the matching bracket, skipping quoted texts.
        qsizetype j = i + 1;
        int depth = 1;
        QChar quote;
        while (j < n && depth > 0) {
            const QChar c = text[j];
            // Brackets inside quotes do not count. A doubled quote closes and opens again at once,
            // which leaves the state right.
            if (!quote.isNull()) { if (c == quote) quote = QChar(); }
            else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
            else if (c == QLatin1Char('[')) ++depth;
            else if (c == QLatin1Char(']')) --depth;
            ++j;
        }
        if (depth > 0) throw EReportError(QStringLiteral("Expressão sem \"]\" de fechamento em \"%1\"").arg(text));
        literals_.push_back(literal);
        literal.clear();
        // j is one past the closing bracket, so the inner text has j - i - 2 characters: "[ab]"
        // with i = 0 and j = 4 gives 2.
        exprs_.emplace_back(text.mid(i + 1, j - i - 2));
        i = j;
    }
    literals_.push_back(literal);
}

QString TextTemplate::evaluate(Context& ctx) const {
    // There is a first literal even for an empty text, because the constructor adds the last piece
    // unconditionally.
    QString out = literals_[0];
    for (size_t k = 0; k < exprs_.size(); ++k) {
        out += exprs_[k].evaluate(ctx).toText();
        out += literals_[k + 1];
    }
    return out;
}

}  // namespace reportexpr
