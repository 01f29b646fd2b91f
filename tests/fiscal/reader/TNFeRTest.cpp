/*
 * Reads whole fiscal documents into a TNFe model and checks the fields that come out. Text reaches
 * the reader in two ways: read and loadFailure pass it through a document list's LoadFromString,
 * while failure and some tests put it straight into the Leitor of a TNFeR and call LerXml. Loaded
 * keeps the component that owns the model alive while a test looks at it. The failure helpers turn
 * exceptions into "Class: message" strings, and Flattener turns a model into lines so that two
 * readings can be compared whole.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "fiscal/model/qznNFe.h"
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/reader/TNFeR.h"
#include "platform/Codec.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "tests/support/TempDir.h"

namespace {

// A file that cannot be opened records a failure but does not stop the test: empty bytes are
// returned, so the checks that follow are likely to fail too. Look for the "missing fixture"
// message first.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(PDV_TEST_DIR "/documents/") + name);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing fixture " << name.toStdString();
    return f.readAll();
}

// A file's documents read by a document list, as the print routine reads them.
struct Loaded {
    // Held by pointer so that returning a Loaded by value hands over the same component. The TNFe
    // given out below lives inside that component, so references into it last no longer than the
    // Loaded.
    std::unique_ptr<TTulkNFe> component = std::make_unique<TTulkNFe>();
    // The first document is fetched afresh at each use, so the list must hold at least one. A file
    // with several documents shows just the first here.
    TNFe* operator->() const { return &component->NotasFiscais()[0].NFe(); }
    TNFe& operator*() const { return component->NotasFiscais()[0].NFe(); }
};

Loaded read(const QByteArray& fileBytes) {
    Loaded l;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed load the caller still goes on to use the list.
    EXPECT_TRUE(l.component->NotasFiscais().LoadFromString(codec::fromAnsi(fileBytes)));
    return l;
}

// What a document list's reading of the file raises.
QString loadFailure(const QByteArray& fileBytes) {
    TTulkNFe component;
    try {
        // The boolean result is dropped, so a load that returns false without raising also ends as
        // "read". This helper tells exceptions apart, nothing else.
        component.NotasFiscais().LoadFromString(codec::fromAnsi(fileBytes));
    } catch (const Exception& e) {
        return QString::fromUtf8(e.className()) + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("read");
}

// Names resolve in two places: readFixture looks in this test directory's documents, readShared in
// the shared test data.
Loaded readFixture(const QString& name) { return read(fixture(name)); }
Loaded readShared(const QString& name) {
    return read(testsupport::testDataFile(QStringLiteral("nfe/documents/") + name));
}

// Every property of a model as "path=value" lines, for whole-model comparisons.
class Flattener : public ModelVisitor {
public:
    QStringList lines;
    void text(const PropertyInfo& p, const QString& v) override { add(p, v); }
    void int32(const PropertyInfo& p, int32_t v) override { add(p, QString::number(v)); }
    void fixed4(const PropertyInfo& p, Currency v) override { add(p, v.toText()); }
    // Seventeen significant digits are enough to tell any two different doubles apart, so two
    // readings that differ in the last bit give different lines. The same holds for dates below.
    void real(const PropertyInfo& p, double v) override { add(p, QString::number(v, 'g', 17)); }
    void dateTime(const PropertyInfo& p, TDateTime v) override { add(p, QString::number(v, 'g', 17)); }
    void bytes(const PropertyInfo& p, const QByteArray& v) override { add(p, QString::fromLatin1(v.toHex())); }
    void enumeration(const PropertyInfo& p, int v) override { add(p, p.enumInfo->identifier(v)); }
    // Groups, lists and items add one name to path_ on the way in and the matching end call
    // removes it. A begin without its end would shift the path of the properties after it.
    bool beginGroup(const PropertyInfo& p, const ModelObject&) override { return push(p.name); }
    void endGroup(const PropertyInfo&, const ModelObject&) override { path_.removeLast(); }
    bool beginList(const PropertyInfo& p, const ModelCollectionBase&) override { return push(p.name); }
    void endList(const PropertyInfo&, const ModelCollectionBase&) override { path_.removeLast(); }
    bool beginItem(const ModelCollectionBase&, int i, const ModelObject&) override { return push(QString::number(i)); }
    void endItem(const ModelCollectionBase&, int, const ModelObject&) override { path_.removeLast(); }

private:
    bool push(const QString& name) {
        path_.append(name);
        return true;
    }
    void add(const PropertyInfo& p, const QString& v) {
        // With "Det" and "0" on the path, a property cProd holding A gives "Det.0.cProd=A". On the
        // top level the path is empty and the line begins with a dot, the same way in both models
        // compared.
        lines.append(path_.join(QLatin1Char('.')) + QLatin1Char('.') + QLatin1String(p.name) + QLatin1Char('=') + v);
    }
    QStringList path_;
};

QStringList flatten(const TNFe& nfe) {
    Flattener f;
    nfe.VisitProperties(f);
    return f.lines;
}

// Gives "read" on success, or the exception as text. Passing a model lets the caller see what had
// been stored before the exception; without one, a local model is filled and dropped. The text
// goes to the reader directly, without the document list's handling.
QString failure(const QByteArray& text, TNFe* into = nullptr) {
    TNFe own;
    TNFeR reader(into ? *into : own);
    // Set before LerXml, which takes its whole input from here.
    reader.Leitor.Arquivo = text;
    try {
        reader.LerXml();
    } catch (const Exception& e) {
        return QString::fromUtf8(e.className()) + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("read");
}

// The value of a date that was not read; TDateTime is a floating-point number of days.
const TDateTime kNoDate = 0;

}  // namespace

TEST(TNFeR, Reads400NfceWhoseWrapperSays310) {
    const auto nfe = readShared("nfce-4.00-production.xml");
    EXPECT_DOUBLE_EQ(nfe->infNFe.Versao(), 4.0);
    EXPECT_EQ(nfe->infNFe.ID, "NFe41170410422724000187650010000000071000012588");
    // The element's leading zeros are lost in the integer. The same code stands in the key above
    // as 00001258, just before the final check digit.
    EXPECT_EQ(nfe->Ide.cNF, 1258);
    EXPECT_EQ(nfe->Ide.modelo, 65);
    EXPECT_DOUBLE_EQ(nfe->Ide.dEmi, EncodeDateTime(2017, 4, 27, 13, 25, 44, 0));  // offset ignored
    EXPECT_EQ(nfe->Ide.tpImp, tiNFCe);
    EXPECT_EQ(nfe->Emit.xNome, QString::fromUtf8("Lumer Informática Serviços Digitais LTDA"));
    EXPECT_EQ(nfe->Emit.CRT, crtSimplesNacional);

    ASSERT_EQ(nfe->Det.Count(), 3);
    // The model numbers items from 1 while the list is indexed from 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nfe->Det[i].Prod.nItem, i + 1);
    const TProd& p1 = nfe->Det[0].Prod;
    EXPECT_DOUBLE_EQ(p1.vUnCom, 9.9011111);  // unit prices keep every digit
    // fromScaled counts ten-thousandths, so 110020 is a quantity of 11.0020 and the 99000 below is
    // 9.90. Unit prices are doubles instead, because four decimals would cut 9.9011111 to 9.9011.
    EXPECT_EQ(nfe->Det[2].Prod.qCom, Currency::fromScaled(110020));
    EXPECT_EQ(nfe->Det[1].Prod.vUnCom, 9.90111111);
    EXPECT_EQ(p1.vProd, Currency::fromScaled(99000));
    EXPECT_EQ(p1.IndTot, itSomaTotalNFe);
    // An ICMSSN102 sub-group: CSOSN read, CST the conversion of empty text.
    EXPECT_EQ(nfe->Det[0].Imposto.ICMS.CSOSN, csosn102);
    EXPECT_EQ(nfe->Det[0].Imposto.ICMS.CST, cst00);
    EXPECT_EQ(nfe->Det[0].Imposto.PIS.CST, pis07);

    ASSERT_EQ(nfe->pag.Count(), 1);
    EXPECT_EQ(nfe->pag[0].vPag, Currency::fromScaled(9400));
    EXPECT_EQ(nfe->pag[0].indPag, ipVista);
    EXPECT_EQ(nfe->pag.vTroco, Currency());
    EXPECT_EQ(nfe->Total.ICMSTot.vNF, Currency::fromScaled(99000));
    EXPECT_EQ(nfe->Transp.modFrete, mfSemFrete);

    EXPECT_TRUE(nfe->infNFeSupl.qrCode.startsWith("http://www.dfeportal.fazenda.pr.gov.br/"));
    EXPECT_TRUE(nfe->infNFeSupl.qrCode.endsWith("cHashQRCode=58AD28AB7ABF1E610486F4077B1D6064BF64BB39"));
    EXPECT_EQ(nfe->infNFeSupl.urlChave, "www.notamspremiada.ms.gov.br/consulta");
    // The signature refers to the signed element by "#" and its Id, so this must equal infNFe.ID
    // with "#" in front.
    EXPECT_EQ(nfe->signature.URI, "#NFe41170410422724000187650010000000071000012588");
    EXPECT_EQ(nfe->signature.DigestValue, "d+G8eKmX3NIGzIhbdGS5CLMisG4=");
    EXPECT_EQ(nfe->procNFe.cStat, 100);
    EXPECT_EQ(nfe->procNFe.tpAmb, taProducao);
    EXPECT_EQ(nfe->procNFe.nProt, "141170488039743");
    EXPECT_DOUBLE_EQ(nfe->procNFe.dhRecbto, EncodeDateTime(2017, 4, 27, 13, 25, 46, 0));
}

TEST(TNFeR, Layout310TakesPaymentsFromThePagElements) {
    const auto shared = readShared("nfce-3.10-homologation.xml");
    EXPECT_DOUBLE_EQ(shared->infNFe.Versao(), 3.1);
    // In this layout a payment is a pag element of its own, whereas 4.00 groups detPag elements
    // inside a single pag.
    ASSERT_EQ(shared->pag.Count(), 1);
    EXPECT_EQ(shared->pag[0].tPag, fpDinheiro);
    // fromInt takes whole units: 1500 here is 1500.00, not 0.15 as it would be through fromScaled.
    EXPECT_EQ(shared->pag[0].vPag, Currency::fromInt(1500));
    EXPECT_EQ(shared->infNFeSupl.urlChave, "");
    // Without dest: not a taxpayer, default country kept.
    EXPECT_EQ(shared->Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(shared->Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(shared->Dest.EnderDest.xPais, "BRASIL");

    const auto card = readFixture("nfce-3.10-cartao.xml");
    // -2 is what the model holds for a code written as zero; it is not a number found in the
    // document.
    EXPECT_EQ(card->Ide.cNF, -2);  // cNF 0
    ASSERT_EQ(card->pag.Count(), 3);
    EXPECT_EQ(card->pag.vTroco, Currency());
    EXPECT_EQ(card->pag[0].tPag, fpCartaoCredito);
    EXPECT_EQ(card->pag[0].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(card->pag[0].tBand, bcVisa);
    EXPECT_EQ(card->pag[0].CNPJ, "01425787000104");
    EXPECT_EQ(card->pag[0].cAut, "123456");
    EXPECT_EQ(card->pag[1].tPag, fpCartaoDebito);
    // The second card payment says nothing about integration and gets tiNaoInformado; the value of
    // the first payment must not carry over.
    EXPECT_EQ(card->pag[1].tpIntegra, tiNaoInformado);
    EXPECT_EQ(card->pag[1].tBand, bcElo);
    EXPECT_EQ(card->pag[1].vPag, Currency::fromInt(400));
    EXPECT_EQ(card->pag[2].tPag, fpDinheiro);
    // The cash payment comes after two card payments and must not keep an authorization code from
    // them.
    EXPECT_EQ(card->pag[2].cAut, "");
}

TEST(TNFeR, Layout200ReadsDatesApartAndNoPayments) {
    const auto nfe = readFixture("nfe-2.00.xml");
    EXPECT_DOUBLE_EQ(nfe->infNFe.Versao(), 2.0);
    EXPECT_EQ(nfe->pag.Count(), 0);  // although the text has a pag element
    // Issue and exit are plain dates here, and the exit time is a field of its own. Hence
    // EncodeDate and EncodeTime apart, where the later layouts give one combined value.
    EXPECT_DOUBLE_EQ(nfe->Ide.dEmi, EncodeDate(2012, 5, 14));
    EXPECT_DOUBLE_EQ(nfe->Ide.dSaiEnt, EncodeDate(2012, 5, 15));
    EXPECT_DOUBLE_EQ(nfe->Ide.hSaiEnt, EncodeTime(8, 30, 15, 0));
    EXPECT_EQ(nfe->Ide.indPag, ipPrazo);
    EXPECT_EQ(nfe->Ide.tpNF, tnEntrada);
    EXPECT_EQ(nfe->Ide.finNFe, fnDevolucao);
    // Fields of later layouts are not read.
    EXPECT_EQ(nfe->Dest.idEstrangeiro, "");
    EXPECT_EQ(nfe->Dest.IM, "");
    EXPECT_EQ(nfe->Dest.indIEDest, inContribuinte);
    EXPECT_EQ(nfe->Dest.IE, "ISENTO");
    EXPECT_EQ(nfe->Dest.Email, "cliente@example.com");
    EXPECT_DOUBLE_EQ(nfe->Total.ISSQNtot.dCompet, kNoDate);
    EXPECT_EQ(nfe->Total.ISSQNtot.cRegTrib, RTISSMicroempresaMunicipal);  // the starting value
    EXPECT_EQ(nfe->Total.ISSQNtot.vServ, Currency::fromInt(1));
    // A missing or zero country reads as Brazil.
    EXPECT_EQ(nfe->Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe->Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe->Emit.CRT, crtRegimeNormal);

    const TProd& p = nfe->Det[0].Prod;
    // 31235 ten-thousandths are 3.1235. A quantity rounded to two decimals would give 31200 or
    // 31300 and fail here.
    EXPECT_EQ(p.qCom, Currency::fromScaled(31235));  // four decimals kept
    EXPECT_DOUBLE_EQ(p.vUnCom, 33.3333333333);
    EXPECT_EQ(p.indEscala, ieNenhum);                // 4.00 only
    EXPECT_EQ(nfe->Det[0].Imposto.IPI.CST, ipi53);
    EXPECT_EQ(nfe->Det[0].Imposto.ICMS.CST, cst00);
    EXPECT_EQ(nfe->Det[0].Imposto.ICMS.orig, oeEstrangeiraImportacaoDireta);
    // 79100 is 7.91, and the 1041200 of the invoice total further down is 104.12.
    EXPECT_EQ(nfe->Det[0].Imposto.COFINS.vCOFINS, Currency::fromScaled(79100));

    ASSERT_EQ(nfe->Cobr.Dup.Count(), 2);
    EXPECT_EQ(nfe->Cobr.Dup[1].nDup, "1234/2");
    EXPECT_DOUBLE_EQ(nfe->Cobr.Dup[1].dVenc, EncodeDate(2012, 7, 14));
    EXPECT_EQ(nfe->Cobr.Fat.vLiq, Currency::fromScaled(1041200));
}

TEST(TNFeR, ReadsAnOfflineContingencyNfce) {
    const auto nfe = readFixture("nfce-4.00-offline.xml");
    EXPECT_EQ(nfe->Ide.tpEmis, teOffLine);
    // The Id is "NFe" and then the key. Before the emission type the key has 2 digits of state, 4
    // of year and month, 14 of CNPJ, 2 of model, 3 of series and 9 of number, 34 in all. Index 3 +
    // 34 is therefore the emission type, and 9 agrees with teOffLine.
    EXPECT_EQ(nfe->infNFe.ID.mid(3 + 34, 1), "9");
    EXPECT_DOUBLE_EQ(nfe->Ide.dhCont, EncodeDateTime(2017, 4, 27, 13, 20, 0, 0));
    EXPECT_EQ(nfe->Ide.xJust, "SEM COMUNICACAO COM A SEFAZ AUTORIZADORA");
    // In 4.00 the payment indication belongs to the payments, so the one in Ide stays at ipNenhum
    // while pag[0] below has ipVista.
    EXPECT_EQ(nfe->Ide.indPag, ipNenhum);
    EXPECT_EQ(nfe->Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe->Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(nfe->Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe->Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_DOUBLE_EQ(nfe->Det[0].Prod.vUnCom, 9.9011111111);
    ASSERT_EQ(nfe->pag.Count(), 2);
    // 1000 ten-thousandths are a change of 0.10.
    EXPECT_EQ(nfe->pag.vTroco, Currency::fromScaled(1000));
    EXPECT_EQ(nfe->pag[0].indPag, ipVista);
    // The second payment must show ipNenhum and not the ipVista of the payment before it.
    EXPECT_EQ(nfe->pag[1].indPag, ipNenhum);
    EXPECT_EQ(nfe->pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(nfe->pag[1].tpIntegra, tiPagIntegrado);
    EXPECT_EQ(nfe->pag[1].tBand, bcMasterCard);
    EXPECT_EQ(nfe->pag[1].cAut, "A1B2C3");
    // The code must begin with the address itself: the CDATA wrapper is removed on reading, and
    // its name must not appear anywhere in the value.
    EXPECT_TRUE(nfe->infNFeSupl.qrCode.startsWith("http://www.fazenda.pr.gov.br/nfce/qrcode?p=4117"));
    EXPECT_FALSE(nfe->infNFeSupl.qrCode.contains("CDATA"));
}

TEST(TNFeR, LineEndingsAndByteOrderMarkDoNotChangeTheReading) {
    // The temporary Loaded lives until the end of the statement, and flatten returns copies of the
    // values, so the lines stay valid after the model is gone. The comparison covers the order of
    // the lines as well as their values.
    const QStringList plain = flatten(*readFixture("nfce-4.00-offline.xml"));
    EXPECT_EQ(flatten(*readFixture("nfce-4.00-crlf.xml")), plain);
    EXPECT_EQ(flatten(*readFixture("nfce-4.00-bom.xml")), plain);
}

TEST(TNFeR, AccentsAndEntitiesArriveDecoded) {
    const auto acc = readFixture("nfce-4.00-acentos.xml");
    // Expected texts are UTF-8 in this source, where "Á" takes two bytes, so they go through
    // fromUtf8 before being compared with the decoded model text.
    EXPECT_EQ(acc->Dest.xNome, QString::fromUtf8("ÁLVARO ÍCARO ÝGOR ÇÃO"));
    EXPECT_EQ(acc->Det[1].Prod.xProd, QString::fromUtf8("MOUSE ÓPTICO SEM FIO ÚNICO"));
    EXPECT_EQ(acc->Emit.EnderEmit.xMun, QString::fromUtf8("Assaí"));

    const auto ent = readFixture("nfce-4.00-entidades.xml");
    // Markup characters in the result show that entities are decoded after the element has been
    // cut out. Decoded earlier, "<LTDA>" would look like a tag.
    EXPECT_EQ(ent->Dest.xNome, QString::fromUtf8("TOM & JERRY <LTDA> \"ME\" D'ÁVILA"));
    EXPECT_EQ(ent->Det[1].Prod.xProd, QString::fromUtf8("Mouse óptico <USB>"));
    EXPECT_EQ(ent->InfAdic.infCpl, QString::fromUtf8("Café & pão"));
}

TEST(TNFeR, MissingIdOrVersaoFails) {
    EXPECT_EQ(loadFailure(fixture("nfce-invalida-sem-id.xml")), "Exception: Não encontrei o atributo: Id");
    // An Id that is just the prefix "NFe", with no key after it, is refused with the same message
    // as an absent one.
    EXPECT_EQ(failure("<NFe><infNFe Id=\"NFe\" versao=\"4.00\"><ide/></infNFe></NFe>"),
              "Exception: Não encontrei o atributo: Id");
    EXPECT_EQ(loadFailure(fixture("nfce-invalida-versao.xml")), "Exception: Não encontrei o atributo: versao");
    TNFe nfe;
    // A versao that is not a number is reported as missing, not as a conversion error.
    EXPECT_EQ(failure("<NFe><infNFe Id=\"NFe41\" versao=\"x.10\"></infNFe></NFe>", &nfe),
              "Exception: Não encontrei o atributo: versao");
    // The Id is stored before the version is checked, so it stays in the model although reading
    // failed.
    EXPECT_EQ(nfe.infNFe.ID, "NFe41");
    EXPECT_EQ(failure("<NFe><infNFe Id=\"NFe1\"><ide/></infNFe></NFe>"),
              "Exception: Não encontrei o atributo: versao");
    // A version written with a comma is a number.
    EXPECT_EQ(failure("<NFe><infNFe Id=\"NFe1\" versao=\"3,10\"></infNFe></NFe>"), "read");
}

TEST(TNFeR, MalformedValuesFailKeepingWhatWasRead) {
    // Ends inside an open ide, so the cases below supply the closing tags themselves. It is a
    // complete and valid start, which leaves the appended part as the cause of a failure.
    const QByteArray head = "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><ide><cUF>41</cUF>";
    TNFe nfe;
    // The first 15 characters are the 13 of "EConvertError" plus a colon and a blank. The wording
    // after them is left open.
    EXPECT_EQ(failure(head + "<dhEmi>2017-13-01T00:00:00</dhEmi></ide></infNFe></NFe>", &nfe).left(15),
              "EConvertError: ");
    // cUF stands before the bad date and was already stored: an exception does not undo the fields
    // read up to it.
    EXPECT_EQ(nfe.Ide.cUF, 41);
    // The item number must convert even though items are numbered by position; "x1" stops the
    // reading.
    EXPECT_EQ(failure(head + "</ide><det nItem=\"x1\"><prod/></det><total/></infNFe></NFe>").left(15),
              "EConvertError: ");
    // A retTransp with just vServ raises, while one that has CFOP and cMunFG reads without error
    // in the entity test further down.
    EXPECT_EQ(failure(head + "</ide><transp><retTransp><vServ>1</vServ></retTransp></transp></infNFe></NFe>")
                  .left(15),
              "EConvertError: ");
    // An empty dia attribute raises instead of reading as 0, unlike an empty integer element.
    EXPECT_EQ(failure(head + "</ide><cana><forDia dia=\"\"><qtde>1</qtde></forDia></cana></infNFe></NFe>").left(15),
              "EConvertError: ");
    EXPECT_EQ(failure(head + "</ide><dest><xNome>a&#xG1;</xNome></dest></infNFe></NFe>").left(15),
              "EConvertError: ");
}

TEST(TNFeR, ItemsAreNumberedByPosition) {
    // The numbers 5, 7 and 8 neither start at 1 nor follow one another, and line breaks stand
    // between and inside the items, so neither the written numbers nor the layout can pass for the
    // position.
    const QByteArray doc =
        "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\">\r\n"
        "<det nItem=\"5\">\r\n<prod><cProd>A</cProd></prod><imposto><vTotTrib>1.00</vTotTrib></imposto></det>\r\n"
        "<det nItem=\"7\"><prod><cProd>B</cProd><NVE>X</NVE></prod><infAdProd>obs</infAdProd></det>\r\n"
        "<det nItem=\"8\"><imposto/></det>\r\n"
        "<total><ICMSTot><vNF>3.00</vNF></ICMSTot></total></infNFe></NFe>";
    TNFe nfe;
    TNFeR reader(nfe);
    reader.Leitor.Arquivo = doc;
    ASSERT_TRUE(reader.LerXml());
    ASSERT_EQ(nfe.Det.Count(), 3);
    // The first item was written as 5 and is stored as 1.
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    EXPECT_EQ(nfe.Det[0].Imposto.vTotTrib, Currency::fromInt(1));
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
    EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");
    EXPECT_EQ(nfe.Det[1].infAdProd, "obs");
    EXPECT_EQ(nfe.Det[1].Prod.NVE.Count(), 1);
    // An item without prod reads empty, and takes nothing from the item before it.
    EXPECT_EQ(nfe.Det[2].Prod.nItem, 3);
    EXPECT_EQ(nfe.Det[2].Prod.cProd, "");
    EXPECT_EQ(nfe.Det[2].Prod.NVE.Count(), 0);
    // The totals come after the last item, so a right value here shows that the search returned
    // from the item to the whole document.
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency::fromInt(3));
    // After reading, the reader holds the whole document again.
    EXPECT_EQ(reader.Leitor.Arquivo, doc);

    // Reading again into the same model clears its lists first.
    TNFeR again(nfe);
    again.Leitor.Arquivo = doc;
    again.LerXml();
    // Without clearing, the second pass would append three more items and the count would be 6.
    EXPECT_EQ(nfe.Det.Count(), 3);
}

TEST(TNFeR, AnItemNumberWrittenOutsideTheSchemaStillReadsItsOwnElement) {
    // Found by its number written afresh ("2", "3"), such an item would read the item before it.
    for (const char* segundo : {"+2", "03"}) {
        SCOPED_TRACE(segundo);
        const QByteArray doc = QByteArray("<NFe><infNFe Id=\"NFe1\" versao=\"4.00\">") +
                               "<det nItem=\"1\"><prod><cProd>A</cProd><qCom>1.0000</qCom></prod>"
                               "<imposto><vTotTrib>1.00</vTotTrib></imposto></det>"
                               "<det nItem=\"" + segundo + "\"><prod><cProd>B</cProd></prod><imposto/></det>"
                               "<total/></infNFe></NFe>";
        TNFe nfe;
        ASSERT_EQ(failure(doc, &nfe), "read");
        ASSERT_EQ(nfe.Det.Count(), 2);
        // "03" is the second element, so it becomes 2: the position counts, not the number
        // written.
        EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
        EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");
        // The first item has a quantity of 1.0000 and a tax of 1.00 and the second has neither.
        // Zeros here prove that nothing was read from the first item's element.
        EXPECT_EQ(nfe.Det[1].Prod.qCom, Currency());
        EXPECT_EQ(nfe.Det[1].Imposto.vTotTrib, Currency());
    }
}

TEST(TNFeR, AmountsBeyondTheFixedPointRangeFail) {
    const QByteArray head = "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"1\"><prod>";
    // A Currency is a 64-bit count of ten-thousandths, so its largest value is
    // 922337203685477.5807. The last text, 922337203685478, is the first whole amount beyond that;
    // the others are far outside, one of them negative.
    for (const char* valor : {"99999999999999999999", "1e300", "-1e300", "922337203685478"}) {
        SCOPED_TRACE(valor);
        // The message quotes the value as written, not as the number it reads as.
        const QString mensagem = QStringLiteral("EConvertError: '%1' não é um valor monetário válido").arg(valor);
        // The quantity is written with blanks around it, yet the message quotes it without them.
        // The next check sends the same text through a total, so both places must report it alike.
        EXPECT_EQ(failure(head + "<qCom> " + valor + " </qCom></prod></det><total/></infNFe></NFe>"), mensagem);
        EXPECT_EQ(failure(head + "</prod></det><total><ICMSTot><vNF>" + valor + "</vNF></ICMSTot></total></infNFe></NFe>"),
                  mensagem);
    }
    TNFe nfe;
    // The largest whole amount that fits, next to the refused ...478 above, and an exponent form,
    // which is accepted while its value stays in range.
    ASSERT_EQ(failure(head + "<qCom>922337203685477</qCom><vProd>-1e14</vProd></prod></det><total/></infNFe></NFe>", &nfe),
              "read");
    EXPECT_EQ(nfe.Det[0].Prod.qCom, Currency::fromInt(922337203685477));
    EXPECT_EQ(nfe.Det[0].Prod.vProd, Currency::fromInt(-100000000000000));
}

TEST(TNFeR, ReadsEveryOccurrenceOfLargeRepeatedGroups) {
    // As many volumes as the layout allows, and thousands of observations and payments.
    QByteArray vol, obs, pag;
    // Values differ from one volume to the next, so a read that lands on the wrong occurrence
    // shows up. Two lacres in each volume also force a nested search between two steps of the
    // outer one.
    for (int i = 1; i <= 5000; ++i)
        vol += "<vol><qVol>" + QByteArray::number(i) + "</qVol><nVol>V" + QByteArray::number(i) +
               "</nVol><pesoL>" + QByteArray::number(i) + ".125</pesoL><lacres><nLacre>L" + QByteArray::number(i) +
               "</nLacre></lacres><lacres><nLacre>M</nLacre></lacres></vol>";
    for (int i = 1; i <= 4000; ++i) {
        obs += "<obsCont xCampo=\"c" + QByteArray::number(i) + "\"><xTexto>t" + QByteArray::number(i) +
               "</xTexto></obsCont>";
        pag += "<detPag><tPag>01</tPag><vPag>" + QByteArray::number(i) + ".00</vPag></detPag>";
    }
    TNFe nfe;
    ASSERT_EQ(failure("<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><total/><transp><modFrete>9</modFrete>" + vol +
                          "</transp><pag>" + pag + "<vTroco>1.00</vTroco></pag><infAdic>" + obs +
                          "</infAdic></infNFe></NFe>",
                      &nfe),
              "read");
    ASSERT_EQ(nfe.Transp.Vol.Count(), 5000);
    // First, second, middle and last: a skip that loses or repeats an occurrence shows at one of
    // them. The loop counts from 1 like the document, hence i - 1 as the index.
    for (int i : {1, 2, 2500, 5000}) {
        const TVolCollectionItem& v = nfe.Transp.Vol[i - 1];
        EXPECT_EQ(v.qVol, i);
        EXPECT_EQ(v.nVol, QStringLiteral("V%1").arg(i));
        // For i = 2 the document says 2.125, which is 2 * 10000 + 1250 = 21250 ten-thousandths.
        EXPECT_EQ(v.pesoL, Currency::fromScaled(int64_t(i) * 10000 + 1250));
        // Exactly two: seals of the next volume must not be counted in this one.
        ASSERT_EQ(v.Lacres.Count(), 2);
        EXPECT_EQ(v.Lacres[0].nLacre, QStringLiteral("L%1").arg(i));
    }
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 4000);
    EXPECT_EQ(nfe.InfAdic.obsCont[3999].xCampo, "c4000");
    EXPECT_EQ(nfe.InfAdic.obsCont[3999].xTexto, "t4000");
    ASSERT_EQ(nfe.pag.Count(), 4000);
    EXPECT_EQ(nfe.pag[3999].vPag, Currency::fromInt(4000));
    // The change comes after the 4000 payments in the same pag element and must still be found
    // there once they have been read.
    EXPECT_EQ(nfe.pag.vTroco, Currency::fromInt(1));
}

TEST(TNFeR, EveryTextFieldDecodesItsEntitiesOnItsOwn) {
    // Read as the document list reads it: the apostrophe's entity, decoded over the whole text,
    // would close the single-quoted attribute.
    const auto nfe = read(
        "<NFe><infNFe Id='NFe1' versao='4.00'><ide><NFref><refNFe>4117&#x30;4&amp;</refNFe></NFref>"
        "<NFref><refNF><AAMM>17&#x30;4</AAMM><CNPJ>1&#x30;</CNPJ></refNF></NFref>"
        "<NFref><refNFP><AAMM>&#x31;8</AAMM><IE>I&amp;E</IE></refNFP></NFref>"
        "<NFref><refCTe>&#x43;Te</refCTe></NFref></ide>"
        "<det nItem='1'><prod><CFOP>&#x35;102</CFOP><comb><CODIF>&#x39;</CODIF></comb></prod></det>"
        "<total/><transp><retTransp><CFOP>5&#x33;53</CFOP><cMunFG>1</cMunFG></retTransp></transp>"
        "<infAdic><obsCont xCampo='Cliente d&apos;Avila &quot;X&quot;'><xTexto>d&apos;Avila</xTexto></obsCont>"
        "</infAdic></infNFe></NFe>");
    ASSERT_EQ(nfe->Ide.NFref.Count(), 4);
    // &#x30; is the digit 0 and &amp; an ampersand, so "4117&#x30;4&amp;" becomes "411704&". The
    // other fields work alike: &#x35;102 is 5102 and 5&#x33;53 is 5353.
    EXPECT_EQ(nfe->Ide.NFref[0].refNFe, "411704&");
    EXPECT_EQ(nfe->Ide.NFref[1].RefNF.AAMM, "1704");
    EXPECT_EQ(nfe->Ide.NFref[1].RefNF.CNPJ, "10");
    EXPECT_EQ(nfe->Ide.NFref[2].RefNFP.AAMM, "18");
    EXPECT_EQ(nfe->Ide.NFref[2].RefNFP.IE, "I&E");
    EXPECT_EQ(nfe->Ide.NFref[3].refCTe, "CTe");
    EXPECT_EQ(nfe->Det[0].Prod.CFOP, "5102");
    EXPECT_EQ(nfe->Det[0].Prod.comb.CODIF, "9");
    EXPECT_EQ(nfe->Transp.retTransp.CFOP, "5353");
    ASSERT_EQ(nfe->InfAdic.obsCont.Count(), 1);
    // The attribute is cut out between its single quotes first and decoded afterwards, so the
    // apostrophe and the double quotes of the value survive.
    EXPECT_EQ(nfe->InfAdic.obsCont[0].xCampo, "Cliente d'Avila \"X\"");
    EXPECT_EQ(nfe->InfAdic.obsCont[0].xTexto, "d'Avila");
}

TEST(TNFeR, AbsentGroupsKeepTheirValuesAndPlainQrCodesStay) {
    TNFe nfe;
    // Filled in advance to see what reading does to old contents: the text below has neither emit
    // nor pag, and the two are treated differently.
    nfe.Emit.xNome = QStringLiteral("antes");
    nfe.pag.Add();
    TNFeR reader(nfe);
    reader.Leitor.Arquivo =
        "<NFe><infNFe Id='NFe1' versao='3.10'><ide><cNF>7</cNF></ide></infNFe>"
        "<infNFeSupl><qrCode>http://x?p=1&amp;q=2</qrCode></infNFeSupl></NFe>";
    reader.LerXml();
    // A group missing from the document is left alone, so a model used twice can keep data of an
    // earlier document in its groups, whereas its payment list is emptied.
    EXPECT_EQ(nfe.Emit.xNome, "antes");
    EXPECT_EQ(nfe.Ide.cNF, 7);
    EXPECT_EQ(nfe.pag.Count(), 0);  // 3.10 clears the payments even without any
    // A code written without CDATA has its &amp; decoded like other text.
    EXPECT_EQ(nfe.infNFeSupl.qrCode, "http://x?p=1&q=2");
}

TEST(TNFeR, ReadsTheRareGroups) {
    const auto nfe = readFixture("nfe-4.00-raros.xml");
    const TIde& ide = nfe->Ide;
    // The five references are of different kinds: NF-e, paper invoice, producer's invoice, CT-e
    // and ECF receipt. The order in the list is that of the document, and the kind shows in which
    // field or sub-object is filled.
    ASSERT_EQ(ide.NFref.Count(), 5);
    EXPECT_EQ(ide.NFref[0].refNFe, "43180906929383000163550010000000261000010301");
    EXPECT_EQ(ide.NFref[1].RefNF.CNPJ, "58716523000119");
    EXPECT_EQ(ide.NFref[1].RefNF.modelo, 1);
    EXPECT_EQ(ide.NFref[1].RefNF.AAMM, "1805");
    EXPECT_EQ(ide.NFref[1].RefNF.nNF, 345);
    EXPECT_EQ(ide.NFref[1].RefECF.modelo, ECFModRefVazio);  // "01" is no ECF model
    EXPECT_EQ(ide.NFref[2].RefNFP.CNPJCPF, "12345678909");
    EXPECT_EQ(ide.NFref[2].RefNFP.modelo, "4");
    EXPECT_EQ(ide.NFref[2].RefNFP.IE, "ISENTO");
    EXPECT_EQ(ide.NFref[3].refCTe, "43180906929383000163570010000000261000010306");
    // The CT-e reference follows a producer's invoice and must not inherit its model "4".
    EXPECT_EQ(ide.NFref[3].RefNFP.modelo, "");
    EXPECT_EQ(ide.NFref[4].RefECF.modelo, ECFModRef2D);
    // Kept as text with its leading zeros, unlike the invoice number above, which is an integer.
    EXPECT_EQ(ide.NFref[4].RefECF.nCOO, "000345");
    EXPECT_EQ(ide.procEmi, peContribuinteAplicativoFisco);
    EXPECT_EQ(ide.indPres, pcOutros);
    EXPECT_EQ(ide.idDest, doInterestadual);

    EXPECT_EQ(nfe->Emit.IEST, "123456789");
    EXPECT_EQ(nfe->Avulsa.xOrgao, "SECRETARIA DA FAZENDA");
    EXPECT_EQ(nfe->Avulsa.vDAR, Currency::fromScaled(123400));
    EXPECT_DOUBLE_EQ(nfe->Avulsa.dPag, EncodeDate(2018, 9, 25));
    EXPECT_EQ(nfe->Dest.ISUF, "123456789");
    EXPECT_EQ(nfe->Dest.Email, "dest@example.com");
    EXPECT_EQ(nfe->Retirada.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe->Retirada.xCpl, "FUNDOS");
    EXPECT_EQ(nfe->Entrega.cMun, 3550308);
    ASSERT_EQ(nfe->autXML.Count(), 2);
    EXPECT_EQ(nfe->autXML[1].CNPJCPF, "98765432100");

    ASSERT_EQ(nfe->Det.Count(), 5);
    const TDetCollectionItem& d1 = nfe->Det[0];
    // Item 1 gathers the rare product groups, so a failure here points at a single group. Amounts
    // are ten-thousandths again: 44400 is 4.44, and the 15000 of the discount below is 1.50.
    EXPECT_EQ(d1.Prod.indEscala, ieNaoRelevante);
    EXPECT_EQ(d1.Prod.cBenef, "RS123456");
    EXPECT_EQ(d1.Prod.vOutro, Currency::fromScaled(44400));
    ASSERT_EQ(d1.Prod.NVE.Count(), 2);
    EXPECT_EQ(d1.Prod.NVE[1].NVE, "BB0002");
    ASSERT_EQ(d1.Prod.DI.Count(), 1);
    EXPECT_EQ(d1.Prod.DI[0].nDi, "1234567890");
    EXPECT_EQ(d1.Prod.DI[0].tpViaTransp, tvMaritima);
    EXPECT_EQ(d1.Prod.DI[0].tpIntermedio, tiContaOrdem);
    EXPECT_EQ(d1.Prod.DI[0].CNPJ, "58716523000119");
    ASSERT_EQ(d1.Prod.DI[0].adi.Count(), 2);
    EXPECT_EQ(d1.Prod.DI[0].adi[0].nSeqAdi, 1);
    EXPECT_EQ(d1.Prod.DI[0].adi[0].vDescDI, Currency::fromScaled(15000));
    EXPECT_EQ(d1.Prod.DI[0].adi[1].cFabricante, "FAB-2");
    ASSERT_EQ(d1.Prod.detExport.Count(), 2);
    EXPECT_EQ(d1.Prod.detExport[0].qExport, Currency::fromScaled(15000));
    // The second export entry has no nRE and must stay empty instead of taking the first one's.
    EXPECT_EQ(d1.Prod.detExport[1].nRE, "");
    EXPECT_EQ(d1.Prod.rastro[0].qLote, Currency::fromScaled(101250));
    EXPECT_EQ(d1.Prod.veicProd.tpOP, toFaturamentoDireto);
    EXPECT_EQ(d1.Prod.veicProd.Cilin, "1000");
    EXPECT_EQ(d1.Prod.veicProd.condVeic, cvSemiAcabado);
    EXPECT_EQ(d1.Prod.veicProd.tpRest, 1);
    EXPECT_EQ(d1.Imposto.ICMS.CST, cstPart10);
    EXPECT_EQ(d1.Imposto.ICMS.pBCOp, Currency::fromScaled(500000));
    EXPECT_EQ(d1.Imposto.IPI.CST, ipi50);
    EXPECT_EQ(d1.Imposto.IPI.qSelo, 3);
    EXPECT_EQ(d1.Imposto.II.vBc, Currency::fromInt(100));
    // 1234 is 0.1234: rates per unit use all four decimals, while the 500000 above is 50 percent.
    EXPECT_EQ(d1.Imposto.PIS.vAliqProd, Currency::fromScaled(1234));
    EXPECT_EQ(d1.Imposto.PISST.pPis, Currency::fromScaled(6500));
    EXPECT_EQ(d1.Imposto.COFINSST.vCOFINS, Currency::fromInt(3));
    EXPECT_EQ(d1.Imposto.ICMSUFDest.vICMSUFDest, Currency::fromInt(6));
    EXPECT_EQ(d1.pDevol, Currency::fromInt(50));
    EXPECT_EQ(d1.vIPIDevol, Currency::fromInt(5));
    EXPECT_EQ(d1.infAdProd, "VEICULO NOVO");

    const TDetCollectionItem& d2 = nfe->Det[1];
    EXPECT_EQ(d2.Imposto.ICMS.CST, cstRep60);
    EXPECT_EQ(d2.Imposto.ICMS.vICMSSTDest, Currency::fromScaled(36000));
    EXPECT_EQ(d2.Imposto.IPI.CST, ipi52);
    EXPECT_EQ(d2.Prod.med[0].vPMC, Currency::fromScaled(999900));
    EXPECT_EQ(nfe->Det[2].Prod.arma[0].tpArma, taUsoRestrito);
    EXPECT_EQ(nfe->Det[2].Imposto.ICMS.pDif, Currency::fromScaled(333333));
    const TComb& comb = nfe->Det[3].Prod.comb;
    EXPECT_EQ(comb.cProdANP, 320102001);
    EXPECT_EQ(comb.UFcons, "RS");
    EXPECT_EQ(comb.ICMSCons.UFcons, "RS");
    EXPECT_EQ(comb.CIDE.vCIDE, Currency::fromInt(10));
    EXPECT_EQ(comb.encerrante.nTanque, 3);
    // 11004560 is a pump reading of 1100.4560.
    EXPECT_EQ(comb.encerrante.vEncFin, Currency::fromScaled(11004560));
    EXPECT_EQ(nfe->Det[3].Imposto.ICMS.CSOSN, csosn900);
    EXPECT_EQ(nfe->Det[4].Prod.IndTot, itNaoSomaTotalNFe);
    EXPECT_EQ(nfe->Det[4].Imposto.ISSQN.indISS, iiIsencao);
    EXPECT_EQ(nfe->Det[4].Imposto.ISSQN.indIncentivo, iiNao);
    EXPECT_EQ(nfe->Det[4].Imposto.ISSQN.cListServ, "14.01");

    EXPECT_EQ(nfe->Total.ISSQNtot.cRegTrib, RTISSMEEPP);
    EXPECT_DOUBLE_EQ(nfe->Total.ISSQNtot.dCompet, EncodeDate(2018, 9, 1));
    EXPECT_EQ(nfe->Total.retTrib.vRetPrev, Currency::fromScaled(70700));
    EXPECT_EQ(nfe->Transp.modFrete, mfContaEmitente);
    EXPECT_EQ(nfe->Transp.Transporta.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe->Transp.retTransp.cMunFG, 4304606);
    EXPECT_EQ(nfe->Transp.retTransp.CFOP, "5353");
    EXPECT_EQ(nfe->Transp.veicTransp.placa, "ABC1D23");
    ASSERT_EQ(nfe->Transp.Reboque.Count(), 2);
    // The second trailer has no RNTC of its own; the first one's must not appear in it.
    EXPECT_EQ(nfe->Transp.Reboque[1].RNTC, "");
    ASSERT_EQ(nfe->Transp.Vol.Count(), 2);
    // The two seals belong to the first volume, and the second must have none, which checks that
    // the inner search stays within its own vol element.
    EXPECT_EQ(nfe->Transp.Vol[0].Lacres.Count(), 2);
    EXPECT_EQ(nfe->Transp.Vol[0].pesoB, Currency::fromScaled(112500));
    EXPECT_EQ(nfe->Transp.Vol[1].Lacres.Count(), 0);
    EXPECT_EQ(nfe->Cobr.Fat.nFat, "FAT-27");
    EXPECT_EQ(nfe->Cobr.Dup.Count(), 2);
    ASSERT_EQ(nfe->pag.Count(), 1);
    EXPECT_EQ(nfe->pag[0].tPag, fpBoletoBancario);
    EXPECT_EQ(nfe->pag[0].indPag, ipPrazo);
    ASSERT_EQ(nfe->InfAdic.obsCont.Count(), 2);
    EXPECT_EQ(nfe->InfAdic.obsCont[1].xCampo, "Vendedor");
    EXPECT_EQ(nfe->InfAdic.obsCont[1].xTexto, "JOAO");
    EXPECT_EQ(nfe->InfAdic.obsFisco[0].xCampo, "Regime");
    EXPECT_EQ(nfe->InfAdic.procRef[0].indProc, ipJusticaFederal);
    EXPECT_EQ(nfe->exporta.UFSaidaPais, "RS");
    EXPECT_EQ(nfe->exporta.UFembarq, "");
    EXPECT_EQ(nfe->compra.xCont, "CONT-9");
    ASSERT_EQ(nfe->cana.fordia.Count(), 2);
    EXPECT_EQ(nfe->cana.fordia[1].dia, 2);
    // 101235 is 10.1235, a daily quantity cut to four decimals by its type. The general total
    // below is a double and keeps ten.
    EXPECT_EQ(nfe->cana.fordia[0].qtde, Currency::fromScaled(101235));
    EXPECT_DOUBLE_EQ(nfe->cana.qTotGer, 130.6234567891);
    EXPECT_EQ(nfe->cana.deduc[0].xDed, "TAXA");
    EXPECT_EQ(nfe->cana.vLiqFor, Currency::fromInt(499));
}
