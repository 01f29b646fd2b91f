#pragma once
#include <QString>

// The application's own digit filter and CPF/CNPJ check-digit tests. They check the two check
// digits only: numbers of one repeated digit pass (the fiscal core's validator is stricter).

// The characters "0".."9" of the text, in order.
QString OnlyDigits(const QString& text);
// Check digits of the first 11 characters; fewer than 11 is false.
bool IsValidCPF(const QString& text);
// Check digits of the first 14 characters; fewer than 14 is false.
bool IsValidCNPJ(const QString& text);
// An amount in cents, as the sale and the service round it.
double Round2(double value);
