#pragma once
#include <QString>

#include "platform/DateTime.h"

// The engine's number and date texts (pt-BR: "," decimals, "." thousands, "/" and ":").
namespace reportformat {

// Picture masks: "0" digit always written, "#" digit when significant, "." decimal point,
// "," before it turns on grouping; halves away from zero. An empty mask gives the general form.
QString formatFloat(const QString& mask, double value);
// Date masks: d dd mm yy yyyy hh h nn ss zzz am/pm-free; "mm" after an hour means minutes.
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
