#pragma once
#include <QChar>
#include <QString>

// The workstation's number, date and time formats. pt-BR by default and never read
// from the Linux locale; tests change the one process-wide object and reset it.
struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString currencyString = QStringLiteral("R$");
    int currencyDecimals = 2;

    static RegionalSettings brazilian() { return {}; }
};

RegionalSettings& regionalSettings();
void resetRegionalSettings();
