/*
 * Builds and checks the numbers and texts an NFC-e is made of: CPF, CNPJ, access key, QR-code
 * address and decimal values. One modulo-11 routine serves all the check digits, and the
 * validators work by completing the base digits again and comparing. The state table supplies both
 * the numeric codes used in access keys and the UTC offsets. Nothing here keeps state or throws
 * for an unknown state; lookups return a default that the caller has to test.
 */
#include "sandbox/FiscalText.h"

#include <QCryptographicHash>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstring>

namespace sandbox::fiscal {

namespace {

struct State {
    const char* uf;
    int code;
    // Must keep the form sign, two digits, colon, two digits, since stateTime in NfceXml.cpp reads
    // it by position.
    const char* offset;
};

const State kStates[] = {
    {"RO", 11, "-04:00"}, {"AC", 12, "-05:00"}, {"AM", 13, "-04:00"}, {"RR", 14, "-04:00"}, {"PA", 15, "-03:00"},
    {"AP", 16, "-03:00"}, {"TO", 17, "-03:00"}, {"MA", 21, "-03:00"}, {"PI", 22, "-03:00"}, {"CE", 23, "-03:00"},
    {"RN", 24, "-03:00"}, {"PB", 25, "-03:00"}, {"PE", 26, "-03:00"}, {"AL", 27, "-03:00"}, {"SE", 28, "-03:00"},
    {"BA", 29, "-03:00"}, {"MG", 31, "-03:00"}, {"ES", 32, "-03:00"}, {"RJ", 33, "-03:00"}, {"SP", 35, "-03:00"},
    {"PR", 41, "-03:00"}, {"SC", 42, "-03:00"}, {"RS", 43, "-03:00"}, {"MS", 50, "-04:00"}, {"MT", 51, "-04:00"},
    {"GO", 52, "-03:00"}, {"DF", 53, "-03:00"},
};

struct Address {
    const char* uf;
    const char* qrCode;
    const char* consult;
};

const Address kAddresses[] = {
#include "sandbox/NfceAddresses.inc"
};

const State* findState(const std::string& uf) {
    for (const auto& s : kStates)
        if (uf == s.uf) return &s;
    return nullptr;
}

// Weights run from the right: 2, 3, ... maxWeight, then 2 again.
int mod11(const std::string& digits, int maxWeight) {
    // The text must hold only digits. For "12" the sum is 2*2 + 1*3 = 7, so the result is 11 - 7 =
    // 4.
    int sum = 0, weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return r < 2 ? 0 : 11 - r;
}

std::string zeros(long long value, int width) {
    std::string s = std::to_string(value);
    // Pads but never cuts: 7 in width 3 gives "007", while 1234 stays four digits and would
    // lengthen an access key.
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

}  // namespace

std::string onlyDigits(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

int stateCode(const std::string& uf) {
    const State* s = findState(uf);
    return s ? s->code : 0;
}

std::string stateOffset(const std::string& uf) {
    const State* s = findState(uf);
    // An unknown state still gets an offset, so test stateCode for 0 to detect one.
    return s ? s->offset : "-03:00";
}

std::string completeCpf(const std::string& base9) {
    std::string d = base9;
    // The second digit is computed over the base plus the first one, so the order matters:
    // "111444777" sums to 162 and gives 3, then the ten digits sum to 204 and give 5.
    d += char('0' + mod11(d, 11));
    d += char('0' + mod11(d, 11));
    return d;
}

std::string completeCnpj(const std::string& base12) {
    std::string d = base12;
    d += char('0' + mod11(d, 9));
    d += char('0' + mod11(d, 9));
    return d;
}

bool validCpf(const std::string& digits) {
    return digits.size() == 11 && onlyDigits(digits) == digits && completeCpf(digits.substr(0, 9)) == digits;
}

bool validCnpj(const std::string& digits) {
    return digits.size() == 14 && onlyDigits(digits) == digits && completeCnpj(digits.substr(0, 12)) == digits;
}

int accessKeyDigit(const std::string& digits43) { return mod11(digits43, 9); }

std::string accessKey(int uf, const std::string& yymm, const std::string& cnpj, int model, int series, int number,
                      int emissionType, int code) {
    // The widths add up to 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43, and the check digit makes 44. yymm
    // and cnpj are not padded, so they must arrive with 4 and 14 digits.
    std::string key = zeros(uf, 2) + yymm + cnpj + zeros(model, 2) + zeros(series, 3) + zeros(number, 9) +
                      std::to_string(emissionType) + zeros(code, 8);
    return key + char('0' + accessKeyDigit(key));
}

bool validAccessKey(const std::string& key) {
    // This check comes first because the substr and stoi calls below rely on 44 digits. The state
    // is at 0, the month at 4 and the CNPJ at 6.
    if (key.size() != 44 || onlyDigits(key) != key) return false;
    if (accessKeyDigit(key.substr(0, 43)) != key[43] - '0') return false;
    bool knownState = false;
    for (const auto& s : kStates) knownState = knownState || std::stoi(key.substr(0, 2)) == s.code;
    const int month = std::stoi(key.substr(4, 2));
    return knownState && month >= 1 && month <= 12 && validCnpj(key.substr(6, 14));
}

std::string sha1HexUpper(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1)
        .toHex()
        .toUpper()
        .toStdString();
}

std::string qrCodeV2Online(const std::string& baseUrl, const std::string& key, int environment, int idToken,
                           const std::string& csc) {
    const std::string params = key + "|2|" + std::to_string(environment) + "|";
    const std::string token = std::to_string(idToken);
    // A state's address may already contain "?p=", and it must not appear twice.
    const std::string separator = baseUrl.find("?p=") == std::string::npos ? "?p=" : "";
    // The csc enters only the hash, directly after the token without a "|"; it is not written into
    // the address.
    return baseUrl + separator + params + token + "|" + sha1HexUpper(params + token + csc);
}

std::string qrCodeAddress(const std::string& uf) {
    for (const auto& a : kAddresses)
        if (uf == a.uf) return a.qrCode;
    return {};
}

std::string consultAddress(const std::string& uf) {
    for (const auto& a : kAddresses)
        if (uf == a.uf) return a.consult;
    return {};
}

std::string decimal(double value, int decimals) {
    // QString::number is independent of the locale.
    const double scale = std::pow(10.0, decimals);
    // Halves round away from zero: 0.125 with two decimals becomes 12.5, then 13, and prints as
    // "0.13".
    const double rounded = std::round(value * scale) / scale;
    return QString::number(rounded, 'f', decimals).toStdString();
}

}  // namespace sandbox::fiscal
