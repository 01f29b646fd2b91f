#include "app/screens/Utils.h"

#include "fiscal/util/TulkUtil.h"

namespace {
// 0 for a remainder below 2, else 11 - remainder.
int checkDigit(int sum) {
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// The digit value of a character; anything else counts as its distance from "0", as the
// callers pass digits only.
int digit(QChar c) { return c.unicode() - u'0'; }

// Weighted sum of the first n characters, weights from `weights`.
int weighted(const QString& text, const int* weights, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += weights[i] * digit(text[i]);
    return sum;
}

bool checkDigitsMatch(const QString& text, int at, int dv1, int dv2) {
    return text.mid(at, 2) == QString::number(dv1) + QString::number(dv2);
}
}  // namespace

QString OnlyDigits(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') out += c;
    return out;
}

bool IsValidCPF(const QString& text) {
    if (text.size() < 11) return false;
    static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3};
    const int dv1 = checkDigit(weighted(text, w1, 9));
    const int dv2 = checkDigit(weighted(text, w2, 9) + 2 * dv1);
    return checkDigitsMatch(text, 9, dv1, dv2);
}

bool IsValidCNPJ(const QString& text) {
    if (text.size() < 14) return false;
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    const int dv1 = checkDigit(weighted(text, w1, 12));
    const int dv2 = checkDigit(weighted(text, w2, 12) + 2 * dv1);
    return checkDigitsMatch(text, 12, dv1, dv2);
}

double Round2(double value) { return ArredondarPara(value, -2); }
