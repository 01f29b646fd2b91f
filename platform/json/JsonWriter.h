#pragma once
#include "platform/DateTime.h"
#include "platform/json/Json.h"

#include <QByteArray>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the system's JSON form: no blanks, 7-bit ASCII throughout. Inside strings '"', '\'
// and '/' are escaped, 8, 9, 10, 12 and 13 take their letter escapes, and every other unit
// below 32 or above 127 is written \uXXXX with upper-case digits of its UTF-16 unit.
class JsonWriter {
public:
    explicit JsonWriter(size_t reserve = 256) { out_.reserve(reserve); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member name; the value written next belongs to it.
    void name(std::string_view ascii);
    void nameUtf8(std::string_view utf8);

    void string(QStringView text);
    void stringUtf8(std::string_view utf8);
    void integer(int64_t value);
    void unsignedInteger(uint64_t value);
    // General decimal form, 15 significant digits (see formatJsonNumber).
    void number(double value);
    void boolean(bool value);
    void null();
    // The local clock value as it stands: 2018-11-29T10:20:30.500Z.
    void dateTime(TDateTime value);
    // Any parsed value, written by the same rules.
    void value(const Json& value);

    QByteArray text() const { return QByteArray(out_.data(), static_cast<qsizetype>(out_.size())); }
    QByteArray take() {
        QByteArray r = text();
        out_.clear();
        return r;
    }

private:
    void separate() {
        if (needComma_) out_.push_back(',');
        needComma_ = true;
    }
    void escapeUnit(char16_t c);

    std::string out_;  // appends inline, unlike QByteArray's
    bool needComma_ = false;
};

// Any parsed value in the system's JSON form.
QByteArray writeJson(const Json& value);

// A double in the general decimal form of the class library with 15 significant digits:
// no trailing zeros, a point as separator, and the exponent form ("1E20", "1.5E-7") when
// more than 15 digits stand before the point or the value is below 0.0001. Values that are
// not finite have no JSON form and are written null.
std::string formatJsonNumber(double value);
