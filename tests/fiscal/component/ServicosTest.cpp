/*
 * Checks how a web service address is found from a model, state, environment, service and version,
 * both in the table carried as a resource and in an override file beside the executable. The first
 * tests read the table directly and pin its sections, redirections and keys, partly against a
 * tab-separated list in the source tree. The later ones call the component and compare its answer
 * with the value stored under the key it should have picked. A lookup searches one section, and
 * when the service is not there follows that section's Usar entry to another, until it finds a key
 * or fails with a message naming the section it stopped at.
 */
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkServicos.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/fiscal/util/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QSet>
#include <vector>

namespace {

// Points the executable's folder at "host" inside the temporary directory, so a test decides
// whether an override file exists by writing host/TulkNFeServicos.ini. With none written, lookups
// use the carried table.
class ServicosTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        setProcessImageDirForTests(path("host"));
        QDir().mkpath(path("host"));
    }
    // The folder setting belongs to the process and outlives the fixture, so it is cleared here;
    // otherwise later tests would keep looking in this test's temporary directory.
    void TearDown() override { setProcessImageDirForTests(QString()); }

    // Parses the resource directly, bypassing both the component and any override file, so
    // expected addresses are independent of the lookup under test.
    static IniFile tabela() { return IniFile::fromText(RecursoBruto(QStringLiteral("TulkNFeServicos"))); }

    // Returns the message of a failed NFCe lookup so that a test can compare it in one line. A
    // lookup that succeeds gives "no error", which makes the comparison fail visibly instead of
    // passing.
    static QString erro(TTulkNFe& nfe, const QString& uf, TqznTipoAmbiente amb, const QString& servico, double v) {
        try {
            nfe.LerURLDeParams(QStringLiteral("NFCe"), uf, amb, servico, v);
        } catch (const ETulkDFeException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

const QStringList kEstados = QStringLiteral("AC AL AP AM BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RS RR SC SE SP TO")
                                 .split(QLatin1Char(' '));

TEST_F(ServicosTest, CarriedTableHasTheSectionsAndRedirections) {
    const IniFile t = tabela();
    // 27 states and 5 shared authorities for NFe make 32 places, 27 and 2 for NFCe make 29. Over
    // two environments that is 64 + 58 = 122, and the four V4 sections bring it to 126. With the
    // existence checks below, the exact count also rules out any extra section.
    EXPECT_EQ(t.sections().size(), 126);
    QStringList lugaresNFe = kEstados, lugaresNFCe = kEstados;
    lugaresNFe << "SVAN" << "SVRS" << "SVC-AN" << "SVC-RS" << "AN";
    lugaresNFCe << "SVAN" << "SVRS";
    for (const char* env : {"P", "H"}) {
        for (const QString& l : lugaresNFe) EXPECT_TRUE(t.sectionExists("NFe_" + l + "_" + env)) << l.toStdString();
        for (const QString& l : lugaresNFCe) EXPECT_TRUE(t.sectionExists("NFCe_" + l + "_" + env)) << l.toStdString();
    }
    for (const char* s : {"WSDL_V4", "SOAP_V4", "WSDL_V4_SP", "SOAP_V4_SP"}) EXPECT_TRUE(t.sectionExists(s));

    // States expected to redirect their NFe services to SVRS. MA and PA go to SVAN, and the rest
    // must have no Usar entry, which reads as an empty string.
    const QSet<QString> nfeSvrs{"AC", "AL", "AP", "DF", "ES", "PB", "PI", "RJ", "RN", "RO", "RR", "SC", "SE", "TO"};
    // The opposite sense of the set above: these states keep their own NFCe services, and those
    // not listed redirect to SVRS.
    const QSet<QString> nfceProprios{"AM", "CE", "GO", "MG", "MS", "MT", "PR", "RS", "SP"};
    for (const QString& uf : kEstados) {
        for (const char* env : {"P", "H"}) {
            const QString e = QString::fromLatin1(env);
            const QString nfe = nfeSvrs.contains(uf)          ? "NFe_SVRS_" + e
                                : (uf == "MA" || uf == "PA") ? "NFe_SVAN_" + e
                                                             : QString();
            EXPECT_EQ(t.readString("NFe_" + uf + "_" + e, "Usar"), nfe) << uf.toStdString();
            EXPECT_EQ(t.readString("NFCe_" + uf + "_" + e, "Usar"), nfceProprios.contains(uf) ? QString() : "NFCe_SVRS_" + e)
                << uf.toStdString();
        }
    }
    // Every address is absolute.
    for (const QString& s : t.sections())
        for (const auto& [k, v] : t.sectionValues(s)) {
            // Usar holds a section name, not an address.
            if (k == "Usar") continue;
            EXPECT_TRUE(v.startsWith("http://") || v.startsWith("https://")) << s.toStdString();
        }
}

TEST_F(ServicosTest, CarriedTableHasTheNfceKeysOfEachState) {
    const IniFile t = tabela();
    struct Chaves {
        QStringList qr, consulta;
    };
    // Expected key endings for each place, in the order the table lists them; an empty ending is
    // the key without a version. BA shows that a section may redirect its services and still hold
    // page keys of its own.
    auto chavesDe = [](const QString& uf) -> Chaves {
        if (uf == "BA") return {{"", "_1.00"}, {"", "_1.00", "_2.00"}};
        if (uf == "GO") return {{""}, {"", "_1.00", "_2.00"}};
        if (uf == "MG") return {{"_2.00"}, {"_2.00"}};
        if (uf == "PR") return {{"", "_1.00", "_2.00"}, {"", "_1.00", "_2.00"}};
        if (uf == "SC" || uf == "SVAN" || uf == "SVRS") return {{}, {}};
        if (uf == "SP") return {{"", "_1.00"}, {"", "_1.00"}};
        return {{""}, {"", "_2.00"}};
    };
    QStringList lugares = kEstados;
    lugares << "SVAN" << "SVRS";
    for (const QString& uf : lugares)
        for (const char* env : {"P", "H"}) {
            const QString secao = "NFCe_" + uf + "_" + env;
            QStringList qr, consulta;
            for (const QString& k : t.keys(secao)) {
                // "URL-QRCode" has 10 characters and "URL-ConsultaNFCe" has 16, so mid() leaves
                // just the version ending: "URL-QRCode_1.00" gives "_1.00" and the bare key gives
                // "".
                if (k.startsWith("URL-QRCode")) qr << k.mid(10);
                if (k.startsWith("URL-ConsultaNFCe")) consulta << k.mid(16);
            }
            EXPECT_EQ(qr, chavesDe(uf).qr) << secao.toStdString();
            EXPECT_EQ(consulta, chavesDe(uf).consulta) << secao.toStdString();
        }
}

// The address list the table is written from, as (section, key, address).
struct Endereco {
    QString secao, chave, endereco;
};
// Turns each usable row into the section and key the table should use: the first three columns
// joined by underscores form the section, the next two the key, and the sixth is the address.
std::vector<Endereco> listaDeEnderecos() {
    QFile f(QStringLiteral(PDV_SOURCE_DIR "/resources/addresses.tsv"));
    // This check does not stop the function. If the file cannot be opened the list stays empty,
    // and the test that uses it then fails on its version check.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<Endereco> lista;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QStringList c = QString::fromUtf8(linhas[i]).split(QLatin1Char('\t'));
        // Also drops the empty piece that split() leaves after a final line break.
        if (c.size() < 6) continue;
        if (c[3].startsWith("URL-")) continue;  // the NFC-e pages have keys of their own
        // The table spells this one key with a single decimal, so 2.00 in the list has to become
        // "NfeConsultaCadastro_2.0" before comparing.
        const QString versao = c[3] == "NfeConsultaCadastro" && c[4] == "2.00" ? QStringLiteral("2.0") : c[4];
        // Lines are split on the line feed alone, so trimming also removes a carriage return left
        // at the end of the address.
        lista.push_back({c[0] + "_" + c[1] + "_" + c[2], c[3] + "_" + versao, c[5].trimmed()});
    }
    return lista;
}

TEST_F(ServicosTest, CarriedTableHoldsEveryServiceTheAddressListGives) {
    const IniFile t = tabela();
    const std::vector<Endereco> lista = listaDeEnderecos();
    QSet<QString> eras;
    for (const Endereco& e : lista) {
        EXPECT_EQ(t.readString(e.secao, e.chave), e.endereco) << e.secao.toStdString() << " " << e.chave.toStdString();
        // Takes everything after the first underscore: "NfeAutorizacao_4.00" gives "4.00".
        eras << e.chave.section(QLatin1Char('_'), 1);
    }
    // Keeps the loop above from passing on an empty or partial list.
    EXPECT_TRUE(eras.contains("2.00") && eras.contains("3.10") && eras.contains("4.00"));

    // Only keys of the services of the layout, and only where the list gives an address: a
    // section that names another for its services holds none of its own.
    const QSet<QString> servicos{"AdministrarCSCNFCe", "CadConsultaCadastro", "EventoEPEC", "NFeAutorizacao",
                                 "NFeConsultaProtocolo", "NFeDistribuicaoDFe", "NFeInutilizacao", "NFeRetAutorizacao",
                                 "NFeStatusServico", "NfeAutorizacao", "NfeConsultaCadastro", "NfeConsultaDest",
                                 "NfeConsultaProtocolo", "NfeDownloadNF", "NfeInutilizacao", "NfeRecepcao",
                                 "NfeRetAutorizacao", "NfeRetRecepcao", "NfeStatusServico", "RecepcaoEvento",
                                 "URL-ConsultaNFCe", "URL-QRCode"};
    // Section and key joined into one string, for the reverse check that the table holds nothing
    // the list lacks.
    QSet<QString> daLista;
    for (const Endereco& e : lista) daLista << e.secao + "|" + e.chave;
    for (const QString& s : t.sections()) {
        if (s.contains("_V4")) continue;
        for (const auto& [k, v] : t.sectionValues(s)) {
            // Page keys were left out when the list was read, so they would wrongly count as
            // unknown here.
            if (k == "Usar" || k.startsWith("URL-")) continue;
            EXPECT_TRUE(servicos.contains(k.section(QLatin1Char('_'), 0, 0))) << k.toStdString();
            EXPECT_TRUE(daLista.contains(s + "|" + k)) << s.toStdString() << " " << k.toStdString();
        }
    }
    // A state that names the shared authority reaches its 4.00 authorisation through it.
    TTulkNFe nfe;
    // The version goes in and out by reference: the request on entry, the version of the key found
    // on return. It is therefore set again before the next lookup.
    double v = 4.0;
    EXPECT_EQ(nfe.LerServicoDeParams("NFe", "RJ", taHomologacao, "NfeAutorizacao", v),
              t.readString("NFe_SVRS_H", "NfeAutorizacao_4.00"));
    v = 3.10;
    EXPECT_EQ(nfe.LerServicoDeParams("NFCe", "AM", taProducao, "NfeStatusServico", v),
              t.readString("NFCe_AM_P", "NfeStatusServico_3.10"));
    EXPECT_DOUBLE_EQ(v, 3.10);
}

TEST_F(ServicosTest, LookupPicksTheHighestVersionNotAboveTheRequest) {
    TTulkNFe nfe;
    const IniFile t = tabela();
    struct Caso {
        const char* uf;
        double versao;
        const char* chave;
    } casos[] = {
        {"SP", 2.0, "URL-QRCode_1.00"}, {"SP", 0.0, "URL-QRCode"},     {"PR", 2.0, "URL-QRCode_2.00"},
        {"PR", 1.5, "URL-QRCode_1.00"}, {"MG", 2.0, "URL-QRCode_2.00"}, {"BA", 2.0, "URL-QRCode_1.00"},
        {"RJ", 2.0, "URL-QRCode"},
    };
    // SP has a bare key and 1.00, so asking for 2.0 gives 1.00 and asking for 0.0 gives the bare
    // key. PR also has 2.00, yet 1.5 must stop at 1.00. RJ has the bare key alone and falls back
    // to it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uf);
        const QString uf = QString::fromLatin1(c.uf);
        double v = c.versao;
        EXPECT_EQ(nfe.LerServicoDeParams("NFCe", uf, taProducao, "URL-QRCode", v),
                  t.readString("NFCe_" + uf + "_P", c.chave));
    }
    double v = 2.0;
    nfe.LerServicoDeParams("NFCe", "SP", taProducao, "URL-QRCode", v);
    // The caller learns which key answered: 2.0 was asked and 1.00 was found.
    EXPECT_EQ(v, 1.0);
}

TEST_F(ServicosTest, RegistryConsultKeyHasOneDecimalAndIsReachedAtVersionTwo) {
    const IniFile t = tabela();
    const QString sp = t.readString("NFe_SP_P", "NfeConsultaCadastro_2.0");
    // Stops the test if the key is missing, since the comparison below would otherwise be made
    // against an empty string.
    ASSERT_TRUE(sp.startsWith("https://"));
    EXPECT_FALSE(t.keys("NFe_SP_P").contains("NfeConsultaCadastro_2.00"));
    TTulkNFe nfe;
    double v = 2.0;
    EXPECT_EQ(nfe.LerServicoDeParams("NFe", "SP", taProducao, "NfeConsultaCadastro", v), sp);
    EXPECT_EQ(v, 2.0);
    // Through the redirection: Santa Catarina's registry is the shared authority's.
    v = 2.0;
    EXPECT_EQ(nfe.LerServicoDeParams("NFe", "SC", taProducao, "NfeConsultaCadastro", v),
              t.readString("NFe_SVRS_P", "NfeConsultaCadastro_2.0"));
}

TEST_F(ServicosTest, LookupErrors) {
    TTulkNFe nfe;
    // SC has no page keys and redirects to SVRS, which has none either, so the message names the
    // last section reached, not the one asked for.
    EXPECT_EQ(erro(nfe, "SC", taProducao, "URL-QRCode", 2.0),
              "URL para o serviço \"URL-QRCode\" não encontrada na sessão \"NFCe_SVRS_P\" no arquivo \"TulkNFeServicos\"");
    // MG holds the 2.00 key only.
    EXPECT_EQ(erro(nfe, "MG", taProducao, "URL-QRCode", 0.0),
              "URL para o serviço \"URL-QRCode\" não encontrada na sessão \"NFCe_MG_P\" no arquivo \"TulkNFeServicos\"");
    EXPECT_EQ(erro(nfe, "", taProducao, "URL-QRCode", 0.0), "UF não pode ser vazia");
    // An unknown section is reported differently from a known section without the key.
    EXPECT_EQ(erro(nfe, "XX", taProducao, "URL-QRCode", 0.0),
              "Sessão \"NFCe_XX_P\", não encontrada no arquivo \"TulkNFeServicos\"");
    double v = 0;
    try {
        nfe.LerServicoDeParams("", "SP", taProducao, "URL-QRCode", v);
        FAIL();
    } catch (const ETulkDFeException& e) {
        EXPECT_EQ(e.message(), "ModeloDFe não pode ser vazio");
    }
}

TEST_F(ServicosTest, OverrideFileReplacesTheWholeTable) {
    // A and B point at each other; C holds the addresses and D redirects to it. E goes through a
    // section whose name is part of its own, and F points at itself in lower case.
    writeFile("host/TulkNFeServicos.ini",
              "; test table\r\n[NFCe_A_P]\r\nUsar=NFCe_B_P\r\n[NFCe_B_P]\r\nUsar=NFCe_A_P\r\n"
              "[NFCe_C_P]\r\nURL-QRCode_2.00=http://c/2\r\nURL-QRCode=http://c/0\r\n[NFCe_D_P]\r\nUsar=NFCe_C_P\r\n"
              "[NFCe_E_P]\r\nUsar=E_P\r\n[E_P]\r\nUsar=NFCe_C_P\r\n[NFCe_F_P]\r\nUsar=nfce_f_p\r\n");
    TTulkNFe nfe;
    EXPECT_EQ(erro(nfe, "A", taProducao, "URL-QRCode", 0.0),
              "Redirecionamento circular detectado: Sessão \"NFCe_A_P\" no arquivo \"TulkNFeServicos\"");
    // A name is visited when it occurs anywhere in the names visited, in the same letter case.
    EXPECT_EQ(erro(nfe, "E", taProducao, "URL-QRCode", 0.0),
              "Redirecionamento circular detectado: Sessão \"E_P\" no arquivo \"TulkNFeServicos\"");
    // "nfce_f_p" differs in case from the visited "NFCe_F_P", so the first hop passes. Sections
    // are found regardless of case, so the same section is read again, and its Usar now repeats a
    // visited name exactly.
    EXPECT_EQ(erro(nfe, "F", taProducao, "URL-QRCode", 0.0),
              "Redirecionamento circular detectado: Sessão \"nfce_f_p\" no arquivo \"TulkNFeServicos\"");
    // The carried table has SP, but the file takes its place entirely and is not merged with it.
    EXPECT_EQ(erro(nfe, "SP", taProducao, "URL-QRCode", 0.0),
              "Sessão \"NFCe_SP_P\", não encontrada no arquivo \"TulkNFeServicos\"");
    // Only a 2.00 key, 1.00 asked: the bare key.
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "C", taProducao, "URL-QRCode", 1.0), "http://c/0");
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "D", taProducao, "URL-QRCode", 2.0), "http://c/2");

    // Read once per component: a later change is not seen by it, but by a new one.
    writeFile("host/TulkNFeServicos.ini", "[NFCe_C_P]\nURL-QRCode=http://new\n");
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "C", taProducao, "URL-QRCode", 0.0), "http://c/0");
    TTulkNFe outro;
    EXPECT_EQ(outro.LerURLDeParams("NFCe", "C", taProducao, "URL-QRCode", 0.0), "http://new");
}

// A file of zero length counts as no override: SP still answers with its carried 1.00 key for a
// request of 2.0.
TEST_F(ServicosTest, EmptyOverrideFileLeavesTheCarriedTable) {
    writeFile("host/TulkNFeServicos.ini", "");
    TTulkNFe nfe;
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "SP", taProducao, "URL-QRCode", 2.0),
              tabela().readString("NFCe_SP_P", "URL-QRCode_1.00"));
}

TEST_F(ServicosTest, BaseComponentHasNoTableOfItsOwn) {
    TTulkDFe dfe;
    double v = 0;
    EXPECT_THROW(dfe.LerServicoDeParams("NFCe", "SP", taProducao, "URL-QRCode", v), EResNotFound);
}

}  // namespace
