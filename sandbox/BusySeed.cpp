// A busy month for the demo store: 30,000 NFC-e of issuer 1 from the first of the current month
// to the sandbox's clock. Only the records are written at start; a document's XML and PDF are
// drawn the first time the DFe service is asked for them (download, cancellation, e-mail).
#include "sandbox/BusySeed.h"

#include "sandbox/FiscalText.h"
#include "sandbox/NfceXml.h"
#include "sandbox/ServerContext.h"

#include <cmath>
#include <map>

namespace sandbox {

namespace {

constexpr int kFirstNumber = 121;  // after the demo store's last NFC-e of issuer 1
constexpr int kFirstCancelStatus = 2;

std::string isoDate(const QDateTime& t) { return t.toString("yyyy-MM-ddThh:mm:ss").toStdString(); }

// Everything of one busy NFC-e follows from its number, so a document drawn later is the one
// the record describes.
struct BusyNfce {
    long long number;
    int client;   // 0: no customer
    int saler;
    int status;   // 1 authorised, 2 cancelled, 3 denied
    int code;     // cNF of the key
    std::vector<std::pair<long long, long long>> items;  // product, quantity
};

BusyNfce busyNfce(long long number) {
    const long long n = number - kFirstNumber;
    BusyNfce b;
    b.number = number;
    b.client = int(n % 4);  // customers 1..3, one sale in four without one
    b.saler = 1 + int(n % 4);
    b.status = n % 37 == 5 ? 3 : (n % 29 == 3 ? kFirstCancelStatus : 1);
    b.code = int(10000000 + number * 7919 % 80000000);
    const int count = 1 + int(n % 3);
    for (int i = 0; i < count; ++i) b.items.push_back({1001 + (n + i * 3) % 8, 1 + (n + i) % 3});
    return b;
}

const char* kJustify = "CLIENTE DESISTIU DA COMPRA";

void createTable(SandboxDb& db) {
    db.script("CREATE TABLE IF NOT EXISTS busy_document (key TEXT PRIMARY KEY, number INTEGER NOT NULL)");
}

}  // namespace

void seedBusy(ServerContext& ctx, int count) {
    seedDemo(ctx);
    SandboxDb& db = ctx.db;
    createTable(db);
    if (!db.query("SELECT 1 FROM busy_document LIMIT 1").empty()) return;  // seeded before

    const Json issuer = db.query("SELECT corporateCode, state FROM issuer WHERE id = 1").at(0);
    const std::string cnpj = memberText(issuer, "corporateCode");
    const std::string uf = memberText(issuer, "state");
    const std::string tenant = memberText(db.query("SELECT name FROM tenant").at(0), "name");
    std::map<long long, double> prices;
    for (const Json& p : db.query("SELECT id, price FROM product")) prices[p["id"].get<long long>()] = p["price"].get<double>();

    // Records carry the sandbox's local time, as the demo store's do.
    const QDateTime now = ctx.now().toLocalTime();
    const QDateTime start(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    const qint64 span = std::max<qint64>(0, start.msecsTo(now));
    db.transaction([&] {
        for (int i = 0; i < count; ++i) {
            const BusyNfce b = busyNfce(kFirstNumber + i);
            const QDateTime when = start.addMSecs(qint64((i + 0.5) * double(span) / count));
            const std::string yymm = issuerLocalTime(when, uf).toString("yyMM").toStdString();
            const std::string key = fiscal::accessKey(fiscal::stateCode(uf), yymm, cnpj, 65, 1, int(b.number), 1, b.code);
            double total = 0;
            for (auto [product, quantity] : b.items) total += std::round(double(quantity) * prices.at(product) * 100) / 100;
            db.exec("INSERT INTO nfce (number, date, cashier, client, value, key, saler, status, operation, issuer, "
                    "protocol, cancelKey, cancelProtocol, cancelJustify, tenant) VALUES (?, ?, 1, ?, ?, ?, ?, ?, 'S', 1, ?, "
                    "'', '', ?, ?)",
                    {b.number, isoDate(when), b.client, std::round(total * 100) / 100, key, b.saler, b.status,
                     std::to_string(135000000000000LL + b.number), b.status == 2 ? kJustify : "", tenant});
            db.exec("INSERT INTO busy_document (key, number) VALUES (?, ?)", {key, b.number});
        }
        db.exec("UPDATE dfeconfig SET nfce = ? WHERE id = 1", {kFirstNumber + count - 1});
    });
}

void drawBusyDocument(ServerContext& ctx, const std::string& key) {
    SandboxDb& db = ctx.db;
    createTable(db);
    const auto found = db.query("SELECT b.number, n.date FROM busy_document b JOIN nfce n ON n.key = b.key "
                                "WHERE b.key = ?", {key});
    if (found.empty()) return;
    const BusyNfce b = busyNfce(found[0]["number"].get<long long>());
    const QDateTime when = QDateTime::fromString(QString::fromStdString(found[0]["date"].get<std::string>()), Qt::ISODate);
    db.transaction([&] {
        const IssueRequest request = IssueRequest::fromStore(db, 1, b.number, b.client, b.items);
        const IssuedDocument doc = issueDocument(ctx, request, when, b.status == 3 ? 110 : 100, b.code);
        if (doc.key != key)
            throw std::runtime_error("the busy NFC-e " + std::to_string(b.number) + " drew the key " + doc.key + ", not " + key);
        if (b.status == 2) cancelDocument(ctx, doc.key, kJustify, when.addSecs(300));
        // The record keeps the protocol the list showed.
        db.exec("UPDATE dfe_document SET protocol = (SELECT protocol FROM nfce WHERE key = ?) WHERE key = ?", {key, key});
        db.exec("DELETE FROM busy_document WHERE key = ?", {key});
    });
}

}  // namespace sandbox
