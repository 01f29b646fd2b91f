// nfce-tool dump against an independent reading of the same documents with libxml2.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QProcess>
#include <cmath>
#include <nlohmann/json.hpp>

#include "fiscal/codes/qznConversao.h"
#include "fiscal/codes/qznConversaoNFe.h"
#include "tests/support/TempDir.h"

namespace {

using Json = nlohmann::ordered_json;

// What one finished run of the tool leaves behind: its exit code and both output streams, kept
// apart so that a test can demand that one of them is empty.
struct ToolRun {
    int code;
    QByteArray out, err;
};

ToolRun dump(const QStringList& files) {
    QProcess p;
    // The path of the tool is a macro set by the build. The file names follow the word "dump", and
    // an empty list runs the command without any file.
    p.start(QStringLiteral(NFCE_TOOL), QStringList{"dump"} + files);
    // Waits up to 60 seconds for the tool to end; the exit code and the output are read after
    // that.
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// One document parsed by libxml2, queried by XPath with the layout's namespaces.
class Xml {
public:
    explicit Xml(const QByteArray& bytes) {
        // "nfe.xml" only names the document in parser messages, and XML_PARSE_NONET keeps the
        // parser from fetching anything over the network.
        doc_ = xmlReadMemory(bytes.constData(), int(bytes.size()), "nfe.xml", nullptr, XML_PARSE_NONET);
        ctx_ = xmlXPathNewContext(doc_);
        // XPath knows no default namespace: a name without a prefix would not match the elements
        // of the layout. The prefixes n and ds used in the check tables exist only through these
        // two calls, so they must be registered before the first query.
        xmlXPathRegisterNs(ctx_, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
        xmlXPathRegisterNs(ctx_, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    }
    ~Xml() {
        // The context refers to the document, so it is released first.
        xmlXPathFreeContext(ctx_);
        xmlFreeDoc(doc_);
    }
    // The text of the first node found; nothing when there is none.
    std::optional<std::string> text(const std::string& xpath) const {
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx_);
        std::optional<std::string> v;
        if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
            xmlChar* s = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
            // The content is copied into a string of its own before xmlFree releases the buffer.
            // Blanks and line breaks at both ends are removed. An element that is present but
            // empty gives an empty string, which is different from the missing value for no node.
            v = QByteArray(reinterpret_cast<const char*>(s)).trimmed().toStdString();
            xmlFree(s);
        }
        xmlXPathFreeObject(r);
        return v;
    }
    // Counts the nodes an expression finds; 0 when there are none or the expression could not be
    // evaluated.
    int count(const std::string& xpath) const {
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx_);
        const int n = r && r->nodesetval ? r->nodesetval->nodeNr : 0;
        xmlXPathFreeObject(r);
        return n;
    }

private:
    xmlDocPtr doc_;
    xmlXPathContextPtr ctx_;
};

// Tells compare how to bring the text from the XML and the value from the JSON into the same form.
enum Kind { Text, Number, DateTime, Date, Time };

// One pair of places that must hold the same value: an XPath in the document and a JSON pointer in
// the dump.
struct Check {
    const char* xpath;  // below the infNFe element unless it starts with "/"
    const char* json;   // below the document
    Kind kind;
};

// The table serves documents of different versions, because compare passes over a row whose XPath
// finds nothing. Where an element repeats, as dup does, the first one found is compared with entry
// 0 of the list.
const Check kChecks[] = {
    {"@Id", "/infNFe/ID", Text},
    {"@versao", "/infNFe/Versao", Number},
    {"n:ide/n:cUF", "/Ide/cUF", Number},
    {"n:ide/n:natOp", "/Ide/natOp", Text},
    {"n:ide/n:mod", "/Ide/modelo", Number},
    {"n:ide/n:serie", "/Ide/serie", Number},
    {"n:ide/n:nNF", "/Ide/nNF", Number},
    {"n:ide/n:cNF", "/Ide/cNF", Number},
    {"n:ide/n:dhEmi", "/Ide/dEmi", DateTime},
    {"n:ide/n:dhSaiEnt", "/Ide/dSaiEnt", DateTime},
    {"n:ide/n:cMunFG", "/Ide/cMunFG", Number},
    {"n:ide/n:cDV", "/Ide/cDV", Number},
    {"n:ide/n:verProc", "/Ide/verProc", Text},
    {"n:emit/n:CNPJ", "/Emit/CNPJCPF", Text},
    {"n:emit/n:xNome", "/Emit/xNome", Text},
    {"n:emit/n:xFant", "/Emit/xFant", Text},
    {"n:emit/n:IE", "/Emit/IE", Text},
    {"n:emit/n:IM", "/Emit/IM", Text},
    {"n:emit/n:CNAE", "/Emit/CNAE", Text},
    {"n:emit/n:enderEmit/n:xLgr", "/Emit/EnderEmit/xLgr", Text},
    {"n:emit/n:enderEmit/n:nro", "/Emit/EnderEmit/nro", Text},
    {"n:emit/n:enderEmit/n:xCpl", "/Emit/EnderEmit/xCpl", Text},
    {"n:emit/n:enderEmit/n:xBairro", "/Emit/EnderEmit/xBairro", Text},
    {"n:emit/n:enderEmit/n:cMun", "/Emit/EnderEmit/cMun", Number},
    {"n:emit/n:enderEmit/n:xMun", "/Emit/EnderEmit/xMun", Text},
    {"n:emit/n:enderEmit/n:UF", "/Emit/EnderEmit/UF", Text},
    {"n:emit/n:enderEmit/n:CEP", "/Emit/EnderEmit/CEP", Number},
    {"n:emit/n:enderEmit/n:cPais", "/Emit/EnderEmit/cPais", Number},
    {"n:emit/n:enderEmit/n:xPais", "/Emit/EnderEmit/xPais", Text},
    {"n:emit/n:enderEmit/n:fone", "/Emit/EnderEmit/fone", Text},
    {"n:dest/n:CNPJ", "/Dest/CNPJCPF", Text},
    {"n:dest/n:xNome", "/Dest/xNome", Text},
    {"n:dest/n:IE", "/Dest/IE", Text},
    {"n:dest/n:enderDest/n:xLgr", "/Dest/EnderDest/xLgr", Text},
    {"n:dest/n:enderDest/n:cMun", "/Dest/EnderDest/cMun", Number},
    {"n:dest/n:enderDest/n:xMun", "/Dest/EnderDest/xMun", Text},
    {"n:dest/n:enderDest/n:CEP", "/Dest/EnderDest/CEP", Number},
    {"n:total/n:ICMSTot/n:vBC", "/Total/ICMSTot/vBC", Number},
    {"n:total/n:ICMSTot/n:vICMS", "/Total/ICMSTot/vICMS", Number},
    {"n:total/n:ICMSTot/n:vICMSDeson", "/Total/ICMSTot/vICMSDeson", Number},
    {"n:total/n:ICMSTot/n:vFCP", "/Total/ICMSTot/vFCP", Number},
    {"n:total/n:ICMSTot/n:vBCST", "/Total/ICMSTot/vBCST", Number},
    {"n:total/n:ICMSTot/n:vST", "/Total/ICMSTot/vST", Number},
    {"n:total/n:ICMSTot/n:vProd", "/Total/ICMSTot/vProd", Number},
    {"n:total/n:ICMSTot/n:vFrete", "/Total/ICMSTot/vFrete", Number},
    {"n:total/n:ICMSTot/n:vDesc", "/Total/ICMSTot/vDesc", Number},
    {"n:total/n:ICMSTot/n:vIPI", "/Total/ICMSTot/vIPI", Number},
    {"n:total/n:ICMSTot/n:vPIS", "/Total/ICMSTot/vPIS", Number},
    {"n:total/n:ICMSTot/n:vCOFINS", "/Total/ICMSTot/vCOFINS", Number},
    {"n:total/n:ICMSTot/n:vOutro", "/Total/ICMSTot/vOutro", Number},
    {"n:total/n:ICMSTot/n:vNF", "/Total/ICMSTot/vNF", Number},
    {"n:total/n:ICMSTot/n:vTotTrib", "/Total/ICMSTot/vTotTrib", Number},
    {"n:cobr/n:fat/n:nFat", "/Cobr/Fat/nFat", Text},
    {"n:cobr/n:fat/n:vOrig", "/Cobr/Fat/vOrig", Number},
    {"n:cobr/n:fat/n:vLiq", "/Cobr/Fat/vLiq", Number},
    {"n:cobr/n:dup/n:nDup", "/Cobr/Dup/0/nDup", Text},
    {"n:cobr/n:dup/n:dVenc", "/Cobr/Dup/0/dVenc", Date},
    {"n:cobr/n:dup/n:vDup", "/Cobr/Dup/0/vDup", Number},
    {"n:pag/n:vTroco", "/pag/vTroco", Number},
    {"n:infAdic/n:infCpl", "/InfAdic/infCpl", Text},
    {"/n:nfeProc/n:NFe/n:infNFeSupl/n:qrCode", "/infNFeSupl/qrCode", Text},
    {"/n:nfeProc/n:NFe/n:infNFeSupl/n:urlChave", "/infNFeSupl/urlChave", Text},
    {"//ds:Reference/@URI", "/signature/URI", Text},
    {"//ds:DigestValue", "/signature/DigestValue", Text},
    {"//ds:SignatureValue", "/signature/SignatureValue", Text},
    {"//ds:X509Certificate", "/signature/X509Certificate", Text},
    {"//n:protNFe/n:infProt/n:verAplic", "/procNFe/verAplic", Text},
    {"//n:protNFe/n:infProt/n:chNFe", "/procNFe/chNFe", Text},
    {"//n:protNFe/n:infProt/n:dhRecbto", "/procNFe/dhRecbto", DateTime},
    {"//n:protNFe/n:infProt/n:nProt", "/procNFe/nProt", Text},
    {"//n:protNFe/n:infProt/n:digVal", "/procNFe/digVal", Text},
    {"//n:protNFe/n:infProt/n:cStat", "/procNFe/cStat", Number},
    {"//n:protNFe/n:infProt/n:xMotivo", "/procNFe/xMotivo", Text},
};

// These paths start at one det element and at the matching entry of Det. The "*" steps over the
// group inside ICMS, PIS or COFINS, whose name varies from item to item, while the model keeps the
// values of all these groups in one object.
const Check kItemChecks[] = {
    {"n:prod/n:cProd", "/Prod/cProd", Text},       {"n:prod/n:cEAN", "/Prod/cEAN", Text},
    {"n:prod/n:xProd", "/Prod/xProd", Text},       {"n:prod/n:NCM", "/Prod/NCM", Text},
    {"n:prod/n:CEST", "/Prod/CEST", Text},         {"n:prod/n:CFOP", "/Prod/CFOP", Text},
    {"n:prod/n:uCom", "/Prod/uCom", Text},         {"n:prod/n:qCom", "/Prod/qCom", Number},
    {"n:prod/n:vUnCom", "/Prod/vUnCom", Number},   {"n:prod/n:vProd", "/Prod/vProd", Number},
    {"n:prod/n:cEANTrib", "/Prod/cEANTrib", Text}, {"n:prod/n:uTrib", "/Prod/uTrib", Text},
    {"n:prod/n:qTrib", "/Prod/qTrib", Number},     {"n:prod/n:vUnTrib", "/Prod/vUnTrib", Number},
    {"n:imposto/n:vTotTrib", "/Imposto/vTotTrib", Number},
    {"n:imposto/n:ICMS/*/n:vBCST", "/Imposto/ICMS/vBCST", Number},
    {"n:imposto/n:ICMS/*/n:pICMSST", "/Imposto/ICMS/pICMSST", Number},
    {"n:imposto/n:PIS/*/n:vBC", "/Imposto/PIS/vBC", Number},
    {"n:imposto/n:PIS/*/n:vPIS", "/Imposto/PIS/vPIS", Number},
    {"n:imposto/n:COFINS/*/n:pCOFINS", "/Imposto/COFINS/pCOFINS", Number},
};

// Gives the identifier the dump should show for a code from the XML. E is deduced from the
// conversion function passed in, so the same helper serves all the enumerations.
template <typename E>
std::string identifier(E (*conversion)(bool&, QStringView), const std::string& code) {
    bool ok = false;
    return enumIdentifier(conversion(ok, QString::fromStdString(code))).toStdString();
}

// Compares every value the XML holds for the checks with the dumped model.
void compare(const Xml& xml, const std::string& base, const Json& doc, const Check* checks, size_t n,
             const std::string& jsonBase) {
    for (size_t i = 0; i < n; ++i) {
        const Check& c = checks[i];
        // A relative path is put below base: "n:ide/n:cUF" becomes "//n:infNFe/n:ide/n:cUF". A
        // path with a leading slash is used as it stands, for parts outside infNFe such as the
        // signature and the protocol.
        const std::string xpath = c.xpath[0] == '/' ? c.xpath : base + "/" + c.xpath;
        const auto value = xml.text(xpath);
        // Only values the XML really holds are compared; what the model shows for an absent
        // element is not checked here.
        if (!value) continue;
        const Json::json_pointer pointer(jsonBase + c.json);
        // Leaves compare at once when the place is missing, because at would throw on the next
        // line.
        ASSERT_TRUE(doc.contains(pointer)) << jsonBase + c.json;
        const Json& got = doc.at(pointer);
        // Adds both paths to the message of a failed check, since all rows share the same few
        // comparisons.
        SCOPED_TRACE(xpath + " -> " + jsonBase + c.json);
        switch (c.kind) {
        case Text: EXPECT_EQ(got.get<std::string>(), *value); break;
        // The numbers are compared by value and not as text, so "10.00" matches 10.0. The
        // tolerance allows for rounding in the conversion to double.
        case Number: EXPECT_NEAR(got.get<double>(), std::stod(*value), 1e-9); break;
        // The first 19 characters are the date and time without the offset:
        // "2020-01-02T10:20:30-03:00" is compared as "2020-01-02T10:20:30".
        case DateTime: EXPECT_EQ(got.get<std::string>(), value->substr(0, 19)); break;
        // A date alone is dumped as midnight of that day.
        case Date: EXPECT_EQ(got.get<std::string>(), *value + "T00:00:00"); break;
        // A time alone is dumped on 1899-12-30, day zero of TDateTime.
        case Time: EXPECT_EQ(got.get<std::string>(), "1899-12-30T" + *value); break;
        }
    }
}

}  // namespace

TEST(NfceToolDump, MatchesAnIndependentReadingOfTheSharedDocuments) {
    // The order matters: the loop below pairs the documents of the dump with these names by
    // position, and the last checks refer to them by index.
    const QStringList names{"nfce-4.00-production.xml", "nfce-3.10-homologation.xml", "nfe-4.00-unwrapped.xml"};
    QStringList files;
    for (const QString& n : names) files << testsupport::testDataPath(QStringLiteral("nfe/documents/") + n);
    const ToolRun run = dump(files);
    // Without a successful run there is no JSON worth parsing, so the test stops here and shows
    // what the tool wrote on standard error.
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const Json out = Json::parse(run.out.toStdString());
    ASSERT_EQ(out.at("documents").size(), 3u);

    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(names[d].toStdString());
        const Json& doc = out["documents"][d];
        const Xml xml(testsupport::testDataFile(QStringLiteral("nfe/documents/") + names[d]));
        // The double slash finds infNFe at any depth, so the same base works for wrapped and
        // unwrapped documents.
        const std::string inf = "//n:infNFe";
        compare(xml, inf, doc, kChecks, std::size(kChecks), "");

        // Codes arrive as the identifiers of their conversions.
        EXPECT_EQ(doc["Ide"]["tpEmis"], identifier(CodigoParaTipoEmissao, *xml.text(inf + "/n:ide/n:tpEmis")));
        EXPECT_EQ(doc["Ide"]["tpAmb"], identifier(CodigoParaTipoAmbiente, *xml.text(inf + "/n:ide/n:tpAmb")));
        EXPECT_EQ(doc["Ide"]["tpNF"], identifier(CodigoParaTipoNFe, *xml.text(inf + "/n:ide/n:tpNF")));
        EXPECT_EQ(doc["Ide"]["indPres"], identifier(CodigoParaPresencaComprador, *xml.text(inf + "/n:ide/n:indPres")));
        EXPECT_EQ(doc["Emit"]["CRT"], identifier(CodigoParaCRT, *xml.text(inf + "/n:emit/n:CRT")));
        EXPECT_EQ(doc["Transp"]["modFrete"],
                  identifier(CodigoParaModalidadeFrete, *xml.text(inf + "/n:transp/n:modFrete")));

        const int items = xml.count(inf + "/n:det");
        // Both sides must have the same number of items before the loop uses one index for the two
        // of them.
        ASSERT_EQ(int(doc["Det"].size()), items);
        for (int i = 1; i <= items; ++i) {
            // XPath counts from 1 and JSON from 0, so det[1] is compared with /Det/0.
            const std::string det = inf + "/n:det[" + std::to_string(i) + "]";
            const std::string jsonItem = "/Det/" + std::to_string(i - 1);
            // The item number in the model follows the position of the item, starting at 1.
            EXPECT_EQ(doc.at(Json::json_pointer(jsonItem + "/Prod/nItem")), i);
            compare(xml, det, doc, kItemChecks, std::size(kItemChecks), jsonItem);
            // Only some items carry a CSOSN, so its absence is no error.
            const auto csosn = xml.text(det + "/n:imposto/n:ICMS/*/n:CSOSN");
            if (csosn) {
                EXPECT_EQ(doc.at(Json::json_pointer(jsonItem + "/Imposto/ICMS/CSOSN")),
                          identifier(CodigoParaCSOSNIcms, *csosn));
            }
        }

        // Payments: detPag elements from 4.00 on, pag elements before.
        const bool v4 = doc["infNFe"]["Versao"].get<double>() >= 4;
        // The version comes from the dump: 4.0 selects the detPag elements inside pag, 3.1 the pag
        // elements themselves.
        const std::string payment = inf + (v4 ? "/n:pag/n:detPag" : "/n:pag");
        const int payments = xml.count(payment);
        // pag has a value of its own, vTroco, next to its list. It is therefore dumped as an
        // object with the payments under Items, while Det is a plain array.
        ASSERT_EQ(int(doc["pag"]["Items"].size()), payments);
        for (int i = 1; i <= payments; ++i) {
            const std::string p = payment + "[" + std::to_string(i) + "]";
            const Json& item = doc["pag"]["Items"][i - 1];
            // Every payment in these documents has to contain vPag and tPag, because the values
            // are read without asking whether they were found.
            EXPECT_NEAR(item["vPag"].get<double>(), std::stod(*xml.text(p + "/n:vPag")), 1e-9);
            EXPECT_EQ(item["tPag"], identifier(CodigoParaFormaPagamento, *xml.text(p + "/n:tPag")));
        }
    }

    // The 4.00 NFC-e is read as 4.00 although its wrapper says 3.10.
    EXPECT_EQ(out["documents"][0]["infNFe"]["Versao"], 4.0);
    EXPECT_EQ(out["documents"][1]["infNFe"]["Versao"], 3.1);
    // A document before 4.00 still shows vTroco, as zero.
    EXPECT_EQ(out["documents"][1]["pag"]["vTroco"], 0.0);
}

TEST(NfceToolDump, WritesEveryKindOfValueByTheJsonRules) {
    const ToolRun run = dump({QStringLiteral(PDV_TEST_DIR "/documents/nfe-2.00.xml")});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const Json doc = Json::parse(run.out.toStdString())["documents"][0];
    // Dates and times always come out in the full form: a date gets midnight, and a time on its
    // own gets day zero, 1899-12-30.
    EXPECT_EQ(doc["Ide"]["dEmi"], "2012-05-14T00:00:00");
    EXPECT_EQ(doc["Ide"]["hSaiEnt"], "1899-12-30T08:30:15");
    // A date without a value is written as null, not as day zero; a text without a value is an
    // empty string, as xJust shows below.
    EXPECT_TRUE(doc["Ide"]["dhCont"].is_null());
    EXPECT_EQ(doc["Ide"]["cNF"], 5678);
    EXPECT_EQ(doc["Ide"]["finNFe"], "fnDevolucao");
    EXPECT_EQ(doc["Ide"]["xJust"], "");
    EXPECT_TRUE(doc["Ide"]["NFref"].is_array());
    // qCom is a Currency and keeps four decimals, while vUnCom is a double and keeps all ten shown
    // here.
    EXPECT_EQ(doc["Det"][0]["Prod"]["qCom"], 3.1235);
    EXPECT_EQ(doc["Det"][0]["Prod"]["vUnCom"], 33.3333333333);
    // Without payments the object is still complete, with vTroco at zero and an empty Items array.
    EXPECT_EQ(doc["pag"], Json::parse(R"({"vTroco": 0.0, "Items": []})"));
    EXPECT_EQ(doc["Cobr"]["Dup"].size(), 2u);
}

TEST(NfceToolDump, ReportsFailuresOnStandardError) {
    const ToolRun missingId = dump({QStringLiteral(PDV_TEST_DIR "/documents/nfce-invalida-sem-id.xml")});
    EXPECT_NE(missingId.code, 0);
    // Nothing goes to standard output when a document cannot be read, so a caller does not receive
    // half a JSON text.
    EXPECT_TRUE(missingId.out.isEmpty());
    // The message is in UTF-8, so it has to be decoded before the accented text can be found in
    // it.
    EXPECT_TRUE(QString::fromUtf8(missingId.err).contains(QString::fromUtf8("Não encontrei o atributo: Id")));

    const ToolRun missingFile = dump({QStringLiteral(PDV_TEST_DIR "/documents/nao-existe.xml")});
    EXPECT_NE(missingFile.code, 0);
    EXPECT_TRUE(missingFile.out.isEmpty());
    EXPECT_FALSE(missingFile.err.isEmpty());
    // Calling the command without a file counts as a failure as well.
    EXPECT_NE(dump({}).code, 0);
}
