/*
 * Compares the text helpers with literal results: filling to a width, character filters, code
 * pages, XML entities and prologs, escaped bytes and splitting on a delimiter. Expected texts go
 * through u(), which reads the literal as UTF-8, while byte input is written with \x escapes, so
 * it is visible on which side of a conversion a value stands. The tests keep nothing between them
 * and can run in any order.
 */
#include "fiscal/util/TulkUtil.h"

#include "tests/fiscal/util/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}

TEST(TulkUtilText, WidthFilling) {
    EXPECT_EQ(CompletarEsquerda(u("12345"), 3, QLatin1Char('0')), u("123"));  // loses its end, not its start
    EXPECT_EQ(CompletarEsquerda(u("7"), 3, QLatin1Char('0')), u("007"));
    EXPECT_EQ(CompletarDireita(u("AB"), 4), u("AB  "));
    EXPECT_EQ(CompletarDireita(u("ABCDE"), 2), u("AB"));
    EXPECT_EQ(CompletarEsquerda(u(""), 2, QLatin1Char('*')), u("**"));
    EXPECT_EQ(CompletarEsquerda(u("abc"), 0), u(""));
    EXPECT_EQ(CompletarEsquerda(u("abc"), -5), u(""));
    EXPECT_EQ(CompletarDireita(u("abc"), -1), u(""));
    // Only the upper end of the range throws; a negative width acts like zero and gives an empty
    // text.
    EXPECT_THROW(CompletarEsquerda(u("x"), 2147483647), EConvertError);
    EXPECT_THROW(CompletarDireita(u("x"), kLarguraMaxima + 1), EConvertError);

    // The blanks go before the filling. Untrimmed, the text already has five characters and would
    // get no zeros.
    EXPECT_EQ(ZerosEsquerda(u("\t 42 "), 5), u("00042"));
    EXPECT_EQ(InteiroComZeros(42, 6), u("000042"));
    // A number wider than the field loses its low digits without an error, so the caller must pass
    // a width that holds it.
    EXPECT_EQ(InteiroComZeros(1234567, 3), u("123"));
    EXPECT_EQ(RemoverZerosEsquerda(u("")), u(""));
    EXPECT_EQ(RemoverZerosEsquerda(u("0100")), u("100"));
    // The last zero stays, so a zero value doesn't turn into an empty text.
    EXPECT_EQ(RemoverZerosEsquerda(u("000")), u("0"));
}

TEST(TulkUtilText, CharacterTestsAndFilters) {
    EXPECT_TRUE(EhLetra(QLatin1Char('z')));
    EXPECT_FALSE(EhLetra(QChar(0x00E7)));  // ç is not a letter here
    EXPECT_FALSE(EhDigito(QChar(0x0661)));  // nor an Arabic-Indic one a digit
    EXPECT_TRUE(EhDigitoHex(QLatin1Char('f')));
    EXPECT_FALSE(EhDigitoHex(QLatin1Char('g')));
    EXPECT_TRUE(EhNumerico(u("0123")));
    EXPECT_FALSE(EhNumerico(u("")));
    EXPECT_FALSE(EhNumerico(u("12a")));
    // Empty text passes here but fails EhNumerico, so a caller that needs content must test for it
    // separately.
    EXPECT_TRUE(TextoHexadecimal(u("")));
    EXPECT_TRUE(TextoHexadecimal(u("00aF")));
    EXPECT_FALSE(TextoHexadecimal(u("0x1")));
    EXPECT_EQ(ApenasDigitos(u("10.422.724/0001-87 ①²")), u("10422724000187"));
    EXPECT_EQ(ApenasLetrasEDigitos(u("Ação nº 1-A")), u("Aon1A"));
    EXPECT_TRUE(TextoVazio(u("")));
    EXPECT_TRUE(TextoPreenchido(u(" ")));
    EXPECT_TRUE(ValorZero(0.0));
    // The comparison with zero is exact, without a tolerance.
    EXPECT_TRUE(ValorNaoZero(1e-300));
    EXPECT_EQ(RemoverOcorrencias(u("ab"), u("xabyabz")), u("xyz"));
    EXPECT_EQ(RemoverOcorrencias(u(""), u("xyz")), u("xyz"));
    EXPECT_EQ(trimBlanksAndControls(u("\x01\t a b \r\n")), u("a b"));
}

TEST(TulkUtilText, CodePages) {
    EXPECT_EQ(FiltrarParaAnsi(u("ação €")), u("ação €"));
    EXPECT_EQ(FiltrarParaAnsi(u("őx☃")), u("ox?"));
    EXPECT_EQ(CodificarUTF8(u("ç")), QByteArray("\xC3\xA7"));
    EXPECT_EQ(DecodificarUTF8(QByteArray("\xC3\xA7")), u("ç"));
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this pins
    // the code page.
    EXPECT_EQ(DecodificarAnsi(QByteArray("\xE7\x80")), u("ç€"));
    EXPECT_EQ(DecodificarTexto(QByteArray("\xC3\xA7"), false), u("Ã§"));
    EXPECT_EQ(DecodificarTexto(QByteArray("\xC3\xA7"), true), u("ç"));
    // Broken UTF-8 is replaced, never rejected.
    EXPECT_FALSE(DecodificarUTF8(QByteArray("a\xFF" "b")).isEmpty());
}

TEST(TulkUtilText, XmlEntities) {
    EXPECT_EQ(ConverterEntidadesXML("a<b & 'c' \"d\">", TDirecaoEntidades::Codificar, false),
              u("a&lt;b &amp; &#39;c&#39; &quot;d&quot;&gt;"));
    // "&amp;lt;" ends as "<", not "&lt;": the "&" that "&amp;" yields is read again as the start
    // of an entity.
    EXPECT_EQ(ConverterEntidadesXML("&lt;a&gt; &amp;lt; &apos;&ccedil;&Atilde;&quot;", TDirecaoEntidades::Decodificar, false),
              u("<a> < 'çÃ\""));
    EXPECT_EQ(ConverterEntidadesXML("&eacute; \xC3\xA9", TDirecaoEntidades::Decodificar, true), u("é é"));
    EXPECT_EQ(ConverterEntidadesXML("\xE9", TDirecaoEntidades::Decodificar, false), u("é"));
}

TEST(TulkUtilText, XmlProlog) {
    const QString utf8Doc = u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ç</a>");
    EXPECT_TRUE(XMLDeclaraUTF8(utf8Doc));
    EXPECT_FALSE(XMLDeclaraUTF8(u("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    EXPECT_FALSE(XMLDeclaraUTF8(QString(45, QLatin1Char(' ')) + u("encoding=\"utf-8\"")));  // beyond 50 characters
    for (const char* spelling : {"UTF8", "utf_8", "Utf-8"})
        EXPECT_TRUE(XMLDeclaraUTF8(u("<?xml version=\"1.0\" encoding=\"") + u(spelling) + u("\"?>"))) << spelling;
    EXPECT_FALSE(XMLDeclaraUTF8(u("<?xml version=\"1.0\" encoding=\"utf-16\"?>")));
    EXPECT_FALSE(XMLDeclaraUTF8(u("<?xml version=\"1.0\" encoding=\"utf-8x\"?>")));
    EXPECT_EQ(ObterProlog(utf8Doc), u("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Without a closing "?>" there is no prolog, and the element after it is not taken for one.
    EXPECT_EQ(ObterProlog(u("<?xml <a/>")), u(""));
    EXPECT_EQ(RemoverProlog(utf8Doc), u("<a>ç</a>"));
    EXPECT_EQ(RemoverProlog(u("<a/>")), u("<a/>"));

    EXPECT_EQ(ConverterXMLParaUTF8(utf8Doc), utf8Doc);
    // Each UTF-8 byte becomes one character: ç is C3 A7, hence "Ã§". A document that already
    // declares UTF-8 is returned as it is, which avoids encoding it twice.
    EXPECT_EQ(ConverterXMLParaUTF8(u("<a>ç</a>")), u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Ã§</a>"));
    // A UTF-8 document held one byte per character comes back decoded and without its prolog.
    const QString asBytes = u("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>Ã§</a>");
    EXPECT_EQ(DecodificarXMLUTF8(asBytes), u("<a>ç</a>"));
    EXPECT_EQ(DecodificarXMLUTF8(u("<a>Ã§</a>")), u("<a>Ã§</a>"));
}

TEST(TulkUtilText, ExchangeFileBytes) {
    // The literal is split after \x01 because "A" is a hex digit and would join the escape.
    const QByteArray bytes("\x01" "A" "\xC8", 3);
    EXPECT_EQ(EscaparBinario(bytes), QByteArray("\\x01A\\xC8"));
    EXPECT_EQ(RestaurarBinario("\\x01A\\xC8"), bytes);
    EXPECT_EQ(EscaparBinario("a\\b\x7F"), QByteArray("a\\b\x7F"));
    EXPECT_EQ(RestaurarBinario("\\x0d\\x0A"), QByteArray("\r\n"));
    EXPECT_EQ(RestaurarBinario("\\xZZ\\x41\\x"), QByteArray("\\xZZA\\x"));
    // For the backslash the input is "\x\", which begins like an escape but has no hex digits
    // after it, so it must come back unchanged.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(RestaurarBinario(EscaparBinario(one + "x" + one)), one + "x" + one) << b;
    }

    EXPECT_EQ(TraduzirControles(QByteArray("\x02" "A" "\x03\x04")), u("[STX]A[ETX][4]"));
    EXPECT_EQ(TraduzirControles(QByteArray("\x00\x1B\x7F\xFF ~", 6)), u("[NUL][ESC][127][255] ~"));
    EXPECT_EQ(BinarioParaHex(QByteArray("\x00\xAB\x1f", 3)), u("00AB1F"));
}

// Empty text gives no pieces, yet a lone delimiter gives two empty ones. In the case "a;"";b the
// doubled quote is text, so the first quote never closes and the text splits at each ";": the
// middle piece is then an empty quoted one.
TEST(TulkUtilText, SplitText) {
    struct Case { const char* text; QStringList pieces; };
    const Case cases[] = {
        {"", {}},
        {"a;;b", {"a", "", "b"}},
        {"a; b ;", {"a", " b ", ""}},
        {";", {"", ""}},
        {"\"x;y\";z", {"x;y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a\"b;c", {"a\"b", "c"}},
        // A quote that nothing closes quotes nothing: it stays, and so do the pieces after it.
        {"\"open;", {"\"open", ""}},
        {"Obs;\"VIP;Volte sempre", {"Obs", "\"VIP", "Volte sempre"}},
        {"\"a;\"\";b", {"\"a", "", "b"}},
        // What follows a closing quote belongs to the same piece, up to the delimiter.
        {"\"a;b\" c;d", {"a;b c", "d"}},
        {"\"\"x;y", {"x", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DividirTexto(QLatin1Char(';'), u(c.text)), c.pieces) << c.text;
}
