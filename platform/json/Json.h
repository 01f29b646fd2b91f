#pragma once
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

// Parsed JSON keeps its members in text order.
using Json = nlohmann::ordered_json;

// Failures of reading a JSON value ("Value '%s' not found", "Conversion from %0:s to %1:s is
// not supported").
PDV_DECLARE_EXCEPTION(EJSONException, Exception)

// False when the bytes are not one JSON text (trailing text included). Nesting deeper than a
// few hundred levels counts as not JSON, so that no later walk over the value can exhaust the
// stack.
bool parseJson(QByteArrayView bytes, Json& out);

// The class name of a value's kind as the class library calls it ("TJSONString", "TJSONNumber",
// "TJSONTrue", ...), for messages.
const char* jsonClassName(const Json& value);

// The member of an object with exactly this name, or nullptr (also when `object` is no object).
const Json* findMember(const Json& object, std::string_view name);
const Json* findMember(const Json& object, const QString& name);
inline const Json* findMember(const Json& object, const char* name) { return findMember(object, std::string_view(name)); }
// Like findMember, raising EJSONException "Value '%s' not found" when it is missing.
const Json& requireMember(const Json& object, const QString& name);

// Typed reads. Text: a string's characters, a number's or a flag's text form, empty text for
// null, or an object's or array's JSON form. Integer: a JSON number, or a string holding a decimal integer.
// Float: a JSON number, or a string holding a number with "." as separator. Boolean: true,
// false, or a string "true"/"false" in any case. Date-time: a string in ISO 8601.
// Wrong kinds raise EJSONException, unreadable strings EConvertError.
QString jsonAsText(const Json& value);
int32_t jsonAsInteger(const Json& value);
double jsonAsFloat(const Json& value);
bool jsonAsBoolean(const Json& value);
TDateTime jsonAsDateTime(const Json& value);

QString jsonString(const Json& value);  // only for values known to be strings

// "yyyy-mm-dd", optionally followed by "T", "hh:nn", ":ss" and a fraction, and a zone ("Z",
// "+hh:mm", "+hhmm", "+hh"). With a zone the value is turned into UTC; without one it stays.
bool tryParseIso8601(QStringView text, TDateTime& out);
