/*
 * Checks the conversions between Unicode text, UTF-8, ASCII and the one-byte ANSI code page, whose
 * expected bytes are those of Windows-1252. The tests go from single bytes and fixed examples to
 * comparisons between functions: a direct or block-wise conversion must give the same bytes as its
 * slower two-step or one-character form. Qt's own decoder serves as a second opinion on what
 * well-formed UTF-8 is.
 */
#include "platform/Codec.h"
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace codec;

// No byte may be lost or merged: 256 bytes give 256 characters and come back the same.
TEST(Codec, EveryAnsiByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
}

// Windows-1252 assigns nothing to these five bytes. They map to the code point of equal value,
// 0x81 to U+0081, while their neighbours follow the table, such as 0x80 to the euro sign.
TEST(Codec, UnassignedBytesAreTheirC1Controls) {
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(fromAnsi(QByteArray(1, static_cast<char>(b))).at(0).unicode(), b);
    EXPECT_EQ(fromAnsi("\x80").at(0).unicode(), 0x20AC);
    EXPECT_EQ(fromAnsi("\x9f").at(0).unicode(), 0x0178);
}

TEST(Codec, Utf8ReadAsAnsiBytesDecodesBack) {
    // The accented letters are chosen for their second UTF-8 bytes: Á is C3 81, Í is C3 8D and Ý
    // is C3 9D. All three end in a byte the code page leaves unassigned, so a codec that dropped
    // those would damage the text.
    const QString original = QStringLiteral("ÁGUA ÍNDIO Ý");
    QByteArray utf8 = original.toUtf8();
    // The same bytes held as ANSI text and turned back into bytes are unchanged.
    QByteArray held = toAnsi(fromAnsi(utf8));
    EXPECT_EQ(held, utf8);
    EXPECT_EQ(fromUtf8(held), original);
}

// A character outside the target set becomes its nearest plain form, or one "?" if it has none.
// The euro sign is "?" in ASCII but 0x80 in ANSI, and ő becomes o in both. The emoji takes two
// UTF-16 units yet gives a single "?".
TEST(Codec, BestFit) {
    struct Case { QString in; QByteArray ascii; QByteArray ansi; };
    const Case cases[] = {
        {QStringLiteral("Ação ç €"), "Acao c ?", "A\xe7\xe3o \xe7 \x80"},
        {QStringLiteral("ação"), "acao", "a\xe7\xe3o"},
        {QStringLiteral("Ő ő"), "O o", "O o"},
        {QStringLiteral("“x” – y…"), "\"x\" - y.", "\x93x\x94 \x96 y\x85"},
        {QStringLiteral("日本"), "??", "??"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "?", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toAscii(c.in), c.ascii) << c.in.toStdString();
        EXPECT_EQ(toAnsi(c.in), c.ansi) << c.in.toStdString();
    }
    EXPECT_EQ(ansiToAscii("S\xe3o Jos\xe9"), QByteArray("Sao Jose"));
}

TEST(Codec, InvalidUtf8IsReplaced) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape. The bad byte becomes U+FFFD and the letter after it survives.
    QString s = fromUtf8("a\xff" "b");
    EXPECT_EQ(s, QString::fromUtf8("a\xEF\xBF\xBD" "b"));
}

TEST(Codec, ByteOrderMarks) {
    int len = -1;
    EXPECT_EQ(detectBom("\xEF\xBB\xBFx", &len), Bom::Utf8);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(detectBom("\xFF\xFEx\0", &len), Bom::Utf16LE);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(detectBom("\xFE\xFF", &len), Bom::Utf16BE);
    // Two bytes of the three-byte UTF-8 mark are no mark, and the length is then set to 0, not
    // left as it was.
    EXPECT_EQ(detectBom("\xEF\xBB", &len), Bom::None);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(decodeFileText("\xEF\xBB\xBF\xC3\x81"), QStringLiteral("Á"));
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    EXPECT_EQ(decodeFileText(QByteArray("\xFF\xFE\xC1\x00", 4)), QStringLiteral("Á"));
    EXPECT_EQ(decodeFileText(QByteArray("\xFE\xFF\x00\xC1", 4)), QStringLiteral("Á"));
    // With no mark, and a byte that is not valid UTF-8 by itself, the text is read as ANSI.
    EXPECT_EQ(decodeFileText("\xC1"), QStringLiteral("Á"));
}

TEST(Codec, DirectConversionsAgreeWithTheirTwoStepForms) {
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    EXPECT_EQ(ansiToUtf8(everyByte), toUtf8(fromAnsi(everyByte)));
    EXPECT_EQ(ansiToUtf8("pl\xE3in ascii text of more than eight bytes \x80"),
              toUtf8(fromAnsi("pl\xE3in ascii text of more than eight bytes \x80")));

    // Long texts, taken in blocks, narrow as their characters do one by one.
    const QString mixed = QStringLiteral("<xNome>Ação “x” — ő 日 😀 plain ascii run of more than sixteen</xNome>");
    // Each start shifts the text by one unit, so special characters fall at different places
    // within a block, its edges included.
    for (qsizetype start = 0; start < 20; ++start) {
        const QString part = mixed.mid(start);
        QByteArray oneByOne;
        for (qsizetype i = 0; i < part.size(); ++i) {
            // A surrogate pair goes in as one piece. Split in two it would no longer be the
            // character that the whole-text conversion sees.
            const qsizetype n = part[i].isHighSurrogate() && i + 1 < part.size() ? 2 : 1;
            oneByOne += toAnsi(part.mid(i, n));
            i += n - 1;
        }
        EXPECT_EQ(toAnsi(part), oneByOne) << start;
        EXPECT_EQ(utf8ToAnsi(toUtf8(part)), oneByOne) << start;
    }

    // The flag wellFormed means strict UTF-8, and exact means that the ANSI result can be turned
    // back into the same bytes. "Best fit" shows the difference: ő is well formed but becomes o,
    // so the way back is lost.
    struct Case {
        const char* name;
        QByteArray utf8;
        bool wellFormed;
        bool exact;
    } cases[] = {
        {"ascii", "<xNome>Loja de esquina 123</xNome>", true, true},
        {"latin letters", "A\xC3\xA7\xC3\xA3o \xC3\x87\xC3\x89 long enough to pass a word", true, true},
        {"1252 punctuation", "\xE2\x80\x9C" "x" "\xE2\x80\x9D \xE2\x82\xAC \xE2\x80\x93", true, true},
        {"C1 control", "\xC2\x81\xC2\x9D", true, true},
        {"best fit", "\xC5\x91 \xC4\x8D", true, false},
        {"no fit", "\xE6\x97\xA5\xE6\x9C\xAC", true, false},
        {"beyond 16 bits", "a\xF0\x9F\x98\x80" "b", true, false},
        {"byte-order mark", "\xEF\xBB\xBF<a/>", true, false},
        {"lone lead byte", "abc\xC3", false, false},
        {"stray continuation", "a\x80" "b", false, false},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", false, false},
        {"surrogate", "\xED\xA0\x80", false, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, false},
        {"ANSI letters", "Inform\xE1tica Servi\xE7os", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stateless makes a sequence cut off at the end an error, where a stateful decoder would
        // wait for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(c.utf8);
        EXPECT_EQ(isUtf8(c.utf8), c.wellFormed);
        EXPECT_EQ(!decoder.hasError(), c.wellFormed);
        // Starts as the opposite of the expected value, so the check fails if the call leaves it
        // untouched.
        bool exact = !c.exact;
        EXPECT_EQ(utf8ToAnsi(c.utf8, &exact), toAnsi(fromUtf8(c.utf8)));
        EXPECT_EQ(exact, c.exact);
        if (exact) {
            EXPECT_EQ(ansiToUtf8(utf8ToAnsi(c.utf8)), c.utf8);
        }
    }
}
