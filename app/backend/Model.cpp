/*
 * Writes model objects as JSON and fills them from JSON, both driven by the field list that a
 * class gives in VisitFields. Writing makes one pass with a Writer, which emits the members in
 * visiting order. Reading makes one pass per JSON member, with a fresh MemberReader that fills at
 * most one field. Contained objects and list entries recurse through WriteJson and ReadJson.
 */
#include "app/backend/Model.h"

#include "platform/json/JsonWriter.h"

namespace {

// Writes the member name without building a string.
void writeName(JsonWriter& w, const char* field) {
    // A name longer than 64 bytes after its prefix is cut. The buffer has no terminating zero, so
    // the length is passed along: "FNFCe" gives "nFCe" with n = 4.
    char buf[64];
    const char* src = (field[0] == 'F' || field[0] == 'f') ? field + 1 : field;
    size_t n = 0;
    for (; src[n] && n < sizeof buf; ++n) buf[n] = src[n];
    if (n > 0 && buf[0] >= 'A' && buf[0] <= 'Z') buf[0] = static_cast<char>(buf[0] + 32);
    w.name(std::string_view(buf, n));
}

class Writer final : public FieldVisitor {
public:
    explicit Writer(JsonWriter& w) : w_(w) {}
    void text(const char* f, QString& v) override {
        writeName(w_, f);
        w_.string(v);
    }
    void integer(const char* f, int32_t& v) override {
        writeName(w_, f);
        w_.integer(v);
    }
    void number(const char* f, double& v) override {
        writeName(w_, f);
        w_.number(v);
    }
    void flag(const char* f, bool& v) override {
        writeName(w_, f);
        w_.boolean(v);
    }
    void dateTime(const char* f, TDateTime& v) override {
        writeName(w_, f);
        w_.dateTime(v);
    }
    void enumeration(const char* f, int& ordinal, const EnumInfo& info) override {
        writeName(w_, f);
        // An ordinal outside the table becomes an empty string, so the member is still written and
        // the table is not read past its end.
        if (ordinal >= 0 && ordinal < info.count()) w_.stringUtf8(info.identifiers[static_cast<size_t>(ordinal)]);
        else w_.string(QString());
    }
    void object(const char* f, ObjectRef& ref) override {
        writeName(w_, f);
        if (JsonForm* m = ref.get()) m->WriteJson(w_);
        else w_.null();
    }
    void list(const char* f, ListRef& ref) override {
        writeName(w_, f);
        w_.beginArray();
        for (size_t i = 0; i < ref.size(); ++i) {
            // A null entry keeps its place as null here, but the reader skips nulls, so such a
            // list comes back shorter.
            if (JsonForm* m = ref.at(i)) m->WriteJson(w_);
            else w_.null();
        }
        w_.endArray();
    }

private:
    JsonWriter& w_;
};

// Folds only A to Z; other bytes must be equal. The final test rejects a mere prefix: "nfc"
// against "NFCe" ends with 'e' left over and does not match.
bool sameAsciiText(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (!y) return false;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return b[i] == 0;
}

// Fills the one field that a member names, if any.
class MemberReader final : public FieldVisitor {
public:
    MemberReader(std::string_view member, const Json& value) : member_(member), value_(value) {}

    void text(const char* f, QString& v) override {
        // JSON null leaves a simple field as it is, whereas it empties an object or list field.
        if (match(f) && !value_.is_null()) v = jsonAsText(value_);
    }
    void integer(const char* f, int32_t& v) override {
        if (match(f) && !value_.is_null()) v = jsonAsInteger(value_);
    }
    void number(const char* f, double& v) override {
        if (match(f) && !value_.is_null()) v = jsonAsFloat(value_);
    }
    void flag(const char* f, bool& v) override {
        if (match(f) && !value_.is_null()) v = jsonAsBoolean(value_);
    }
    void dateTime(const char* f, TDateTime& v) override {
        if (match(f) && !value_.is_null()) v = jsonAsDateTime(value_);
    }
    void enumeration(const char* f, int& ordinal, const EnumInfo& info) override {
        if (!match(f) || value_.is_null()) return;
        if (!value_.is_string())
            throw EJSONException(QStringLiteral("Conversion from %1 to %2 is not supported")
                                     .arg(QLatin1String(jsonClassName(value_)), QLatin1String(info.typeName)));
        const int o = info.ordinalOf(jsonString(value_));
        if (o < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid %2 value")
                                    .arg(jsonString(value_), QLatin1String(info.typeName)));
        ordinal = o;
    }
    void object(const char* f, ObjectRef& ref) override {
        if (!match(f)) return;
        if (value_.is_null()) {
            ref.clear();
            return;
        }
        if (!value_.is_object()) unsupported("TObject");
        // Filling starts from a new object, so fields without a member get their class defaults
        // and not the values of the old object.
        ReadJson(*ref.create(), value_);
    }
    void list(const char* f, ListRef& ref) override {
        if (!match(f)) return;
        if (value_.is_null()) {
            ref.clear();
            return;
        }
        if (!value_.is_array()) unsupported("TList");
        // The array replaces the old entries and is not added to them.
        ref.clear();
        for (const Json& e : value_) {
            if (!e.is_object()) {
                if (e.is_null()) continue;
                throw EJSONException(QStringLiteral("Conversion from %1 to TObject is not supported")
                                         .arg(QLatin1String(jsonClassName(e))));
            }
            ReadJson(*ref.append(), e);
        }
    }

private:
    // "F" + member against the field name.
    bool match(const char* field) {
        // After one match all later fields are refused, so when a class and its base declare the
        // same name, the one visited first gets the value. The F prefix is required here: a field
        // name without it never matches.
        if (done_ || (field[0] != 'F' && field[0] != 'f') || !sameAsciiText(member_, field + 1)) return false;
        done_ = true;
        return true;
    }
    [[noreturn]] void unsupported(const char* target) {
        throw EJSONException(QStringLiteral("Conversion from %1 to %2 is not supported")
                                 .arg(QLatin1String(jsonClassName(value_)), QLatin1String(target)));
    }

    std::string_view member_;
    const Json& value_;
    bool done_ = false;
};

}  // namespace

JsonForm::~JsonForm() = default;

void JsonForm::WriteJson(JsonWriter& w) const {
    w.beginObject();
    Writer visitor(w);
    // Visiting lends references to the fields; the writer only reads them.
    const_cast<JsonForm*>(this)->VisitFields(visitor);
    w.endObject();
}

QByteArray JsonForm::ToJsonBytes() const {
    JsonWriter w;
    WriteJson(w);
    return w.take();
}

// Latin-1 decoding is enough because the bytes are plain ASCII, one per character.
QString JsonForm::ToJsonString() const { return QString::fromLatin1(ToJsonBytes()); }

// Follows the same rule as writeName but without its 64-byte limit; a change to one must be made
// in the other.
std::string JsonMemberName(const char* field) {
    std::string s = (field[0] == 'F' || field[0] == 'f') ? std::string(field + 1) : std::string(field);
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] + 32);
    return s;
}

void ReadJson(JsonForm& target, const Json& object) {
    // Members are applied one by one, so an exception part-way leaves the fields already filled
    // changed. A member that matches no field costs a full visit and has no effect.
    for (const auto& item : object.items()) {
        MemberReader reader(item.key(), item.value());
        target.VisitFields(reader);
    }
}

void ReadJsonText(JsonForm& target, const QString& text) {
    Json value;
    // An array or a bare value such as 5 is refused here, before the target is touched.
    if (!parseJson(text.toUtf8(), value) || !value.is_object())
        throw EConvertError(QStringLiteral("The input value is not a valid Object"));
    ReadJson(target, value);
}
