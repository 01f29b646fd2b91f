/*
 * Turns a sale into a stored NFC-e and cancels stored ones. A request is built either from a
 * client's JSON job, with full checks, or from the database's own products; both forms go to the
 * same issuing routine, which computes totals, writes the XML, has the PDF drawn and inserts the
 * document row. Refusals travel as Rejection exceptions carrying a status code. The protocol
 * counter in the settings is shared by issuing and cancelling, so callers should serialise these
 * calls and wrap them in a transaction, as the DFe job handler does.
 */
#include "sandbox/NfceXml.h"

#include "sandbox/DanfePdf.h"
#include "sandbox/FiscalText.h"
#include "sandbox/ServerContext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <filesystem>
#include <random>

namespace sandbox {

namespace {

// --- reading the job ---------------------------------------------------------------------

double numeric(const Json& object, const std::string& name) {
    // Accepts a JSON number or a text that starts with one; anything else, including a missing
    // member, reads as 0. stod also accepts "nan" and "inf", which is why fromJob's range checks
    // must refuse them.
    const Json* v = memberCi(object, name);
    if (v && v->is_number()) return v->get<double>();
    if (v && v->is_string()) {
        try {
            return std::stod(v->get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return 0;
}

// Fractions are rounded, halves away from zero: 2.5 reads as 3 and 0.4 as 0.
long long integer(const Json& object, const std::string& name) { return (long long)std::llround(numeric(object, name)); }

// The module sends the payment enumerations by their identifiers.
std::string paymentMeans(const std::string& id) {
    static const std::pair<const char*, const char*> table[] = {
        {"fpDinheiro", "01"}, {"fpCheque", "02"}, {"fpCartaoCredito", "03"}, {"fpCartaoDebito", "04"},
        {"fpCreditoLoja", "05"}, {"fpValeAlimentacao", "10"}, {"fpValeRefeicao", "11"}, {"fpValePresente", "12"},
        {"fpValeCombustivel", "13"}, {"fpDuplicataMercantil", "14"}, {"fpBoletoBancario", "15"},
        {"fpSemPagamento", "90"}, {"fpOutro", "99"}};
    for (auto [name, code] : table)
        if (lowerAscii(id) == lowerAscii(name)) return code;
    // An unknown means of payment refuses the whole document, unlike an unknown card brand, which
    // falls back to "99".
    throw Rejection(225, "Rejeição: Falha no Schema XML do lote de NFe (forma de pagamento " + id + ")");
}

std::string cardBrand(const std::string& id) {
    static const std::pair<const char*, const char*> table[] = {
        {"bcVisa", "01"}, {"bcMasterCard", "02"}, {"bcAmericanExpress", "03"}, {"bcSorocred", "04"},
        {"bcDinersClub", "05"}, {"bcElo", "06"}, {"bcHipercard", "07"}, {"bcAura", "08"}, {"bcCabal", "09"},
        {"bcOutros", "99"}};
    for (auto [name, code] : table)
        if (lowerAscii(id) == lowerAscii(name)) return code;
    // fromJob calls this for cash payments too, so an empty or unknown brand must not throw; the
    // value is written only for card payments.
    return "99";
}

std::string integration(const std::string& id) {
    if (lowerAscii(id) == "tipagintegrado") return "1";
    if (lowerAscii(id) == "tipagnaointegrado") return "2";
    // Empty means that the job did not say; issueDocument then writes "2" for a card payment.
    return "";
}

// --- writing the document ----------------------------------------------------------------

std::string xmlText(const std::string& raw, size_t maxChars = 0) {
    // Layout text: no surrounding blanks, no control characters, entities for markup.
    std::string s;
    // The cast keeps UTF-8 text intact: with a signed char, the bytes of accented letters would be
    // negative and become blanks.
    for (char c : raw) s += (unsigned char)c < 32 ? ' ' : c;
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    if (maxChars) {
        // The limit counts characters, so the cut does not fall between the bytes of an accented
        // letter. It is applied before the entities are written, so "&amp;" counts as one
        // character and cannot be cut in half. The second trim removes a blank left at the cut.
        const QString q = QString::fromUtf8(s.c_str());
        if (size_t(q.size()) > maxChars) s = q.left(int(maxChars)).trimmed().toStdString();
    }
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Plain text appending: nothing is escaped and nesting is not checked. Free text has to go through
// xmlText first, and each open needs its own close in the right order.
struct Xml {
    std::string out;
    void open(const std::string& tag) { out += "<" + tag + ">"; }
    void close(const std::string& tag) { out += "</" + tag + ">"; }
    void add(const std::string& tag, const std::string& value) { out += "<" + tag + ">" + value + "</" + tag + ">"; }
    void optional(const std::string& tag, const std::string& value) {
        if (!value.empty()) add(tag, value);
    }
};

std::string money(double v) { return fiscal::decimal(v, 2); }
double round2(double v) { return std::round(v * 100.0) / 100.0; }

std::string base64Sha1(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1).toBase64().toStdString();
}

// Prints the fields as they stand and only appends the offset, so the time must already have been
// shifted by stateTime.
std::string withOffset(const QDateTime& local, const std::string& offset) {
    return local.toString("yyyy-MM-ddThh:mm:ss").toStdString() + offset;
}

// The issuer's wall-clock time: Brazil's states keep fixed offsets from UTC.
QDateTime stateTime(const QDateTime& when, const std::string& offset) {
    // "-04:00" gives -(4 * 60 + 0) = -240 minutes, so 15:00 UTC becomes 11:00.
    const int minutes = (offset[0] == '-' ? -1 : 1) * (std::stoi(offset.substr(1, 2)) * 60 + std::stoi(offset.substr(4, 2)));
    return when.toUTC().addSecs(minutes * 60);  // UTC fields holding the state's wall clock
}

bool validEan(const std::string& ean) {
    if (ean.empty() || fiscal::onlyDigits(ean) != ean) return false;
    if (ean.size() != 8 && ean.size() != 12 && ean.size() != 13 && ean.size() != 14) return false;
    int sum = 0;
    for (size_t i = 0; i + 1 < ean.size(); ++i) {
        const size_t fromRight = ean.size() - 1 - i;
        // The digit next to the check digit weighs 3, the one before it 1, and so on. For
        // "12345670" the sum is 21 + 6 + 15 + 4 + 9 + 2 + 3 = 60, which gives the check digit 0.
        sum += (ean[i] - '0') * (fromRight % 2 ? 3 : 1);
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10 == ean.back() - '0';
}

// Writes one item's ICMS group. item.cst is read as a CSOSN when crt is 1, 2 or 4 and as a CST
// otherwise. vBC and vICMS are running totals over the items, and only the ICMS00 branch adds to
// them, so the document totals match the groups written.
void icmsGroup(Xml& x, const IssueItem& item, int crt, double vProd, double& vBC, double& vICMS) {
    const std::string orig = std::to_string(item.origin >= 0 && item.origin <= 8 ? item.origin : 0);
    x.open("ICMS");
    if (crt == 1 || crt == 2 || crt == 4) {
        const std::string csosn = item.cst;
        if (csosn == "500") {
            x.open("ICMSSN500");
            x.add("orig", orig);
            x.add("CSOSN", "500");
            x.close("ICMSSN500");
        } else {
            const bool known = csosn == "102" || csosn == "103" || csosn == "300" || csosn == "400";
            x.open("ICMSSN102");
            x.add("orig", orig);
            // A CSOSN outside the four known ones is written as 102 instead of refusing the item.
            x.add("CSOSN", known ? csosn : "102");
            x.close("ICMSSN102");
        }
    } else if (item.cst == "40" || item.cst == "41" || item.cst == "50") {
        x.open("ICMS40");
        x.add("orig", orig);
        x.add("CST", item.cst);
        x.close("ICMS40");
    } else if (item.cst == "60") {
        x.open("ICMS60");
        x.add("orig", orig);
        x.add("CST", "60");
        x.close("ICMS60");
    } else {
        // Rounded per item before it is added up: 10.00 at 18 percent gives 1.80. Summing
        // unrounded values could differ from the printed lines by a cent.
        const double value = round2(vProd * item.icms / 100.0);
        x.open("ICMS00");
        x.add("orig", orig);
        x.add("CST", "00");
        x.add("modBC", "3");
        x.add("vBC", money(vProd));
        x.add("pICMS", fiscal::decimal(item.icms, 4));
        x.add("vICMS", money(value));
        x.close("ICMS00");
        vBC += vProd;
        vICMS += value;
    }
    x.close("ICMS");
}

std::string nextProtocol(SandboxDb& db, int uf, const QDateTime& when) {
    // Reading and storing the counter are two steps, so two callers at once would draw the same
    // number. The result has 15 digits: "1", the two-digit state, the two-digit year and the
    // sequence padded to ten, so 7 becomes "0000000007". The sequence must stay within ten digits
    // for the padding to work.
    const std::string last = db.setting("protocol_seq");
    const long long seq = (last.empty() ? 0 : std::stoll(last)) + 1;
    db.setSetting("protocol_seq", std::to_string(seq));
    std::string digits = std::to_string(seq);
    digits.insert(0, 10 - digits.size(), '0');
    return "1" + std::to_string(uf) + when.toString("yy").toStdString() + digits;
}

const char* motiveOf(int stat) {
    return stat == 110 ? "Uso Denegado" : "Autorizado o uso da NF-e";
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a download
    // running at the same time does not read half a document. A failure throws, and issueDocument
    // then stops before it inserts the row.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Reads and checks a client's job. Member names are matched through memberCi, numbers may come as
// text, and the first violation throws the Rejection that becomes the reply. The series is not
// read from the job and keeps the value the struct starts with.
IssueRequest IssueRequest::fromJob(ServerContext& ctx, const Json& param) {
    if (!param.is_object()) throw Rejection(225, "Rejeição: Falha no Schema XML do lote de NFe (parâmetro)");
    IssueRequest r;
    r.enterprise = memberText(param, "enterprise");
    r.number = integer(param, "number");
    // The access key has nine digits for the number. A missing number reads as 0 and is refused
    // here too.
    if (r.number < 1 || r.number > 999999999)
        throw Rejection(225, "Rejeição: Falha no Schema XML do lote de NFe (número " + std::to_string(r.number) + ")");
    // An absent or empty name leaves the operation text as the struct set it.
    if (const Json* nature = memberCi(param, "natureOperation"); nature && !memberText(*nature, "name").empty())
        r.natureOperation = memberText(*nature, "name");
    const Json* issuer = memberCi(param, "issuer");
    // Punctuation is dropped, so the CNPJ matches however the client formats it.
    const std::string cnpj = issuer ? fiscal::onlyDigits(memberText(*issuer, "corporateCode")) : std::string();
    auto found = ctx.db.query("SELECT id FROM issuer WHERE corporateCode = ?", {cnpj});
    if (found.empty()) throw Rejection(245, "Rejeição: CNPJ Emitente não cadastrado");
    r.issuerId = found[0]["id"].get<long long>();

    if (const Json* c = memberCi(param, "customer"); c && c->is_object()) {
        r.customerDocument = fiscal::onlyDigits(memberText(*c, "corporateCode"));
        r.customerName = memberText(*c, "name");
        r.customerStreet = memberText(*c, "street");
        r.customerNumber = memberText(*c, "number");
        r.customerNeighborhood = memberText(*c, "neighborhood");
        r.customerCity = memberText(*c, "city");
        r.customerState = memberText(*c, "state");
        r.customerCityCode = integer(*c, "codeCity");
        // No document at all is allowed and means an unidentified customer. Anything else must be
        // a valid CPF of 11 digits or CNPJ of 14; both kinds fail with 237.
        const bool valid = (r.customerDocument.size() == 11 && fiscal::validCpf(r.customerDocument)) ||
                           (r.customerDocument.size() == 14 && fiscal::validCnpj(r.customerDocument));
        if (!r.customerDocument.empty() && !valid)
            throw Rejection(237, "Rejeição: CPF do destinatário inválido");
    }
    const Json* products = memberCi(param, "products");
    if (!products || !products->is_array() || products->empty())
        throw Rejection(225, "Rejeição: Falha no Schema XML do lote de NFe (sem itens)");
    for (const auto& p : *products) {
        IssueItem item;
        item.id = integer(p, "id");
        item.ean = memberText(p, "eAN");
        item.name = memberText(p, "name");
        item.ncm = memberText(p, "nCM");
        item.cfop = memberText(p, "cFOP");
        item.unity = memberText(p, "unity");
        // Quantities are whole numbers here: 0.4 rounds to 0 and the item is then refused.
        item.quantity = integer(p, "ammount");
        item.price = numeric(p, "price");
        item.cest = memberText(p, "cEST");
        item.cst = memberText(p, "cST");
        item.icms = numeric(p, "iCMS");
        item.origin = int(integer(p, "origin"));
        // The layout's widths: 11 integer digits for quantity and unit price, 13 for the line
        // total, 3 for the ICMS rate; NaN and infinities fail every comparison below.
        const bool fits = item.quantity > 0 && item.quantity < 1e11 && item.price > 0 && item.price < 1e11 &&
                          double(item.quantity) * item.price < 1e13 && item.icms >= 0 && item.icms < 1000;
        // One bad item refuses the whole job; the message names it by its id.
        if (!fits || item.name.empty())
            throw Rejection(225, "Rejeição: Falha no Schema XML do lote de NFe (item " + std::to_string(item.id) + ")");
        r.items.push_back(std::move(item));
    }
    // A job without payments is not refused here; the comparison with the total in issueDocument
    // settles that.
    if (const Json* payments = memberCi(param, "payment"); payments && payments->is_array()) {
        for (const auto& p : *payments) {
            IssuePayment pay;
            pay.means = paymentMeans(memberText(p, "payment"));
            pay.value = numeric(p, "value");
            // The condition is written as a negation so that NaN, which fails both comparisons, is
            // refused as well.
            if (!(pay.value >= 0 && pay.value < 1e13))
                throw Rejection(225, "Rejeição: Falha no Schema XML do lote de NFe (valor do pagamento)");
            pay.integration = integration(memberText(p, "int"));
            pay.acquirerCnpj = fiscal::onlyDigits(memberText(p, "cNPJ"));
            pay.brand = cardBrand(memberText(p, "band"));
            pay.authorisation = memberText(p, "aut");
            r.payments.push_back(std::move(pay));
        }
    }
    r.obs = memberText(param, "obs");
    return r;
}

// Builds the request from stored products and customers without the range checks of fromJob. An
// unknown customer simply leaves the document unidentified.
IssueRequest IssueRequest::fromStore(SandboxDb& db, long long issuerId, long long number, long long customerId,
                                     const std::vector<std::pair<long long, long long>>& items) {
    IssueRequest r;
    r.issuerId = issuerId;
    r.number = number;
    r.enterprise = "lojademo";
    if (auto c = db.query("SELECT cpfcnpj, name FROM customernfce WHERE id = ?", {customerId}); !c.empty()) {
        r.customerDocument = c[0]["cpfcnpj"];
        r.customerName = c[0]["name"];
    }
    double total = 0;
    for (auto [id, quantity] : items) {
        // An unknown product id makes at(0) throw, so the sale is not built with an item missing.
        const Json p = db.query("SELECT * FROM product WHERE id = ?", {id}).at(0);
        // The values are matched by position, so this list must follow the field order of
        // IssueItem.
        IssueItem item{id, p["barcode"], p["description"], p["ncm"], p["cfop"], p["unity"], p["cest"], p["cst"],
                       quantity, p["price"].get<double>(), p["icms"].get<double>(), int(p["origin"].get<long long>())};
        // Each line is rounded before adding, exactly as issueDocument does. Two lines of 0.125
        // make 0.13 + 0.13 = 0.26; adding them unrounded would pay 0.25 and be refused with 865.
        total += round2(double(quantity) * item.price);
        r.items.push_back(std::move(item));
    }
    // A single payment of means "01" covers the exact total, so no change is written.
    r.payments.push_back({"01", round2(total), "", "", "", ""});
    return r;
}

// Every Rejection is thrown before the protocol is drawn or a file is written, so a refused
// request leaves nothing behind. Keep new checks above that point. stat selects an authorised
// (100) or denied (110) document; a negative code asks for a random one, while a fixed code makes
// the key repeatable.
IssuedDocument issueDocument(ServerContext& ctx, const IssueRequest& r, const QDateTime& when, int stat, int code) {
    SandboxDb& db = ctx.db;
    const Json issuer = db.query("SELECT * FROM issuer WHERE id = ?", {r.issuerId}).at(0);
    auto field = [&](const char* name) { return memberText(issuer, name); };
    const std::string cnpj = field("corporateCode");
    const std::string uf = field("state");
    const int cuf = fiscal::stateCode(uf);
    if (cuf == 0) throw Rejection(226, "Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    const int crt = int(integer(issuer, "crt"));
    const std::string cityCode = std::to_string(integer(issuer, "codeCity"));
    // Any status counts, so the number of a cancelled or denied document cannot be used again.
    if (!db.query("SELECT 1 FROM dfe_document WHERE cnpj = ? AND series = ? AND number = ?", {cnpj, r.series, r.number})
             .empty())
        throw Rejection(204, "Rejeição: Duplicidade de NF-e");

    if (code < 0) {
        static std::mt19937 random{std::random_device{}()};
        code = int(std::uniform_int_distribution<int>(10000000, 99999999)(random));
    }
    const std::string offset = fiscal::stateOffset(uf);
    // The key, the folder and the printed time all use the state's clock: 01:00 UTC on 1 March is
    // still 22:00 in February at -03:00, so the document belongs to February.
    const QDateTime local = stateTime(when, offset);
    const std::string key =
        fiscal::accessKey(cuf, local.toString("yyMM").toStdString(), cnpj, 65, r.series, int(r.number), 1, code);

    // Items and totals.
    Xml items;
    // Items go to their own buffer because their totals must be known for the payment check before
    // the document is put together.
    double vProdTotal = 0, vBC = 0, vICMS = 0;
    int n = 0;
    for (const auto& item : r.items) {
        const double vProd = round2(double(item.quantity) * item.price);
        vProdTotal += vProd;
        // A barcode that fails its check digit does not refuse the sale; the item is written as
        // having none.
        const std::string ean = validEan(item.ean) ? item.ean : "SEM GTIN";
        // Punctuation is dropped, so "2202.10.00" becomes "22021000"; a code without exactly eight
        // digits becomes "00".
        const std::string ncm = fiscal::onlyDigits(item.ncm).size() == 8 ? fiscal::onlyDigits(item.ncm) : "00";
        const std::string cfop = fiscal::onlyDigits(item.cfop).size() == 4 ? item.cfop : "5102";
        const std::string unity = item.unity.empty() ? "UN" : xmlText(item.unity, 6);
        items.out += "<det nItem=\"" + std::to_string(++n) + "\">";
        items.open("prod");
        items.add("cProd", std::to_string(item.id));
        items.add("cEAN", ean);
        items.add("xProd", xmlText(item.name, 120));
        items.add("NCM", ncm);
        if (fiscal::onlyDigits(item.cest).size() == 7) items.add("CEST", item.cest);
        items.add("CFOP", cfop);
        items.add("uCom", unity);
        items.add("qCom", fiscal::decimal(double(item.quantity), 4));
        items.add("vUnCom", fiscal::decimal(item.price, 10));
        items.add("vProd", money(vProd));
        items.add("cEANTrib", ean);
        items.add("uTrib", unity);
        items.add("qTrib", fiscal::decimal(double(item.quantity), 4));
        items.add("vUnTrib", fiscal::decimal(item.price, 10));
        items.add("indTot", "1");
        items.close("prod");
        items.open("imposto");
        icmsGroup(items, item, crt, vProd, vBC, vICMS);
        items.out += "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>";
        items.close("imposto");
        items.close("det");
    }
    // Each line is already in cents; rounding again removes the binary residue of adding them.
    const double vNF = round2(vProdTotal);
    double paid = 0;
    for (const auto& p : r.payments) paid += p.value;
    // The 0.001 absorbs floating-point residue but not a missing cent: 9.99 paid against 10.00
    // compares as 9.991 and is refused.
    if (round2(paid) + 0.001 < vNF) throw Rejection(865, "Rejeição: Total dos pagamentos menor que o total da nota");

    Xml x;
    x.out += "<infNFe Id=\"NFe" + key + "\" versao=\"4.00\">";
    x.open("ide");
    x.add("cUF", std::to_string(cuf));
    // cNF and cDV are cut from the key itself, so they cannot disagree with it: the code is at 35
    // to 42, the check digit at 43.
    x.add("cNF", key.substr(35, 8));
    x.add("natOp", xmlText(r.natureOperation, 60));
    x.add("mod", "65");
    x.add("serie", std::to_string(r.series));
    x.add("nNF", std::to_string(r.number));
    x.add("dhEmi", withOffset(local, offset));
    x.add("tpNF", "1");
    x.add("idDest", "1");
    x.add("cMunFG", cityCode);
    x.add("tpImp", "4");
    x.add("tpEmis", "1");
    x.add("cDV", key.substr(43, 1));
    // The same 2 is passed to the QR code and written in the protocol block below; the three must
    // stay equal.
    x.add("tpAmb", "2");
    x.add("finNFe", "1");
    x.add("indFinal", "1");
    x.add("indPres", "1");
    x.add("procEmi", "0");
    x.add("verProc", "pdv-sandbox 1.0");
    x.close("ide");

    x.open("emit");
    x.add("CNPJ", cnpj);
    x.add("xNome", xmlText(field("name"), 60));
    x.optional("xFant", xmlText(field("trade"), 60));
    x.open("enderEmit");
    x.add("xLgr", xmlText(field("street"), 60));
    x.add("nro", xmlText(field("number").empty() ? "S/N" : field("number"), 60));
    x.optional("xCpl", xmlText(field("complement"), 60));
    x.add("xBairro", xmlText(field("neighborhood"), 60));
    x.add("cMun", cityCode);
    x.add("xMun", xmlText(field("city"), 60));
    x.add("UF", uf);
    std::string cep = std::to_string(integer(issuer, "zipCode"));
    // The zip code was read as a number and has lost its leading zeros: 1001000 becomes "01001000"
    // again.
    cep.insert(0, cep.size() < 8 ? 8 - cep.size() : 0, '0');
    x.add("CEP", cep);
    x.add("cPais", "1058");
    x.add("xPais", "BRASIL");
    const std::string phone = fiscal::onlyDigits(field("phone"));
    if (phone.size() >= 6 && phone.size() <= 14) x.add("fone", phone);
    x.close("enderEmit");
    x.add("IE", fiscal::onlyDigits(field("ie")));
    x.add("CRT", std::to_string(crt));
    x.close("emit");

    // Without a CPF or CNPJ the whole block is left out, even if the job gave a name or address.
    if (!r.customerDocument.empty()) {
        x.open("dest");
        x.add(r.customerDocument.size() == 11 ? "CPF" : "CNPJ", r.customerDocument);
        x.optional("xNome", xmlText(r.customerName, 60));
        const std::string state = r.customerState;
        // The address is written complete or not at all. Street, city, city code and a known state
        // are required, while a missing number or neighbourhood gets a filler text.
        if (!r.customerStreet.empty() && r.customerCityCode > 0 && fiscal::stateCode(state) > 0 &&
            !r.customerCity.empty()) {
            x.open("enderDest");
            x.add("xLgr", xmlText(r.customerStreet, 60));
            x.add("nro", r.customerNumber.empty() ? "S/N" : xmlText(r.customerNumber, 60));
            x.add("xBairro", r.customerNeighborhood.empty() ? "NAO INFORMADO" : xmlText(r.customerNeighborhood, 60));
            x.add("cMun", std::to_string(r.customerCityCode));
            x.add("xMun", xmlText(r.customerCity, 60));
            x.add("UF", state);
            x.close("enderDest");
        }
        x.add("indIEDest", "9");
        x.close("dest");
    }
    // The layout fixes the order of the blocks, so the items built earlier are placed only now,
    // after the customer.
    x.out += items.out;

    x.out += "<total><ICMSTot>";
    x.add("vBC", money(vBC));
    x.add("vICMS", money(vICMS));
    x.add("vICMSDeson", "0.00");
    x.add("vFCP", "0.00");
    x.add("vBCST", "0.00");
    x.add("vST", "0.00");
    x.add("vFCPST", "0.00");
    x.add("vFCPSTRet", "0.00");
    // Discount, freight and the other additions are written as zero below, so the product total
    // and the document total are the same value.
    x.add("vProd", money(vNF));
    for (const char* zero : {"vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS", "vOutro"})
        x.add(zero, "0.00");
    x.add("vNF", money(vNF));
    x.out += "</ICMSTot></total>";
    x.out += "<transp><modFrete>9</modFrete></transp>";

    x.open("pag");
    for (const auto& p : r.payments) {
        x.open("detPag");
        x.add("tPag", p.means);
        x.add("vPag", money(p.value));
        // Only the two card means carry a card block; a brand or authorisation sent with another
        // means is dropped.
        if (p.means == "03" || p.means == "04") {
            x.open("card");
            x.add("tpIntegra", p.integration.empty() ? "2" : p.integration);
            if (fiscal::validCnpj(p.acquirerCnpj)) x.add("CNPJ", p.acquirerCnpj);
            x.add("tBand", p.brand);
            x.optional("cAut", xmlText(p.authorisation, 20));
            x.close("card");
        }
        x.close("detPag");
    }
    // Change is what was paid above the total: 50.00 for 47.50 writes 2.50.
    if (round2(paid) > vNF) x.add("vTroco", money(round2(paid) - vNF));
    x.close("pag");
    // Tested after cleaning, since a note made only of blanks would otherwise give an empty
    // element.
    if (!xmlText(r.obs).empty()) {
        x.open("infAdic");
        x.add("infCpl", xmlText(r.obs, 5000));
        x.close("infAdic");
    }
    x.out += "</infNFe>";
    // From here on these bytes are fixed: the digest is taken over them and the same string goes
    // into the final document. Anything that belongs inside infNFe must be added above.
    const std::string infNFe = x.out;

    // The "0" in front makes an empty idToken setting read as 0, where stoi would throw, and does
    // not change a filled one.
    const std::string qrCode = fiscal::qrCodeV2Online(fiscal::qrCodeAddress(uf), key, 2,
                                                      std::stoi("0" + db.setting("idToken")), db.setting("csc"));
    const std::string digest = base64Sha1(infNFe);
    // The service holds no certificate: the signature has the layout's form but signs nothing.
    const std::string signedInfo =
        "<SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe" + key +
        "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>" + digest +
        "</DigestValue></Reference></SignedInfo>";
    const std::string signature =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + signedInfo + "<SignatureValue>" +
        base64Sha1(signedInfo) + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" +
        QByteArray("PDV SANDBOX - SEM VALOR FISCAL").toBase64().toStdString() +
        "</X509Certificate></X509Data></KeyInfo></Signature>";

    // Drawn only after the last refusal, so a rejected job uses up no protocol number.
    const std::string protocol = nextProtocol(db, cuf, local);
    const QDateTime received = local.addSecs(2);
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe +
                      "<infNFeSupl><qrCode><![CDATA[" + qrCode + "]]></qrCode><urlChave>" +
                      xmlText(fiscal::consultAddress(uf)) + "</urlChave></infNFeSupl>" + signature + "</NFe>"
                      "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SANDBOX-1.0</verAplic><chNFe>" +
                      key + "</chNFe><dhRecbto>" + withOffset(received, offset) + "</dhRecbto><nProt>" + protocol +
                      "</nProt><digVal>" + digest + "</digVal><cStat>" + std::to_string(stat) + "</cStat><xMotivo>" +
                      motiveOf(stat) + "</xMotivo></infProt></protNFe></nfeProc>";

    IssuedDocument out;
    out.key = key;
    out.protocol = protocol;
    out.total = vNF;
    out.stat = stat;
    const std::string month = local.toString("yyyyMM").toStdString();
    // storeFile in Dfe.cpp accepts exactly this layout; change both together or downloads answer
    // 404.
    out.file = "/xml/" + cnpj + "/NFCe/" + month + "/" + key + "-nfe.xml";
    // The XML must be on disk before the PDF is drawn from it, and the row comes last, so a failed
    // write leaves no row pointing to a missing file. A denied document gets no PDF here.
    writeFile(ctx.documentStore() + out.file, doc);
    if (stat == 100)
        drawDanfePdf(ctx.documentStore() + out.file,
                     ctx.documentStore() + "/pdf/" + cnpj + "/NFCe/" + month + "/" + key + "-nfe.pdf");
    // Status 1 is authorised and 3 denied; cancelDocument later sets 2. The stored protocol and
    // customer are what cancelling and lookups compare against.
    db.exec("INSERT INTO dfe_document (key, cnpj, series, number, status, protocol, total, month, enterprise, issued, "
            "customer, file) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {key, cnpj, r.series, r.number, stat == 110 ? 3 : 1, protocol, vNF, month, r.enterprise,
             withOffset(local, offset), r.customerDocument, out.file});
    return out;
}

// Changes only the database row: the stored XML stays as issued, and the authorisation protocol is
// kept beside the new one. The length of the justification and the match of the protocol are left
// to the caller, as in cancel in Dfe.cpp.
std::string cancelDocument(ServerContext& ctx, const std::string& key, const std::string& justify,
                           const QDateTime& when) {
    auto found = ctx.db.query("SELECT cnpj, status FROM dfe_document WHERE key = ?", {key});
    if (found.empty()) throw Rejection(217, "Rejeição: NF-e não consta na base de dados da SEFAZ");
    const long long status = found[0]["status"];
    if (status == 2) throw Rejection(218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
    if (status == 3) throw Rejection(205, "Rejeição: NF-e está denegada na base de dados da SEFAZ");
    // The first two digits of an access key are the state's code, so the issuer need not be read
    // again.
    const std::string protocol = nextProtocol(ctx.db, std::stoi(key.substr(0, 2)), when);
    ctx.db.exec("UPDATE dfe_document SET status = 2, cancelProtocol = ?, cancelJustify = ? WHERE key = ?",
                {protocol, justify, key});
    return protocol;
}

QDateTime issuerLocalTime(const QDateTime& when, const std::string& uf) {
    // The result holds the state's wall clock in UTC fields, so converting it to another zone
    // would shift it a second time. An unknown state is treated as -03:00.
    return stateTime(when, fiscal::stateOffset(uf));
}

}  // namespace sandbox
