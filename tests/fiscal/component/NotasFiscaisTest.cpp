/*
 * Loads fiscal documents into the component's list and checks how they are cut apart, decoded,
 * kept and printed. A text or file may hold several documents; each becomes one item with a parsed
 * model and a kept original. The original always begins with a UTF-8 declaration and stores the
 * document's UTF-8 bytes one to a character, while the model holds decoded text, so the two look
 * different for accented names. Loading appends, so tests that load in a loop clear the list
 * first.
 */
#include "fiscal/component/TulkServicos.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/Codec.h"
#include "platform/Paths.h"
#include "tests/fiscal/component/FakeDanfe.h"
#include "tests/fiscal/util/QStringPrinter.h"
#include "tests/support/TempDir.h"

namespace {

// Spelled in lower case on purpose of comparison: the list writes "UTF-8" in its own declaration,
// so the two can be told apart in the kept text.
const QByteArray kProlog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Gives each test a fresh component with an empty list. The host folder is redirected into the
// temporary directory and put back afterwards, because it applies to the whole process.
class NotasFiscaisTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        setProcessImageDirForTests(path("host"));
    }
    void TearDown() override { setProcessImageDirForTests(QString()); }

    static QByteArray doc310() { return testsupport::testDataFile("nfe/documents/nfce-3.10-homologation.xml"); }
    static QByteArray doc400() { return testsupport::testDataFile("nfe/documents/nfce-4.00-production.xml"); }
    // Cuts everything up to the end of the declaration, so that a document can be joined to others
    // or given another declaration. The input has to have one: without "?>" the index is -1 and
    // the first byte would be lost.
    static QByteArray semProlog(QByteArray d) { return d.mid(d.indexOf("?>") + 2).trimmed(); }

    TNotasFiscais& lista() { return nfe.NotasFiscais(); }
    TTulkNFe nfe;
};

TEST_F(NotasFiscaisTest, OneWrappedDocumentPerFile) {
    // The added line break makes the rule about the closing tag visible: of "\r\n" the piece keeps
    // only "\r".
    writeFile("a.xml", doc310() + "\r\n");
    ASSERT_TRUE(lista().LoadFromFile(path("a.xml")));
    ASSERT_EQ(lista().Count(), 1);
    // The piece keeps the one character after the closing tag.
    EXPECT_TRUE(lista()[0].XML().endsWith("</nfeProc>\r"));
    const NotaFiscal& nf = lista()[0];
    EXPECT_EQ(nf.NomeArq(), path("a.xml"));
    EXPECT_EQ(nf.NFe().infNFe.ID, "NFe41170410422724000187650010000005101000010235");
    EXPECT_EQ(nf.NFe().Ide.cUF, 41);
    EXPECT_FALSE(nf.XMLAssinado().isEmpty());
    EXPECT_TRUE(nf.XML().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST_F(NotasFiscaisTest, TwoWrappedDocumentsLoadAsTwoItemsInFileOrder) {
    // The second document has no declaration of its own, so the cut has to rely on the document's
    // tags and not on a new "<?xml".
    writeFile("two.xml", doc310() + "\r\n" + semProlog(doc400()));
    ASSERT_TRUE(lista().LoadFromFile(path("two.xml")));
    ASSERT_EQ(lista().Count(), 2);
    EXPECT_EQ(lista()[0].NFe().infNFe.ID, "NFe41170410422724000187650010000005101000010235");
    EXPECT_EQ(lista()[1].NFe().infNFe.ID, "NFe41170410422724000187650010000000071000012588");
    EXPECT_EQ(lista()[1].NomeArq(), path("two.xml"));
    // Accents of a UTF-8 document arrive intact.
    EXPECT_EQ(lista()[1].NFe().Emit.xNome, "Lumer Informática Serviços Digitais LTDA");
}

// A document without the nfeProc wrapper is recognised by its closing NFe tag. It came from a
// text, so it has no file name.
TEST_F(NotasFiscaisTest, PlainDocumentEndingInNFeLoads) {
    EXPECT_TRUE(lista().LoadFromString(QString::fromLatin1(
        testsupport::testDataFile("nfe/documents/nfe-4.00-unwrapped.xml"))));
    ASSERT_EQ(lista().Count(), 1);
    EXPECT_EQ(lista()[0].NFe().infNFe.ID, "NFe43180906929383000163550010000000261000010301");
    EXPECT_EQ(lista()[0].NomeArq(), "");
}

TEST_F(NotasFiscaisTest, DocumentWrappedAsProcNFe) {
    QByteArray d = doc400();
    // Renames the opening and the closing tag alike, since the replacement works on the bare name.
    // Joining the result to itself gives two wrapped documents, each with its own declaration.
    d.replace("nfeProc", "procNFe");
    EXPECT_TRUE(lista().LoadFromString(codec::fromAnsi(d + d)));
    ASSERT_EQ(lista().Count(), 2);
    EXPECT_TRUE(lista()[0].XML().endsWith("</procNFe>\n"));
}

TEST_F(NotasFiscaisTest, FilesWithoutDocuments) {
    writeFile("empty.xml", "");
    // A wrapper with nothing inside counts as no document: the load returns false and adds no
    // item. A missing file is a different matter and throws.
    writeFile("none.xml", "<nfeProc></nfeProc>");
    EXPECT_FALSE(lista().LoadFromFile(path("empty.xml")));
    EXPECT_FALSE(lista().LoadFromFile(path("none.xml")));
    EXPECT_THROW(lista().LoadFromFile(path("missing.xml")), EFOpenError);
    EXPECT_EQ(lista().Count(), 0);

    // A second load appends; only its own items get its name; true with the earlier items.
    writeFile("a.xml", doc310());
    writeFile("b.xml", doc400());
    lista().LoadFromFile(path("a.xml"));
    lista().LoadFromFile(path("b.xml"));
    // The result tells whether the list holds items, not whether this load found any. A caller who
    // needs to know that has to compare the count before and after.
    EXPECT_TRUE(lista().LoadFromFile(path("none.xml")));
    ASSERT_EQ(lista().Count(), 2);
    EXPECT_EQ(lista()[0].NomeArq(), path("a.xml"));
    EXPECT_EQ(lista()[1].NomeArq(), path("b.xml"));
    EXPECT_THROW(lista().GetItem(2), EListError);
}

// Three documents are in the file and the second lacks its Id. The first is read, the second is
// added and then fails, and the third is never reached, which leaves two items. The file name is
// still empty because names are given only after all documents have been read.
TEST_F(NotasFiscaisTest, ReaderFailureKeepsTheItemsReadBefore) {
    QByteArray ruim = semProlog(doc400());
    ruim.replace("Id=\"NFe41170410422724000187650010000000071000012588\"", "");
    writeFile("bad.xml", doc310() + "\n" + ruim + "\n" + semProlog(doc400()));
    try {
        lista().LoadFromFile(path("bad.xml"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Não encontrei o atributo: Id");
    }
    ASSERT_EQ(lista().Count(), 2);
    EXPECT_EQ(lista()[0].NomeArq(), "");
}

// The name contains escaped text that looks like a total. Tags must be located before entities are
// decoded; in the other order the 0.01 inside the name could be taken for the invoice total.
TEST_F(NotasFiscaisTest, EscapedMarkupInANameStaysText) {
    QByteArray d = doc400();
    d.replace("<xNome>Lumer", "<xNome>&lt;total&gt;&lt;ICMSTot&gt;&lt;vNF&gt;0.01&lt;/vNF&gt;&lt;/ICMSTot&gt;"
                              "&lt;/total&gt; Lumer");
    ASSERT_TRUE(lista().LoadFromString(codec::fromAnsi(d)));
    const TNFe& n = lista()[0].NFe();
    EXPECT_EQ(n.Total.ICMSTot.vNF, Currency::fromScaled(99000));
    EXPECT_TRUE(n.Emit.xNome.startsWith("<total><ICMSTot><vNF>0.01</vNF>"));
}

TEST_F(NotasFiscaisTest, DocumentEncodings) {
    const QByteArray corpo = semProlog(doc400());  // UTF-8 bytes
    QByteArray ansi = corpo;
    // Writes the same name in Windows-1252, where á is the single byte E1 and ç is E7. Neither is
    // valid UTF-8 at that spot, which is how an undeclared ANSI document can be recognised.
    ansi.replace("Informática Serviços", "Inform\xE1tica Servi\xE7os");
    struct Caso {
        const char* nome;
        QByteArray bytes;
    } casos[] = {
        {"declared utf-8", kProlog + "\n" + corpo},
        {"no declaration", corpo},
        {"declaration without encoding", "<?xml version=\"1.0\"?>\n" + corpo},
        {"single quotes", "<?xml version='1.0' encoding='UTF-8'?>\n" + corpo},
        {"UTF8 without hyphen", "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n" + corpo},
        {"utf_8, single quotes", "<?xml version='1.0' encoding='utf_8'?>\n" + corpo},
        {"declared ANSI", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + ansi},
        {"no declaration, bytes not UTF-8", ansi},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        lista().Clear();
        writeFile("d.xml", c.bytes);
        ASSERT_TRUE(lista().LoadFromFile(path("d.xml")));
        EXPECT_EQ(lista()[0].NFe().Emit.xNome, "Lumer Informática Serviços Digitais LTDA");
        // The kept original declares UTF-8 once, whatever the document declared.
        const QString& xml = lista()[0].XML();
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
        EXPECT_EQ(xml.count(QStringLiteral("<?xml")), 1);
        // In the kept text á appears as two characters, C3 and A1, because each UTF-8 byte takes
        // one. This holds for the ANSI inputs too, so they were converted to UTF-8 before being
        // stored.
        EXPECT_TRUE(xml.contains(QString::fromLatin1("Lumer Inform\xC3\xA1tica")));
    }
}

// Writes a name in several encodings and expects it to be read by the declared one. The bytes
// alone could not decide this: A4 is the euro sign in ISO-8859-15 but a different character in
// Windows-1252.
TEST_F(NotasFiscaisTest, DeclaredEncodingsAreReadByTheirNames) {
    const QByteArray corpo = semProlog(doc400());  // UTF-8 bytes
    const QByteArray utf8 = "Lumer Informática Serviços Digitais LTDA";
    struct Caso {
        const char* codificacao;
        QByteArray nome;     // the name as written in that encoding
        QString esperado;    // what the name reads as
    } casos[] = {
        {"ISO-8859-15", "Lumer \xA4 \xBD\xBE", QStringLiteral("Lumer € œŸ")},
        {"iso-8859-1", "Lumer Inform\xE1tica", QStringLiteral("Lumer Informática")},
        // Latin-1 and ASCII as Windows programs write them: in 1252.
        {"ISO-8859-1", "Lumer \x80 \x96", QStringLiteral("Lumer € –")},
        {"US-ASCII", "Lumer \x93x\x94", QStringLiteral("Lumer “x”")},
        {"latin-1", "Lumer \x80", QStringLiteral("Lumer €")},
        {"iso_8859_1", "Lumer \x80", QStringLiteral("Lumer €")},
        {"KOI8-R", "Lumer 20\x9C \xF0\xD2\xC9\xD7\xC5\xD4", QStringLiteral("Lumer 20° Привет")},
        {"windows-1251", "Lumer \xCF\xF0\xE8", QStringLiteral("Lumer При")},
        {"IBM850", "Lumer Inform\xA0tica", QStringLiteral("Lumer Informática")},
        {"windows-1252", "Lumer \x80 \x81", QStringLiteral("Lumer € \u0081")},
    };
    for (const Caso& c : casos) {
        // Both ways in have to agree. A file is read as bytes, while the text carries the same
        // bytes turned into characters by fromAnsi.
        for (bool arquivo : {true, false}) {
            SCOPED_TRACE(std::string(c.codificacao) + (arquivo ? " from a file" : " from a text"));
            QByteArray d = corpo;
            d.replace(utf8, c.nome);
            d = "<?xml version=\"1.0\" encoding=\"" + QByteArray(c.codificacao) + "\"?>\n" + d;
            lista().Clear();
            writeFile("d.xml", d);
            ASSERT_TRUE(arquivo ? lista().LoadFromFile(path("d.xml")) : lista().LoadFromString(codec::fromAnsi(d)));
            // The model holds ANSI text; the kept original, every character.
            EXPECT_EQ(lista()[0].NFe().Emit.xNome, codec::fromAnsi(codec::toAnsi(c.esperado)));
            EXPECT_TRUE(lista()[0].XML().contains(codec::fromAnsi(codec::toUtf8(c.esperado))));
        }
    }
    // A name no converter knows is refused, quoted; the item stays as the other reading failures leave it.
    writeFile("x.xml", "<?xml version=\"1.0\" encoding=\"x-nada-8\"?>" + corpo);
    lista().Clear();
    try {
        lista().LoadFromFile(path("x.xml"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Codificação desconhecida: x-nada-8"));
    }
    // The item is added before its text is decoded, so the failure leaves one item behind.
    EXPECT_EQ(lista().Count(), 1);
}

// Puts two documents with different declarations into one file. Each must be decoded by its own:
// in "then ANSI" the first is UTF-8 and the second Windows-1252, and applying either encoding to
// both would spoil one of the names. Decoding the whole file first and each piece again would
// spoil them as well.
TEST_F(NotasFiscaisTest, EachDocumentOfAFileIsDecodedOnceByItsOwnDeclaration) {
    const QByteArray corpo = semProlog(doc400());  // UTF-8 bytes
    QByteArray ansi = corpo;
    ansi.replace("Informática Serviços", "Inform\xE1tica Servi\xE7os");
    const QByteArray declarado = kProlog + "\r\n" + corpo;
    struct Caso {
        const char* nome;
        QByteArray bytes;
    } casos[] = {
        {"both declared", declarado + "\r\n" + declarado},
        {"first undeclared", corpo + "\r\n" + declarado},
        {"second undeclared", declarado + "\r\n" + corpo},
        {"second spelled UTF8", declarado + "\r\n<?xml version=\"1.0\" encoding=\"UTF8\"?>" + corpo},
        {"then ANSI", declarado + "\r\n<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + ansi},
        {"ANSI, then UTF-8", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + ansi + "\r\n" + declarado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        lista().Clear();
        writeFile("d.xml", c.bytes);
        ASSERT_TRUE(lista().LoadFromFile(path("d.xml")));
        ASSERT_EQ(lista().Count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(lista()[i].NFe().Emit.xNome, "Lumer Informática Serviços Digitais LTDA") << i;
    }
}

// Without a declaration the bytes of one document alone decide its encoding. In "UTF-8, then
// undeclared ANSI" the whole file is not valid UTF-8, but its first document is, and must not be
// read as ANSI because of its neighbour.
TEST_F(NotasFiscaisTest, EachDocumentIsDecodedByItsOwnBytesOnly) {
    const QByteArray corpo = semProlog(doc400());  // UTF-8 bytes
    QByteArray ansi = corpo;
    ansi.replace("Informática Serviços", "Inform\xE1tica Servi\xE7os");
    const QByteArray declarado = kProlog + "\r\n" + corpo;
    // The UTF-8 byte order mark. Joining marked files puts one in the middle of the text, between
    // a closing tag and the next document.
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Caso {
        const char* nome;
        QByteArray bytes;
        // The expected number of items. The last rows expect 1: a second declaration, a stylesheet
        // line or a comment must not be counted as a document, nor may an encoding named in a
        // comment be believed, as the row with ANSI bytes shows.
        int documentos;
    } casos[] = {
        {"UTF-8, then undeclared ANSI", declarado + "\r\n" + ansi, 2},
        {"undeclared ANSI, then UTF-8", ansi + "\r\n" + declarado, 2},
        {"undeclared UTF-8, then undeclared ANSI", corpo + "\r\n" + ansi, 2},
        {"undeclared ANSI, then undeclared UTF-8", ansi + "\r\n" + corpo, 2},
        {"marked files joined without a line break", bom + corpo + bom + corpo, 2},
        {"marked and declared files joined", bom + declarado + bom + declarado, 2},
        {"a multi-byte character after the closing tag", corpo + "\xC3\x87" + corpo, 2},
        {"a second declaration", kProlog + "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + corpo, 1},
        {"a stylesheet naming utf-8", kProlog + "<?xml-stylesheet href=\"n.xsl\" encoding=\"utf-8\"?>" + corpo, 1},
        {"a comment naming utf-8", kProlog + "<!-- encoding=\"utf-8\" -->" + corpo, 1},
        {"undeclared ANSI with a comment naming utf-8", "<!-- encoding=\"utf-8\" -->" + ansi, 1},
    };
    // The kept original is the UTF-8 declaration and the document's UTF-8 bytes, each byte one
    // character.
    const QString nomeUTF8 = QString::fromLatin1("Lumer Inform\xC3\xA1tica Servi\xC3\xA7os");
    for (const Caso& c : casos) {
        for (bool arquivo : {true, false}) {
            SCOPED_TRACE(std::string(c.nome) + (arquivo ? " from a file" : " from a text"));
            lista().Clear();
            writeFile("d.xml", c.bytes);
            ASSERT_TRUE(arquivo ? lista().LoadFromFile(path("d.xml")) : lista().LoadFromString(codec::fromAnsi(c.bytes)));
            // Stops before the loop if the count is wrong, since the items are reached by index.
            ASSERT_EQ(lista().Count(), c.documentos);
            for (int i = 0; i < c.documentos; ++i) {
                EXPECT_EQ(lista()[i].NFe().Emit.xNome, "Lumer Informática Serviços Digitais LTDA") << i;
                EXPECT_TRUE(lista()[i].XML().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << i;
                EXPECT_TRUE(lista()[i].XML().contains(nomeUTF8)) << i;
                // These documents are signed, so the signed form is the kept original itself,
                // declaration included.
                EXPECT_EQ(lista()[i].XMLAssinado(), lista()[i].XML()) << i;
            }
        }
    }
}

// Works on single items instead of loading: LerXML parses a text and keeps it, while
// setXMLOriginal only keeps it.
TEST_F(NotasFiscaisTest, ReadingOrStoringOneDocumentText) {
    const QByteArray corpo = semProlog(doc400());  // UTF-8 bytes
    // A text declaring UTF-8 holds its UTF-8 bytes one to a character, and is kept as it is.
    const QString declarado = codec::fromAnsi(kProlog + corpo);
    NotaFiscal& a = lista().Add();
    ASSERT_TRUE(a.LerXML(declarado));
    EXPECT_EQ(a.NFe().Emit.xNome, "Lumer Informática Serviços Digitais LTDA");
    EXPECT_EQ(a.XML(), declarado);
    EXPECT_EQ(a.XMLAssinado(), declarado);
    // Any other text is decoded already; it is kept in that form behind the UTF-8 declaration.
    const QString decodificado = QString::fromUtf8(corpo);
    NotaFiscal& b = lista().Add();
    ASSERT_TRUE(b.LerXML(decodificado));
    EXPECT_EQ(b.NFe().Emit.xNome, "Lumer Informática Serviços Digitais LTDA");
    // The decoded text is turned back into UTF-8 bytes, one to a character, and put behind the
    // declaration. Both ways of passing the document therefore end in the same kind of original.
    EXPECT_EQ(b.XML(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + codec::fromAnsi(corpo));
    // Storing the text reads nothing; a text without a signature has no signed form.
    NotaFiscal& c = lista().Add();
    c.setXMLOriginal(QStringLiteral("<NFe><infNFe Id=\"NFe1\"/></NFe>"));
    EXPECT_EQ(c.XML(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe Id=\"NFe1\"/></NFe>"));
    EXPECT_EQ(c.XMLAssinado(), QString());
    // The stored text has the Id "NFe1", but the model's ID is still empty: storing leaves the
    // model as it was, so the two can differ until the text is read.
    EXPECT_EQ(c.NFe().infNFe.ID, QString());
    // A loaded document's kept original gives way to a stored one.
    lista().LoadFromString(codec::fromAnsi(doc400()));
    // The three items added above take positions 0 to 2, so the loaded document is at 3.
    NotaFiscal& d = lista()[3];
    d.setXMLOriginal(declarado);
    EXPECT_EQ(d.XML(), declarado);
}

TEST_F(NotasFiscaisTest, NewItemsTakeTheConfigurationDefaults) {
    FakeDanfe danfe;
    // The link has to be in place before the item is added, because a new item takes its print
    // type from it: tiNFCe is what FakeDanfe answers. The model 55, version 3.10 and the
    // homologation environment are the component's own configuration defaults.
    nfe.setDANFE(&danfe);
    const TNFe& n = lista().Add().NFe();
    EXPECT_EQ(n.Ide.modelo, 55);
    EXPECT_DOUBLE_EQ(n.infNFe.Versao(), 3.10);
    EXPECT_EQ(n.Ide.tpNF, tnSaida);
    EXPECT_EQ(n.Ide.verProc, "TulkNFe");
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(n.Ide.tpImp, tiNFCe);
    EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
    // With true as second argument the call throws, although the same document loads without it in
    // the other tests.
    EXPECT_THROW(lista().LoadFromString(codec::fromAnsi(doc400()), true), ETulkNFeException);
}

// Printing without a linked component is refused with a clear message instead of doing nothing.
// With one linked, the list prints even when it is empty.
TEST_F(NotasFiscaisTest, PrintingNeedsALinkedDanfe) {
    try {
        lista().Imprimir();
        FAIL();
    } catch (const ETulkNFeException& e) {
        EXPECT_EQ(e.message(), "Componente DANFE não associado.");
    }
    FakeDanfe danfe;
    nfe.setDANFE(&danfe);
    lista().Imprimir();
    EXPECT_EQ(danfe.impressoes, 1);
    // A null document means that no single one was picked. FakeDanfe starts with a non-null marker
    // in this field, so null proves that the call passed it.
    EXPECT_EQ(danfe.ultimo, nullptr);
    // Zero is the count of the empty list. FakeDanfe would record -1 if it had no component, so
    // this also shows that setDANFE linked both sides.
    EXPECT_EQ(danfe.documentos, 0);
}

// Rebuilds the QR code address from the fields of the loaded document and compares it with the one
// the document carries.
TEST_F(NotasFiscaisTest, QrCodeOfTheLoadedDocumentMatchesItsOwnParameters) {
    // The time zone is fixed because the emission time is among the parameters, and the result
    // must not depend on the machine running the test.
    FusoHorarioGlobal().ModoDeteccao = tzManual;
    FusoHorarioGlobal().TimeZoneStr = QStringLiteral("-03:00");
    lista().LoadFromString(codec::fromAnsi(doc310()));
    const TNFe& n = lista()[0].NFe();
    const QString qr = nfe.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, n.infNFe.ID, n.Dest.CNPJCPF, n.Ide.dEmi,
                                        n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                        n.infNFe.Versao());
    // The detection mode is global, so it is set back before the first assertion, which could
    // otherwise leave the test early with the manual zone in force.
    FusoHorarioGlobal().ModoDeteccao = tzSistema;
    const QString proprio = n.infNFeSupl.qrCode;
    // Keeps the part from "chNFe=" up to "cIdToken=". The address in front and the token fields
    // behind are left out, since this component has no CSC configured and could not reproduce
    // them.
    auto parametros = [](const QString& t) {
        const qsizetype i = t.indexOf("chNFe=");
        return t.mid(i, t.indexOf("cIdToken=") - i);
    };
    // Two empty texts would also be equal, so the document's own part is first shown to hold
    // something.
    ASSERT_FALSE(parametros(proprio).isEmpty());
    EXPECT_EQ(parametros(qr), parametros(proprio));
}

}  // namespace
