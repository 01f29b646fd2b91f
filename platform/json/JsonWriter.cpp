#include "platform/json/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const char kHex[] = "0123456789ABCDEF";

// One byte per ASCII character: 0 written as it is, 1 needs an escape.
struct EscapeTable {
    bool escape[128] = {};
    EscapeTable() {
        for (int c = 0; c < 32; ++c) escape[c] = true;
        escape[static_cast<int>('"')] = escape[static_cast<int>('\\')] = escape[static_cast<int>('/')] = true;
    }
};
const EscapeTable kEscapes;

void appendDigits(char*& p, int value, int width) {
    char* end = p + width;
    for (char* q = end; q != p;) {
        *--q = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    p = end;
}

}  // namespace

std::string formatJsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return "0";
    // d.dddddddddddddde±x: fifteen significant digits, correctly rounded.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const char* p = buf;
    const char* end = r.ptr;
    std::string out;
    out.reserve(24);
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    char digits[16];
    int n = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp10);
    while (n > 1 && digits[n - 1] == '0') --n;
    const int before = exp10 + 1;  // digits before the decimal point
    if (before > 15 || before < -3) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<size_t>(n - 1));
        }
        out.push_back('E');
        out.append(std::to_string(exp10));
    } else if (before <= 0) {
        out.append("0.");
        out.append(static_cast<size_t>(-before), '0');
        out.append(digits, static_cast<size_t>(n));
    } else if (n <= before) {
        out.append(digits, static_cast<size_t>(n));
        out.append(static_cast<size_t>(before - n), '0');
    } else {
        out.append(digits, static_cast<size_t>(before));
        out.push_back('.');
        out.append(digits + before, static_cast<size_t>(n - before));
    }
    return out;
}

void JsonWriter::beginObject() {
    separate();
    out_.push_back('{');
    needComma_ = false;
}

void JsonWriter::endObject() {
    out_.push_back('}');
    needComma_ = true;
}

void JsonWriter::beginArray() {
    separate();
    out_.push_back('[');
    needComma_ = false;
}

void JsonWriter::endArray() {
    out_.push_back(']');
    needComma_ = true;
}

void JsonWriter::name(std::string_view ascii) {
    if (needComma_) out_.push_back(',');
    out_.push_back('"');
    for (char c : ascii) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 128 && !kEscapes.escape[u]) out_.push_back(c);
        else escapeUnit(u);
    }
    out_.append("\":", 2);
    needComma_ = false;
}

void JsonWriter::nameUtf8(std::string_view utf8) {
    if (needComma_) out_.push_back(',');
    needComma_ = false;
    stringUtf8(utf8);
    out_.push_back(':');
    needComma_ = false;
}

void JsonWriter::escapeUnit(char16_t c) {
    char buf[6] = {'\\', 'u', 0, 0, 0, 0};
    switch (c) {
    case '"': out_.append("\\\"", 2); return;
    case '\\': out_.append("\\\\", 2); return;
    case '/': out_.append("\\/", 2); return;
    case 8: out_.append("\\b", 2); return;
    case 9: out_.append("\\t", 2); return;
    case 10: out_.append("\\n", 2); return;
    case 12: out_.append("\\f", 2); return;
    case 13: out_.append("\\r", 2); return;
    default:
        buf[2] = kHex[(c >> 12) & 0xF];
        buf[3] = kHex[(c >> 8) & 0xF];
        buf[4] = kHex[(c >> 4) & 0xF];
        buf[5] = kHex[c & 0xF];
        out_.append(buf, 6);
    }
}

void JsonWriter::string(QStringView text) {
    separate();
    out_.push_back('"');
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p != end) {
        // Runs of plain characters go in one append.
        const char16_t* run = p;
        while (p != end && *p < 128 && !kEscapes.escape[*p]) ++p;
        if (p != run) {
            const size_t len = static_cast<size_t>(p - run);
            const size_t at = out_.size();
            out_.resize(at + len);
            char* dst = out_.data() + at;
            for (size_t i = 0; i < len; ++i) dst[i] = static_cast<char>(run[i]);
        }
        if (p != end) escapeUnit(*p++);
    }
    out_.push_back('"');
}

void JsonWriter::stringUtf8(std::string_view s) {
    separate();
    out_.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p != end) {
        const unsigned char c = *p;
        if (c < 128) {
            if (kEscapes.escape[c]) escapeUnit(c);
            else out_.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        // Parsed text is valid UTF-8; a stray byte is written as its replacement character.
        char32_t cp = 0xFFFD;
        int len = 1;
        if ((c & 0xE0) == 0xC0 && end - p >= 2) { cp = ((c & 0x1F) << 6) | (p[1] & 0x3F); len = 2; }
        else if ((c & 0xF0) == 0xE0 && end - p >= 3) { cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F); len = 3; }
        else if ((c & 0xF8) == 0xF0 && end - p >= 4) {
            cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            len = 4;
        }
        p += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            escapeUnit(static_cast<char16_t>(0xD800 + (cp >> 10)));
            escapeUnit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            escapeUnit(static_cast<char16_t>(cp));
        }
    }
    out_.push_back('"');
}

void JsonWriter::integer(int64_t value) {
    separate();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, static_cast<size_t>(r.ptr - buf));
}

void JsonWriter::unsignedInteger(uint64_t value) {
    separate();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, static_cast<size_t>(r.ptr - buf));
}

void JsonWriter::number(double value) {
    separate();
    const std::string s = formatJsonNumber(value);
    out_.append(s);
}

void JsonWriter::boolean(bool value) {
    separate();
    if (value) out_.append("true", 4);
    else out_.append("false", 5);
}

void JsonWriter::null() {
    separate();
    out_.append("null", 4);
}

void JsonWriter::dateTime(TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    separate();
    char buf[26];
    char* p = buf;
    *p++ = '"';
    appendDigits(p, y, 4);
    *p++ = '-';
    appendDigits(p, m, 2);
    *p++ = '-';
    appendDigits(p, d, 2);
    *p++ = 'T';
    appendDigits(p, h, 2);
    *p++ = ':';
    appendDigits(p, n, 2);
    *p++ = ':';
    appendDigits(p, s, 2);
    *p++ = '.';
    appendDigits(p, z, 3);
    *p++ = 'Z';
    *p++ = '"';
    out_.append(buf, static_cast<size_t>(p - buf));
}

void JsonWriter::value(const Json& v) {
    switch (v.type()) {
    case Json::value_t::object:
        beginObject();
        for (const auto& item : v.items()) {
            nameUtf8(item.key());
            value(item.value());
        }
        endObject();
        break;
    case Json::value_t::array:
        beginArray();
        for (const auto& e : v) value(e);
        endArray();
        break;
    case Json::value_t::string: stringUtf8(v.get_ref<const std::string&>()); break;
    case Json::value_t::boolean: boolean(v.get<bool>()); break;
    case Json::value_t::number_integer: integer(v.get<int64_t>()); break;
    case Json::value_t::number_unsigned: unsignedInteger(v.get<uint64_t>()); break;
    case Json::value_t::number_float: number(v.get<double>()); break;
    default: null(); break;
    }
}

QByteArray writeJson(const Json& value) {
    JsonWriter w;
    w.value(value);
    return w.take();
}
