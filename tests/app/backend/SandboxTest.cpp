// The backend client and the job client against the sandbox servers.
#include "app/backend/BackendSettings.h"
#include "app/backend/Customer.h"
#include "app/backend/DB.h"
#include "app/backend/DFeClasses.h"
#include "app/backend/DFeConfig.h"
#include "app/backend/Downloads.h"
#include "app/backend/NFCe.h"
#include "app/backend/PreSaleNFCe.h"
#include "app/backend/Routes.h"
#include "platform/http/HttpClient.h"
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/util/qznAuxiliar.h"
#include "platform/Paths.h"
#include "sandbox/Server.h"
#include "sandbox/TestPeer.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// This tenant is the path segment of most routes below and the Enterprise of the job parameters,
// so the backend and the job service act on the same store.
const QString kTenant = QStringLiteral("lojademo");
const QString kIssuerCnpj = QStringLiteral("12345678000195");
// The two ends of a date range wide enough to take in the seeded records and those the tests stamp
// with Now(), so the list counts do not depend on the day of the run.
const QString kAllDates[] = {QStringLiteral("2000-01-01"), QStringLiteral("2099-12-31")};

// Each test gets its own sandbox and client, so records written by one test do not change the
// counts another one expects. The base SetUp runs first because the sandbox is given the test's
// temporary directory.
class SandboxTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        sandbox = std::make_unique<sandbox::InProcessSandbox>(path().toStdString());
        db = std::make_unique<TDB>(QString::fromStdString(sandbox->backendUrl()), QStringLiteral("admin"),
                                   QString::fromLatin1(sandbox::kDefaultPassword), QStringLiteral("Korvane"));
        // The backend client reports a failed read through this callback instead of throwing. Each
        // failure is kept as class name, a bar and the message, so a test can check both the kind
        // and the order.
        db->OnError = [this](TDB&, const QString& cls, const QString& msg) { errors.push_back(cls + u'|' + msg); };
    }
    // A failed request also ends up as a result set with no records. A test that expects zero
    // records must therefore look at errors as well, to tell a real empty answer from a failure.
    TResultSet get(const QString& route) {
        TResultSet rs(db->Get(route, true));
        return rs;
    }
    // Builds a request for the job server of the sandbox, where the module name picks the service
    // and proc the job in it. The parameter is turned into JSON here, so later changes to the
    // object do not reach this request. Null leaves Param as the request's constructor set it, for
    // jobs that take none.
    TJobRequest job(const char* name, const char* proc, const TModel* param) const {
        TJobRequest j;
        j.Host = QString::fromStdString(sandbox->address());
        j.Port = sandbox->dfePort();
        j.Module->Name = QString::fromLatin1(name);
        j.Module->Proc = QString::fromLatin1(proc);
        if (param) j.Module->Param = param->ToJsonString();
        return j;
    }
    // The same address and port that job() uses, in the URL form that DownloadXML takes.
    QString dfeBaseUrl() const {
        return QStringLiteral("http://%1:%2").arg(QString::fromStdString(sandbox->address())).arg(sandbox->dfePort());
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    std::unique_ptr<sandbox::InProcessSandbox> sandbox;
    std::unique_ptr<TDB> db;
    std::vector<QString> errors;
};

}  // namespace

// The same client reads the same route twice, because a digest that works only for the first
// request would pass a single read.
TEST_F(SandboxTest, DigestHeadersAreCheckedByTheBackend) {
    TResultSet first = get(FormatRoute(Routes::ViewIssuer, {kTenant}));
    TResultSet second = get(FormatRoute(Routes::ViewIssuer, {kTenant}));
    EXPECT_TRUE(first.GetValidDataModel(QStringLiteral("viewissuer")));
    EXPECT_TRUE(second.GetValidDataModel(QStringLiteral("viewissuer")));  // nc 00000001 is accepted too
    EXPECT_EQ(second.Count(), 2);
    EXPECT_TRUE(errors.empty());

    // User and realm are those of the fixture's client and only the password differs, so the
    // refusal can come from nothing but the digest. This client has no OnError handler, which is
    // why errors is not looked at again.
    TDB wrong(QString::fromStdString(sandbox->backendUrl()), QStringLiteral("admin"), QStringLiteral("outra senha"),
              QStringLiteral("Korvane"));
    TResultSet refused(wrong.Get(FormatRoute(Routes::ViewIssuer, {kTenant}), true));
    EXPECT_FALSE(refused.GetValidDataModel(QStringLiteral("viewissuer")));
    EXPECT_EQ(refused.Count(), 0);
    // A refused write gives a result that tests false, where a refused read gives an empty one.
    // Callers of Post must test the result before they use it.
    EXPECT_FALSE(wrong.Post(FormatRoute(Routes::PostNFCe, {kTenant}), TRequest(), {QStringLiteral("id")}));
}

// This fixture starts no server of its own, since the test needs one with other credentials than
// those SandboxTest uses.
class SandboxProgram : public testsupport::TempDirTest {};

TEST_F(SandboxProgram, CredentialsFromTheSettingsAreAccepted) {
    sandbox::ChildSandbox child(path().toStdString(), true,
                                {"--user", "caixa", "--realm", "Loja", "--password", "d47674ac2c7e54972b55dccb0338e717"});
    // The settings hold the digest of user, realm and password instead of the password. It matches
    // only if all three are the ones the child was started with.
    const QByteArray ha1 = DigestHA1(QStringLiteral("caixa"), QStringLiteral("Loja"),
                                     QStringLiteral("d47674ac2c7e54972b55dccb0338e717"));
    const TBackendCredentials c = ReadBackendCredentials(IniFile::fromText(
        "[General]\r\nBackendUser=caixa\r\nBackendRealm=Loja\r\nBackendHA1=" + ha1 + "\r\n"));
    auto db = TDB::CreateWithHA1(QString::fromStdString(child.backendUrl()), c.User, c.HA1, c.Realm);
    TResultSet rs(db->Get(FormatRoute(Routes::Salers, {kTenant}), true));
    EXPECT_TRUE(rs.GetValidDataModel(QStringLiteral("salers")));
    EXPECT_EQ(rs.Count(), 3);

    // The digest is the same, but user and realm are left out, so the defaults take their place.
    // They are not caixa and Loja, and the server must refuse the request although the digest
    // itself is right.
    auto defaults = ReadBackendCredentials(IniFile::fromText("[General]\r\nBackendHA1=" + ha1 + "\r\n"));
    auto refused = TDB::CreateWithHA1(QString::fromStdString(child.backendUrl()), defaults.User, defaults.HA1,
                                      defaults.Realm);
    EXPECT_EQ(TResultSet(refused->Get(FormatRoute(Routes::Salers, {kTenant}), true)).Count(), 0);
    // Zero says that the child ended in good order after serving both the accepted and the refused
    // client.
    EXPECT_EQ(child.stop(), 0);
}

// The counts are exact, so a change to the seeded data must be carried into this table and into
// WritesRoundTrip, which builds on the same numbers.
TEST_F(SandboxTest, ReadRoutesGiveTheSeededRecords) {
    // One row is a route, the datatype to test for, the number of records and one field of the
    // first record. A row without a field checks the count alone, as the two date range lists do.
    const struct {
        QString route;
        const char* datatype;  // nullptr: read without the test
        int count;
        const char* field;
        const char* value;
    } cases[] = {
        {FormatRoute(Routes::ViewIssuer, {kTenant}), "viewissuer", 2, "corporateCode", "12345678000195"},
        {FormatRoute(Routes::ViewDFeProduct, {kTenant, "1001"}), "viewdfeproduct", 1, "description", "ARROZ TIPO 1 5KG"},
        {FormatRoute(Routes::ViewPreSaleItens, {kTenant, 1}), nullptr, 2, "productId", "1001"},
        {FormatRoute(Routes::CreditCardFlag, {kTenant}), nullptr, 10, "code", "01"},
        {FormatRoute(Routes::CreditCardIssuer, {kTenant}), nullptr, 4, "name", "CIELO"},
        {FormatRoute(Routes::Salers, {kTenant}), "salers", 3, "name", "ANA"},
        {FormatRoute(Routes::CustomerNFCe, {kTenant, "11144477735"}), "customernfce", 1, "name", "MARIA DA SILVA"},
        {FormatRoute(Routes::Customer, {kTenant, "33366699957"}), "customer", 1, "name", "ANT\u00D4NIO CARLOS LIMA"},
        {FormatRoute(Routes::DFeConfig, {kIssuerCnpj}), "dfeconfig", 1, "nfce", "120"},
        {FormatRoute(Routes::ViewPreSale, {kTenant, kAllDates[0], kAllDates[1]}), nullptr, 4, nullptr, nullptr},
        {FormatRoute(Routes::ViewNFCe, {kTenant, kAllDates[0], kAllDates[1]}), nullptr, 6, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        TResultSet rs = get(c.route);
        if (c.datatype) {
            EXPECT_TRUE(rs.GetValidDataModel(QString::fromLatin1(c.datatype)));
        }
        EXPECT_EQ(rs.Count(), c.count);
        // The count check before this does not stop the test, so the guard keeps a wrong count
        // from turning into a read of a record that is not there.
        if (c.field && rs.Count() > 0) {
            rs.First();
            // Values are compared as text, numbers included: the NFC-e counter is expected as
            // "120".
            EXPECT_EQ(rs.FieldByName(QString::fromLatin1(c.field)).AsString(), QString::fromUtf8(c.value));
        }
    }
    // A typed code that needs percent-encoding is still signed and answered: it just finds nothing.
    const int before = int(errors.size());
    TResultSet odd = get(FormatRoute(Routes::ViewDFeProduct, {kTenant, "10 01"}));
    EXPECT_EQ(odd.Count(), 0);
    // Zero records would also be the outcome of a failed request. Only the unchanged number of
    // errors shows that the route was answered.
    EXPECT_EQ(int(errors.size()), before);
    TResultSet city = get(FormatRoute(Routes::City, {kTenant, "SP"}));
    EXPECT_TRUE(city.GetValidDataModel(QStringLiteral("city")));
    EXPECT_GT(city.Count(), 0);
    EXPECT_TRUE(errors.empty());
}

// Every write is checked by reading the record or its list again, since the reply to a write alone
// does not show what was stored. The steps share one sandbox and rely on its seeded counts.
TEST_F(SandboxTest, WritesRoundTrip) {
    // The number counter.
    TResultSet counter = get(FormatRoute(Routes::DFeConfig, {kIssuerCnpj}));
    ASSERT_EQ(counter.Count(), 1);
    TDFeConfig cfg;
    cfg.Id = counter.FieldByName(QStringLiteral("id")).AsInteger();
    cfg.CNPJ = kIssuerCnpj;
    // The counter holds the last number used, so with the seeded 120 the next document takes 121.
    cfg.NFCe = counter.FieldByName(QStringLiteral("nfce")).AsInteger() + 1;
    TRequest r1;
    r1.Message = QStringLiteral("Gravando Numero de NFC-e");
    r1.Data = {&cfg};
    // The counter is patched under the support tenant, not under the store that is read elsewhere.
    // The names in the last argument stay out of the write: nfe and mdfe were not set on cfg and
    // must not overwrite the stored counters, while nfce is sent and changes.
    db->Patch(FormatRoute(Routes::PatchModel, {Routes::SupportTenant, "DFeConfig", QString::number(cfg.Id)}), r1,
              {QStringLiteral("id"), QStringLiteral("nfe"), QStringLiteral("mdfe")});
    counter = get(FormatRoute(Routes::DFeConfig, {kIssuerCnpj}));
    EXPECT_EQ(counter.FieldByName(QStringLiteral("nfce")).AsInteger(), 121);

    // A new NFC-e record, listed afterwards.
    TNFCe nfce;
    nfce.Number = 121;
    nfce.Date = Now();
    nfce.Value = 67.7;
    // The key agrees with the other fields: the issuer's CNPJ starts at offset 6 and the nine
    // digits at offset 25 are 000000121, the number set above.
    nfce.Key = QStringLiteral("35261212345678000195650010000001211000001217");
    nfce.Status = 100;
    nfce.Issuer = 1;
    nfce.Protocol = QStringLiteral("135260000000121");
    TRequest r2;
    r2.Message = QStringLiteral("Gravando NFC-e");
    r2.Data = {&nfce};
    auto created = db->Post(FormatRoute(Routes::PostNFCe, {kTenant}), r2, {QStringLiteral("id")});
    // A failed Post gives no result, so the test has to stop here before created is dereferenced.
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->Success);
    // Six seeded documents and the new one make seven.
    EXPECT_EQ(get(FormatRoute(Routes::ViewNFCe, {kTenant, kAllDates[0], kAllDates[1]})).Count(), 7);

    // A new customer, then its edit, found by CPF.
    TCustomer customer;
    customer.CPFCNPJ = QStringLiteral("52998224725");
    customer.Name = QStringLiteral("CLIENTE NOVO SÃO");
    customer.EMail = QStringLiteral("novo@example.com");
    customer.State = QStringLiteral("SP");
    TRequest r3;
    r3.Message = QStringLiteral("Gravando Novo Cliente");
    r3.Data = {&customer};
    auto saved = db->Post(FormatRoute(Routes::PostModel, {kTenant, "customernfce"}), r3, {QStringLiteral("id")});
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Success);
    TResultSet found = get(FormatRoute(Routes::CustomerNFCe, {kTenant, customer.CPFCNPJ}));
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("CLIENTE NOVO SÃO"));
    // The id was kept out of the Post, so the server's own id has to be read back before the
    // record can be addressed in the Patch route.
    customer.ID = found.FieldByName(QStringLiteral("id")).AsInteger();
    customer.Phone = QStringLiteral("11999998888");
    TRequest r4;
    r4.Message = QStringLiteral("Editando Cliente");
    r4.Data = {&customer};
    // The CPF is how the customer is looked up, so the edit leaves it out along with the id and
    // sends the changed phone with the rest.
    auto edited = db->Patch(FormatRoute(Routes::PatchModel, {kTenant, "customernfce", QString::number(customer.ID)}), r4,
                            {QStringLiteral("id"), QStringLiteral("cpfcnpj")});
    ASSERT_TRUE(edited);
    EXPECT_TRUE(edited->Success);
    found = get(FormatRoute(Routes::CustomerNFCe, {kTenant, customer.CPFCNPJ}));
    EXPECT_EQ(found.FieldByName(QStringLiteral("phone")).AsString(), QStringLiteral("11999998888"));

    // A consumed pre-sale leaves the list.
    TPreSaleNFCe pre;
    // The id in the object repeats the one in the route. Linking the pre-sale to an NFC-e is what
    // takes it off the list; canceled is excluded from the write, so the value set below is not
    // sent.
    pre.ID = 1;
    pre.Date = Now();
    pre.IdNFCe = 121;
    pre.User = QStringLiteral("CAIXA");
    pre.Saler = QStringLiteral("ANA");
    pre.Canceled = QStringLiteral("N");
    TRequest r5;
    r5.Message = QStringLiteral("Atualizando Tabela BR_Prevenda");
    r5.Data = {&pre};
    db->Patch(FormatRoute(Routes::PatchModel, {kTenant, "PreSaleNFCe", "1"}), r5,
              {QStringLiteral("id"), QStringLiteral("canceled")});
    // Four seeded pre-sales less the one just linked leave three.
    EXPECT_EQ(get(FormatRoute(Routes::ViewPreSale, {kTenant, kAllDates[0], kAllDates[1]})).Count(), 3);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors[0].toStdString());
}

// Follows one sale from end to end: issuer and products come from the backend, the job service
// issues the document, and the XML is downloaded and read back. The same key and protocol then
// serve the cancel and mail jobs, so the order of the steps matters.
TEST_F(SandboxTest, CreateNFCeThenDownloadTheAuthorisedXml) {
    TResultSet issuers = get(FormatRoute(Routes::ViewIssuer, {kTenant}));
    ASSERT_GT(issuers.Count(), 0);
    auto issuer = std::make_unique<TDFeIssuer>();
    // The tenant has two issuers, so the loop copies the one with the expected CNPJ and passes
    // over the other.
    for (issuers.First(); !issuers.Eof(); issuers.Next()) {
        if (issuers.FieldByName(QStringLiteral("corporateCode")).AsString() != kIssuerCnpj) continue;
        issuer->ID = issuers.FieldByName(QStringLiteral("id")).AsInteger();
        issuer->CorporateCode = kIssuerCnpj;
        issuer->IE = issuers.FieldByName(QStringLiteral("ie")).AsString();
        issuer->Name = issuers.FieldByName(QStringLiteral("name")).AsString();
        issuer->Trade = issuers.FieldByName(QStringLiteral("trade")).AsString();
        issuer->ZipCode = issuers.FieldByName(QStringLiteral("zipCode")).AsInteger();
        issuer->Street = issuers.FieldByName(QStringLiteral("street")).AsString();
        issuer->Number = issuers.FieldByName(QStringLiteral("number")).AsString();
        issuer->Neighborhood = issuers.FieldByName(QStringLiteral("neighborhood")).AsString();
        issuer->CodeCity = issuers.FieldByName(QStringLiteral("codeCity")).AsInteger();
        issuer->City = issuers.FieldByName(QStringLiteral("city")).AsString();
        issuer->State = issuers.FieldByName(QStringLiteral("state")).AsString();
        issuer->CRT = issuers.FieldByName(QStringLiteral("crt")).AsInteger();
    }
    // Had no record matched, the issuer would still be blank. This stops the test before a job is
    // sent for it, and it has to come before the pointer is moved into param.
    ASSERT_EQ(issuer->State, QStringLiteral("SP"));

    TDFeParam param;
    // The number after the seeded counter of 120, so the sandbox has not issued it yet.
    param.Number = 121;
    param.Lot = 1;
    param.Enterprise = kTenant;
    param.NatureOperation = std::make_unique<TDFeNatureOperation>();
    param.NatureOperation->Id = 1;
    param.NatureOperation->Name = QStringLiteral("VENDA");
    param.Issuer = std::move(issuer);
    // The customer object is present but blank: the sale names no buyer.
    param.Customer = std::make_unique<TDFeCustomer>();
    for (const QString& code : {QStringLiteral("1001"), QStringLiteral("1003")}) {
        TResultSet p = get(FormatRoute(Routes::ViewDFeProduct, {kTenant, code}));
        ASSERT_EQ(p.Count(), 1);
        auto item = std::make_unique<TDFeProduct>();
        item->Id = p.FieldByName(QStringLiteral("id")).AsInteger();
        item->EAN = p.FieldByName(QStringLiteral("barcode")).AsString();
        item->Name = p.FieldByName(QStringLiteral("description")).AsString();
        item->NCM = p.FieldByName(QStringLiteral("ncm")).AsString();
        item->CFOP = p.FieldByName(QStringLiteral("cfop")).AsString();
        item->Unity = p.FieldByName(QStringLiteral("unity")).AsString();
        // Two of product 1001 and one of 1003 must come to 67.70 at the seeded prices. The payment
        // below and the totals checked later rest on that sum.
        item->Ammount = code == QLatin1String("1001") ? 2 : 1;
        item->Price = p.FieldByName(QStringLiteral("price")).AsFloat();
        item->CEST = p.FieldByName(QStringLiteral("cest")).AsString();
        item->CST = p.FieldByName(QStringLiteral("cst")).AsString();
        item->ICMS = p.FieldByName(QStringLiteral("icms")).AsFloat();
        item->Origin = p.FieldByName(QStringLiteral("origin")).AsInteger();
        param.Products.push_back(std::move(item));
    }
    auto cash = std::make_unique<TPaymentForm>();
    cash->Payment = fpDinheiro;
    cash->Value = 67.7;
    cash->Int = tiPagNaoIntegrado;
    param.Payment.push_back(std::move(cash));

    // Execute returns the reply as JSON text, and JsonToObject makes the response object from it.
    // Status 100 is the tax authority's code for an authorised document, and the key and protocol
    // are of use only after it.
    const auto issued = JsonToObject<TDFeBasicResponse>(job("nfce", "CreateNFCe", &param).Execute());
    ASSERT_EQ(issued->Stat, 100) << issued->Motive.toStdString();
    // The key is positional: state in 0-1, year and month in 2-5, issuer in 6-19, model in 20-21,
    // series in 22-24 and number in 25-33. Model 65 is the NFC-e, and the padded number 000000121
    // reads as 121.
    EXPECT_EQ(issued->Key.mid(6, 14), kIssuerCnpj);
    EXPECT_EQ(issued->Key.mid(20, 2), QStringLiteral("65"));
    EXPECT_EQ(issued->Key.mid(25, 9).toInt(), 121);
    EXPECT_FALSE(issued->Protocol.isEmpty());
    EXPECT_DOUBLE_EQ(issued->Total, 67.7);

    const QString file = path(QStringLiteral("nfce.xml"));
    // The download wants a four-digit year. A key that starts with 352612 gives 2612 at offset 2,
    // hence 202612.
    const QString yearMonth = QStringLiteral("20") + issued->Key.mid(2, 4);
    ASSERT_TRUE(DownloadXML(dfeBaseUrl(), issued->Key, file, yearMonth, kIssuerCnpj));
    // The document list reads it as an authorised NFC-e of this sale.
    setProcessImageDirForTests(path(QStringLiteral("host")));
    {
        // The inner scope destroys the component before the directory override is taken back.
        TTulkNFe component;
        TNotasFiscais& list = component.NotasFiscais();
        ASSERT_TRUE(list.LoadFromFile(file, false));
        ASSERT_EQ(list.Count(), 1);
        const TNFe& doc = list[0].NFe();
        // The Id in the XML is the key with the letters NFe in front, so the bare key would not
        // match.
        EXPECT_EQ(doc.infNFe.ID, QStringLiteral("NFe") + issued->Key);
        EXPECT_TRUE(ChaveAcessoValida(issued->Key));
        EXPECT_EQ(doc.Total.ICMSTot.vNF, Currency::fromDouble(67.7));
        EXPECT_EQ(doc.Det.Count(), 2);
        // Checks the version 2 form of the QR code. The first part is the 44-digit key, as 34
        // digits, an emission type of 1, 3 or 4 and 9 more digits. Then come the version, the
        // environment, a token number of up to six digits without leading zeros, and a hash of 40
        // hexadecimal digits.
        static const QRegularExpression qrV2(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?p=([0-9]{34}(1|3|4)[0-9]{9})\|[2]\|[1-2]\|(0|[1-9]{1}([0-9]{1,5})?)\|[A-Fa-f0-9]{40})$)"));
        EXPECT_TRUE(qrV2.match(doc.infNFeSupl.qrCode).hasMatch()) << doc.infNFeSupl.qrCode.toStdString();
        // The pattern accepts any key of the right shape, so this ties the QR code to the sale
        // just issued.
        EXPECT_TRUE(doc.infNFeSupl.qrCode.contains(issued->Key));
        EXPECT_FALSE(doc.infNFeSupl.urlChave.isEmpty());
    }
    // The override applies to the whole process, so it is cleared for the code that runs
    // afterwards.
    setProcessImageDirForTests(QString());

    // The unchanged parameter asks for number 121 a second time. Status 204 is the code for a
    // duplicate document, so sending a sale again does not issue it twice.
    const auto again = JsonToObject<TDFeBasicResponse>(job("nfce", "CreateNFCe", &param).Execute());
    EXPECT_EQ(again->Stat, 204);

    // The other jobs of the service.
    TDFeCancelParam cancel;
    cancel.Key = issued->Key;
    cancel.Protocol = issued->Protocol;
    cancel.Justify = QStringLiteral("Erro na digitação do produto");
    cancel.Enterprise = kTenant;
    // Status 135 is the code for an event that was registered and linked to its document. The
    // cancel therefore has to name both the key and the protocol of the sale above.
    EXPECT_EQ(JsonToObject<TDFeBasicResponse>(job("nfce", "Cancel", &cancel).Execute())->Stat, 135);
    TBasicParam status;
    status.Enterprise = kTenant;
    EXPECT_FALSE(JsonToObject<TDFeBasicResponse>(job("nfce", "Status", &status).Execute())->Motive.isEmpty());
    TDFeMailParam mail;
    mail.Key = issued->Key;
    mail.Address = QStringLiteral("maria.silva@example.com");
    // Both parts come from the year and month of the key: 202612 gives month 12 and year 2026.
    mail.Month = yearMonth.right(2).toInt();
    mail.Year = yearMonth.left(4).toInt();
    mail.Enterprise = kTenant;
    EXPECT_FALSE(JsonToObject<TDFeBasicResponse>(job("nfce", "SendMail", &mail).Execute())->Motive.isEmpty());
    // This job takes no parameter, so none is passed. The entry is asked for by the store's
    // mixed-case name, not by the lower-case tenant.
    const auto jobs = JsonToObject<TJobs>(job("tef", "Config", nullptr).Execute());
    EXPECT_FALSE(jobs->GetTEF(QStringLiteral("LojaDemo")).GP.isEmpty());
}

// The two clients fail in different ways: a job throws to its caller, while a backend read gives
// an empty list and reports through OnError.
TEST_F(SandboxTest, InjectedFaultsReachTheCallerAsTheRulesSay) {
    // Each fault serves one request and they are used up in the order of insertion, so the four
    // calls below meet a dropped connection, an HTTP 500, a reply that is not JSON and a normal
    // answer.
    for (const char* kind : {"drop", "http500", "notjson"})
        sandbox->db().exec("INSERT INTO dfe_fault (proc, kind, remaining) VALUES ('Status', ?, 1)", {kind});
    TBasicParam status;
    status.Enterprise = kTenant;
    EXPECT_THROW(job("nfce", "Status", &status).Execute(), EHttpError);
    EXPECT_THROW(job("nfce", "Status", &status).Execute(), EHttpProtocolError);
    // The first two faults show on Execute alone. This one needs the conversion too, because text
    // that is not JSON still arrives as a reply.
    EXPECT_THROW(JsonToObject<TDFeBasicResponse>(job("nfce", "Status", &status).Execute()), EConvertError);
    EXPECT_FALSE(JsonToObject<TDFeBasicResponse>(job("nfce", "Status", &status).Execute())->Motive.isEmpty());

    // The percent signs are wildcards, so the fault applies to the route whatever its prefix and
    // tenant. With one use each, the faults are gone before the last read.
    sandbox->db().exec("INSERT INTO backend_fault (route, status, body, contentType, remaining) "
                       "VALUES ('%viewissuer%', 418, '{}', 'application/json', 1)");
    sandbox->db().exec("INSERT INTO backend_fault (route, dropConnection, remaining) VALUES ('%salers%', 1, 1)");
    EXPECT_TRUE(db->Get(FormatRoute(Routes::ViewIssuer, {kTenant}), true)->empty());
    EXPECT_TRUE(db->Get(FormatRoute(Routes::Salers, {kTenant}), true)->empty());
    ASSERT_EQ(errors.size(), 2u);
    // A reply with a bad status and a lost connection are told apart by class, in the order the
    // two reads were made.
    EXPECT_TRUE(errors[0].startsWith(QLatin1String("EHttpProtocolError|")));
    EXPECT_TRUE(errors[1].startsWith(QLatin1String("EHttpError|")));
    // With the fault used up, the same client reads both issuers again, so a failure does not
    // leave it unusable.
    EXPECT_EQ(get(FormatRoute(Routes::ViewIssuer, {kTenant})).Count(), 2);

    // A key of the usual shape, for document number 999, which this sandbox has not issued.
    const QString unknown = QStringLiteral("35261212345678000195650010000009991000009990");
    writeFile(QStringLiteral("nfce.xml"), "old");
    EXPECT_THROW(DownloadXML(dfeBaseUrl(), unknown, path(QStringLiteral("nfce.xml")), QStringLiteral("202612"), kIssuerCnpj),
                 EHttpProtocolError);
    // A refused download must leave the earlier file as it was, so the target may not be emptied
    // before a good reply is in hand.
    EXPECT_EQ(readFile(QStringLiteral("nfce.xml")), "old");
}
