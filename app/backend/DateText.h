#pragma once
#include "platform/DateTime.h"

#include <QString>
#include <QStringView>

// Date-time text by the class library's format letters (d, dd, m, mm, yy, yyyy, h, hh, n, nn,
// s, ss, z, zzz; "/" and ":" stand for the regional separators; other characters are kept).
QString FormatDateTimeText(QStringView format, TDateTime value);
// The short date and long time of the regional settings; the time is left out at midnight.
QString DateTimeToStr(TDateTime value);
