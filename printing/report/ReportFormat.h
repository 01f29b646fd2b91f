#pragma once
#include <QString>

#include "platform/DateTime.h"

// The engine's number and date texts (pt-BR: "," decimals, "." thousands, "/" and ":").
namespace reportformat {

// FormatarNumeroBR's picture masks; an empty mask gives the general form.
QString formatFloat(const QString& mask, double value);
// FormatarDataHoraBR's date masks ("nn" minutes, "zzz" milliseconds); an empty mask gives
// the date and time as dateTimeToStr writes them.
QString formatDateTime(const QString& mask, TDateTime value);
// Up to 15 significant digits, no grouping, no trailing zeros.
QString floatToStr(double value);
// Date alone, date and time, time; midnight leaves out the time of day.
QString dateToStr(TDateTime value);
QString timeToStr(TDateTime value);
QString dateTimeToStr(TDateTime value);
// Delphi-style %d %s %f %n %m conversions of a single value ("%2.2m" money).
QString formatValue(const QString& format, double number, const QString& text, bool isNumber);

}  // namespace reportformat
