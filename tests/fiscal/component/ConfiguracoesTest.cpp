/*
 * Holds the configuration of the document component to its default values and to the way it builds
 * folders. Paths that were never set are worked out from the folder of the host program, so the
 * fixture points that folder into a temporary directory. Several settings depend on when they are
 * first read: a path, or the choice of subfolders, is kept after its first use. Each test
 * therefore creates its own component.
 */
#include "fiscal/component/TulkNFe.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "tests/fiscal/util/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The host folder is a setting of the whole process, not of a component. It is replaced before
// each test and taken back afterwards, so that no later test inherits a temporary path.
class ConfiguracoesTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        setProcessImageDirForTests(path("host"));
    }
    void TearDown() override { setProcessImageDirForTests(QString()); }
};

TEST_F(ConfiguracoesTest, DefaultsAreTheValuesInForce) {
    TTulkNFe nfe;
    const TConfiguracoesNFe& c = nfe.Configuracoes();
    EXPECT_EQ(c.objectName(), "Configuracoes");
    EXPECT_EQ(c.SessaoIni(), "NFe");
    EXPECT_EQ(c.Geral().objectName(), "GeralConf");
    EXPECT_EQ(c.Arquivos().objectName(), "ArquivosConf");
    EXPECT_EQ(c.Geral().ModeloDF, moNFe);
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(c.Geral().VersaoDF, ve310);
    EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_EQ(c.Geral().VersaoQRCode, veqr000);
    EXPECT_TRUE(c.Geral().CSC.isEmpty());
    EXPECT_TRUE(c.Geral().IdCSC.isEmpty());
    EXPECT_EQ(c.WebServices().UF(), "SP");
    EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    EXPECT_EQ(c.WebServices().Ambiente, taHomologacao);
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(c.WebServices().ResourceName, "TulkNFeServicos");
    EXPECT_EQ(c.WebServices().QuebradeLinha, "|");
    EXPECT_TRUE(c.Certificados().VerificarValidade);
    EXPECT_EQ(nfe.About(), "TulkNFe Ver: 2.0.0a");
    EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFe");

    // The base component has its own defaults: another resource name and an empty ini section,
    // where the NFe component answers "TulkNFeServicos" and "NFe".
    TTulkDFe dfe;
    EXPECT_EQ(dfe.Configuracoes().WebServices().ResourceName, "TulkServicos");
    EXPECT_EQ(dfe.Configuracoes().SessaoIni(), "");
}

// The owner's type is checked in the constructor, so a plain QObject is refused with an exception
// before a configuration without a component can exist. FAIL is reached only if the constructor
// returns normally.
TEST_F(ConfiguracoesTest, RootNeedsADocumentComponentAsOwner) {
    QObject outro;
    try {
        TConfiguracoes c(&outro);
        FAIL();
    } catch (const ETulkDFeException& e) {
        EXPECT_EQ(e.message(), "Owner de TConfiguracoes deve ser do tipo TTulkDFe");
    }
}

TEST_F(ConfiguracoesTest, LazyPathsLieInTheHostFolder) {
    TTulkNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    EXPECT_EQ(a.IniServicos(), path("host/TulkNFeServicos.ini"));
    EXPECT_EQ(a.PathSalvar(), path("host/Docs/"));
    EXPECT_EQ(a.PathSalvar(), path("host/Docs/"));
    EXPECT_EQ(a.PathSchemas(), path("host/Schemas/"));
    // Once read the value is kept, even when the host folder would say otherwise.
    setProcessImageDirForTests(path("other"));
    EXPECT_EQ(a.PathSalvar(), path("host/Docs/"));
    // An explicit path is trimmed and closed with a slash, so "  /x/y  " becomes "/x/y/". It also
    // replaces the value kept from the first read.
    a.setPathSalvar(QStringLiteral("  /x/y  "));
    EXPECT_EQ(a.PathSalvar(), "/x/y/");
}

// A day folder needs its month: switching days on switches months on, and switching months off
// switches days off. Both have to go through their setters for this to hold.
TEST_F(ConfiguracoesTest, MonthAndDaySeparationGoTogether) {
    TTulkNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    a.setSepararPorDia(true);
    EXPECT_TRUE(a.SepararPorMes());
    a.setSepararPorMes(false);
    EXPECT_FALSE(a.SepararPorDia());
}

TEST_F(ConfiguracoesTest, GetPathAddsTheSeparationFoldersAndCreatesThem) {
    const TDateTime novembro = EncodeDate(2018, 11, 29);
    // The flags stand in the order in which the folders are added to the path: CNPJ, model, year,
    // month, day, literal. The month is written "11" below a year folder but "201811" without one,
    // and the CNPJ loses its punctuation.
    struct Caso {
        const char* nome;
        bool cnpj, modelo, ano, mes, dia, literal;
        const char* esperado;
    } casos[] = {
        {"nothing", false, false, false, false, false, false, "base"},
        {"month without year", false, false, false, true, false, false, "base/201811"},
        {"year month day", false, false, true, true, true, false, "base/2018/11/29"},
        {"all", true, true, true, false, false, true, "base/12345678000195/NFCe/2018/NFCe"},
        {"literal already there", false, false, false, false, false, true, "baseNFCe"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTulkNFe nfe;
        TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
        a.SepararPorCNPJ = c.cnpj;
        a.SepararPorModelo = c.modelo;
        a.SepararPorAno = c.ano;
        // The day is set after the month. Setting it to false leaves the month on, which the
        // "month without year" row relies on.
        a.setSepararPorMes(c.mes);
        a.setSepararPorDia(c.dia);
        a.AdicionarLiteral = c.literal;
        // The last row starts from a folder that already ends in the literal, so nothing is added.
        // Only the end of the path counts: in the row "all" the model folder is NFCe too, but the
        // path ends in 2018, and the literal is still appended.
        const QString base = QString::fromLatin1(c.esperado).startsWith(QLatin1String("baseNFCe"))
                                 ? path(QStringLiteral("baseNFCe"))
                                 : path(QStringLiteral("base"));
        const QString pasta = a.GetPath(base, QStringLiteral("NFCe"), QStringLiteral("12.345.678/0001-95"), novembro,
                                        QStringLiteral("NFCe"));
        EXPECT_EQ(pasta, path(QString::fromLatin1(c.esperado)));
        EXPECT_TRUE(QFileInfo(pasta).isDir());
    }
}

// The subfolders are settled by the first call. Turning the model off and the year on afterwards
// changes nothing, and the same "NFe" is added to a different base folder as well. Different
// separation settings therefore need a fresh component.
TEST_F(ConfiguracoesTest, GetPathKeepsTheOrderOfItsFirstCall) {
    TTulkNFe nfe;
    TArquivosConfNFe& a = nfe.Configuracoes().Arquivos();
    a.SepararPorModelo = true;
    EXPECT_EQ(a.GetPath(path("p"), QString()), path("p/NFe"));
    a.SepararPorModelo = false;
    a.SepararPorAno = true;
    EXPECT_EQ(a.GetPath(path("p"), QString()), path("p/NFe"));
    // No folder given: the save folder beside the host program.
    EXPECT_EQ(a.GetPath(QString(), QString()), path("host/Docs/NFe"));
}

}  // namespace
