#include "platform/Codec.h"

#include <gtest/gtest.h>

using namespace codec;

TEST(Codec, EveryAnsiByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    QString text = fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
}

TEST(Codec, UnassignedBytesAreTheirC1Controls) {
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(fromAnsi(QByteArray(1, static_cast<char>(b))).at(0).unicode(), b);
    EXPECT_EQ(fromAnsi("\x80").at(0).unicode(), 0x20AC);
    EXPECT_EQ(fromAnsi("\x9f").at(0).unicode(), 0x0178);
}

TEST(Codec, Utf8ReadAsAnsiBytesDecodesBack) {
    const QString original = QStringLiteral("ÁGUA ÍNDIO Ý");
    QByteArray utf8 = original.toUtf8();
    // The same bytes held as ANSI text and turned back into bytes are unchanged.
    QByteArray held = toAnsi(fromAnsi(utf8));
    EXPECT_EQ(held, utf8);
    EXPECT_EQ(fromUtf8(held), original);
}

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
    EXPECT_EQ(detectBom("\xEF\xBB", &len), Bom::None);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(decodeFileText("\xEF\xBB\xBF\xC3\x81"), QStringLiteral("Á"));
    EXPECT_EQ(decodeFileText(QByteArray("\xFF\xFE\xC1\x00", 4)), QStringLiteral("Á"));
    EXPECT_EQ(decodeFileText(QByteArray("\xFE\xFF\x00\xC1", 4)), QStringLiteral("Á"));
    EXPECT_EQ(decodeFileText("\xC1"), QStringLiteral("Á"));
}
