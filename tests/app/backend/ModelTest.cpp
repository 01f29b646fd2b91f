// The JSON form of the transfer objects, envelopes and job types, and reading replies into them.
#include "app/backend/Controller.h"
#include "app/backend/Customer.h"
#include "app/backend/DB.h"
#include "app/backend/DFeClasses.h"
#include "app/backend/DFeConfig.h"
#include "app/backend/NFCe.h"
#include "app/backend/PreSaleNFCe.h"
#include "app/backend/Routes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A base and a descendant, one field named without the F prefix.
class TBase : public TModel {
public:
    int32_t Inherited = 1;
    // VisitFields pairs each field name with a reference to its member. The order of the visitor
    // calls becomes the order of the JSON members.
    void VisitFields(FieldVisitor& v) override { v.integer("FInherited", Inherited); }
};
class TDerived : public TBase {
public:
    QString Plain = QStringLiteral("x");
    double Amount = 2.5;
    void VisitFields(FieldVisitor& v) override {
        v.text("Value", Plain);
        v.number("FAMOUNT", Amount);
        // The base is visited last, which puts inherited members after the class's own. Without
        // this call they would be missing from the JSON.
        TBase::VisitFields(v);
    }
};

}  // namespace

TEST(ModelJson, OwnFieldsFirstThenInheritedAndTheNameRule) {
    EXPECT_EQ(TDerived().ToJsonString(), QStringLiteral(R"({"value":"x","aMOUNT":2.5,"inherited":1})"));
    // A leading F is dropped in either case and the next letter is made lower case; the rest stays
    // as it is. So FCNPJ gives cNPJ, fName gives name, and Value, having no prefix, gives value.
    const struct {
        const char* field;
        const char* member;
    } names[] = {{"FID", "iD"}, {"FCNPJ", "cNPJ"}, {"FCPFCNPJ", "cPFCNPJ"}, {"FEMail", "eMail"},
                 {"FAmmount", "ammount"}, {"FIdNFCe", "idNFCe"}, {"fName", "name"}, {"Value", "value"}};
    for (const auto& n : names) EXPECT_EQ(JsonMemberName(n.field), n.member);

    TDFeMailParam mail;
    mail.Key = QStringLiteral("k");
    mail.Address = QStringLiteral("a@b.com");
    mail.Month = 11;
    mail.Year = 2018;
    mail.Enterprise = QStringLiteral("loja");
    EXPECT_EQ(mail.ToJsonString(),
              QStringLiteral(R"({"key":"k","address":"a@b.com","month":11,"year":2018,"enterprise":"loja"})"));

    TCustomer c;
    c.ID = 3;
    c.EMail = QStringLiteral("x@y");
    // Unset fields are still written, as empty strings or 0, so the full set of members is present
    // whatever has been filled in.
    EXPECT_EQ(c.ToJsonString(), QStringLiteral(R"({"iD":3,"cPFCNPJ":"","iE":"","name":"","phone":"","eMail":"x@y",)"
                                               R"("street":"","number":"","complement":"","neighborhood":"",)"
                                               R"("zipCode":"","city":"","cityCode":0,"state":""})"));
}

TEST(ModelJson, ContainedObjectsListsAndEnumerations) {
    TDFeParam p;
    p.Number = 15;
    p.Enterprise = QStringLiteral("loja");
    // An unset contained object is written as null, whereas a list without items is written as an
    // empty array.
    EXPECT_EQ(p.ToJsonString(), QStringLiteral(R"({"number":15,"lot":0,"natureOperation":null,"issuer":null,)"
                                               R"("customer":null,"products":[],"payment":[],"obs":"","enterprise":"loja"})"));

    p.NatureOperation = std::make_unique<TDFeNatureOperation>();
    p.NatureOperation->Id = 1;
    p.NatureOperation->Name = QStringLiteral("VENDA");
    auto item = std::make_unique<TDFeProduct>();
    item->Name = QStringLiteral("CAFÉ 500G");
    item->Ammount = 2;
    item->Price = 12.9;
    item->ICMS = 18;
    // The list owns its items through unique_ptr, so the product is moved in and item must not be
    // used afterwards.
    p.Products.push_back(std::move(item));
    auto pay = std::make_unique<TPaymentForm>();
    // Enumerations are written by the name of the value, so renaming a constant such as
    // fpCartaoCredito would change the JSON.
    pay->Payment = fpCartaoCredito;
    pay->Value = 25.8;
    pay->Int = tiPagIntegrado;
    pay->Band = bcMasterCard;
    pay->Aut = QStringLiteral("123");
    p.Payment.push_back(std::move(pay));
    EXPECT_EQ(p.ToJsonString(),
              QStringLiteral(R"({"number":15,"lot":0,"natureOperation":{"id":1,"name":"VENDA"},"issuer":null,)"
                             R"("customer":null,"products":[{"id":0,"eAN":"","name":"CAF\u00C9 500G","nCM":"",)"
                             R"("cFOP":"","unity":"","ammount":2,"price":12.9,"cEST":"","cST":"","iCMS":18,"origin":0}],)"
                             R"("payment":[{"payment":"fpCartaoCredito","value":25.8,"int":"tiPagIntegrado","cNPJ":"",)"
                             R"("band":"bcMasterCard","aut":"123"}],"obs":"","enterprise":"loja"})"));
}

TEST(ModelJson, DateTimesAreTheLocalClockValue) {
    TNFCe n;
    // A date never set is the zero of TDateTime, 30 December 1899, and is written as such, not as
    // null.
    EXPECT_TRUE(n.ToJsonString().contains(QLatin1String(R"("date":"1899-12-30T00:00:00.000Z")")));
    n.Date = EncodeDateTime(2018, 11, 29, 10, 20, 30, 500);
    n.Value = 10.5;
    // The clock value goes out unchanged: 10:20:30.500 stays so despite the Z, which in ISO 8601
    // marks UTC. Code reading it must not shift it by the time zone.
    EXPECT_TRUE(n.ToJsonString().startsWith(
        QLatin1String(R"({"id":0,"number":0,"date":"2018-11-29T10:20:30.500Z","cashier":0,"client":0,"value":10.5,)")));
    TDFeConfig cfg;
    EXPECT_EQ(cfg.ToJsonString(), QStringLiteral(R"({"id":0,"cNPJ":"","nFe":0,"nFCe":0,"mDFe":0})"));
}

TEST(ModelJson, JobRequestCarriesTheParameterEscapedTwice) {
    TJobRequest tef;
    tef.Host = QStringLiteral("127.0.0.1");
    tef.Port = 9000;
    tef.Module->Name = QStringLiteral("tef");
    tef.Module->Proc = QStringLiteral("Config");
    EXPECT_EQ(tef.ToJsonString(),
              QStringLiteral(R"({"module":{"name":"tef","proc":"Config","param":""},"host":"127.0.0.1","port":9000})"));

    TBasicParam status;
    // Has a letter outside ASCII and a slash, since both are escaped and so show what each of the
    // two passes does.
    status.Enterprise = QStringLiteral("SÃO/1");
    TJobRequest job;
    job.Module->Param = status.ToJsonString();
    EXPECT_EQ(job.Module->Param, QStringLiteral(R"({"enterprise":"S\u00C3O\/1"})"));
    EXPECT_TRUE(job.ToJsonString().contains(QLatin1String(R"("param":"{\"enterprise\":\"S\\u00C3O\\\/1\"}")")));

    // The service decodes the string and parses the parameter from it.
    Json body;
    ASSERT_TRUE(parseJson(job.ToJsonBytes(), body));
    Json param;
    // Parsing the body undoes the outer escaping only, so the parameter needs a parse of its own
    // before its members can be read.
    ASSERT_TRUE(parseJson(QByteArray::fromStdString(body["module"]["param"].get<std::string>()), param));
    EXPECT_EQ(param["enterprise"], "S\xC3\x83O/1");
}

TEST(ModelJson, ReadingMatchesMembersWithoutRegardToCase) {
    // Members missing from the reply keep their defaults, so a bare stat is enough and raises
    // nothing.
    auto r = JsonToObject<TDFeBasicResponse>(QStringLiteral(R"({"stat":204})"));
    EXPECT_EQ(r->Stat, 204);
    EXPECT_EQ(r->Motive, QString());
    EXPECT_EQ(r->Key, QString());
    EXPECT_EQ(r->Protocol, QString());
    EXPECT_EQ(r->Total, 0);

    // Names match in any case, the number in quotes is converted to 25.8, and the unknown member
    // other is skipped.
    r = JsonToObject<TDFeBasicResponse>(QStringLiteral(
        R"({"STAT":100,"Motive":"Autorizado o uso da NF-e","KEY":"35","protocol":"1352","total":"25.80","other":[1]})"));
    EXPECT_EQ(r->Stat, 100);
    EXPECT_EQ(r->Motive, QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_EQ(r->Key, QStringLiteral("35"));
    EXPECT_DOUBLE_EQ(r->Total, 25.8);

    // An array, text that is not JSON, an empty text and a bare string all end in the same error,
    // so the message does not tell broken JSON from JSON of the wrong shape.
    for (const char* bad : {"[1,2]", "not json", "", "\"text\""}) {
        try {
            JsonToObject<TDFeBasicResponse>(QString::fromLatin1(bad));
            FAIL() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The input value is not a valid Object"));
        }
    }
    // A text that is no number and a value of the wrong JSON type raise different exceptions, so a
    // caller that wants to handle both has to catch both.
    EXPECT_THROW(JsonToObject<TDFeBasicResponse>(QStringLiteral(R"({"stat":"cem"})")), EConvertError);
    EXPECT_THROW(JsonToObject<TDFeBasicResponse>(QStringLiteral(R"({"stat":{}})")), EJSONException);
}

TEST(ModelJson, ControllerDefaultsAndReading) {
    FakeClock clock(EncodeDateTime(2026, 12, 29, 8, 5, 9, 0));
    // The clock has to be installed before the controller is built, because TimeStamp is filled in
    // at construction. The expected text puts the month first: 12/29/2026.
    setCurrentClock(&clock);
    TController c;
    EXPECT_TRUE(c.Success);
    EXPECT_EQ(c.Code, 200);
    EXPECT_EQ(c.TimeStamp, QStringLiteral("12/29/2026 08:05:09"));
    EXPECT_EQ(c.DataType, QStringLiteral("model"));
    // The base controller has no implementation of this method and raises when it is called,
    // whatever the argument.
    EXPECT_THROW(c.CollectionToDataSet(nullptr), EAbstractError);

    for (const char* member : {"datatype", "DataType", "DATATYPE"}) {
        Json reply = {{"success", false}, {member, "customernfce"}, {"data", Json::array({{{"id", 1}}, {{"id", 2}}})}};
        TController read0;
        ReadJson(read0, reply);
        EXPECT_EQ(read0.DataType, QStringLiteral("customernfce")) << member;
        // DataType comes from the reply and not from the name passed in, which differs by its
        // capital C. Code is missing from the reply and keeps its default of 200.
        auto read = TDB::CreateController(reply, QStringLiteral("Customernfce"));
        EXPECT_EQ(read->DataType, QStringLiteral("customernfce")) << member;
        EXPECT_FALSE(read->Success);
        EXPECT_EQ(read->Code, 200);
        EXPECT_EQ(read->Data().size(), 2u);
    }
    // With no name passed, the type must come from the reply, and here the lookup is for exactly
    // "datatype", unlike ReadJson above. A name passed in makes the member unnecessary.
    EXPECT_THROW(TDB::CreateController(Json{{"success", true}}), EJSONException);  // no "datatype"
    EXPECT_THROW(TDB::CreateController(Json{{"DataType", "x"}}), EJSONException);  // the name is exact here
    EXPECT_NO_THROW(TDB::CreateController(Json{{"datatype", "x"}}));
    EXPECT_NO_THROW(TDB::CreateController(Json{{"success", true}}, QStringLiteral("Customer")));
    // The letters after the first are made lower case as well. A first character that is not a
    // letter is left alone.
    EXPECT_EQ(TDB::CapitalizeName(QStringLiteral("cUSTOMER")), QStringLiteral("Customer"));
    EXPECT_EQ(TDB::CapitalizeName(QStringLiteral("1abc")), QStringLiteral("1abc"));
}

TEST(ModelJson, RemoveIgnoredAttributesComparesWithoutCaseAndPutsDataLast) {
    const QString in = QStringLiteral(R"({"data":[{"iD":1,"ID":2,"name":"a"},{"id":3,"Name":"b"}],"message":"m"})");
    // One ignored name removes both iD and ID from the first row and id from the second. What is
    // left keeps its order and spelling.
    EXPECT_EQ(TDB::RemoveIgnoredAttributes(in, {QStringLiteral("id")}),
              QStringLiteral(R"({"message":"m","data":[{"name":"a"},{"Name":"b"}]})"));
    // With nothing to ignore, data still moves from the front to the end.
    EXPECT_EQ(TDB::RemoveIgnoredAttributes(in, {}),
              QStringLiteral(R"({"message":"m","data":[{"iD":1,"ID":2,"name":"a"},{"id":3,"Name":"b"}]})"));
    // A text without a data member raises instead of being returned unchanged.
    EXPECT_THROW(TDB::RemoveIgnoredAttributes(QStringLiteral(R"({"message":"m"})"), {}), EJSONException);
}

TEST(Routes, FillInOrderAndEncodeText) {
    EXPECT_EQ(FormatRoute(Routes::ViewNFCe, {"loja", "2018-11-01", "2018-11-30"}),
              QStringLiteral("/system/1005/loja/viewnfce/date/between/2018-11-01/2018-11-30"));
    // The last place of this route takes a number: 42 fills it, while the text x1 in the same
    // place raises further down.
    EXPECT_EQ(FormatRoute(Routes::ViewPreSaleItens, {"loja", 42}), QStringLiteral("/system/1001/loja/viewpresaleitens/42"));
    EXPECT_EQ(FormatRoute(Routes::PatchModel, {Routes::SupportTenant, "DFeConfig", "7"}),
              QStringLiteral("/system/1008/suporte/DFeConfig/7"));
    // A typed code stays one path segment.
    EXPECT_EQ(FormatRoute(Routes::ViewDFeProduct, {"loja", QStringLiteral("../1008/x?y#é %")}),
              QStringLiteral("/system/1001/loja/viewdfeproduct/..%2F1008%2Fx%3Fy%23%C3%A9%20%25"));
    // The number of values must fit the route exactly; one too few or one too many raises, so no
    // half-filled path is returned.
    EXPECT_THROW(FormatRoute(Routes::ViewIssuer, {}), Exception);
    EXPECT_THROW(FormatRoute(Routes::ViewIssuer, {"a", "b"}), Exception);
    EXPECT_THROW(FormatRoute(Routes::ViewPreSaleItens, {"a", "x1"}), Exception);
}

class JobsFile : public testsupport::TempDirTest {};

TEST_F(JobsFile, TefEntryIsFoundWithoutRegardToCase) {
    // The wanted entry is second and differs in case in its member names and in the enterprise
    // itself, LOJA against loja. Line ends are mixed, and smtp is null.
    writeFile(QStringLiteral("jobs.json"),
              "{\"path\":{\"dfe\":\"C:\\\\DFe\"},\r\n \"Tef\":[{\"enterprise\":\"Outra\",\"gp\":\"gpPayGo\"},\r\n"
              "{\"ENTERPRISE\":\"LOJA\",\"GP\":\"gpTefDial\",\"gpAuto\":true,\"multiCards\":false,\"waitSleep\":250,"
              "\"sts\":3,\"issuer\":[{\"code\":\"01\",\"name\":\"REDE\"}]}],\n\"dfe\":[],\"smtp\":null}\n");
    const TJobs jobs(path(QStringLiteral("jobs.json")));
    // ASSERT, because the next line dereferences Path.
    ASSERT_TRUE(jobs.Path);
    EXPECT_EQ(jobs.Path->DFe, QStringLiteral("C:\\DFe"));
    const TTEF& tef = jobs.GetTEF(QStringLiteral("loja"));
    EXPECT_EQ(tef.GP, QStringLiteral("gpTefDial"));
    EXPECT_TRUE(tef.GPAuto);
    EXPECT_EQ(tef.WaitSleep, 250);
    EXPECT_EQ(tef.STS, 3);
    ASSERT_EQ(tef.Issuer.size(), 1u);
    EXPECT_EQ(tef.Issuer[0]->Name, QStringLiteral("REDE"));
    // An unknown enterprise gives an entry with empty fields, not an exception, so callers have to
    // look at the fields to tell whether one was found. GetDFe does the same on an empty list.
    EXPECT_EQ(jobs.GetTEF(QStringLiteral("nenhuma")).GP, QString());
    EXPECT_TRUE(jobs.GetTEF(QStringLiteral("nenhuma")).Issuer.empty());
    EXPECT_EQ(jobs.GetDFe(QStringLiteral("loja")).Enterprise, QString());
    // A null in the file leaves the pointer unset, so SMTP must be checked before it is used.
    EXPECT_FALSE(jobs.SMTP);
}
