// The demo store: one tenant with two issuers, a catalogue, salespeople, customers, pre-sales,
// card brands, acquirers, number counters and a few issued NFC-e around "today".
#include "sandbox/FiscalText.h"
#include "sandbox/NfceXml.h"
#include "sandbox/ServerContext.h"

#include <algorithm>

namespace sandbox {

namespace {

// Runs the statement once per row, so each row must list its values in the order of the ? marks.
// The seed calls it inside a transaction; outside one, every row would be a commit of its own.
void insertAll(SandboxDb& db, const std::string& sql, const std::vector<std::vector<Json>>& rows) {
    for (const auto& row : rows) db.exec(sql, row);
}

// Writes the clock fields as they stand, without zone or milliseconds. The fixed width makes text
// order equal to time order, as long as the dates share a zone.
std::string isoDate(const QDateTime& t) { return t.toString("yyyy-MM-ddThh:mm:ss").toStdString(); }

// A moment up to two hours before `at`, on the same day: the offsets keep their order, and
// shrink in the first two hours of a day, so "today's" records are today's at any hour.
QDateTime earlierSameDay(const QDateTime& at, int secondsBefore) {
    // Midnight is the floor: at exactly 00:00 this is 0 and every offset gives `at` itself.
    const qint64 sinceMidnight = at.time().msecsSinceStartOfDay();
    // The span is two hours in milliseconds, or less early in the day. At 15:00 an offset of 3600
    // gives 14:00; at 01:00 the span is one hour, so the same offset gives 00:30. Offsets must
    // stay within 0 to 7200 for the result to remain on the day.
    const qint64 span = std::min<qint64>(sinceMidnight, 7200 * 1000);
    // Multiplies before dividing to keep the precision. The product needs 64 bits: 5400 ×
    // 7,200,000 is about 39 billion.
    return at.addMSecs(-qint64(secondsBefore) * span / 7200);
}

// Builds the inner objects first and then hangs them in the outer one; Json is an ordered type, so
// members keep the order written here. The tenant's name goes into both the dFe and the tEF entry
// as "enterprise", and seedDemo stores the result as text under "jobs_config".
Json defaultJobsConfig(const std::string& tenant) {
    // The DFe service's configuration as its "tef"/"Config" job hands it out. Member names
    // follow the module's JSON rule (field name without its F, first letter in lower case).
    Json webService = {{"uF", "SP"}, {"environment", "2"}, {"waitReturn", 1000}, {"attempts", 3},
                       {"attemptsInterval", 1000}, {"timeOut", 15000}, {"sSLType", "TLSv1_2"}};
    Json certificate = {{"fileName", ""}, {"password", ""}, {"serial", ""}, {"sSLlib", ""}, {"sSLCryptLib", ""},
                        {"sSLHttpLib", ""}, {"sSLXmlSignLib", ""}};
    Json dfe = {{"enterprise", tenant}, {"issueType", "1"}, {"idToken", "1"}, {"token", ""}, {"dANFEType", "4"},
                {"dANFETemplate", ""}, {"dANFCETemplate", "DANFeNFCe2.fr3"}, {"webService", webService},
                {"certificate", certificate}};
    // The same codes, names and corporateCode as the first two creditcardissuer rows in seedDemo;
    // change them together.
    Json issuers = Json::array({
        {{"code", "001"}, {"name", "CIELO"}, {"corporateCode", "33445566000186"}},
        {{"code", "002"}, {"name", "REDE"}, {"corporateCode", "55667788000186"}},
    });
    Json tef = {{"enterprise", tenant}, {"gP", "gpTefDial"}, {"gPAuto", true}, {"multiCards", false},
                {"waitSleep", 250}, {"sTS", 0}, {"issuer", issuers}};
    Json config = Json::object();
    config["path"] = {{"dFe", "dfe"}, {"balance", ""}};
    // Json::array is spelled out because braces around a single Json value may be taken as a copy
    // of that value instead of a list of one.
    config["dFe"] = Json::array({dfe});
    config["tEF"] = Json::array({tef});
    config["bindings"] = Json::array({{{"name", "backend"}, {"port", 8000}}});
    config["triggers"] = {{"interval", 60}, {"schedules", Json::array()}};
    config["sMTP"] = {{"fromName", "LOJA DEMO"}, {"host", ""}, {"port", 587}, {"user", ""}, {"password", ""},
                      {"secureSSL", false}, {"secureTLS", true}, {"readConfirmation", false},
                      {"subject", "NFC-e"}, {"body", "Segue a NFC-e da sua compra."}};
    return config;
}

}  // namespace

// Fills an empty store once. The tables come first and the issued NFC-e last, since those are
// built from the products and customers inserted before them. seedBusy calls this first and then
// reads issuer 1, the tenant and the prices from it.
void seedDemo(ServerContext& ctx) {
    SandboxDb& db = ctx.db;
    if (!db.query("SELECT 1 FROM tenant").empty()) return;  // an existing store is kept as it is
    // Read once, so all the dates below are relative to the same moment.
    const QDateTime now = ctx.now();
    const std::string tenant = "lojademo";

    // The tenant row is what marks a store as seeded. With everything in one transaction, a
    // failure later on takes that row back too, and the next start seeds again instead of keeping
    // half a store.
    db.transaction([&] {
        db.exec("INSERT INTO tenant (name) VALUES (?)", {tenant});
        db.setSetting("csc", "SANDBOX0CSC0123456789ABCDEFGHIJKLMNO");
        db.setSetting("idToken", "1");
        db.setSetting("jobs_config", defaultJobsConfig(tenant).dump());

        // The ids are fixed because other rows rely on them: dfeconfig uses the same 1 and 2, and
        // the NFC-e below are issued by 1. The two share the first eight digits of the CNPJ, as
        // head office and branch do, but lie in different states.
        insertAll(db,
                  "INSERT INTO issuer (id, corporateCode, ie, name, trade, phone, zipCode, street, number, complement, "
                  "neighborhood, codeCity, city, state, crt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {
                      {1, "12345678000195", "110042490114", "LOJA DEMO COMÉRCIO DE ALIMENTOS LTDA", "LOJA DEMO",
                       "1133334444", 1310100, "AVENIDA PAULISTA", "1000", "LOJA 1", "BELA VISTA", 3550308,
                       "SÃO PAULO", "SP", 1},
                      {2, "12345678000276", "9012345678", "LOJA DEMO COMÉRCIO DE ALIMENTOS LTDA - FILIAL",
                       "LOJA DEMO CURITIBA", "4133335555", 80010000, "RUA XV DE NOVEMBRO", "500", "", "CENTRO",
                       4106902, "CURITIBA", "PR", 3},
                  });
        // The 120 is the last number in the issued list below, and seedBusy goes on from 121.
        // Adding an NFC-e to that list means moving this counter and kFirstNumber in BusySeed.cpp
        // as well.
        db.exec("INSERT INTO dfeconfig (id, cnpj, nfe, nfce, mdfe) VALUES (1, '12345678000195', 0, 120, 0), "
                "(2, '12345678000276', 0, 45, 0)");

        // The ids must run from 1001 to 1008 without a gap: busyNfce picks products as 1001 plus a
        // remainder of 8, and seedBusy's price lookup throws on a missing one.
        insertAll(db,
                  "INSERT INTO product (id, barcode, description, ncm, cfop, unity, price, cest, cst, icms, origin) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {
                      {1001, "7891000001011", "ARROZ TIPO 1 5KG", "10063021", "5102", "UN", 24.90, "", "102", 0.0, 0},
                      {1002, "7891000001028", "FEIJÃO CARIOCA 1KG", "07133319", "5102", "UN", 8.49, "", "102", 0.0, 0},
                      {1003, "7891000001035", "CAFÉ TORRADO 500G", "09012100", "5102", "UN", 17.90, "", "102", 0.0, 0},
                      {1004, "7891000001042", "REFRIGERANTE COLA 2L", "22021000", "5405", "UN", 9.99, "0300700", "500",
                       0.0, 0},
                      {1005, "7891000001059", "SABONETE 90G", "34011190", "5102", "UN", 2.79, "", "102", 0.0, 0},
                      {1006, "7891000001066", "DETERGENTE 500ML", "34022000", "5102", "UN", 3.29, "", "102", 0.0, 0},
                      {1007, "7891000001073", "LEITE INTEGRAL 1L", "04012010", "5102", "UN", 5.49, "", "102", 0.0, 0},
                      {1008, "7891000001080", "PÃO FRANCÊS", "19059090", "5102", "KG", 14.90, "", "102", 0.0, 0},
                  });

        // Sales here and in busyNfce use salespeople 1 to 4; number 5 has none.
        insertAll(db, "INSERT INTO saler (id, name, socialCode, storySaler) VALUES (?, ?, ?, ?)",
                  {
                      {1, "VENDA BALCÃO", "", "N"},
                      {2, "ANA", "14725836982", "S"},
                      {3, "JOÃO", "36925814755", "S"},
                      {4, "CARLOS", "25814736909", "S"},
                      {5, "MARIA", "74185296355", "N"},
                  });

        // These ids are the client numbers of the issued NFC-e, and busyNfce also draws 1 to 3,
        // with 0 for no customer.
        insertAll(db,
                  "INSERT INTO customernfce (id, cpfcnpj, ie, name, phone, street, number, complement, neighborhood, "
                  "city, email, cityCode, zipCode, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {
                      {1, "11144477735", "", "MARIA DA SILVA", "11987654321", "RUA AUGUSTA", "150", "APTO 12",
                       "CONSOLAÇÃO", "SÃO PAULO", "maria.silva@example.com", 3550308, "01304000", "SP"},
                      {2, "22255588846", "", "JOSÉ PEREIRA", "19988887777", "RUA BARÃO DE JAGUARA", "45", "",
                       "CENTRO", "CAMPINAS", "jose.pereira@example.com", 3509502, "13015000", "SP"},
                      {3, "66554433000105", "123456789110", "PADARIA BOM PÃO LTDA", "1132221111", "RUA DA MOOCA",
                       "800", "", "MOOCA", "SÃO PAULO", "contato@bompao.example.com", 3550308, "03103000", "SP"},
                  });
        // Ids start at 7, so they do not overlap those of customernfce and a pre-sale's
        // customerCode matches one table only. Customer 9 has the cpfcnpj of customernfce 1, which
        // gives a person found in both tables under different ids. The zipCode has a hyphen here
        // and none there.
        insertAll(db,
                  "INSERT INTO customer (id, cpfcnpj, rgIe, name, phone, street, number, complement, neighborhood, "
                  "city, email, zipCode, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {
                      {7, "33366699957", "123456789", "ANTÔNIO CARLOS LIMA", "11955554444", "RUA VERGUEIRO", "2000",
                       "", "VILA MARIANA", "SÃO PAULO", "antonio.lima@example.com", "04101-000", "SP"},
                      {8, "98765432100", "987654321", "FERNANDA COSTA", "41999998888", "RUA MARECHAL DEODORO", "30",
                       "SALA 2", "CENTRO", "CURITIBA", "fernanda.costa@example.com", "80020-320", "PR"},
                      {9, "11144477735", "456789123", "MARIA DA SILVA", "11987654321", "RUA AUGUSTA", "150",
                       "APTO 12", "CONSOLAÇÃO", "SÃO PAULO", "maria.silva@example.com", "01304-000", "SP"},
                  });

        // The first two digits of a city's id go with its state: 35 for SP, 41 for PR, 33 for RJ,
        // 31 for MG. The cities of both issuers and of the customernfce rows are included.
        insertAll(db, "INSERT INTO city (id, name, uf) VALUES (?, ?, ?)",
                  {
                      {3550308, "SÃO PAULO", "SP"}, {3509502, "CAMPINAS", "SP"}, {3548500, "SANTOS", "SP"},
                      {3543402, "RIBEIRÃO PRETO", "SP"}, {4106902, "CURITIBA", "PR"}, {4113700, "LONDRINA", "PR"},
                      {4115200, "MARINGÁ", "PR"}, {3304557, "RIO DE JANEIRO", "RJ"}, {3303302, "NITERÓI", "RJ"},
                      {3106200, "BELO HORIZONTE", "MG"}, {3170206, "UBERLÂNDIA", "MG"},
                  });

        // Codes are text to keep the leading zero, and the last row has id 10 but code 99, so a
        // code cannot be worked out from the id.
        insertAll(db, "INSERT INTO creditcardflag (id, code, name, enable) VALUES (?, ?, ?, ?)",
                  {
                      {1, "01", "VISA", "S"}, {2, "02", "MASTERCARD", "S"}, {3, "03", "AMERICAN EXPRESS", "S"},
                      {4, "04", "SOROCRED", "S"}, {5, "05", "DINERS CLUB", "S"}, {6, "06", "ELO", "S"},
                      {7, "07", "HIPERCARD", "S"}, {8, "08", "AURA", "S"}, {9, "09", "CABAL", "S"},
                      {10, "99", "OUTROS", "S"},
                  });
        // The last row is the only one with enable "N", so a list that filters on it has something
        // to leave out.
        insertAll(db, "INSERT INTO creditcardissuer (id, code, name, corporateCode, enable) VALUES (?, ?, ?, ?, ?)",
                  {
                      {1, "001", "CIELO", "33445566000186", "S"},
                      {2, "002", "REDE", "55667788000186", "S"},
                      {3, "003", "STONE", "77889900000166", "S"},
                      {4, "004", "GETNET", "99001122000160", "S"},
                      {5, "005", "ANTIGA ADQUIRENTE", "44556677000186", "N"},
                  });

        const std::string today = isoDate(earlierSameDay(now, 3600));
        // Offset 0 leaves the time unchanged: this is the present time of day, one day back.
        const std::string yesterday = isoDate(earlierSameDay(now.addDays(-1), 0));
        // The columns not listed stay null, which query returns as JSON null, except canceled,
        // which defaults to 'N'. Customers 1 and 7 come from customernfce and customer in turn,
        // with their cpfcnpj and name copied into the row.
        insertAll(db,
                  "INSERT INTO presale (id, date, salerCode, customerCode, customerCpfCnpj, customerName) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {
                      {1, today, 2, 1, "11144477735", "MARIA DA SILVA"},
                      {2, today, 0, 0, "", ""},
                      {3, today, 3, 7, "33366699957", "ANTÔNIO CARLOS LIMA"},
                      {4, yesterday, 4, 0, "", ""},
                  });
        // SQLite assigns seq, and presaleId refers to the ids given just above. Product 9999 is
        // not in the catalogue, so that line has only its own description, unit and price to go
        // by. Pre-sale 1 comes to 2 × 24.90 + 17.90 = 67.70.
        insertAll(db,
                  "INSERT INTO presaleitem (presaleId, productId, description, unity, amount, price) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {
                      {1, 1001, "ARROZ TIPO 1 5KG", "UN", 2, 24.90},
                      {1, 1003, "CAFÉ TORRADO 500G", "UN", 1, 17.90},
                      {2, 1002, "FEIJÃO CARIOCA 1KG", "UN", 3, 8.49},
                      {2, 1005, "SABONETE 90G", "UN", 4, 2.79},
                      {2, 9999, "PRODUTO FORA DE LINHA", "UN", 1, 5.00},
                      {3, 1004, "REFRIGERANTE COLA 2L", "UN", 2, 9.99},
                      {4, 1006, "DETERGENTE 500ML", "UN", 1, 3.29},
                  });

        // Issued NFC-e of issuer 1, with their authorised documents in the DFe store.
        struct Issued {
            int number;
            QDateTime when;
            // Id in customernfce, or 0 for a sale without a customer.
            int client;
            int saler;
            int status;  // 1 authorised, 2 cancelled, 3 denied
            std::vector<std::pair<long long, long long>> items;  // product, quantity
            // Reason for the cancellation, also written to the record's cancelJustify; empty for
            // the others.
            const char* justify;
        };
        // Numbers and times rise together, as a counter would give them. Run at 15:00, the last
        // three fall at 13:30, 13:40 and 13:50 today, and 116 and 117 at 14:50 and 15:00
        // yesterday. The numbers between 110 and 116 have no record.
        const std::vector<Issued> issued = {
            {110, now.addDays(-30), 0, 1, 1, {{1007, 2}}, ""},
            {116, earlierSameDay(now.addDays(-1), 600), 2, 3, 3, {{1002, 1}}, ""},
            {117, earlierSameDay(now.addDays(-1), 0), 1, 2, 1, {{1001, 1}, {1005, 2}}, ""},
            {118, earlierSameDay(now, 5400), 1, 2, 1, {{1003, 1}}, ""},
            {119, earlierSameDay(now, 4800), 3, 4, 2, {{1008, 2}}, "CLIENTE DESISTIU DA COMPRA"},
            {120, earlierSameDay(now, 4200), 0, 1, 1, {{1004, 1}, {1006, 1}}, ""},
        };
        for (const auto& n : issued) {
            const IssueRequest request = IssueRequest::fromStore(db, 1, n.number, n.client, n.items);
            // Status 3 is issued with code 110 and the others with 100; a cancelled one is first
            // authorised and then cancelled below. The last argument follows busyNfce's formula:
            // the remainder is taken before the addition, so it always has eight digits, such as
            // 10000000 + 950280 = 10950280 for number 120.
            const IssuedDocument doc =
                issueDocument(ctx, request, n.when, n.status == 3 ? 110 : 100, 10000000 + n.number * 7919 % 80000000);
            // Five minutes after issue, but never later than now. Seeded at 00:06, number 119 is
            // issued at 00:02 and five minutes more would be 00:07, so the cancellation is set to
            // 00:06.
            if (n.status == 2) cancelDocument(ctx, doc.key, n.justify, std::min(n.when.addSecs(300), now));
            // Total, key and protocol are taken from the issued document, so the record and the
            // document agree. The key must be new for this tenant, or the unique index on nfce
            // rejects the row and the whole seed is rolled back.
            db.exec("INSERT INTO nfce (number, date, cashier, client, value, key, saler, status, operation, issuer, "
                    "protocol, cancelKey, cancelProtocol, cancelJustify, tenant) VALUES (?, ?, 1, ?, ?, ?, ?, ?, 'S', 1, "
                    "?, '', '', ?, ?)",
                    {n.number, isoDate(n.when), n.client, doc.total, doc.key, n.saler, n.status, doc.protocol,
                     n.justify, tenant});
        }
    });
}

}  // namespace sandbox
