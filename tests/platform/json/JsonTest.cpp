#include "platform/json/Json.h"
#include "platform/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
QByteArray str(const QString& s) {
    JsonWriter w;
    w.string(s);
    return w.take();
}
Json parse(const char* text) {
    Json v;
    EXPECT_TRUE(parseJson(QByteArray(text), v)) << text;
    return v;
}
}  // namespace

TEST(JsonWriter, EscapesToSevenBitAscii) {
    const struct {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("JOÃO"), "\"JO\\u00C3O\""},
        {QStringLiteral("café/bar"), "\"caf\\u00E9\\/bar\""},
        {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {QString::fromUtf8("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\""},
        {QString(QChar(1)) + QChar(0x1F) + QChar(0x7F), "\"\\u0001\\u001F\x7F\""},
        {QStringLiteral("€"), "\"\\u20AC\""},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\"\\uD83D\\uDE00\""},  // units, not the code point
        {QString(), "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(str(c.in), c.out) << c.in.toStdString();
}

TEST(JsonWriter, NumbersInTheGeneralFormWithFifteenDigits) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0, "0"},          {-0.0, "0"},          {1, "1"},
        {-12.5, "-12.5"},  {0.1 + 0.2, "0.3"},   {1.0 / 3, "0.333333333333333"},
        {2.675, "2.675"},  {123456.789, "123456.789"}, {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},    {1e20, "1E20"},       {-2.5e30, "-2.5E30"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"},   {1.5e-7, "1.5E-7"},
        {1234567890.12345678, "1234567890.12346"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatJsonNumber(c.in), c.out) << c.in;
    EXPECT_EQ(formatJsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(formatJsonNumber(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, StructureDateTimesAndParsedValues) {
    JsonWriter w;
    w.beginObject();
    w.name("a");
    w.beginArray();
    w.endArray();
    w.name("b");
    w.null();
    w.name("c");
    w.dateTime(0);
    w.name("d");
    w.dateTime(EncodeDateTime(2018, 11, 29, 10, 20, 30, 500));
    w.name("e");
    w.beginArray();
    w.integer(-3);
    w.boolean(true);
    w.beginObject();
    w.endObject();
    w.endArray();
    w.endObject();
    EXPECT_EQ(w.text(), "{\"a\":[],\"b\":null,\"c\":\"1899-12-30T00:00:00.000Z\",\"d\":\"2018-11-29T10:20:30.500Z\","
                        "\"e\":[-3,true,{}]}");

    // Parsed text comes back in the same form, members in their order, raw UTF-8 escaped.
    const Json v = parse("{ \"z\": \"S\\u00c3O\", \"a\": [1, 2.5, 1e20, false, null], \"\xC3\xA9\": \"\xC3\xA9/\" }");
    EXPECT_EQ(writeJson(v), "{\"z\":\"S\\u00C3O\",\"a\":[1,2.5,1E20,false,null],\"\\u00E9\":\"\\u00E9\\/\"}");
}

TEST(JsonReader, ParsesOnlyWholeJsonTexts) {
    Json v;
    for (const char* bad : {"", "not json", "{\"a\":1} x", "{\"a\":}", "[1,2"}) EXPECT_FALSE(parseJson(QByteArray(bad), v)) << bad;
    EXPECT_TRUE(parseJson(QByteArray(" [1] "), v));
    EXPECT_FALSE(parseJson(QByteArray(600, '[') + QByteArray(600, ']'), v));
    EXPECT_TRUE(parseJson(QByteArray(100, '[') + QByteArray(100, ']'), v));
    EXPECT_TRUE(parseJson(QByteArray("[\"[[[[\"]"), v));  // brackets inside strings do not count
}

TEST(JsonReader, TypedReadsAndTheirFailures) {
    const Json v = parse(R"({"i":12,"f":2.5,"fi":3.0,"s":"42","sf":"10.5","t":true,"n":null,"o":{"a":1},
                             "big":4294967296,"bad":"12a","dt":"2018-11-29T10:20:30.500Z"})");
    EXPECT_EQ(jsonAsInteger(v["i"]), 12);
    EXPECT_EQ(jsonAsInteger(v["fi"]), 3);
    EXPECT_EQ(jsonAsInteger(v["s"]), 42);
    EXPECT_DOUBLE_EQ(jsonAsFloat(v["sf"]), 10.5);
    EXPECT_DOUBLE_EQ(jsonAsFloat(v["i"]), 12);
    EXPECT_TRUE(jsonAsBoolean(v["t"]));
    EXPECT_FALSE(jsonAsBoolean(Json("FALSE")));
    EXPECT_EQ(jsonAsText(v["i"]), QStringLiteral("12"));
    EXPECT_EQ(jsonAsText(v["f"]), QStringLiteral("2.5"));
    EXPECT_EQ(jsonAsText(v["t"]), QStringLiteral("true"));
    EXPECT_EQ(jsonAsText(v["o"]), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(jsonAsText(v["n"]), QString());  // a column without a value reads as empty text
    EXPECT_DOUBLE_EQ(jsonAsDateTime(v["dt"]), EncodeDateTime(2018, 11, 29, 10, 20, 30, 500));

    EXPECT_THROW(jsonAsInteger(v["f"]), EConvertError);
    EXPECT_THROW(jsonAsInteger(v["big"]), EConvertError);
    EXPECT_THROW(jsonAsInteger(v["bad"]), EConvertError);
    EXPECT_THROW(jsonAsFloat(Json("10,5")), EConvertError);
    EXPECT_THROW(jsonAsDateTime(v["s"]), EConvertError);
    try {
        jsonAsInteger(v["t"]);
        FAIL();
    } catch (const EJSONException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Conversion from TJSONTrue to Integer is not supported"));
    }
    try {
        requireMember(v, QStringLiteral("missing"));
        FAIL();
    } catch (const EJSONException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Value 'missing' not found"));
    }
    EXPECT_EQ(findMember(v, "I"), nullptr);  // exact names
}

TEST(JsonReader, Iso8601DatesAndTimes) {
    const TDateTime day = EncodeDate(2018, 11, 29);
    const struct {
        const char* in;
        TDateTime out;
    } good[] = {
        {"2018-11-29", day},
        {"2018-11-29T10:20", day + EncodeTime(10, 20, 0, 0)},
        {"2018-11-29T10:20:30.5", day + EncodeTime(10, 20, 30, 500)},
        {"2018-11-29T10:20:30Z", day + EncodeTime(10, 20, 30, 0)},
        {"2018-11-29T10:20:30-03:00", day + EncodeTime(13, 20, 30, 0)},  // to UTC
        {"2018-11-29T01:00:00+0200", EncodeDate(2018, 11, 28) + EncodeTime(23, 0, 0, 0)},
    };
    for (const auto& c : good) {
        TDateTime t = -1;
        ASSERT_TRUE(tryParseIso8601(QString::fromLatin1(c.in), t)) << c.in;
        EXPECT_NEAR(t, c.out, 1e-9) << c.in;
    }
    for (const char* bad : {"", "29/11/2018", "2018-13-01", "2018-02-30", "2018-11-29T25:00", "2018-11-29T10",
                            "2018-11-29T10:20:30+", "2018-11-29 x"}) {
        TDateTime t;
        EXPECT_FALSE(tryParseIso8601(QString::fromLatin1(bad), t)) << bad;
    }
}
