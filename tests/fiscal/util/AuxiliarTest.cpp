#include "fiscal/util/qznAuxiliar.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"
#include "tests/support/TempDir.h"
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

QStringList chavesDosDocumentos()
{
    QStringList chaves;
    for (const char* doc : {"nfe/documents/nfce-3.10-homologation.xml", "nfe/documents/nfce-4.00-production.xml",
                            "nfe/documents/nfe-4.00-unwrapped.xml"}) {
        const QString xml = QString::fromUtf8(testsupport::testDataFile(QString::fromLatin1(doc)));
        const auto m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml);
        EXPECT_TRUE(m.hasMatch()) << doc;
        if (m.hasMatch()) chaves << m.captured(1);
    }
    return chaves;
}

// The key with some digits replaced and its check digit made right again.
QString alterarChave(QString chave, int posicao, const QString& digitos)
{
    chave.replace(posicao - 1, digitos.size(), digitos);
    int dv = -1;
    EXPECT_FALSE(DigitoChaveAcesso(chave, dv));  // 44 digits: computed, but reported as failure
    chave[43] = QChar(u'0' + dv);
    return chave;
}

class FusoHorario : public ::testing::Test {
protected:
    void TearDown() override
    {
        FusoHorarioGlobal().ModoDeteccao = tzSistema;
        FusoHorarioGlobal().TimeZoneStr.clear();
        setCurrentClock(nullptr);
        setZone("America/Sao_Paulo");
    }
    static void setZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    FakeClock clock;
};

TEST(Auxiliar, StateCodes)
{
    const std::pair<int, const char*> casos[] = {{35, "SP"}, {91, "DF"}, {90, "DF"}, {53, "DF"}, {12, "AC"},
                                                 {17, "TO"}, {99, ""}, {0, ""}, {-35, ""}, {1, ""}};
    for (const auto& [codigo, sigla] : casos) {
        EXPECT_EQ(SiglaDaUFPorCodigo(codigo), QString::fromLatin1(sigla)) << codigo;
        EXPECT_EQ(CodigoUFValido(codigo), *sigla != 0) << codigo;
    }
}

TEST(Auxiliar, ZerosAndXmlDateTime)
{
    EXPECT_EQ(ZerosAEsquerda(7, 2), "07");
    EXPECT_EQ(ZerosAEsquerda(123, 2), "23");
    EXPECT_EQ(ZerosAEsquerda(5, 6), "000005");
    EXPECT_EQ(ZerosAEsquerda(5, 0), "");
    EXPECT_EQ(ZerosAEsquerda(-5, 4), "00-5");
    EXPECT_EQ(ZerosAEsquerda(0, kLarguraMaxima).size(), kLarguraMaxima);
    EXPECT_THROW(ZerosAEsquerda(5, 2147483647), EConvertError);  // never gigabytes of zeros
    EXPECT_EQ(DataHoraParaTextoXML(EncodeDateTime(2018, 11, 29, 9, 5, 7, 900)), "2018-11-29T09:05:07");
    EXPECT_EQ(DataHoraParaTextoXML(EncodeDateTime(987, 1, 2, 0, 0, 0, 0)), "0987-01-02T00:00:00");
    // What rounds outside the years 1 to 9999 fails as NaN does, never as the year 10000.
    EXPECT_EQ(DataHoraParaTextoXML(2958465.99999998), "9999-12-31T23:59:59");
    for (double fora : {2958465.9999999995, -693593.9999999999, 1e300, double(NAN)})
        EXPECT_THROW(DataHoraParaTextoXML(fora), EConvertError) << fora;
}

TEST_F(FusoHorario, StateRuleWithItsOwnSummerTime)
{
    FusoHorarioGlobal().ModoDeteccao = tzQZN;
    struct Caso {
        const char* uf;
        TDateTime momento;
        const char* fuso;
    };
    const Caso casos[] = {
        {"SP", EncodeDate(2018, 11, 29), "-02:00"},
        {"SP", EncodeDate(2018, 6, 1), "-03:00"},
        {"AM", EncodeDate(2018, 11, 29), "-04:00"},
        {"AM", EncodeDate(2018, 6, 1), "-04:00"},
        {"MT", EncodeDate(2019, 1, 15), "-03:00"},
        {"MT", EncodeDate(2019, 6, 15), "-04:00"},
        {"AC", EncodeDate(2018, 11, 29), "-05:00"},
        {"BA", EncodeDate(2018, 11, 29), "-03:00"},
        {"XX", EncodeDate(2018, 11, 29), "-03:00"},
        {"", EncodeDate(2018, 11, 29), "-02:00"},
        {"91", EncodeDate(2018, 6, 1), "-03:00"},
        {"SP", EncodeDate(2018, 10, 20) + 0.99, "-03:00"},
        {"SP", EncodeDate(2018, 10, 21), "-02:00"},
        {"SP", EncodeDate(2020, 2, 16), "-02:00"},
        {"SP", EncodeDate(2020, 2, 16) + 0.01, "-03:00"},
        {"SP", EncodeDate(2015, 2, 20), "-02:00"},
        {"SP", EncodeDate(2015, 2, 22) + 0.01, "-03:00"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FusoHorarioUTC(QString::fromLatin1(c.uf), c.momento), c.fuso)
            << c.uf << " " << DataHoraParaTextoXML(c.momento).toStdString();

    EXPECT_EQ(ComecoHorarioVerao(2018), EncodeDate(2018, 10, 21));
    EXPECT_EQ(TerminoHorarioVerao(2020), EncodeDate(2020, 2, 16));
    EXPECT_EQ(TercaDeCarnaval(2020) - 2, EncodeDate(2020, 2, 23));
    EXPECT_EQ(TerminoHorarioVerao(2015), EncodeDate(2015, 2, 22));
    EXPECT_EQ(DomingoDePascoa(2015), EncodeDate(2015, 4, 5));
    EXPECT_EQ(DomingoDePascoa(2019), EncodeDate(2019, 4, 21));
    EXPECT_EQ(DataTerceiroDomingo(2015, 2), EncodeDate(2015, 2, 15));
}

TEST_F(FusoHorario, ManualAndSystemOffsets)
{
    FusoHorarioGlobal().ModoDeteccao = tzManual;
    FusoHorarioGlobal().TimeZoneStr = QStringLiteral("-01:30");
    EXPECT_EQ(FusoHorarioUTC(QStringLiteral("SP"), 0), "-01:30");

    FusoHorarioGlobal().ModoDeteccao = tzSistema;
    setCurrentClock(&clock);
    clock.set(EncodeDateTime(2024, 6, 1, 12, 0, 0, 0));
    setZone("America/Sao_Paulo");
    EXPECT_EQ(FusoHorarioUTC(QStringLiteral("AM"), 0), "-03:00");
    setZone("UTC");
    EXPECT_EQ(FusoHorarioDoSistema(), "+00:00");
    setZone("Asia/Kolkata");
    EXPECT_EQ(FusoHorarioDoSistema(), "+05:30");
    // The platform's summer time, not the state rule, in this mode.
    setZone("America/Sao_Paulo");
    clock.set(EncodeDateTime(2018, 12, 15, 12, 0, 0, 0));
    EXPECT_EQ(FusoHorarioDoSistema(), "-02:00");
    EXPECT_EQ(enumIdentifier(FusoHorarioGlobal().ModoDeteccao), "tzSistema");
}

TEST(Auxiliar, AccessKeys)
{
    const QStringList chaves = chavesDosDocumentos();
    ASSERT_EQ(chaves.size(), 3);
    for (const QString& chave : chaves) {
        EXPECT_TRUE(ChaveAcessoValida(chave)) << chave.toStdString();
        int dv = -1;
        EXPECT_TRUE(DigitoChaveAcesso(chave.left(43), dv));
        EXPECT_EQ(dv, chave[43].unicode() - u'0');
    }
    const QString nfce = chaves[1];
    EXPECT_TRUE(ChaveAcessoValida(QStringLiteral("NFe ") + nfce.left(20) + u'.' + nfce.mid(20)));
    EXPECT_EQ(ModeloDaChave(nfce), "65");
    EXPECT_EQ(ModeloDaChave(chaves[2]), "55");
    EXPECT_EQ(TipoEmissaoDaChave(nfce), 1);
    EXPECT_EQ(TipoEmissaoDaChave(alterarChave(nfce, 35, "9")), 9);

    const std::pair<QString, const char*> invalidas[] = {
        {alterarChave(nfce, 5, "13"), "month 13"},
        {alterarChave(nfce, 5, "00"), "month 00"},
        {alterarChave(nfce, 1, "99"), "state 99"},
        {alterarChave(nfce, 7, "10422724000188"), "CNPJ check digit"},
        {alterarChave(nfce, 7, "00000000000000"), "CNPJ of zeros"},
        {nfce.left(43) + QChar(u'0' + (nfce[43].unicode() - u'0' + 1) % 10), "key check digit"},
        {nfce.left(43), "43 digits"},
        {nfce + u'1', "45 digits"},
    };
    for (const auto& [chave, caso] : invalidas) {
        EXPECT_FALSE(ChaveAcessoValida(chave)) << caso;
        EXPECT_EQ(ModeloDaChave(chave), "") << caso;
        EXPECT_EQ(TipoEmissaoDaChave(chave), 0) << caso;
    }
    EXPECT_EQ(TipoEmissaoDaChave(alterarChave(nfce, 21, "59")), 0);

    int dv = -1;
    EXPECT_FALSE(DigitoChaveAcesso(nfce.left(42), dv));
    EXPECT_FALSE(DigitoChaveAcesso(QString(), dv));

    EXPECT_TRUE(AnoMesValido("1712"));
    EXPECT_FALSE(AnoMesValido("1713"));
    EXPECT_FALSE(AnoMesValido("171"));
    EXPECT_FALSE(AnoMesValido("17 1"));
    EXPECT_TRUE(CNPJValido("10.422.724/0001-87"));
    EXPECT_FALSE(CNPJValido("10422724000188"));
    EXPECT_FALSE(CNPJValido(""));
    EXPECT_FALSE(CNPJValido("1042272400018"));
    EXPECT_TRUE(TextoNumerico("0123"));
    EXPECT_FALSE(TextoNumerico(""));
    EXPECT_FALSE(TextoNumerico("12a"));
}

TEST(Auxiliar, XmlEntitiesAndHexadecimal)
{
    const QString cafe = DecodificarEntidadesXML(QStringLiteral("Caf&#xE9;"));
    ASSERT_EQ(cafe.size(), 4);
    EXPECT_EQ(cafe.left(3), "Caf");
    EXPECT_EQ(cafe[3].unicode(), 233);
    const std::pair<const char*, const char*> casos[] = {
        {"a &amp; b", "a & b"},
        {"&amp;lt;", "<"},
        {"x&#x41", "xA"},
        {"&#x41;&#x41;", "AA"},
        {"&lt;a&gt; &quot;q&quot; &#39;s&#39;", "<a> \"q\" 's'"},
        {"&apos; &#65;", "&apos; &#65;"},
        {"  \t texto \r\n", "texto"},
        {"&#x26;#x42;", "B"},
        // A decoded reference is read again with what follows it and the two characters before.
        {"&&#x23;x41;", "A"},
        {"&#x2623;x41;", "A"},
        {"&#x26;&#x23;x41;", "A"},
        {"&#x&#x41;b", "Ab"},
        {"a&#x;b", "ab"},
        {"&#x26;#x26;#x26;", "&"},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(DecodificarEntidadesXML(QString::fromUtf8(entrada)), QString::fromUtf8(saida)) << entrada;
    // Four digits give two characters, the high byte first.
    const QString dois = DecodificarEntidadesXML(QStringLiteral("a&#x00E9;"));
    ASSERT_EQ(dois.size(), 3);
    EXPECT_EQ(dois[1].unicode(), 0);
    EXPECT_EQ(dois[2].unicode(), 0xE9);
    EXPECT_THROW(DecodificarEntidadesXML(QStringLiteral("&#xZZ;")), EConvertError);

    // A field of a document decodes the apostrophe's entity as well, before the references.
    EXPECT_EQ(DecodificarEntidadesCampoXML(QStringLiteral("d&apos;Avila &amp;apos; &#x41;")), "d'Avila ' A");

    // One pass: a reference whose result starts the next one, many thousand times over.
    QString longo = QStringLiteral("&#x26;");
    for (int i = 0; i < 100000; ++i) longo += QStringLiteral("#x26;");
    EXPECT_EQ(DecodificarEntidadesXML(longo + QStringLiteral("#x41;")), "A");
    QString muitos;
    for (int i = 0; i < 100000; ++i) muitos += QStringLiteral("&#x41;&#x42;");
    EXPECT_EQ(DecodificarEntidadesXML(muitos), QStringLiteral("AB").repeated(100000));

    // The named entities read as replacing each name in turn over the whole text, "&amp;" first.
    auto emTurnos = [](QString t, bool apostrofo) {
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        t.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
        if (apostrofo) t.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        return t;
    };
    std::srand(7);
    const QString pecas[] = {"&", "amp;", "lt;", "gt;", "quot;", "#39;", "apos;", "a", ";", "&amp", "AMP;"};
    for (int k = 0; k < 3000; ++k) {
        QString t = QStringLiteral("x");
        for (int i = 0; i < 1 + std::rand() % 12; ++i) t += pecas[std::rand() % std::size(pecas)];
        t += QStringLiteral("x");
        EXPECT_EQ(DecodificarEntidadesXML(t), emTurnos(t, false)) << t.toStdString();
        EXPECT_EQ(DecodificarEntidadesCampoXML(t), emTurnos(t, true)) << t.toStdString();
    }
    // Many thousand of them in one long text, each replaced once.
    const QString varios = QStringLiteral("a&amp;b&lt;c&amp;lt;").repeated(50000);
    EXPECT_EQ(DecodificarEntidadesCampoXML(varios), QStringLiteral("a&b<c<").repeated(50000));

    EXPECT_EQ(HexParaTexto("414243"), "ABC");
    EXPECT_EQ(HexParaTexto("4142F"), QStringLiteral("AB") + QChar(15));
    EXPECT_EQ(HexParaTexto(""), "");
    EXPECT_THROW(HexParaTexto("4G"), EConvertError);
    EXPECT_EQ(HexParaInteiro("ff"), 255);
    EXPECT_EQ(HexParaInteiro("7FFFFFFF"), 2147483647);
    EXPECT_THROW(HexParaInteiro(""), EConvertError);
    EXPECT_THROW(HexParaInteiro("12x"), EConvertError);
    EXPECT_THROW(HexParaInteiro("123456789"), EConvertError);
    EXPECT_EQ(HexParaInteiro("0000000FF"), 255);  // leading zeros add no digit
    EXPECT_EQ(HexParaInteiro("FFFFFFFF"), -1);
}

}  // namespace
