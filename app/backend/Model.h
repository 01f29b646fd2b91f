#pragma once
#include "app/backend/LayoutEnums.h"
#include "platform/DateTime.h"
#include "platform/json/Json.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class JsonForm;
class JsonWriter;

// A field holding one contained object (owned, may be nothing).
class ObjectRef {
public:
    virtual ~ObjectRef() = default;
    virtual JsonForm* get() const = 0;
    virtual JsonForm* create() = 0;  // a new object of the field's class replaces the old one
    virtual void clear() = 0;
};

// A field holding a list of owned objects.
class ListRef {
public:
    virtual ~ListRef() = default;
    virtual size_t size() const = 0;
    virtual JsonForm* at(size_t index) const = 0;
    virtual JsonForm* append() = 0;
    virtual void clear() = 0;
};

// Walks the fields of an object in the order of its JSON form. Field names are given as
// declared ("FID"); the JSON member name is derived from them.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void text(const char* field, QString& value) = 0;
    virtual void integer(const char* field, int32_t& value) = 0;
    virtual void number(const char* field, double& value) = 0;
    virtual void flag(const char* field, bool& value) = 0;
    virtual void dateTime(const char* field, TDateTime& value) = 0;
    virtual void enumeration(const char* field, int& ordinal, const EnumInfo& info) = 0;
    virtual void object(const char* field, ObjectRef& ref) = 0;
    virtual void list(const char* field, ListRef& ref) = 0;

    template <LayoutEnum E>
    void enumeration(const char* field, E& value) {
        int ordinal = static_cast<int>(value);
        enumeration(field, ordinal, enumInfo<E>());
        value = static_cast<E>(ordinal);
    }
    template <class T>
    void object(const char* field, std::unique_ptr<T>& value);
    template <class T>
    void list(const char* field, std::vector<std::unique_ptr<T>>& value);
};

// An object written and read by the JSON rules. Each class lists its own fields and then
// those of its base, which is the order of its JSON members.
class JsonForm {
public:
    virtual ~JsonForm();
    virtual void VisitFields(FieldVisitor&) {}

    // The JSON form, 7-bit ASCII.
    QString ToJsonString() const;
    QByteArray ToJsonBytes() const;
    void WriteJson(JsonWriter& writer) const;
};

// Base of every transfer object and job type.
class TModel : public JsonForm {};

// "FID" gives "iD", "FAmmount" "ammount"; a name without an F prefix keeps its first letter,
// lower-cased.
std::string JsonMemberName(const char* field);

// Fills an object from a JSON object: each member fills the field named "F" + the member name,
// letters compared without regard to case; other members are skipped, fields without a member
// keep their values. A value of the wrong kind raises EJSONException or EConvertError.
void ReadJson(JsonForm& target, const Json& object);

// A new object of class T read from a JSON text; anything but a JSON object raises EConvertError
// "The input value is not a valid Object".
void ReadJsonText(JsonForm& target, const QString& text);
template <class T>
std::unique_ptr<T> JsonToObject(const QString& text) {
    auto result = std::make_unique<T>();
    ReadJsonText(*result, text);
    return result;
}

template <class T>
void FieldVisitor::object(const char* field, std::unique_ptr<T>& value) {
    struct Ref final : ObjectRef {
        explicit Ref(std::unique_ptr<T>& p) : p(p) {}
        JsonForm* get() const override { return p.get(); }
        JsonForm* create() override {
            p = std::make_unique<T>();
            return p.get();
        }
        void clear() override { p.reset(); }
        std::unique_ptr<T>& p;
    } ref(value);
    object(field, static_cast<ObjectRef&>(ref));
}

template <class T>
void FieldVisitor::list(const char* field, std::vector<std::unique_ptr<T>>& value) {
    struct Ref final : ListRef {
        explicit Ref(std::vector<std::unique_ptr<T>>& v) : v(v) {}
        size_t size() const override { return v.size(); }
        JsonForm* at(size_t i) const override { return v[i].get(); }
        JsonForm* append() override {
            v.push_back(std::make_unique<T>());
            return v.back().get();
        }
        void clear() override { v.clear(); }
        std::vector<std::unique_ptr<T>>& v;
    } ref(value);
    list(field, static_cast<ListRef&>(ref));
}
