#pragma once
#include <string>

// The small pieces of the public NFC-e standard the sandbox needs to issue documents.
namespace sandbox::fiscal {

std::string onlyDigits(const std::string& text);

// IBGE code of a state abbreviation (0 when unknown) and its UTC offset ("-03:00").
int stateCode(const std::string& uf);
std::string stateOffset(const std::string& uf);

bool validCpf(const std::string& digits);
bool validCnpj(const std::string& digits);
// The base digits followed by their two check digits (9 digits for a CPF, 12 for a CNPJ).
std::string completeCpf(const std::string& base9);
std::string completeCnpj(const std::string& base12);

// Modulo-11 check digit of the first 43 digits of an access key.
int accessKeyDigit(const std::string& digits43);
// The 44-digit access key: state, "yymm", CNPJ, model, series, number, emission type, code.
std::string accessKey(int uf, const std::string& yymm, const std::string& cnpj, int model, int series,
                      int number, int emissionType, int code);
bool validAccessKey(const std::string& key);

std::string sha1HexUpper(const std::string& bytes);
// Version 2 QR-code text of an NFC-e issued on line: base "?p=" key|2|environment|token|hash.
std::string qrCodeV2Online(const std::string& baseUrl, const std::string& key, int environment, int idToken,
                           const std::string& csc);
// Homologation addresses of a state's QR-code and consult pages (empty when unknown).
std::string qrCodeAddress(const std::string& uf);
std::string consultAddress(const std::string& uf);

// "1234.50": two decimals, a point, no grouping (the layout's number form).
std::string decimal(double value, int decimals);

}  // namespace sandbox::fiscal
