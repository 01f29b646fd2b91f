#include "fiscal/util/TulkUtil.h"

#include "platform/RegionalSettings.h"

#include "tests/fiscal/util/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
const TDateTime kSample = EncodeDateTime(2018, 3, 4, 15, 6, 7, 89);  // a Sunday
}

TEST(TulkUtilDate, Masks) {
    struct Case { const char* mask; const char* text; };
    const Case cases[] = {
        {"", "04/03/2018 15:06:07"},
        {"DDMMYYYY", "04032018"},
        {"HHNNSS", "150607"},
        {"YYYYMMDDHHNNSS", "20180304150607"},
        {"dd/mm hh:nn:ss:zzz", "04/03 15:06:07:089"},
        {"d/m/yy h:n:s.z", "4/3/18 15:6:7.89"},
        {"hh:mm", "15:06"},  // m right after an hour reads minutes
        {"ddd dddd mmm mmmm", "dom domingo mar março"},
        {"hh:nn AM/PM", "03:06 PM"},
        {"h a/p", "3 p"},
        {"'dia' dd \"de\" mmmm", "dia 04 de março"},
        {"c", "04/03/2018 15:06:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatarDataHoraBR(kSample, u(c.mask)), u(c.text)) << c.mask;
    EXPECT_EQ(FormatarDataBR(kSample, u("")), u("04/03/2018"));
    EXPECT_EQ(FormatarDataBR(kSample, u("dd/mm/yyyy hh:nn")), u("04/03/2018 00:00"));
    EXPECT_EQ(FormatarDataHoraBR(EncodeDate(2018, 3, 4), u("c")), u("04/03/2018"));  // no time at midnight
}

TEST(TulkUtilDate, ValuesWithoutADateGiveEmptyText) {
    for (double v : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, 2958466.0, -693594.0, -1e9}) {
        EXPECT_EQ(FormatarDataHoraBR(v, u("")), u("")) << v;
        EXPECT_EQ(FormatarDataBR(v, u("")), u("")) << v;
    }
    EXPECT_EQ(FormatarDataHoraBR(EncodeDate(9999, 12, 31) + 0.5, u("")), u("31/12/9999 12:00:00"));
    EXPECT_EQ(FormatarDataBR(EncodeDate(1, 1, 1), u("")), u("01/01/0001"));
}

TEST(TulkUtilDate, EdgesOfTheRangeAfterRoundingToTheMillisecond) {
    // A negative value keeps its day and counts its time forwards, so -693593.x is 1 January
    // of the year 1; rounding to the millisecond may carry a value out of the years 1 to 9999.
    struct Case { double value; const char* dateTime; const char* date; };
    const Case cases[] = {
        {-693593.9999999999, "", ""},  // 23:59:59.99999… rounds into the year 0
        {-693593.99999998, "01/01/0001 23:59:59.998", "01/01/0001"},
        {-693593.5, "01/01/0001 12:00:00.000", "01/01/0001"},
        {-693593.0, "01/01/0001 00:00:00.000", "01/01/0001"},
        {2958465.0, "31/12/9999 00:00:00.000", "31/12/9999"},
        {2958465.99999998, "31/12/9999 23:59:59.998", "31/12/9999"},
        {2958465.9999999995, "", ""},  // rounds into the year 10000
        {2958465.99999999999, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.value, 'f', 12).toStdString());
        EXPECT_EQ(FormatarDataHoraBR(c.value, u("dd/mm/yyyy hh:nn:ss.zzz")), u(c.dateTime));
        EXPECT_EQ(FormatarDataHoraBR(c.value, u("")).isEmpty(), *c.dateTime == 0);
        EXPECT_EQ(FormatarDataBR(c.value, u("")), u(c.date));
        EXPECT_EQ(formatDateTimeMask(c.value, u("c"), QLatin1Char('/'), QLatin1Char(':')).isEmpty(), *c.dateTime == 0);
    }
}

TEST(TulkUtilDate, MaskSeparatorsAreFixed) {
    regionalSettings().dateSeparator = QLatin1Char('-');
    regionalSettings().timeSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatarDataHoraBR(kSample, u("")), u("04/03/2018 15:06:07"));
    EXPECT_EQ(formatDateTimeMask(kSample, u("dd/mm hh:nn"), QLatin1Char('-'), QLatin1Char('h')), u("04-03 15h06"));
}

TEST(TulkUtilDate, TextToDateTime) {
    FakeClock clock(EncodeDate(2026, 6, 1));
    setCurrentClock(&clock);
    struct Case { const char* text; const char* format; TDateTime expected; };
    const Case cases[] = {
        {"31/12/2018", "", EncodeDate(2018, 12, 31)},
        {"  31/12/2018 10:20:30 ", "", EncodeDateTime(2018, 12, 31, 10, 20, 30, 0)},
        {"31/12/2018 10:20", "dd/mm/yyyy hh:nn:ss", EncodeDateTime(2018, 12, 31, 10, 20, 0, 0)},
        {"31/12/2018 10:20:30,250", "", EncodeDateTime(2018, 12, 31, 10, 20, 30, 250)},
        {"12/31/2018", "mm/dd/yyyy", EncodeDate(2018, 12, 31)},
        {"2018/12/31 23:59", "yyyy/mm/dd", EncodeDateTime(2018, 12, 31, 23, 59, 0, 0)},
        {"31/12", "", EncodeDate(2026, 12, 31)},   // the current year
        {"1/2/30", "", EncodeDate(2030, 2, 1)},    // two-digit years around the current one
        {"1/2/80", "", EncodeDate(1980, 2, 1)},
        {"10:20:30", "", EncodeTime(10, 20, 30, 0)},
        {"10:20 PM", "", EncodeTime(22, 20, 0, 0)},
        {"0", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextoParaDataHora(u(c.text), u(c.format)), c.expected) << c.text;

    for (const char* bad : {"31/02/2018", "32/12/2018", "31/12/2018 25:00", "31-12-2018", "abc", " ", "31/12/2018 x",
                            "2018-12-31T10:20:30", "31/12/20188", "31/12/02018", "31/12/20188 10:20"})
        EXPECT_THROW(TextoParaDataHora(u(bad)), EConvertError) << bad;

    EXPECT_DOUBLE_EQ(TextoParaDataHoraOuPadrao(u("0"), u(""), 7), 0);
    EXPECT_DOUBLE_EQ(TextoParaDataHoraOuPadrao(u(""), u(""), 7), 7);
    EXPECT_DOUBLE_EQ(TextoParaDataHoraOuPadrao(u("31/02/2018"), u(""), 7), 7);
}

TEST(TulkUtilDate, TextWithOtherWorkstationSeparators) {
    // "/" and ":" in the text always work; the workstation's own separators too.
    regionalSettings().dateSeparator = QLatin1Char('-');
    regionalSettings().timeSeparator = QLatin1Char('.');
    const TDateTime expected = EncodeDateTime(2018, 12, 31, 10, 20, 0, 0);
    EXPECT_DOUBLE_EQ(TextoParaDataHora(u("31/12/2018 10:20")), expected);
    EXPECT_DOUBLE_EQ(TextoParaDataHora(u("31-12-2018 10.20")), expected);
}
