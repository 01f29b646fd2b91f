/*
 * Runs TLeitor on short literal texts and compares what it returns with literals. A text goes into
 * Arquivo, rExtrai cuts a fragment from it by level, tag and occurrence and leaves it in Nivel and
 * Grupo, and rCampo then reads fields from Grupo, so a field's result depends on the search made
 * before it. Tests of field and attribute reads skip the search by filling Grupo through
 * withGroup. The last test compares the byte search helper with std::string_view::find.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "fiscal/reader/ReaderText.h"
#include "fiscal/reader/TLeitor.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace {

// Makes one text both the document and the current group, so that fields can be read without a
// rExtrai before them.
TLeitor withGroup(const QByteArray& group) {
    TLeitor l;
    l.Arquivo = group;
    l.Grupo = group;
    return l;
}

// Joins the exception's class and text so that one comparison checks both. An f that returns
// normally gives "no exception", which equals no expected message here; a throw of another type
// passes through.
QString message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return QString::fromUtf8(e.className()) + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("no exception");
}

}  // namespace

TEST(TLeitor, ExtractsFragmentsByTagOccurrenceAndLevel) {
    TLeitor l;
    l.Arquivo = "<NFe><det nItem=\"1\"><prod><cProd>A</cProd></prod></det>\n"
                "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det></NFe>";
    // Occurrences count from 1, so 2 skips past the first end tag. The line break between the two
    // items belongs to neither fragment.
    EXPECT_EQ(l.rExtrai(1, "det", "", 2), "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>");
    EXPECT_EQ(l.Grupo, l.Nivel[1]);
    EXPECT_EQ(l.Nivel[0], l.Arquivo);
    // Level 2 searches what level 1 holds.
    EXPECT_EQ(l.rExtrai(2, "prod "), "<prod><cProd>B</cProd></prod>");
    EXPECT_EQ(l.rCampo(tcStr, "cProd").toString(), "B");

    // A missing occurrence gives nothing and leaves the level as it was.
    EXPECT_EQ(l.rExtrai(1, "det", "", 3), QByteArray());
    // A miss empties Grupo while Nivel[1] keeps item 2, so a field read after a failed search
    // finds nothing instead of reading the previous item.
    EXPECT_TRUE(l.Grupo.isEmpty());
    EXPECT_EQ(l.Nivel[1], "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>");
}

TEST(TLeitor, StartTagNeedsGreaterThanBlankOrColonAfterTheName) {
    TLeitor l;
    // ICMSUFDest stands first on purpose: a search for "<ICMS" without checking the character
    // after the name would start there.
    l.Arquivo = "<imposto><ICMSUFDest><vBCUFDest>1</vBCUFDest></ICMSUFDest><ICMS><ICMS00><orig>0</orig>"
                "</ICMS00></ICMS></imposto>";
    EXPECT_EQ(l.rExtrai(1, "ICMS"), "<ICMS><ICMS00><orig>0</orig></ICMS00></ICMS>");
    // A group holding an element of its own name is cut at the inner end tag.
    l.Arquivo = "<a><b><a>x</a></b></a>";
    EXPECT_EQ(l.rExtrai(1, "a"), "<a><b><a>x</a>");
    // The colon form of the end tag ends the fragment at its colon.
    l.Arquivo = "<x:y><sig>1</sig:y>";
    // No "</sig>" exists here, so "</sig:" is taken as the end. The fragment keeps the colon and
    // loses "y>".
    EXPECT_EQ(l.rExtrai(1, "sig"), "<sig>1</sig:");
    // Trailing blanks are dropped from the fragment.
    l.Arquivo = "<g>1</g>";
    EXPECT_EQ(l.rExtrai(1, "g", "", 1), "<g>1</g>");
}

// Nivel[0] holds the whole text, so searches run from level 1 to level 10. At 10 just the absence
// of an exception is checked, as no search has filled the level above it.
TEST(TLeitor, LevelsAboveTenDoNotExist) {
    TLeitor l;
    l.Arquivo = "<a>1</a>";
    EXPECT_NO_THROW(l.rExtrai(10, "a"));
    EXPECT_THROW(l.rExtrai(11, "a"), EListError);
    EXPECT_THROW(l.rExtrai(0, "a"), EListError);
}

TEST(TLeitor, FieldTagsMatchWithoutRegardToCase) {
    TLeitor l = withGroup("<emit><CNPJ> 123 </CNPJ><xNome>Loja</xNome></emit>");
    EXPECT_EQ(l.rCampo(tcStr, "CNPJ").toString(), "123");
    EXPECT_EQ(l.rCampo(tcStr, "cnpj ").toString(), "123");
    // A start tag with attributes is not an element for a field read.
    l.Grupo = "<emit><CNPJ a=\"1\">123</CNPJ></emit>";
    // A field is looked up as "<CNPJ>" with its closing bracket, unlike a group in rExtrai, which
    // may have a blank or a colon after the name.
    EXPECT_EQ(l.rCampo(tcStr, "CNPJ").toString(), "");
    // The content keeps its case.
    l.Grupo = "<X><XNOME>Caixa \xC1</xnome></X>";
    EXPECT_EQ(l.rCampo(tcStr, "xNome").toString(), QStringLiteral("Caixa ") + QChar(0xC1));
}

TEST(TLeitor, StopTagBeforeTheElementEmptiesTheField) {
    TLeitor l = withGroup("<g><vol><pesoL>1</pesoL></vol><pesoL>2</pesoL></g>");
    EXPECT_EQ(l.rCampo(tcDe3, "pesoL").toDouble(), 1.0);
    // With "vol" as the stop tag, <vol> comes before the first <pesoL>, so the field counts as
    // empty. Empty numbers come back as Integer 0, not as a Double.
    EXPECT_EQ(l.rCampo(tcDe3, "pesoL", "vol").kind(), LeitorValue::Kind::Integer);
    EXPECT_EQ(l.rCampo(tcDe3, "pesoL", "vol").toDouble(), 0.0);
    EXPECT_EQ(l.rCampo(tcDe3, "pesoL", "lacres").toDouble(), 1.0);  // absent stop tag
}

TEST(TLeitor, ReadsEachKind) {
    struct Case {
        TqznTipoCampo kind;
        QByteArray content;
        LeitorValue::Kind resultKind;
        QString text;
    };
    // Text decodes twice: "&amp;lt;" becomes "&lt;" and then "<", while tcEsp leaves entities as
    // written. tcInt drops the dot, so "1.058" is 1058, and gives 0 for letters or for
    // 12345678901, which exceeds 32 bits. Decimals accept a dot or a comma and print with a comma;
    // "1.234,56" has both and gives 0, still as a Double.
    const Case cases[] = {
        {tcStr, " a &amp;lt; b ", LeitorValue::Kind::Text, "a < b"},
        {tcStr, "Caf&#xE9;", LeitorValue::Kind::Text, QStringLiteral("Caf") + QChar(0xE9)},
        {tcStr, "", LeitorValue::Kind::Text, ""},
        {tcEsp, "5102 &amp;", LeitorValue::Kind::Text, "5102 &amp;"},
        {tcInt, "1.058", LeitorValue::Kind::Integer, "1058"},
        {tcInt, "00001023", LeitorValue::Kind::Integer, "1023"},
        {tcInt, "12345678901", LeitorValue::Kind::Integer, "0"},
        {tcInt, "abc", LeitorValue::Kind::Integer, "0"},
        {tcInt, "", LeitorValue::Kind::Integer, "0"},
        {tcDe2, "1,5", LeitorValue::Kind::Double, "1,5"},
        {tcDe10, "9.9011111", LeitorValue::Kind::Double, "9,9011111"},
        {tcDe4, "1.234,56", LeitorValue::Kind::Double, "0"},
        {tcDe2, "", LeitorValue::Kind::Integer, "0"},
        {tcDat, "", LeitorValue::Kind::Integer, "0"},
    };
    for (const Case& c : cases) {
        TLeitor l = withGroup("<g><f>" + c.content + "</f></g>");
        const LeitorValue v = l.rCampo(c.kind, "f");
        EXPECT_EQ(v.kind(), c.resultKind) << c.content.constData();
        EXPECT_EQ(v.toString(), c.text) << c.content.constData();
    }
    // An absent element reads as empty text or integer 0.
    TLeitor l = withGroup("<g/>");
    EXPECT_EQ(l.rCampo(tcStr, "f").toString(), "");
    EXPECT_EQ(l.rCampo(tcInt, "f").toString(), "0");
}

TEST(TLeitor, ReadsDatesAndTimesAtFixedPositions) {
    struct Case {
        TqznTipoCampo kind;
        QByteArray content;
        TDateTime expected;
    };
    // The kind decides where the digits are taken from: tcDatVcto has the day first, the CFe kinds
    // have no separators, and tcDatHor ignores the "-02:00" at the end.
    const Case cases[] = {
        {tcDat, "2018-11-29", EncodeDate(2018, 11, 29)},
        {tcDatHor, "2018-11-29T10:15:30-02:00", EncodeDateTime(2018, 11, 29, 10, 15, 30, 0)},
        {tcHor, "10:15:30", EncodeTime(10, 15, 30, 0)},
        {tcDatCFe, "20181129", EncodeDate(2018, 11, 29)},
        {tcHorCFe, "101530", EncodeTime(10, 15, 30, 0)},
        {tcDatVcto, "29/11/2018", EncodeDate(2018, 11, 29)},
        {tcDatHorCFe, "20181129101530", EncodeDateTime(2018, 11, 29, 10, 15, 30, 0)},
    };
    for (const Case& c : cases) {
        TLeitor l = withGroup("<g><d>" + c.content + "</d></g>");
        EXPECT_DOUBLE_EQ(l.rCampo(c.kind, "d").toDateTime(), c.expected) << c.content.constData();
    }
    // Month 13, a letter in the month, a missing day and 30 February all raise. Only empty content
    // reads as 0.
    for (const QByteArray& bad : {QByteArray("2018-13-01"), QByteArray("2018-1x-01"), QByteArray("2018-11"),
                                 QByteArray("2018-02-30")}) {
        TLeitor l = withGroup("<g><d>" + bad + "</d></g>");
        EXPECT_THROW(l.rCampo(tcDat, "d"), EConvertError) << bad.constData();
    }
    TLeitor l = withGroup("<g><d>2018-11-29T24:00:00</d></g>");
    EXPECT_THROW(l.rCampo(tcDatHor, "d"), EConvertError);
}

TEST(TLeitor, RefusedKindsAndBadReferencesRaise) {
    TLeitor l = withGroup("<g><f> x </f></g>");
    // The message shows the tag in upper case and the content trimmed, " x " as "x". An absent
    // element raises as well, with nothing after the final blank.
    EXPECT_EQ(message([&] { l.rCampo(tcNumStr, "f"); }), "Exception: Tag <F> com conteúdo inválido. x");
    EXPECT_EQ(message([&] { l.rCampo(tcBoolStr, "absent"); }), "Exception: Tag <ABSENT> com conteúdo inválido. ");
    EXPECT_EQ(message([&] { l.rCampo(tcStrOrig, "f"); }), "Exception: Tag <F> com conteúdo inválido. x");
    l.Grupo = "<g><f>a&#xZZ;</f></g>";
    // tcStr decodes the reference and fails on the digits "ZZ"; tcEsp does not decode, so the same
    // content passes.
    EXPECT_THROW(l.rCampo(tcStr, "f"), EConvertError);
    EXPECT_NO_THROW(l.rCampo(tcEsp, "f"));
}

TEST(TLeitor, CnpjOrCpf) {
    EXPECT_EQ(withGroup("<dest><CPF>12345678909</CPF></dest>").rCampoCNPJCPF(), "12345678909");
    // A CNPJ holding blanks counts as empty and the CPF is used; when both have content, the CNPJ
    // wins.
    EXPECT_EQ(withGroup("<dest><CNPJ> </CNPJ><CPF>1</CPF></dest>").rCampoCNPJCPF(), "1");
    EXPECT_EQ(withGroup("<dest><CNPJ>2</CNPJ><CPF>1</CPF></dest>").rCampoCNPJCPF(), "2");
}

TEST(TLeitor, ReadsAttributes) {
    const QByteArray key = "NFe41170410422724000187650010000005101000010235";
    EXPECT_EQ(withGroup("<NFe><infNFe versao=\"3.10\" Id=\"" + key + "\">").rAtributo("Id=", "infNFe"), key);
    EXPECT_EQ(withGroup("<NFe><infNFe versao='3.10' Id='" + key + "'>").rAtributo("Id=", "infNFe"), key);
    EXPECT_EQ(withGroup("<NFe><infNFe versao='3.10' Id='" + key + "'>").rAtributo("versao=", "infNFe"), "3.10");
    // Searched from the tag on when the name occurs before it.
    EXPECT_EQ(withGroup("<a versao=\"1\"><infNFe versao=\"2\">").rAtributo("versao=", "infNFe"), "2");
    // The name without "=" works, leading blanks of the value are lost, entities decode.
    EXPECT_EQ(withGroup("<obsCont xCampo=\"  a&amp;b\">").rAtributo("xCampo"), "a&b");
    EXPECT_EQ(withGroup("<obsCont xCampo=\"\">").rAtributo("xCampo"), "");
    // An absent attribute, a value whose quote is not closed and a value without quotes give empty
    // text, not an exception.
    EXPECT_EQ(withGroup("<obsCont>").rAtributo("xCampo"), "");
    EXPECT_EQ(withGroup("<obsCont xCampo=\"open").rAtributo("xCampo"), "");
    EXPECT_EQ(withGroup("<obsCont xCampo=1>").rAtributo("xCampo"), "");
}

TEST(ReaderText, FindBytesAgreesWithAPlainSearch) {
    struct Case {
        std::string_view text, needle;
        qsizetype from;
    };
    // "</de</det" starts a match that breaks off before the real one at 4, and "aaab" overlaps
    // itself, with "aab" found at 1.
    const Case cases[] = {
        {"<a><det>x</det></det>", "</det>", 0}, {"<a><det>x</det></det>", "</det>", 10},
        {"</de</det", "</det", 0},               {"aaab", "aab", 0},
        {"<<<", "<", 2},                         {"<<<", "<", 3},
        {"abc", "", 1},                          {"abc", "", 3},
        {"ab", "abc", 0},                        {"abc", "c", 4},
        {"x</det>", "</det>", 1},                {"x</det", "</det>", 0},
    };
    for (const Case& c : cases) {
        // A start equal to the size is still searched, so the empty needle from 3 in "abc" is
        // found at 3. A start beyond the size, such as 4, expects -1.
        const size_t plain = c.from <= qsizetype(c.text.size()) ? c.text.find(c.needle, size_t(c.from)) : std::string_view::npos;
        const qsizetype expected = plain == std::string_view::npos ? -1 : qsizetype(plain);
        EXPECT_EQ(reader_text::findBytes(QByteArrayView(c.text.data(), qsizetype(c.text.size())),
                                         QByteArrayView(c.needle.data(), qsizetype(c.needle.size())), c.from),
                  expected)
            << c.text << " / " << c.needle << " from " << c.from;
    }
}
