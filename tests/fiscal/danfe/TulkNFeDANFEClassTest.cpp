/*
 * Checks what the printing base class does without a real printer: number formats, the choice
 * between alternative texts, the line of referenced documents, the PDF folder and the link to its
 * component. The formatting tests use the class alone, with settings changed step by step on one
 * object, so the order of statements within a test matters. The folder tests also need a linked
 * component with a loaded document, because the subfolders come from both. The print operations
 * themselves are expected to end in an exception naming the operation.
 */
#include <gtest/gtest.h>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/danfe/TulkNFeDANFEClass.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/TulkDFeException.h"
#include "platform/Paths.h"
#include "tests/support/TempDir.h"

// Lets the test library print a QString in failure messages. It stands outside the unnamed
// namespace because QString is a global type, and the library finds the function through the
// namespace of its argument.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A component that is not a TTulkNFe, for checking that the link refuses it.
class OutroComponente : public TTulkComponent {
public:
    using TTulkComponent::TTulkComponent;
};

TEST(TCasasDecimais, ForaDaFaixaGuardaDois) {
    TTulkNFeDANFEClass danfe;
    TCasasDecimais& c = danfe.CasasDecimais();
    EXPECT_EQ(c.Name(), QStringLiteral("CasasDecimais"));
    EXPECT_EQ(c.Owner(), &danfe);
    // qCom takes 4 but not 5, vUnCom takes 10 but not 11, and 0 is valid for both. A refused value
    // stores 2 and does not keep the previous one: after 4, setting qCom to 10 gives 2.
    const struct { int valor, qCom, vUnCom; } casos[] = {{5, 2, 5}, {4, 4, 4}, {10, 2, 10}, {11, 2, 2}, {-1, 2, 2}, {0, 0, 0}};
    for (const auto& k : casos) {
        c.setqCom(k.valor);
        c.setvUnCom(k.valor);
        EXPECT_EQ(c.qCom(), k.qCom) << k.valor;
        EXPECT_EQ(c.vUnCom(), k.vUnCom) << k.valor;
    }
}

TEST(TTulkNFeDANFEClass, FormataQuantidadesEValores) {
    TTulkNFeDANFEClass d;
    // With false, a whole quantity is printed without decimals; true forces them. 1234.5 is not
    // whole, so it gets its decimals either way.
    EXPECT_EQ(d.FormatQuantidade(3, false), QStringLiteral("3"));
    EXPECT_EQ(d.FormatQuantidade(3, true), QStringLiteral("3,00"));
    EXPECT_EQ(d.FormatQuantidade(1234.5, false), QStringLiteral("1.234,50"));
    EXPECT_EQ(d.FormatValorUnitario(2), QStringLiteral("2,00"));
    d.CasasDecimais().setqCom(0);
    // With no decimals 2.4 is rounded to 2, and no separator is left behind.
    EXPECT_EQ(d.FormatQuantidade(2.4, true), QStringLiteral("2"));
    d.CasasDecimais().Formato = tdetMascara;
    // Masks are written with a point for decimals and a comma for thousands, whatever the output
    // uses. The leading comma turns on grouping, so 1234.5 gives "1.234,500"; the mask without it
    // gives "1234,6" for 1234.56.
    d.CasasDecimais().Mask_qCom = QStringLiteral(",0.000");
    d.CasasDecimais().Mask_vUnCom = QStringLiteral("0.0");
    EXPECT_EQ(d.FormatQuantidade(1234.5, false), QStringLiteral("1.234,500"));
    EXPECT_EQ(d.FormatValorUnitario(1234.56), QStringLiteral("1234,6"));
    // A second quantity of zero adds no line; any other goes below the first.
    EXPECT_EQ(d.ManterQuantidades(2, 0), QStringLiteral("2,000"));
    EXPECT_EQ(d.ManterQuantidades(2, 24), QStringLiteral("2,000\r\n24,000"));
    EXPECT_EQ(d.ManterValoresUnitarios(1, 0.5), QStringLiteral("1,0\r\n0,5"));
    EXPECT_EQ(d.ManterUnidades(QStringLiteral(" CX "), QStringLiteral(" UN")), QStringLiteral("CX\r\nUN"));
    // A unit made up of spaces alone counts as empty and adds no line break.
    EXPECT_EQ(d.ManterUnidades(QStringLiteral("UN"), QStringLiteral("  ")), QStringLiteral("UN"));
}

TEST(TTulkNFeDANFEClass, CodigoENomeImpressos) {
    TTulkNFeDANFEClass d;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("7891234567895"), QStringLiteral(" 001 ")), QStringLiteral("001"));
    d.UsaCodigoEanImpressao = true;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral(" 7891234567895 "), QStringLiteral("001")), QStringLiteral("7891234567895"));
    // The text "sem gtin" stands for no barcode, here in lower case with a trailing space, so the
    // product code is printed instead.
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("sem gtin "), QStringLiteral("001")), QStringLiteral("001"));
    EXPECT_EQ(d.ManterCodigo(QString(), QStringLiteral("001")), QStringLiteral("001"));
    EXPECT_EQ(d.ManterNomeImpresso(QStringLiteral("RAZAO"), QStringLiteral("FANTASIA")), QStringLiteral("RAZAO"));
    d.ImprimeNomeFantasia = true;
    EXPECT_EQ(d.ManterNomeImpresso(QStringLiteral("RAZAO"), QStringLiteral("FANTASIA")), QStringLiteral("FANTASIA"));
    // An empty trade name falls back to the company name even with the option on.
    EXPECT_EQ(d.ManterNomeImpresso(QStringLiteral("RAZAO"), QString()), QStringLiteral("RAZAO"));
}

TEST(TTulkNFeDANFEClass, DocumentosReferenciados) {
    TTulkNFeDANFEClass d;
    TNFe nfe;
    EXPECT_EQ(d.ManterDocreferenciados(nfe, true, QStringLiteral(";")), QString());
    // Digits 21 and 22 of a key are the document model: 65 here, 55 in the next one. They select
    // the "NFCe Ref." or "NFe Ref." title.
    const QString k65 = QStringLiteral("41170410422724000187650010000000071000012588");
    const QString k55 = QStringLiteral("35170410422724000187550010000000071000012581");
    nfe.Ide.NFref.Add().refNFe = k65;
    nfe.Ide.NFref.Add().refNFe = k55;
    auto& cte = nfe.Ide.NFref.Add();
    // Uses the 55 key on purpose: the title follows the field that is filled in, so this must
    // print as "CTe Ref." and not as an NFe.
    cte.refCTe = k55;
    auto& nf = nfe.Ide.NFref.Add();
    nf.RefNF.CNPJ = QStringLiteral("10422724000187");
    nf.RefNF.serie = 1;
    nf.RefNF.nNF = 12;
    nf.RefNF.modelo = 1;
    auto& ecf = nfe.Ide.NFref.Add();
    ecf.RefECF.modelo = ECFModRef2D;
    ecf.RefECF.nECF = QStringLiteral("001");
    ecf.RefECF.nCOO = QStringLiteral("000123");
    auto& nfp = nfe.Ide.NFref.Add();
    nfp.RefNFP.nNF = 5;
    nfp.RefNFP.serie = 2;
    nfp.RefNFP.modelo = QStringLiteral("04");
    nfp.RefNFP.CNPJCPF = QStringLiteral("12345678909");
    nfp.RefNFP.IE = QStringLiteral("ISENTO");
    nfp.RefNFP.cUF = 41;
    // A second NFCe after other kinds, to show that the title is not repeated: the last entry in
    // the expected text is just the bracketed key.
    nfe.Ide.NFref.Add().refNFe = k65;
    EXPECT_EQ(d.ManterDocreferenciados(nfe, false, QStringLiteral(";")), QString());
    // Entries are joined by commas, and the separator passed in is added once at the very end. The
    // emitter's number is punctuated by its length, 14 digits as a CNPJ and 11 as a CPF, and state
    // code 41 is printed as PR.
    EXPECT_EQ(d.ManterDocreferenciados(nfe, true, QStringLiteral("|")),
              QStringLiteral("NFCe Ref.:(4117 0410 4227 2400 0187 6500 1000 0000 0710 0001 2588)"
                             ", NFe Ref.:(3517 0410 4227 2400 0187 5500 1000 0000 0710 0001 2581)"
                             ", CTe Ref.:(3517 0410 4227 2400 0187 5500 1000 0000 0710 0001 2581)"
                             ", NF Ref.:(série: 1 número: 12 emit: 10.422.724/0001-87 modelo: 1)"
                             ", ECF Ref.:(modelo: 2D ECF: 001 COO: 000123)"
                             ", NFP Ref.:(série: 2 número: 5 modelo: 04 emit: 123.456.789-09 IE: ISENTO UF: PR)"
                             ", (4117 0410 4227 2400 0187 6500 1000 0000 0710 0001 2588)|"));
}

TEST(TTulkNFeDANFEClass, OperacoesDeImpressaoNaoImplementadas) {
    TTulkNFeDANFEClass d;
    // Pairs each operation with the name its message must give. The first three differ from the
    // method names: ImprimirDANFE reports "Imprimir".
    const struct { void (TTulkNFeDANFEClass::*op)(const TNFe*); const char* nome; } casos[] = {
        {&TTulkNFeDANFEClass::ImprimirDANFE, "Imprimir"},
        {&TTulkNFeDANFEClass::ImprimirDANFECancelado, "ImprimirCancelado"},
        {&TTulkNFeDANFEClass::ImprimirDANFEResumido, "ImprimirResumido"},
        {&TTulkNFeDANFEClass::ImprimirDANFEPDF, "ImprimirDANFEPDF"},
        {&TTulkNFeDANFEClass::ImprimirDANFEResumidoPDF, "ImprimirDANFEResumidoPDF"},
        {&TTulkNFeDANFEClass::ImprimirEVENTO, "ImprimirEVENTO"},
        {&TTulkNFeDANFEClass::ImprimirEVENTOPDF, "ImprimirEVENTOPDF"},
        {&TTulkNFeDANFEClass::ImprimirINUTILIZACAO, "ImprimirINUTILIZACAO"},
        {&TTulkNFeDANFEClass::ImprimirINUTILIZACAOPDF, "ImprimirINUTILIZACAOPDF"},
    };
    for (const auto& k : casos) {
        try {
            (d.*k.op)(nullptr);
            ADD_FAILURE() << k.nome;
        } catch (const ETulkNFeException& e) {
            EXPECT_EQ(e.message(), QLatin1String(k.nome) + QStringLiteral(" não implementado em: TTulkNFeDANFEClass"));
        }
    }
}

TEST(TTulkNFeDANFEClass, LigacaoComODocumento) {
    // On the heap so that it can be destroyed while the DANFE still exists.
    auto* nfe = new TTulkNFe;
    TTulkNFeDANFEClass d;
    OutroComponente outro;
    try {
        d.setTulkNFe(&outro);
        ADD_FAILURE();
    } catch (const ETulkNFeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TulkDANFE.NFE deve ser do tipo TTulkNFe"));
    }
    d.setTulkNFe(nfe);
    EXPECT_EQ(nfe->DANFE(), &d);
    EXPECT_EQ(d.TulkNFe(), nfe);
    delete nfe;
    // The DANFE must drop its pointer when the component is deleted first.
    EXPECT_EQ(d.TulkNFe(), nullptr);
}

class PathPDFTest : public testsupport::TempDirTest {};

TEST_F(PathPDFTest, PastaDoExecutavelOuAGuardada) {
    setProcessImageDirForTests(path(QStringLiteral("bin")));
    TTulkNFeDANFEClass d;
    // With no folder stored, the answer is "pdf/" under the executable's folder, which is why that
    // folder is set first.
    EXPECT_EQ(d.PathPDF(), path(QStringLiteral("bin/pdf/")));
    // The surrounding spaces are removed and a closing slash is added.
    d.setPathPDF(QStringLiteral("  ") + path(QStringLiteral("saida")) + QStringLiteral(" "));
    EXPECT_EQ(d.PathPDF(), path(QStringLiteral("saida/")));
    setProcessImageDirForTests(QString());
}

TEST_F(PathPDFTest, RegrasDePastaDoDocumento) {
    TTulkNFe nfe;
    TTulkNFeDANFEClass d;
    d.setTulkNFe(&nfe);
    d.setPathPDF(path(QStringLiteral("pdf")));
    // This alone changes nothing yet: the extra folders need a document to take their names from.
    d.UsarSeparadorPathPDF = true;
    EXPECT_EQ(d.PathPDF(), path(QStringLiteral("pdf/")));  // no document yet
    // Stops here if the sample cannot be loaded, as the last check depends on its contents.
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromFile(testsupport::testDataPath(QStringLiteral("nfe/documents/nfce-4.00-production.xml"))));
    nfe.Configuracoes().Arquivos().AdicionarLiteral = true;
    nfe.Configuracoes().Arquivos().SepararPorCNPJ = true;
    // Reflects settings changed after the document was loaded, so the folder is worked out at each
    // call. The emitter's CNPJ comes first and the document kind after it.
    EXPECT_EQ(d.PathPDF(), path(QStringLiteral("pdf/10422724000187/NFCe/")));
}

}  // namespace
