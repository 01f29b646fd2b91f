#include "fiscal/util/TulkUtil.h"

#include "platform/RegionalSettings.h"

#include <QFile>
#include <climits>
#include <cmath>
#include "tests/fiscal/util/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}

TEST(TulkUtilNumber, PictureMasks) {
    struct Case { double value; const char* mask; const char* text; };
    const Case cases[] = {
        {0.125, "0.00", "0,13"},  // halves away from zero
        {-0.125, "0.00", "-0,13"},
        {1.005, "0.00", "1,01"},  // a decimal half held in binary as 1.00499…
        {2.675, "0.00", "2,68"},
        {1234.5, "", "1.234,50"},
        {1234567.891, "###,###,##0.00", "1.234.567,89"},
        {0, "###,###,##0.00", "0,00"},
        {-1234.5, "R$ ###,##0.00", "-R$ 1.234,50"},
        {999999999.999, "R$ ###,##0.00", "R$ 1.000.000.000,00"},  // more digits than places
        {12.5, "0", "13"},
        {-0.4, "0", "0"},  // no sign on what rounds to zero
        {0.5, "#.##", ",5"},
        {1, "0.##", "1"},
        {1.1, "0.0#", "1,1"},
        {7, "000", "007"},
        {1234.5678, "0.000", "1234,568"},
        {1234.5678, ",0.000", "1.234,568"},
        {123456, "00-000", "123-456"},
        {5, "0 'kg'", "5 kg"},
        {3.14159, "0.0000", "3,1416"},
        {1e20, "0", "100000000000000000000"},
        {0.000001, "0.00", "0,00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatarNumeroBR(c.value, u(c.mask)), u(c.text)) << c.value << " " << c.mask;
    EXPECT_EQ(FormatarNumeroBR(NAN, u("0.00")), u("NAN"));
    EXPECT_EQ(FormatarNumeroBR(-INFINITY, u("0.00")), u("-INF"));
}

TEST(TulkUtilNumber, MaskSectionsForNegativeAndZero) {
    struct Case { double value; const char* mask; const char* text; };
    const Case cases[] = {
        {1.5, "0.00;(0.00)", "1,50"},
        {-1.5, "0.00;(0.00)", "(1,50)"},  // the negative section writes no sign of its own
        {0, "0.00;(0.00);zero", "zero"},
        {0.001, "0.00;(0.00);'nada'", "nada"},  // zero as the first section rounds it
        {-0.001, "0.00;(0.00);-", "-"},
        {-0.001, "0.00;(0.00)", "0,00"},
        {-5, "0;;z", "-5"},  // an empty section leaves the value to the first
        {0, "0;-0;", "0"},
        {-1234.5, ",0.00;,0.00 D", "1.234,50 D"},
        {-2, "0' ; ';0'!'", "2!"},  // a quoted ";" separates nothing
        {2, "0' ; ';0'!'", "2 ; "},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatarNumeroBR(c.value, u(c.mask)), u(c.text)) << c.value << " " << c.mask;
}

TEST(TulkUtilNumber, EveryMaskFormatsPositiveNegativeAndZero) {
    // br: FormatarNumeroBR; sep: FormatarNumeroSeparador with "," under the pt-BR settings.
    // A section that is missing leaves the value to the first; a missing first section
    // formats as an absent mask does (",0.00" for the first, the general form for the second).
    struct Case { const char* mask; double value; const char* br; const char* sep; };
    const Case cases[] = {
        // Every ";" quoted: one section for every value.
        {"'a;b'0", -5, "-a;b5", "-a;b5"},
        {"'a;b'0", 5, "a;b5", "a;b5"},
        {"'a;b'0", 0, "a;b0", "a;b0"},
        {"\"R$;\"#,##0.00", -1234.5, "-R$;1.234,50", "-R$;1234,50"},
        {"\"R$;\"#,##0.00", 1234.5, "R$;1.234,50", "R$;1234,50"},
        {"\"R$;\"#,##0.00", 0, "R$;0,00", "R$;0,00"},
        // A quote of one kind inside the other is text; a quote left open runs to the end.
        {"0\"it's;\";(0)", -2, "(2)", "(2)"},
        {"0\"it's;\";(0)", 2, "2it's;", "2it's;"},
        {"0\"it's;\";(0)", 0, "0it's;", "0it's;"},
        {"0'x;y", -3, "-3x;y", "-3x;y"},
        {"0'x;y", 3, "3x;y", "3x;y"},
        {"0;'-;'0", -1, "-;1", "-;1"},
        {"0;'neg'", -1, "neg", "neg"},
        // Empty sections.
        {";", -5, "-5,00", "-5"},
        {";", 5, "5,00", "5"},
        {";", 0, "0,00", "0"},
        {";;", -5.25, "-5,25", "-5,25"},
        {";;'zero'", 0, "zero", "zero"},
        {";(0)", -7, "(7)", "(7)"},
        {";(0)", 7.5, "7,50", "7,5"},
        {"0;", -5, "-5", "-5"},
        {"0;;", 0, "0", "0"},
        {"0.0;;", -0.04, "0,0", "0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatarNumeroBR(c.value, u(c.mask)), u(c.br));
        EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char(','), u(c.mask), c.value), u(c.sep));
    }
}

TEST(TulkUtilNumber, ScientificMasks) {
    // "E+" writes the exponent's sign always, "E-" only when negative; the zeros after them
    // are its least digits, the mask's integer places the mantissa's integer digits.
    struct Case { double value; const char* mask; const char* text; };
    const Case cases[] = {
        {1234.5, "0.00E+00", "1,23E+03"},
        {-1234.5, "0.00E+00", "-1,23E+03"},
        {0, "0.00E+00", "0,00E+00"},
        {0.00012345, "0.00E+00", "1,23E-04"},
        {0.00012345, "0.00E-00", "1,23E-04"},
        {1234.5, "0.00E-00", "1,23E03"},
        {9999, "0.00E+00", "1,00E+04"},  // the mantissa's rounding carries into the exponent
        {1234.5, "00.0E+0", "12,3E+2"},
        {1234.5, "0E+0", "1E+3"},
        {1234.5, "#.##e+000", "1,23e+003"},
        {1e300, "0.0E+0", "1,0E+300"},
        {5e-324, "0.0E+0", "4,9E-324"},
        {1234.5, "0.00E+00 'kg'", "1,23E+03 kg"},
        {-2.5, "0.0E+0;(0.0E+0)", "(2,5E+0)"},
        {5, "0E", "5E"},  // an "E" without a sign is text
        {5, "'E+0'0", "E+05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatarNumeroBR(c.value, u(c.mask)), u(c.text));
        EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char(','), u(c.mask), c.value), u(c.text));
    }
}

TEST(TulkUtilNumber, MaskForDecimalsAndSeparatorForm) {
    EXPECT_EQ(MascaraCasasDecimais(0, true), u("0"));
    EXPECT_EQ(MascaraCasasDecimais(-2, false), u("0"));
    EXPECT_EQ(MascaraCasasDecimais(3, false), u("0.000"));
    EXPECT_EQ(MascaraCasasDecimais(2, true), u(",0.00"));

    EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char('.'), u(",0.00"), 1234.5), u("1234.50"));
    EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char('.'), u(""), 1234.5), u("1234.5"));
    EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char(','), u(""), 0.1 + 0.2), u("0,3"));  // 15 significant digits
    EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char('.'), u(""), 1e20), u("1E20"));
    EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char('.'), u(""), -1.5e-7), u("-1.5E-7"));
    // The workstation's separators are the ones replaced.
    regionalSettings().decimalSeparator = QLatin1Char('.');
    regionalSettings().thousandSeparator = QLatin1Char(',');
    EXPECT_EQ(FormatarNumeroSeparador(QLatin1Char(','), u(",0.00"), 1234567.5), u("1234567,50"));
    EXPECT_EQ(FormatarNumeroBR(1234567.5, u("")), u("1.234.567,50"));  // fixed separators, whatever the settings
}

TEST(TulkUtilNumber, TextToNumber) {
    EXPECT_DOUBLE_EQ(TextoParaNumero(u(" 1,5 ")), 1.5);
    EXPECT_DOUBLE_EQ(TextoParaNumero(u("1.5")), 1.5);
    EXPECT_DOUBLE_EQ(TextoParaNumero(u("-12")), -12);
    for (const char* bad : {"", "  ", "1.234,56", "1,2,3", "abc", "1 2", "nan", "inf", "1e999"})
        EXPECT_THROW(TextoParaNumero(u(bad)), EConvertError) << bad;
    EXPECT_DOUBLE_EQ(TextoParaNumeroOuPadrao(u("1,5"), 9), 1.5);
    EXPECT_DOUBLE_EQ(TextoParaNumeroOuPadrao(u("1.234,56"), 9), 9);
    EXPECT_DOUBLE_EQ(TextoParaNumeroOuPadrao(u(""), 9), 9);
}

TEST(TulkUtilNumber, RoundToPowerOfTen) {
    EXPECT_DOUBLE_EQ(ArredondarPara(1.235, -2), 1.24);
    EXPECT_DOUBLE_EQ(ArredondarPara(-1.235, -2), -1.24);
    EXPECT_DOUBLE_EQ(ArredondarPara(1.005, -2), 1.01);
    EXPECT_DOUBLE_EQ(ArredondarPara(1250, 2), 1300);
    EXPECT_DOUBLE_EQ(ArredondarPara(49, 2), 0);
    EXPECT_DOUBLE_EQ(ArredondarPara(99.96, -1), 100);
    EXPECT_DOUBLE_EQ(ArredondarPara(1.5, INT_MIN), 1.5);
    EXPECT_DOUBLE_EQ(ArredondarPara(1.5, INT_MAX), 0);
    EXPECT_DOUBLE_EQ(ArredondarPara(1e300, 299), 1e300);
    EXPECT_TRUE(std::isnan(ArredondarPara(NAN, -2)));
}

TEST(TulkUtilNumber, AbntExamples) {
    struct Case { double value; int decimals; double expected; };
    const Case cases[] = {
        {1.125, 2, 1.12}, {1.135, 2, 1.14}, {1.1251, 2, 1.13}, {1.124, 2, 1.12}, {-1.135, 2, -1.14},
        {2.5, 0, 2}, {3.5, 0, 4}, {2.5001, 0, 3}, {1.125, -2, 1.12}, {100, 2, 100}, {0, 2, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ArredondarABNT(c.value, c.decimals), c.expected) << c.value;
    // With a tolerance as large as what follows the half, the even digit is kept.
    EXPECT_DOUBLE_EQ(ArredondarABNT(2.5001, 0, 0.01), 2);
    EXPECT_TRUE(std::isnan(ArredondarABNT(NAN, 2)));
    EXPECT_DOUBLE_EQ(ArredondarABNT(1.5, 500), 1.5);
    EXPECT_DOUBLE_EQ(ArredondarABNT(1e300, 2), 1e300);
}

// The table was computed by Python's decimal module (make_abnt_table.py): half-even rounding of
// the decimal text, which ABNT rounding must agree with for these values.
TEST(TulkUtilNumber, AbntAgreesWithDecimalHalfEven) {
    QFile f(QStringLiteral(PDV_TEST_DIR "/abnt-rounding.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));

    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> cols = line.split('\t');
        ASSERT_EQ(cols.size(), 3) << line.constData();
        const int decimals = cols[1].toInt();
        const double got = ArredondarABNT(cols[0].toDouble(), decimals);
        EXPECT_NEAR(got * std::pow(10, decimals), cols[2].toDouble() * std::pow(10, decimals), 1e-6) << line.constData();

    }

}
