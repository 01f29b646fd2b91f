#include "platform/memtable/MemTable.h"

#include <QDate>
#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

bool isNumeric(FieldType t) { return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Boolean; }
bool isDate(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; }

// Date literals of filters: "dd/mm/yyyy" or "yyyy-mm-dd", optionally with a time.
std::optional<double> parseDateLiteral(const QString& text) {
    const QString t = text.trimmed();
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return fromQDateTime(dt);
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return EncodeDate(d.year(), d.month(), d.day());
    }
    return std::nullopt;
}

int compareValues(const QVariant& a, FieldType at, const QVariant& b, FieldType bt, bool caseInsensitive, bool& comparable) {
    comparable = true;
    auto number = [](const QVariant& v, FieldType t, bool& ok) -> double {
        if (isDate(t) && v.typeId() == QMetaType::QString) {
            const auto d = parseDateLiteral(v.toString());
            ok = d.has_value();
            return d.value_or(0);
        }
        if (v.typeId() == QMetaType::QString) {
            QString s = v.toString().trimmed();
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            return s.toDouble(&ok);
        }
        ok = v.isValid();
        return v.toDouble();
    };
    const bool numeric = isNumeric(at) || isNumeric(bt) || isDate(at) || isDate(bt);
    if (numeric) {
        const FieldType ta = isDate(bt) ? bt : at;
        const FieldType tb = isDate(at) ? at : bt;
        bool oka = false, okb = false;
        const double x = number(a, ta, oka), y = number(b, tb, okb);
        if (!oka || !okb) { comparable = false; return 0; }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString x = a.toString(), y = b.toString();
    return x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filter expressions

struct MemTable::Filter {
    struct Node {
        struct Operand {
            int field = -1;  // -1: a literal
            QVariant literal;
            FieldType literalType = FieldType::String;
        };
        enum Kind { And, Or, Not, Compare, Like, IsNull } kind = Compare;
        QString op;
        Operand left, right;
        bool negate = false;
        QRegularExpression like;
        std::unique_ptr<Node> a, b;
    };
    std::unique_ptr<Node> root;
};

namespace {

struct Token {
    enum Kind { End, Ident, Text, Number, Op, LParen, RParen } kind = End;
    QString text;
    int pos = 0;
};

class FilterParser {
public:
    FilterParser(const QString& text, const std::function<int(const QString&)>& fieldIndex,
                 const std::function<FieldType(int)>& fieldType, bool caseInsensitive)
        : text_(text), fieldIndex_(fieldIndex), fieldType_(fieldType), caseInsensitive_(caseInsensitive) {
        tokenize();
    }

    template <typename N>
    std::unique_ptr<N> parse() {
        auto n = parseOr<N>();
        if (peek().kind != Token::End) fail(peek().pos);
        return n;
    }

private:
    [[noreturn]] void fail(int pos) const {
        throw EDatabaseError(QStringLiteral("Expressão de filtro inválida na posição %1: %2").arg(pos + 1).arg(text_));
    }

    void tokenize() {
        int i = 0;
        const int n = int(text_.size());
        while (i < n) {
            const QChar c = text_[i];
            if (c.isSpace()) { ++i; continue; }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('\'')) {
                QString s;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text_[i] == QLatin1Char('\'')) {
                        if (i + 1 < n && text_[i + 1] == QLatin1Char('\'')) { s += QLatin1Char('\''); i += 2; continue; }
                        ++i;
                        closed = true;
                        break;
                    }
                    s += text_[i++];
                }
                if (!closed) fail(t.pos);
                t.kind = Token::Text;
                t.text = s;
            } else if (c == QLatin1Char('[')) {
                const int end = text_.indexOf(QLatin1Char(']'), i);
                if (end < 0) fail(i);
                t.kind = Token::Ident;
                t.text = text_.mid(i + 1, end - i - 1);
                i = end + 1;
            } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && text_[i + 1].isDigit() && lastIsOperator())) {
                int j = i + 1;
                while (j < n && (text_[j].isDigit() || text_[j] == QLatin1Char('.'))) ++j;
                t.kind = Token::Number;
                t.text = text_.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i + 1;
                while (j < n && (text_[j].isLetterOrNumber() || text_[j] == QLatin1Char('_') || text_[j] == QLatin1Char('.'))) ++j;
                t.kind = Token::Ident;
                t.text = text_.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('(')) { t.kind = Token::LParen; ++i; }
            else if (c == QLatin1Char(')')) { t.kind = Token::RParen; ++i; }
            else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') || c == QLatin1Char('!')) {
                QString op(c);
                if (i + 1 < n && (text_[i + 1] == QLatin1Char('=') || (c == QLatin1Char('<') && text_[i + 1] == QLatin1Char('>')))) op += text_[i + 1];
                if (op == QLatin1String("!")) fail(i);
                if (op == QLatin1String("!=")) op = QStringLiteral("<>");
                t.kind = Token::Op;
                t.text = op;
                i += int(op.size() == 2 ? 2 : 1);
            } else {
                fail(i);
            }
            tokens_.push_back(t);
        }
        Token end;
        end.pos = n;
        tokens_.push_back(end);
    }

    bool lastIsOperator() const {
        return tokens_.empty() || tokens_.back().kind == Token::Op || tokens_.back().kind == Token::LParen;
    }

    const Token& peek() const { return tokens_[pos_]; }
    Token take() { return tokens_[pos_++]; }
    bool keyword(const char* word) const {
        return peek().kind == Token::Ident && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    template <typename N>
    std::unique_ptr<N> parseOr() {
        auto left = parseAnd<N>();
        while (keyword("or")) {
            take();
            auto n = std::make_unique<N>();
            n->kind = N::Or;
            n->a = std::move(left);
            n->b = parseAnd<N>();
            left = std::move(n);
        }
        return left;
    }

    template <typename N>
    std::unique_ptr<N> parseAnd() {
        auto left = parseNot<N>();
        while (keyword("and")) {
            take();
            auto n = std::make_unique<N>();
            n->kind = N::And;
            n->a = std::move(left);
            n->b = parseNot<N>();
            left = std::move(n);
        }
        return left;
    }

    template <typename N>
    std::unique_ptr<N> parseNot() {
        if (keyword("not")) {
            take();
            auto n = std::make_unique<N>();
            n->kind = N::Not;
            n->a = parseNot<N>();
            return n;
        }
        if (peek().kind == Token::LParen) {
            take();
            auto n = parseOr<N>();
            if (peek().kind != Token::RParen) fail(peek().pos);
            take();
            return n;
        }
        return parseCondition<N>();
    }

    template <typename O>
    O operand() {
        const Token t = take();
        O o;
        switch (t.kind) {
        case Token::Ident: {
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) fail(t.pos);
            o.field = fieldIndex_(t.text);
            if (o.field < 0) throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(t.text));
            break;
        }
        case Token::Text:
            o.literal = t.text;
            o.literalType = FieldType::String;
            break;
        case Token::Number:
            o.literal = t.text.toDouble();
            o.literalType = FieldType::Float;
            break;
        default:
            fail(t.pos);
        }
        return o;
    }

    template <typename N>
    std::unique_ptr<N> parseCondition() {
        auto n = std::make_unique<N>();
        n->left = operand<typename N::Operand>();
        if (keyword("is")) {
            take();
            n->kind = N::IsNull;
            if (keyword("not")) { take(); n->negate = true; }
            if (!keyword("null")) fail(peek().pos);
            take();
            return n;
        }
        if (keyword("not")) { take(); n->negate = true; if (!keyword("like")) fail(peek().pos); }
        if (keyword("like")) {
            take();
            if (peek().kind != Token::Text) fail(peek().pos);
            const QString pattern = take().text;
            QString rx;
            for (const QChar c : pattern) {
                if (c == QLatin1Char('%')) rx += QLatin1String(".*");
                else if (c == QLatin1Char('_')) rx += QLatin1Char('.');
                else rx += QRegularExpression::escape(QString(c));
            }
            n->kind = N::Like;
            n->like = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                         QRegularExpression::DotMatchesEverythingOption |
                                             (caseInsensitive_ ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
            return n;
        }
        if (peek().kind != Token::Op) fail(peek().pos);
        n->kind = N::Compare;
        n->op = take().text;
        n->right = operand<typename N::Operand>();
        return n;
    }

    QString text_;
    std::function<int(const QString&)> fieldIndex_;
    std::function<FieldType(int)> fieldType_;
    bool caseInsensitive_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// MemField

const FieldDef& MemField::def() const { return table_->fieldDef(index_); }
QVariant MemField::value() const { return table_->read(index_); }
bool MemField::isNull() const {
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString MemField::asString() const {
    const QVariant v = value();
    if (!v.isValid()) return QString();
    switch (def().type) {
    case FieldType::Float: return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob: return QString::fromLatin1(v.toByteArray());
    case FieldType::Date:
    case FieldType::DateTime: {
        const QDateTime dt = toQDateTime(v.toDouble());
        if (def().type == FieldType::Date || TimeOf(v.toDouble()) == 0) return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default: return v.toString();
    }
}

int MemField::asInteger() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    if (def().type == FieldType::String) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
        return i;
    }
    if (def().type == FieldType::Float) return int(std::trunc(v.toDouble()));
    return v.toInt();
}

double MemField::asFloat() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    if (def().type == FieldType::String) {
        bool ok = false;
        QString s = v.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        const double d = s.toDouble(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

bool MemField::asBoolean() const { const QVariant v = value(); return v.isValid() && v.toBool(); }
TDateTime MemField::asDateTime() const { const QVariant v = value(); return v.isValid() ? v.toDouble() : 0; }
QByteArray MemField::asBytes() const {
    const QVariant v = value();
    if (!v.isValid()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void MemField::setValue(const QVariant& v) const { table_->write(index_, v); }
void MemField::loadFromStream(QIODevice& stream) const {
    if (def().type != FieldType::Blob) throw EDatabaseError(QStringLiteral("Campo '%1' não é um campo binário").arg(name()));
    setValue(stream.readAll());
}

// ---------------------------------------------------------------------------------------------
// MemTable

MemTable::MemTable(QObject* parent) : QObject(parent) {}
MemTable::~MemTable() = default;

void MemTable::addField(const QString& name, FieldType type, int size) {
    if (fieldIndex(name) >= 0) throw EDatabaseError(QStringLiteral("Campo '%1' duplicado").arg(name));
    close();
    defs_.push_back(FieldDef{name, type, size, {}, {}});
}

FieldDef& MemTable::fieldDef(int index) {
    if (index < 0 || index >= fieldCount()) throw EDatabaseError(QStringLiteral("Índice de campo fora dos limites (%1)").arg(index));
    return defs_[size_t(index)];
}
const FieldDef& MemTable::fieldDef(int index) const { return const_cast<MemTable*>(this)->fieldDef(index); }

void MemTable::clearFields() {
    close();
    defs_.clear();
    filter_.reset();
    indexColumns_.clear();
}

int MemTable::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

MemField MemTable::field(const QString& name) {
    const int i = fieldIndex(name);
    if (i < 0) throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return MemField(this, i);
}

MemField MemTable::field(int index) {
    fieldDef(index);
    return MemField(this, index);
}

void MemTable::createDataSet() {
    requireFields();
    rows_.clear();
    state_ = State::Browse;
    editRow_ = -1;
    // Filters and indexes name fields: resolve them against the definitions now in force.
    if (!filterText_.isEmpty()) setFilter(filterText_);
    if (!indexFields_.isEmpty()) setIndexFieldNames(indexFields_);
    rebuildView(-1);
}

void MemTable::close() {
    if (state_ == State::Inactive) return;
    state_ = State::Inactive;
    rows_.clear();
    view_.clear();
    buffer_.clear();
    editRow_ = -1;
    eof_ = bof_ = true;
    notifyLayout();
}

void MemTable::emptyDataSet() {
    requireActive();
    rows_.clear();
    state_ = State::Browse;
    editRow_ = -1;
    rebuildView(-1);
}

void MemTable::requireActive() const {
    if (state_ == State::Inactive) throw EDatabaseError(QStringLiteral("Operação não permitida com a tabela fechada"));
}

void MemTable::requireFields() const {
    if (defs_.empty()) throw EDatabaseError(QStringLiteral("Tabela sem definição de campos"));
}

void MemTable::append() {
    requireActive();
    if (state_ == State::Insert || state_ == State::Edit) post();
    buffer_.assign(defs_.size(), QVariant());
    editRow_ = -1;
    state_ = State::Insert;
    notifyCurrent();
}

void MemTable::edit() {
    requireActive();
    if (state_ == State::Insert || state_ == State::Edit) return;
    const int row = storedRow();
    if (row < 0) throw EDatabaseError(QStringLiteral("Não há registro para editar"));
    buffer_ = rows_[size_t(row)];
    editRow_ = row;
    state_ = State::Edit;
}

void MemTable::post() {
    requireActive();
    if (state_ == State::Insert) {
        rows_.push_back(std::move(buffer_));
        endEdit();
        placeAppendedRow();
    } else if (state_ == State::Edit) {
        rows_[size_t(editRow_)] = std::move(buffer_);
        const int stored = editRow_;
        endEdit();
        rebuildView(stored);
    }
}

void MemTable::cancel() {
    if (state_ != State::Insert && state_ != State::Edit) return;
    endEdit();
    notifyCurrent();
}

void MemTable::endEdit() {
    buffer_.clear();
    editRow_ = -1;
    state_ = State::Browse;
}

void MemTable::deleteRecord() {
    requireActive();
    if (state_ == State::Insert) { cancel(); return; }
    if (state_ == State::Edit) endEdit();
    const int row = storedRow();
    if (row < 0) throw EDatabaseError(QStringLiteral("Não há registro para excluir"));
    const int keepCursor = cursor_;
    rows_.erase(rows_.begin() + row);
    rebuildView(-1);
    if (!view_.empty()) {
        cursor_ = std::min(keepCursor, int(view_.size()) - 1);
        eof_ = bof_ = false;
    }
    notifyCurrent();
}

int MemTable::storedRow() const {
    if (view_.empty() || cursor_ < 0 || cursor_ >= int(view_.size())) return -1;
    return view_[size_t(cursor_)];
}

void MemTable::first() {
    requireActive();
    if (state_ != State::Browse) post();
    cursor_ = 0;
    bof_ = true;
    eof_ = view_.empty();
    notifyCurrent();
}

void MemTable::last() {
    requireActive();
    if (state_ != State::Browse) post();
    cursor_ = std::max(0, int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
    notifyCurrent();
}

void MemTable::next() {
    requireActive();
    if (state_ != State::Browse) post();
    bof_ = false;
    if (cursor_ + 1 < int(view_.size())) ++cursor_;
    else eof_ = true;
    notifyCurrent();
}

void MemTable::prior() {
    requireActive();
    if (state_ != State::Browse) post();
    eof_ = false;
    if (cursor_ > 0) --cursor_;
    else bof_ = true;
    notifyCurrent();
}

void MemTable::setRecNo(int recNo) {
    requireActive();
    if (recNo < 1 || recNo > int(view_.size())) throw EDatabaseError(QStringLiteral("Registro %1 fora dos limites").arg(recNo));
    if (state_ != State::Browse) post();
    cursor_ = recNo - 1;
    eof_ = bof_ = false;
    notifyCurrent();
}

bool MemTable::locate(const QString& fieldName, const QVariant& value) {
    const int col = field(fieldName).index();
    requireActive();
    if (state_ != State::Browse) post();
    const QVariant want = coerce(col, value);
    for (size_t i = 0; i < view_.size(); ++i) {
        bool comparable = false;
        const QVariant& have = rows_[size_t(view_[i])][size_t(col)];
        if (!have.isValid()) continue;
        if (compareValues(have, defs_[size_t(col)].type, want, defs_[size_t(col)].type, false, comparable) == 0 && comparable) {
            cursor_ = int(i);
            eof_ = bof_ = false;
            notifyCurrent();
            return true;
        }
    }
    return false;
}

QVariant MemTable::coerce(int fieldIndex, const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return QVariant();
    const FieldDef& d = fieldDef(fieldIndex);
    switch (d.type) {
    case FieldType::String: {
        QString s = value.toString();
        if (d.size > 0 && s.size() > d.size) s.truncate(d.size);
        return s;
    }
    case FieldType::Integer: {
        bool ok = false;
        int i = 0;
        if (value.typeId() == QMetaType::QString) i = value.toString().trimmed().toInt(&ok);
        else if (value.typeId() == QMetaType::Double) { i = int(std::trunc(value.toDouble())); ok = true; }
        else i = value.toInt(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(value.toString()));
        return i;
    }
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime: {
        bool ok = false;
        double x = 0;
        if (value.typeId() == QMetaType::QString) {
            QString s = value.toString().trimmed();
            if (d.type != FieldType::Float) {
                const auto dt = parseDateLiteral(s);
                ok = dt.has_value();
                x = dt.value_or(0);
            } else {
                s.replace(QLatin1Char(','), QLatin1Char('.'));
                x = s.toDouble(&ok);
            }
        } else if (value.typeId() == QMetaType::QDateTime) {
            x = fromQDateTime(value.toDateTime());
            ok = true;
        } else if (value.typeId() == QMetaType::QDate) {
            const QDate dd = value.toDate();
            x = EncodeDate(dd.year(), dd.month(), dd.day());
            ok = true;
        } else {
            x = value.toDouble(&ok);
        }
        if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor válido para o campo '%2'").arg(value.toString(), d.name));
        if (d.type == FieldType::Date) x = std::floor(x);
        return x;
    }
    case FieldType::Boolean: return value.toBool();
    case FieldType::Blob:
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    }
    return value;
}

QVariant MemTable::read(int fieldIndex) const {
    requireActive();
    if (state_ == State::Insert || state_ == State::Edit) return buffer_[size_t(fieldIndex)];
    const int row = storedRow();
    if (row < 0) return QVariant();
    return rows_[size_t(row)][size_t(fieldIndex)];
}

void MemTable::write(int fieldIndex, const QVariant& value) {
    requireActive();
    if (state_ != State::Insert && state_ != State::Edit)
        throw EDatabaseError(QStringLiteral("A tabela não está em modo de edição ou inclusão"));
    buffer_[size_t(fieldIndex)] = coerce(fieldIndex, value);
}

QVariant MemTable::valueAt(int visibleRow, int fieldIndex) const {
    fieldDef(fieldIndex);  // an unknown field raises rather than reading past the row
    if (visibleRow < 0 || visibleRow >= int(view_.size())) return QVariant();
    return rows_[size_t(view_[size_t(visibleRow)])][size_t(fieldIndex)];
}

void MemTable::setValueAt(int visibleRow, int fieldIndex, const QVariant& value) {
    if (visibleRow < 0 || visibleRow >= int(view_.size())) throw EDatabaseError(QStringLiteral("Registro fora dos limites"));
    if (state_ != State::Browse) post();
    rows_[size_t(view_[size_t(visibleRow)])][size_t(fieldIndex)] = coerce(fieldIndex, value);
    rebuildView(view_[size_t(visibleRow)]);
}

void MemTable::setFilter(const QString& text) {
    std::unique_ptr<Filter> parsed;
    if (!text.trimmed().isEmpty()) {
        FilterParser p(text, [this](const QString& n) { return fieldIndex(n); },
                       [this](int i) { return defs_[size_t(i)].type; }, filterCaseInsensitive_);
        parsed = std::make_unique<Filter>();
        parsed->root = p.parse<Filter::Node>();
    }
    filterText_ = text;
    filter_ = std::move(parsed);
    if (active() && filtered_) rebuildView(storedRow());
}

void MemTable::setFiltered(bool on) {
    if (on == filtered_) return;
    filtered_ = on;
    if (active()) rebuildView(storedRow());
}

void MemTable::setFilterCaseInsensitive(bool on) {
    filterCaseInsensitive_ = on;
    if (!filterText_.isEmpty()) setFilter(filterText_);
}

bool MemTable::matches(const Row& row) const {
    if (!filtered_ || !filter_ || !filter_->root) return true;
    std::function<bool(const Filter::Node&)> eval = [&](const Filter::Node& n) -> bool {
        auto value = [&](const Filter::Node::Operand& o, FieldType& type) -> QVariant {
            if (o.field >= 0) { type = defs_[size_t(o.field)].type; return row[size_t(o.field)]; }
            type = o.literalType;
            return o.literal;
        };
        switch (n.kind) {
        case Filter::Node::And: return eval(*n.a) && eval(*n.b);
        case Filter::Node::Or: return eval(*n.a) || eval(*n.b);
        case Filter::Node::Not: return !eval(*n.a);
        case Filter::Node::IsNull: {
            FieldType t;
            const QVariant v = value(n.left, t);
            const bool isNull = !v.isValid() || (t == FieldType::String && v.toString().isEmpty());
            return isNull != n.negate;
        }
        case Filter::Node::Like: {
            FieldType t;
            const QVariant v = value(n.left, t);
            return n.like.match(v.isValid() ? v.toString() : QString()).hasMatch() != n.negate;
        }
        case Filter::Node::Compare: {
            FieldType ta, tb;
            QVariant a = value(n.left, ta), b = value(n.right, tb);
            // A text field without value compares as empty text; other types never match.
            if (!a.isValid()) { if (ta != FieldType::String) return false; a = QString(); }
            if (!b.isValid()) { if (tb != FieldType::String) return false; b = QString(); }
            bool comparable = false;
            const int c = compareValues(a, ta, b, tb, filterCaseInsensitive_, comparable);
            if (!comparable) return false;
            if (n.op == QLatin1String("=")) return c == 0;
            if (n.op == QLatin1String("<>")) return c != 0;
            if (n.op == QLatin1String("<")) return c < 0;
            if (n.op == QLatin1String(">")) return c > 0;
            if (n.op == QLatin1String("<=")) return c <= 0;
            if (n.op == QLatin1String(">=")) return c >= 0;
            return false;
        }
        }
        return false;
    };
    return eval(*filter_->root);
}

void MemTable::setIndexFieldNames(const QString& names) {
    std::vector<int> cols;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int i = fieldIndex(part.trimmed());
        if (i < 0) throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(part.trimmed()));
        cols.push_back(i);
    }
    indexFields_ = names;
    indexColumns_ = std::move(cols);
    indexName_.clear();  // an order of fields is no longer the named index
    if (active()) rebuildView(storedRow());
}

void MemTable::addIndex(const QString& name, const QString& fieldNames) {
    for (auto& [n, f] : indexes_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) { f = fieldNames; return; }
    indexes_.emplace_back(name, fieldNames);
}

void MemTable::setIndexName(const QString& name) {
    if (name.isEmpty()) { indexName_.clear(); setIndexFieldNames(QString()); return; }
    for (const auto& [n, f] : indexes_) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            setIndexFieldNames(f);
            indexName_ = n;
            return;
        }
    }
    throw EDatabaseError(QStringLiteral("Índice '%1' não encontrado").arg(name));
}

void MemTable::rebuildView(int keepStoredRow) {
    view_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (matches(rows_[i])) view_.push_back(int(i));
    if (!indexColumns_.empty())
        std::stable_sort(view_.begin(), view_.end(), [this](int x, int y) { return indexLess(x, y); });
    cursor_ = 0;
    if (keepStoredRow >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keepStoredRow);
        if (it != view_.end()) cursor_ = int(it - view_.begin());
    }
    eof_ = bof_ = view_.empty();
    notifyLayout();
    notifyCurrent();
}

bool MemTable::indexLess(int x, int y) const {
    for (int col : indexColumns_) {
        const QVariant& a = rows_[size_t(x)][size_t(col)];
        const QVariant& b = rows_[size_t(y)][size_t(col)];
        if (!a.isValid() || !b.isValid()) {
            if (a.isValid() != b.isValid()) return !a.isValid();  // empty values first
            continue;
        }
        bool comparable = false;
        const FieldType t = defs_[size_t(col)].type;
        const int c = compareValues(a, t, b, t, false, comparable);
        if (c != 0) return c < 0;
    }
    return false;
}

void MemTable::placeAppendedRow() {
    // The view is already filtered and ordered: a row that comes last in the stored order goes
    // after its equals, as the stable sort would put it, without filtering and sorting again.
    // Views hear of the one new row, not of a new layout: a loop of appends stays linear.
    const int row = int(rows_.size()) - 1;
    cursor_ = 0;
    if (matches(rows_[size_t(row)])) {
        const auto at = std::upper_bound(view_.begin(), view_.end(), row,
                                         [this](int x, int y) { return indexLess(x, y); });
        const int visible = int(at - view_.begin());
        if (disabled_ == 0) emit rowAboutToBeInserted(visible);
        else layoutPending_ = true;
        view_.insert(at, row);
        cursor_ = visible;
        if (disabled_ == 0) emit rowInserted(visible);
    }
    eof_ = bof_ = view_.empty();
    notifyCurrent();
}

void MemTable::notifyLayout() {
    if (disabled_ > 0) layoutPending_ = true;
    else emit layoutChanged();
}

void MemTable::notifyCurrent() {
    if (disabled_ > 0) currentPending_ = true;
    else emit currentChanged();
}

void MemTable::disableControls() {
    // Rows posted while views are not told change the layout once the views are told again.
    if (disabled_++ == 0) layoutPending_ = currentPending_ = false;
}

void MemTable::enableControls() {
    if (disabled_ == 0 || --disabled_ > 0) return;
    const bool layout = layoutPending_, current = layoutPending_ || currentPending_;
    layoutPending_ = currentPending_ = false;
    if (layout) emit layoutChanged();
    if (current) emit currentChanged();
}
