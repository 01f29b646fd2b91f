// What each answer means, decided without a window: whose document holds a number, the number
// a counter gives, the cancellation kept before its job.
#include "app/backend/DB.h"
#include "app/screens/IssueRules.h"
#include "platform/json/Json.h"

#include <gtest/gtest.h>

namespace {

// An NFC-e as the service keeps it, reduced to what tells one sale from another.
QByteArray document(const QString& dhEmi, const QString& items, const QString& pays, const QString& dest = {}) {
    // %4 stands before %2 in the text because the customer's block comes between the issuer and
    // the items. The total stays 50.00 whatever is passed, so items and payments must add up to 50
    // by themselves.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe Id=\"NFe1\" versao=\"4.00\">"
                          "<ide><nNF>121</nNF><dhEmi>%1</dhEmi></ide><emit><CNPJ>12345678000195</CNPJ></emit>%4%2"
                          "<total><ICMSTot><vNF>50.00</vNF></ICMSTot></total><pag>%3</pag></infNFe></NFe></nfeProc>")
        .arg(dhEmi, items, pays, dest)
        .toUtf8();
}
// Quantity and price go in as the text given, so one test can write 2.0000 and another 2 for the
// same amount.
QString item(const char* code, const char* qty, const char* price) {
    return QStringLiteral("<det><prod><cProd>%1</cProd><qCom>%2</qCom><vUnCom>%3</vUnCom></prod></det>")
        .arg(QLatin1String(code), QLatin1String(qty), QLatin1String(price));
}
// Even a cash payment gets a card block with a CNPJ of its own. A reader that took just any CNPJ
// in the document for the customer's would then fail the empty-customer check.
QString pay(const char* code, const char* value) {
    return QStringLiteral("<detPag><tPag>%1</tPag><vPag>%2</vPag><card><CNPJ>33445566000186</CNPJ></card></detPag>")
        .arg(QLatin1String(code), QLatin1String(value));
}
// A try of the journal: its job's parameter and when it left.
TJournalEntry sent(const QString& time, const QString& products, const QString& payments, const QString& customer = {}) {
    // Products and payments come as JSON objects without the surrounding brackets, which the
    // template adds. A case therefore gets a second item by appending a comma and another object.
    // The number is fixed at 121, the nNF of the document above.
    TJournalEntry e;
    e.Time = time;
    e.Param = QStringLiteral("{\"number\":121,\"customer\":{\"corporateCode\":\"%1\"},\"products\":[%2],\"payment\":[%3]}")
                  .arg(customer, products, payments);
    return e;
}
const QString kTwoAt25 = QStringLiteral("{\"id\":1001,\"ammount\":2,\"price\":25}");
const QString kCash50 = QStringLiteral("{\"payment\":\"fpDinheiro\",\"value\":50}");
// Two at 25 paid with 50 in cash, the same sale as kTwoAt25 and kCash50. The emission time carries
// its offset, while the tries give local time without one.
const QByteArray kDoc = document(QStringLiteral("2026-03-10T12:00:05-03:00"), item("1001", "2.0000", "25.0000000000"),
                                 pay("01", "50.00"));

}  // namespace

TEST(IssueRulesTest, ADocumentFitsTheTryThatHoldsWhatItHoldsAndLeftBeforeIt) {
    const auto doc = FactsOfDocument(kDoc);
    ASSERT_TRUE(doc);
    // Fatal, because the next line indexes the first item.
    ASSERT_EQ(doc->Items.size(), 1u);
    EXPECT_EQ(doc->Items[0], (TSaleFacts::Item{QStringLiteral("1001"), 2, 25, {}}));
    EXPECT_EQ(doc->Payments.size(), 1u);  // the card's CNPJ is not the customer's
    EXPECT_TRUE(doc->Customer.isEmpty());
    EXPECT_DOUBLE_EQ(doc->Total, 50);
    struct Case {
        const char* name;
        TJournalEntry sale;
        TFit fit;
    };
    const QString t = QStringLiteral("2026-03-10T12:00:00");
    // Emission is at 12:00:05, so the time rows pin both edges of the tolerance: 0 seconds after
    // it still fits, 1 and 30 seconds after are uncertain, 31 is too late. In the EAN row the id
    // 77 differs from the document's code 1001, and the match comes from eAN alone.
    const std::vector<Case> cases = {
        {"the same sale", sent(t, kTwoAt25, kCash50), TFit::Yes},
        {"sent in the second it was emitted", sent(QStringLiteral("2026-03-10T12:00:05"), kTwoAt25, kCash50), TFit::Yes},
        // The service's clock may run behind the till's: the operator tells.
        {"sent just after it was emitted", sent(QStringLiteral("2026-03-10T12:00:06"), kTwoAt25, kCash50), TFit::Uncertain},
        {"sent as long after as clocks drift", sent(QStringLiteral("2026-03-10T12:00:35"), kTwoAt25, kCash50),
         TFit::Uncertain},
        {"sent long after it was emitted", sent(QStringLiteral("2026-03-10T12:00:36"), kTwoAt25, kCash50), TFit::No},
        {"other quantities, same total", sent(t, QStringLiteral("{\"id\":1001,\"ammount\":1,\"price\":50}"), kCash50), TFit::No},
        {"other goods", sent(t, QStringLiteral("{\"id\":1004,\"ammount\":2,\"price\":25}"), kCash50), TFit::No},
        {"named by its EAN", sent(t, QStringLiteral("{\"id\":77,\"eAN\":\"1001\",\"ammount\":2,\"price\":25}"), kCash50),
         TFit::Yes},
        {"one item more", sent(t, kTwoAt25 + QStringLiteral(",{\"id\":1005,\"ammount\":1,\"price\":2.79}"), kCash50), TFit::No},
        {"paid by card", sent(t, kTwoAt25, QStringLiteral("{\"payment\":\"fpCartaoCredito\",\"value\":50}")), TFit::No},
        {"paid in two", sent(t, kTwoAt25, QStringLiteral("{\"payment\":\"fpDinheiro\",\"value\":20},") + kCash50), TFit::No},
        {"with a customer", sent(t, kTwoAt25, kCash50, QStringLiteral("111.444.777-35")), TFit::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sale = FactsOfTry(c.sale);
        // An empty result ends the whole test here, since the next line dereferences it.
        ASSERT_TRUE(sale);
        EXPECT_EQ(FitOf(*doc, *sale), c.fit);
    }
    // The document has the CPF as bare digits and the try has it with dots and a dash, so the fit
    // depends on comparing digits only. The same try against kDoc, which names no customer, is a
    // No above.
    const auto withCustomer =
        FactsOfDocument(document(QStringLiteral("2026-03-10T12:00:05-03:00"), item("1001", "2", "25"), pay("01", "50"),
                                 QStringLiteral("<dest><CPF>11144477735</CPF></dest>")));
    ASSERT_TRUE(withCustomer);
    EXPECT_EQ(FitOf(*withCustomer, *FactsOfTry(sent(t, kTwoAt25, kCash50, QStringLiteral("111.444.777-35")))), TFit::Yes);
    // Markup that is no NFC-e, XML that breaks off and JSON must all give no facts, rather than
    // facts with empty fields.
    for (const QByteArray& notOne : {QByteArray("<html><body>erro</body></html>"), QByteArray("<nfeProc><NFe>"),
                                     QByteArray("{\"stat\":204}")})
        EXPECT_FALSE(FactsOfDocument(notOne)) << notOne.constData();
}

TEST(IssueRulesTest, WhoseDocumentTellsThisSaleAnEarlierOneNoneOrLeavesItToTheOperator) {
    const QString t = QStringLiteral("2026-03-10T12:00:00");
    const TJournalEntry fits = sent(t, kTwoAt25, kCash50);
    // 5 x 10 is also 50, so only the goods tell this try from the one that fits.
    const TJournalEntry other = sent(t, QStringLiteral("{\"id\":1004,\"ammount\":5,\"price\":10}"), kCash50);
    // 55 seconds after the emission, past the tolerance.
    const TJournalEntry later = sent(QStringLiteral("2026-03-10T12:01:00"), kTwoAt25, kCash50);
    // 15 seconds after the emission, so its fit is uncertain and not a Yes.
    const TJournalEntry nearly = sent(QStringLiteral("2026-03-10T12:00:20"), kTwoAt25, kCash50);
    const auto doc = FactsOfDocument(kDoc);
    struct Case {
        const char* name;
        bool readable;
        std::vector<TJournalEntry> tries;
        // Index in tries of the current sale's own try; nullopt when it has none there.
        std::optional<size_t> own;
        THeldNumber::Kind outcome;
        // Indexes into tries, in the order expected, with the sale's own try first.
        std::vector<size_t> fitting;
    };
    // A single certain fit decides between this sale and an earlier one; two fits, or one
    // uncertain fit, stay undecided. Without a document no try can be ruled out, so even the one
    // with other goods is listed: own index 1 gives {1, 0}.
    const std::vector<Case> cases = {
        {"this sale's", true, {other, fits}, 1, THeldNumber::ThisSale, {1}},
        {"an earlier sale's", true, {fits, other}, 1, THeldNumber::EarlierSale, {0}},
        {"another till's, before this sale left", true, {later}, 0, THeldNumber::NoTry, {}},
        {"this sale's on a clock behind the till's", true, {nearly}, 0, THeldNumber::Undecided, {0}},
        {"two alike", true, {fits, fits}, 1, THeldNumber::Undecided, {1, 0}},
        {"two alike, neither this sale's", true, {fits, fits}, std::nullopt, THeldNumber::Undecided, {0, 1}},
        {"no document read", false, {other, fits}, 1, THeldNumber::Undecided, {1, 0}},
        {"no try", true, {}, std::nullopt, THeldNumber::NoTry, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THeldNumber held = WhoseDocument(c.readable ? doc : std::nullopt, c.tries, c.own);
        EXPECT_EQ(held.Outcome, c.outcome);
        EXPECT_EQ(held.Fitting, c.fitting);
    }
}

TEST(IssueRulesTest, OnlyACounterThatReadsGivesANumber) {
    struct Case {
        const char* reply;
        std::optional<int> number;
    };
    // The number is the counter plus one, 120 giving 121, whether the counter comes as a JSON
    // number or as digits in a string. A failed reply, another datatype, no row, a word or a
    // missing field gives none, so a sale cannot start from a made-up number.
    const std::vector<Case> cases = {
        {R"({"success":true,"datatype":"dfeconfig","data":[{"id":7,"nfce":120}]})", 121},
        {R"({"success":true,"datatype":"dfeconfig","data":[{"id":7,"nfce":"120"}]})", 121},
        {R"({"success":true,"datatype":"dfeconfig","data":[]})", std::nullopt},
        {R"({"success":false,"datatype":"dfeconfig","data":[{"id":7,"nfce":120}]})", std::nullopt},
        {R"({"success":true,"datatype":"salers","data":[{"id":7,"nfce":120}]})", std::nullopt},
        {R"({"success":true,"datatype":"dfeconfig","data":[{"id":7,"nfce":"cento e vinte"}]})", std::nullopt},
        {R"({"success":true,"datatype":"dfeconfig","data":[{"id":7}]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        auto reply = std::make_shared<Json>();
        ASSERT_TRUE(parseJson(QByteArray(c.reply), *reply));
        TResultSet rs(reply);
        const auto read = NumberAfterCounter(rs);
        // Once both sides agree on having a value, c.number can be dereferenced wherever read
        // holds one.
        ASSERT_EQ(read.has_value(), c.number.has_value());
        if (read) {
            EXPECT_EQ(read->Number, *c.number);
            EXPECT_EQ(read->RecordId, 7);
        }
    }
    // The second argument is a number already settled, 0 for none. The result moves just past it
    // when needed, 121 becoming 122, and a counter already further on, 130, is not pulled back.
    EXPECT_EQ(NumberAfterSettled(121, 0), 121);
    EXPECT_EQ(NumberAfterSettled(121, 121), 122);
    EXPECT_EQ(NumberAfterSettled(130, 121), 130);
}

TEST(IssueRulesTest, ACancellationKeptBeforeItsJobAsksTheSameAgain) {
    TDFeCancelParam param;
    param.Enterprise = QStringLiteral("lojademo");
    param.Key = QStringLiteral("35260312345678000195650010000001201000000017");
    param.Protocol = QStringLiteral("135260000000001");
    param.Justify = QStringLiteral("CLIENTE DESISTIU DA COMPRA");
    // 120 is the NFC-e's number and 9 the backend record's id, which ends the route below.
    const TJournalEntry e = CancellationEntry(param, 120, 9, EncodeDateTime(2026, 3, 10, 12, 0, 0, 0));
    EXPECT_TRUE(e.Cancellation);
    EXPECT_FALSE(e.Authorised);
    EXPECT_EQ(e.Number, 120);
    // The backend's update is already in the entry before the service has answered, so a later
    // start can still send it.
    ASSERT_EQ(e.Writes.size(), 1u);
    EXPECT_EQ(e.Writes[0].Route, "/system/1008/lojademo/nfce/9");
    EXPECT_EQ(e.Writes[0].Body.contains("\"status\":2"), true);
    // The job is rebuilt from the entry alone; comparing the JSON text covers whatever fields the
    // job sends.
    const TDFeCancelParam again = CancellationParam(e);
    EXPECT_EQ(again.ToJsonString(), param.ToJsonString());
    // 218 says the NFC-e is already cancelled, which is what a repeated request hears when the
    // first reply was lost, so it counts as done like 135.
    for (const auto& [stat, cancelled] : std::vector<std::pair<int, bool>>{{135, true}, {218, true}, {217, false},
                                                                           {222, false}, {215, false}, {0, false}})
        EXPECT_EQ(CancelledByService(stat), cancelled) << stat;
}
