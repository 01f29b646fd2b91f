#include "platform/json/Json.h"

#include "platform/json/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxDepth = 512;

// Brackets outside strings, counted without parsing.
bool tooDeep(QByteArrayView bytes) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

QString conversionMessage(const Json& value, const char* target) {
    return QStringLiteral("Conversion from %1 to %2 is not supported")
        .arg(QLatin1String(jsonClassName(value)), QLatin1String(target));
}

[[noreturn]] void notSupported(const Json& value, const char* target) {
    throw EJSONException(conversionMessage(value, target));
}

bool parseInt64(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool parseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

int digitsAt(QStringView s, qsizetype pos, int count) {
    if (pos + count > s.size()) return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

bool parseJson(QByteArrayView bytes, Json& out) {
    if (tooDeep(bytes)) return false;
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded()) return false;
    out = std::move(parsed);
    return true;
}

const char* jsonClassName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: return "TJSONObject";
    case Json::value_t::array: return "TJSONArray";
    case Json::value_t::string: return "TJSONString";
    case Json::value_t::boolean: return value.get<bool>() ? "TJSONTrue" : "TJSONFalse";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "TJSONNumber";
    default: return "TJSONNull";
    }
}

const Json* findMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    for (const auto& item : object.items())
        if (item.key() == name) return &item.value();
    return nullptr;
}

const Json* findMember(const Json& object, const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    return findMember(object, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

const Json& requireMember(const Json& object, const QString& name) {
    if (const Json* v = findMember(object, name)) return *v;
    throw EJSONException(QStringLiteral("Value '%1' not found").arg(name));
}

QString jsonString(const Json& value) {
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString jsonAsText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: return jsonString(value);
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<int64_t>());
    case Json::value_t::number_unsigned: return QString::number(value.get<uint64_t>());
    case Json::value_t::number_float: return QString::fromStdString(formatJsonNumber(value.get<double>()));
    case Json::value_t::null: return QString();
    default: return QString::fromLatin1(writeJson(value));
    }
}

int32_t jsonAsInteger(const Json& value) {
    int64_t v = 0;
    QString text;
    switch (value.type()) {
    case Json::value_t::number_integer:
        v = value.get<int64_t>();
        break;
    case Json::value_t::number_unsigned: {
        const uint64_t u = value.get<uint64_t>();
        v = u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(u);
        break;
    }
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (d != std::trunc(d) || std::fabs(d) > 2147483648.0) {
            text = jsonAsText(value);
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
        v = static_cast<int64_t>(d);
        break;
    }
    case Json::value_t::string: {
        const auto& s = value.get_ref<const std::string&>();
        if (!parseInt64(s, v))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(jsonString(value)));
        break;
    }
    default:
        notSupported(value, "Integer");
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(jsonAsText(value)));
    return static_cast<int32_t>(v);
}

double jsonAsFloat(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer: return static_cast<double>(value.get<int64_t>());
    case Json::value_t::number_unsigned: return static_cast<double>(value.get<uint64_t>());
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: {
        double d = 0;
        if (!parseDouble(value.get_ref<const std::string&>(), d))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(jsonString(value)));
        return d;
    }
    default:
        notSupported(value, "Double");
    }
}

bool jsonAsBoolean(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) {
        const QString s = jsonString(value);
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    }
    notSupported(value, "Boolean");
}

TDateTime jsonAsDateTime(const Json& value) {
    if (!value.is_string()) notSupported(value, "TDateTime");
    const QString s = jsonString(value);
    TDateTime result = 0;
    if (!tryParseIso8601(s, result))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    return result;
}

bool tryParseIso8601(QStringView s, TDateTime& out) {
    const int year = digitsAt(s, 0, 4);
    if (year < 0 || s.size() < 10 || s[4] != u'-' || s[7] != u'-') return false;
    const int month = digitsAt(s, 5, 2);
    const int day = digitsAt(s, 8, 2);
    TDateTime date = 0;
    if (month < 0 || day < 0 || !TryEncodeDate(year, month, day, date)) return false;
    qsizetype pos = 10;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    if (pos < s.size() && s[pos] == u'T') {
        hour = digitsAt(s, pos + 1, 2);
        if (hour < 0 || pos + 3 >= s.size() || s[pos + 3] != u':') return false;
        minute = digitsAt(s, pos + 4, 2);
        if (minute < 0) return false;
        pos += 6;
        if (pos < s.size() && s[pos] == u':') {
            second = digitsAt(s, pos + 1, 2);
            if (second < 0) return false;
            pos += 3;
            if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
                ++pos;
                double scale = 0.1;
                const qsizetype start = pos;
                while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
                    fraction += (s[pos].unicode() - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start) return false;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return false;
    }
    int offsetMinutes = 0;
    if (pos < s.size()) {
        const QChar z = s[pos];
        if (z == u'Z' && pos + 1 == s.size()) {
            ++pos;
        } else if (z == u'+' || z == u'-') {
            const int oh = digitsAt(s, pos + 1, 2);
            if (oh < 0) return false;
            pos += 3;
            int om = 0;
            if (pos < s.size()) {
                if (s[pos] == u':') ++pos;
                om = digitsAt(s, pos, 2);
                if (om < 0) return false;
                pos += 2;
            }
            if (pos != s.size() || oh > 23 || om > 59) return false;
            offsetMinutes = (oh * 60 + om) * (z == u'-' ? -1 : 1);
        } else {
            return false;
        }
    }
    if (pos != s.size()) return false;
    const double msOfDay = std::round((hour * 3600.0 + minute * 60.0 + second + fraction) * 1000.0);
    const double time = (msOfDay - offsetMinutes * 60000.0) / MSecsPerDay;
    out = date >= 0 ? date + time : date - time;
    return true;
}
