/*
 * Checks an HTTP Digest header against known credentials without keeping any state between calls.
 * The header is first split into a map of parameters, then its fixed fields are compared with the
 * credentials and the route, and finally the MD5 response is recomputed from the values the client
 * sent. Every failure is a plain false, with no hint of which check refused.
 */
#include "sandbox/Digest.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>

namespace sandbox {

namespace {

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would give where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isHex(const std::string& s, size_t length) {
    return s.size() == length && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Compares without leaking where the texts differ.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

std::string md5Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

bool parseDigestHeader(const std::string& header, std::map<std::string, std::string>& params) {
    params.clear();
    size_t i = 0;
    while (i < header.size() && header[i] == ' ') ++i;
    // i is at most header.size(), so substr yields an empty string for a blank header and does not
    // throw.
    if (lower(header.substr(i, 6)) != "digest") return false;
    i += 6;
    // The scheme must end here, so "Digestive" is refused. A bare "Digest" is accepted with no
    // parameters and fails later in checkDigest.
    if (i < header.size() && header[i] != ' ') return false;
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ' ' || header[i] == ',')) ++i;
        if (i >= header.size()) break;
        const size_t eq = header.find('=', i);
        if (eq == std::string::npos) return false;
        std::string name = lower(header.substr(i, eq - i));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        i = eq + 1;
        while (i < header.size() && header[i] == ' ') ++i;
        std::string value;
        if (i < header.size() && header[i] == '"') {
            ++i;
            while (i < header.size() && header[i] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (header[i] == '\\' && i + 1 < header.size()) ++i;
                value += header[i++];
            }
            if (i >= header.size()) return false;  // unterminated quote
            ++i;
        } else {
            while (i < header.size() && header[i] != ',') value += header[i++];
            while (!value.empty() && value.back() == ' ') value.pop_back();
        }
        // A repeated name is refused, so there is no question of which value counts.
        if (params.count(name)) return false;
        params[name] = value;
    }
    return true;
}

bool checkDigest(const std::string& header, const std::string& method, const std::string& route,
                 const DigestCredentials& credentials) {
    std::map<std::string, std::string> p;
    if (!parseDigestHeader(header, p)) return false;
    for (const char* required : {"username", "realm", "nonce", "uri", "qop", "nc", "cnonce", "response"})
        if (!p.count(required)) return false;
    // The algorithm may be left out, which in HTTP Digest means MD5.
    if (p.count("algorithm") && lower(p["algorithm"]) != "md5") return false;
    if (p["qop"] != "auth" || !isHex(p["nc"], 8) || p["cnonce"].empty() || !isHex(p["response"], 32)) return false;
    // The uri must equal the route exactly, so the hash below covers the route really asked for.
    if (p["username"] != credentials.user || p["realm"] != credentials.realm || p["uri"] != route) return false;
    const std::string ha1 = md5Hex(credentials.user + ":" + credentials.realm + ":" + credentials.password);
    const std::string ha2 = md5Hex(method + ":" + p["uri"]);
    const std::string expected =
        md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
    // md5Hex gives lower case while isHex also admits capitals, so the client's response is
    // lowered first.
    return sameText(expected, lower(p["response"]));
}

}  // namespace sandbox
