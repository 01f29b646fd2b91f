// The tenant backend: the module's REST routes over the sandbox tables.
#include "sandbox/Digest.h"
#include "sandbox/FiscalText.h"
#include "sandbox/ServerContext.h"

#include <httplib.h>

#include <algorithm>
#include <optional>

namespace sandbox {

namespace {

// handleBackend() cuts this prefix off the path; what remains is the route. A request for exactly
// this path has no route and gets a 404.
const std::string kBasePath = "/korvane/v1/tavrune/index.php";

bool sameName(const std::string& a, const std::string& b) { return lowerAscii(a) == lowerAscii(b); }

// Cuts a route into its segments, without decoding or dropping any: "/system/1000/7" gives
// "system", "1000", "7". An empty route gives no segments.
std::vector<std::string> split(const std::string& route) {
    std::vector<std::string> parts;
    size_t start = 1;  // routes begin with "/"
    // The test is <= so that a trailing slash counts: "/a/" gives "a" and an empty segment, and so
    // fails to match a pattern of one segment.
    while (start <= route.size()) {
        const size_t slash = route.find('/', start);
        parts.push_back(route.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string timestamp(ServerContext& ctx) {
    return ctx.now().toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

struct Reply {
    int status = 200;
    Json body;
};

// Wraps data in the frame that the JSON replies share. The code serves both as the HTTP status and
// as the "code" member, and "success" follows from it. There is no paging: offset is 0 and limit
// equals count, so a reply holds its whole result.
Reply envelope(ServerContext& ctx, int code, const std::string& message, const std::string& datatype,
               Json data = Json::array()) {
    // Counted before data is moved into the body; afterwards its size would no longer be that of
    // the result.
    const int count = int(data.size());
    Json body = Json::object();
    body["success"] = code < 300;
    body["code"] = code;
    body["message"] = message;
    body["timestamp"] = timestamp(ctx);
    body["count"] = count;
    body["offset"] = 0;
    body["limit"] = count;
    body["datatype"] = datatype;
    body["data"] = std::move(data);
    return {code, std::move(body)};
}

Reply failure(ServerContext& ctx, int code, const std::string& message) {
    return envelope(ctx, code, message, "");
}

// Runs a query and wraps its rows. Finding nothing is no failure: the reply is still 200, with
// count 0 and an empty data array. Values taken from the route go in params, bound to the "?"
// marks, and stay out of the SQL text.
Reply rows(ServerContext& ctx, const std::string& datatype, const std::string& sql, const std::vector<Json>& params) {
    Json data = Json::array();
    for (auto& row : ctx.db.query(sql, params)) data.push_back(std::move(row));
    return envelope(ctx, 200, "", datatype, std::move(data));
}

// Tests the shape yyyy-mm-dd, not the calendar. The fixed width matters because the queries
// compare dates as text, where this form sorts in date order.
bool isDate(const std::string& s) {
    return s.size() == 10 && s[4] == '-' && s[7] == '-' &&
           fiscal::onlyDigits(s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2)).size() == 8;
}

// Accepts plain digits only, so a sign, a space or an empty text gives nullopt. The limit of 18
// digits keeps stoll from overflowing, as the largest long long has 19. Leading zeros are lost:
// "007" gives 7.
std::optional<long long> toInteger(const std::string& s) {
    if (s.empty() || s.size() > 18 || fiscal::onlyDigits(s) != s) return std::nullopt;
    return std::stoll(s);
}

// --- reads -------------------------------------------------------------------------------

std::optional<Reply> handleGet(ServerContext& ctx, const std::vector<std::string>& s) {
    // Matches the whole route against a pattern of the same length, where "*" stands for any one
    // segment and the rest must be equal, case included. A match therefore proves that the indexes
    // used after it, such as s[6], exist.
    auto is = [&](std::initializer_list<const char*> pattern) {
        if (s.size() != pattern.size()) return false;
        size_t i = 0;
        for (const char* p : pattern) {
            if (std::string(p) != "*" && s[i] != p) return false;
            ++i;
        }
        return true;
    };
    // nullopt means that no route matched, which handleBackend() turns into a 404. The length is
    // tested first because s[2] is read next.
    if (s.size() < 3 || s[0] != "system") return std::nullopt;
    const std::string& tenant = s[2];

    // Must come before the tenant check: here the third segment is the fixed word "suporte" and
    // not a tenant. The number is cut to its digits because columnValue() stores it that way.
    if (is({"system", "1004", "suporte", "dfeconfig", "cnpj", "equals", "*"}))
        return rows(ctx, "dfeconfig", "SELECT id, cnpj, nfe, nfce, mdfe FROM dfeconfig WHERE cnpj = ? ORDER BY id",
                    {fiscal::onlyDigits(s[6])});

    // From here on the third segment has to be a known tenant. An unknown one is reported as such
    // even when the rest of the route matches nothing.
    if (!ctx.knownTenant(tenant)) return failure(ctx, 404, "Tenant not found: " + tenant);

    if (is({"system", "1000", "*", "viewissuer"}))
        return rows(ctx, "viewissuer",
                    "SELECT id, corporateCode, ie, name, trade, phone, zipCode, street, number, complement, "
                    "neighborhood, codeCity, city, state, crt FROM issuer ORDER BY id", {});
    if (is({"system", "1001", "*", "viewdfeproduct", "*"})) {
        const auto code = toInteger(s[4]);
        // A code that is not a number gives an empty result with status 200, by way of a query
        // that yields no row, and not a 400 as for a pre-sale id.
        if (!code) return rows(ctx, "viewdfeproduct", "SELECT 1 WHERE 0", {});
        // The same segment is tried as id and as barcode. For "25", the product with id 25 sorts
        // first and LIMIT 1 drops another whose barcode is "25". The barcode is compared with the
        // text as sent, so its leading zeros count.
        return rows(ctx, "viewdfeproduct",
                    "SELECT id, barcode, description, ncm, cfop, unity, price, cest, cst, icms, origin FROM product "
                    "WHERE id = ? OR barcode = ? ORDER BY id = ? DESC, id LIMIT 1",
                    {*code, s[4], *code});
    }
    if (is({"system", "1001", "*", "viewpresaleitens", "*"})) {
        const auto id = toInteger(s[4]);
        if (!id) return failure(ctx, 400, "Invalid pre-sale id");
        // The item view carries the pre-sale's own id in "id"; quantities come as decimal text.
        return rows(ctx, "viewpresaleitens",
                    "SELECT presaleId AS id, productId, description, unity, printf('%.3f', amount) AS amount, price, "
                    "round(amount * price, 2) AS total FROM presaleitem WHERE presaleId = ? ORDER BY seq",
                    {*id});
    }
    if (is({"system", "1003", "*", "creditcardflag", "enable", "*"}))
        return rows(ctx, "creditcardflag", "SELECT id, code, name FROM creditcardflag WHERE enable = ? ORDER BY id",
                    {s[5]});
    if (is({"system", "1003", "*", "creditcardissuer", "enable", "*"}))
        return rows(ctx, "creditcardissuer",
                    "SELECT id, code, name, corporateCode FROM creditcardissuer WHERE enable = ? ORDER BY id", {s[5]});
    if (is({"system", "1004", "*", "salers", "storySaler", "equals", "*"}))
        return rows(ctx, "salers", "SELECT id, name, socialCode FROM saler WHERE storySaler = ? ORDER BY id", {s[6]});
    if (is({"system", "1004", "*", "customernfce", "cpfcnpj", "equals", "*"}))
        return rows(ctx, "customernfce",
                    "SELECT id, cpfcnpj, ie, name, phone, street, number, complement, neighborhood, city, email, "
                    "cityCode, zipCode, state FROM customernfce WHERE cpfcnpj = ? ORDER BY id",
                    {fiscal::onlyDigits(s[6])});
    if (is({"system", "1004", "*", "customer", "cpfcnpj", "equals", "*"}))
        return rows(ctx, "customer",
                    "SELECT id, cpfcnpj, rgIe, name, phone, street, number, complement, neighborhood, city, email, "
                    "zipCode, state FROM customer WHERE cpfcnpj = ? ORDER BY id",
                    {fiscal::onlyDigits(s[6])});
    if (is({"system", "1004", "*", "city", "uf", "equals", "*"}))
        return rows(ctx, "city", "SELECT id, name, uf FROM city WHERE uf = upper(?) ORDER BY name", {s[6]});
    if (is({"system", "1005", "*", "viewpresale", "date", "between", "*", "*"})) {
        if (!isDate(s[6]) || !isDate(s[7])) return failure(ctx, 400, "Invalid date");
        // Pre-sales already consumed by an NFC-e, or cancelled, are no longer offered.
        return rows(ctx, "viewpresale",
                    "SELECT p.id, p.date, p.salerCode, COALESCE(s.name, '') AS saler, p.customerCode, "
                    "COALESCE(p.customerCpfCnpj, '') AS customerCpfCnpj, COALESCE(p.customerName, '') AS customerName, "
                    "COALESCE((SELECT round(sum(i.amount * i.price), 2) FROM presaleitem i WHERE i.presaleId = p.id), 0) "
                    "AS value FROM presale p LEFT JOIN saler s ON s.id = p.salerCode "
                    "WHERE substr(p.date, 1, 10) BETWEEN ? AND ? AND COALESCE(p.idNFCe, 0) = 0 "
                    "AND COALESCE(p.canceled, 'N') <> 'S' ORDER BY p.id",
                    {s[6], s[7]});
    }
    if (is({"system", "1005", "*", "viewnfce", "date", "between", "*", "*"})) {
        if (!isDate(s[6]) || !isDate(s[7])) return failure(ctx, 400, "Invalid date");
        // The stored status number goes out as a word, and a number outside 1 to 3 as an empty
        // text. Left joins keep the notes whose customer or seller is not found, with empty names.
        // The cashier is sent as text, "0" when there is none.
        return rows(ctx, "viewnfce",
                    "SELECT n.id, n.number, COALESCE(n.key, '') AS key, COALESCE(n.operation, '') AS operation, n.date, "
                    "n.value, CASE n.status WHEN 1 THEN 'AUTORIZADO' WHEN 2 THEN 'CANCELADO' WHEN 3 THEN 'DENEGADO' "
                    "ELSE '' END AS status, CAST(COALESCE(n.cashier, 0) AS TEXT) AS cashier, "
                    "COALESCE(c.name, '') AS client, COALESCE(c.cpfcnpj, '') AS socialCode, "
                    "COALESCE(s.name, '') AS saler, COALESCE(n.protocol, '') AS protocol, "
                    "COALESCE(n.cancelJustify, '') AS cancelJustify, n.issuer FROM nfce n "
                    "LEFT JOIN customernfce c ON c.id = n.client LEFT JOIN saler s ON s.id = n.saler "
                    "WHERE substr(n.date, 1, 10) BETWEEN ? AND ? ORDER BY n.date, n.number",
                    {s[6], s[7]});
    }
    return std::nullopt;
}

// --- writes ------------------------------------------------------------------------------

struct Model {
    const char* name;     // model name in the route, compared without regard to case
    const char* table;
    const char* datatype;
    std::vector<const char*> columns;  // writable columns; members match them without regard to case
    std::vector<std::pair<const char*, const char*>> aliases;  // member -> column
};

// The models that can be written. Table and column names in the INSERT and UPDATE texts come from
// here and not from the request, which supplies only bound values. A new column becomes writable
// once it is listed. The alias sends the "date" of a presalenfce record to consumedDate, so the
// pre-sale's own date stays as it is.
const Model kModels[] = {
    {"nfce", "nfce", "nfce",
     {"number", "date", "cashier", "client", "value", "key", "saler", "status", "operation", "issuer", "protocol",
      "cancelKey", "cancelProtocol", "cancelJustify"},
     {}},
    {"customernfce", "customernfce", "customernfce",
     {"cpfcnpj", "ie", "name", "phone", "street", "number", "complement", "neighborhood", "city", "email",
      "cityCode", "zipCode", "state"},
     {}},
    {"dfeconfig", "dfeconfig", "dfeconfig", {"cnpj", "nfe", "nfce", "mdfe"}, {}},
    {"presalenfce", "presale", "presalenfce", {"idNFCe", "user", "saler", "canceled", "consumedDate"},
     {{"date", "consumedDate"}}},
};

// The pointer leads into kModels and stays valid as long as the program runs; null means that no
// model has this name.
const Model* findModel(const std::string& name) {
    for (const auto& m : kModels)
        if (sameName(name, m.name)) return &m;
    return nullptr;
}

// Turns a JSON value into what its column stores. Nested objects and arrays become JSON text;
// numbers, booleans and null pass unchanged. Document numbers keep their digits only, the form in
// which handleGet() looks them up.
Json columnValue(const std::string& column, const Json& value) {
    if (value.is_object() || value.is_array()) return value.dump();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (column == "cpfcnpj" || column == "cnpj") return fiscal::onlyDigits(text);
        // Date-times arrive as local time with a trailing "Z"; keep "yyyy-mm-ddThh:mm:ss".
        if ((column == "date" || column == "consumedDate") && text.size() >= 19) return text.substr(0, 19);
    }
    return value;
}

// The members of one record mapped onto the model's columns; unknown members are skipped.
std::vector<std::pair<std::string, Json>> columnsOf(const Model& model, const Json& record) {
    std::vector<std::pair<std::string, Json>> out;
    for (auto it = record.begin(); it != record.end(); ++it) {
        std::string column;
        // Aliases go first, and a member that has one is not looked up among the columns.
        for (const auto& [member, target] : model.aliases)
            if (sameName(it.key(), member)) column = target;
        if (column.empty())
            for (const char* c : model.columns)
                if (sameName(it.key(), c)) column = c;
        if (column.empty()) continue;
        // Two members can lead to one column, such as "date" and "consumedDate", or "Number" and
        // "number". The first one met is kept, so that the statement names each column once.
        if (std::none_of(out.begin(), out.end(), [&](const auto& p) { return p.first == column; }))
            out.emplace_back(column, columnValue(column, it.value()));
    }
    return out;
}

// Parses the body and hands its records over in data, which is set only on success. The 200 reply
// with an empty body is just the sign to go on; any other reply is ready to be sent. Every element
// is checked to be an object before the caller writes the first one.
Reply readRequest(ServerContext& ctx, const std::string& body, Json& data) {
    Json request;
    try {
        request = Json::parse(body);
    } catch (const std::exception&) {
        return failure(ctx, 400, "The request body is not JSON");
    }
    if (!request.is_object()) return failure(ctx, 400, "The request body is not a JSON object");
    auto it = request.find("data");
    if (it == request.end() || !it->is_array() || it->empty()) return failure(ctx, 400, "The request has no data");
    for (const auto& record : *it)
        if (!record.is_object()) return failure(ctx, 400, "A data element is not an object");
    data = *it;
    return {200, Json()};
}

// Inserts the records of one request in a single transaction and answers with the rows as stored.
// Refusals before the transaction are returned; those inside it are thrown, which ends the batch
// at once, and handleBackend() maps invalid_argument to 400 and domain_error to 409.
Reply handlePost(ServerContext& ctx, const std::vector<std::string>& s, const std::string& body) {
    if (s.size() != 4 || s[0] != "system" || s[1] != "1007") return failure(ctx, 404, "Route not found");
    if (!ctx.knownTenant(s[2])) return failure(ctx, 404, "Tenant not found: " + s[2]);
    const Model* model = findModel(s[3]);
    // The other models can only be changed through PATCH, so here they are answered as if they did
    // not exist.
    if (!model || (std::string(model->table) != "nfce" && std::string(model->table) != "customernfce"))
        return failure(ctx, 404, "Model not found: " + s[3]);
    Json data;
    if (Reply r = readRequest(ctx, body, data); r.status != 200) return r;

    return ctx.db.transaction([&] {
        Json created = Json::array();
        for (const auto& record : data) {
            auto columns = columnsOf(*model, record);
            if (std::string(model->table) == "customernfce") {
                auto cpf = std::find_if(columns.begin(), columns.end(), [](auto& p) { return p.first == "cpfcnpj"; });
                // The number has been cut to its digits by now, so a text without any digit counts
                // as missing.
                if (cpf == columns.end() || cpf->second.get<std::string>().empty())
                    throw std::invalid_argument("a customer needs its CPF or CNPJ");
                // Rows inserted earlier in this loop are seen too: the same number twice in one
                // request is refused at the second record.
                if (!ctx.db.query("SELECT 1 FROM customernfce WHERE cpfcnpj = ?", {cpf->second}).empty())
                    throw std::domain_error("the customer " + cpf->second.get<std::string>() + " already exists");
            } else {
                // A tenant records an NFC-e once: a second record of its key is refused.
                auto key = std::find_if(columns.begin(), columns.end(), [](auto& p) { return p.first == "key"; });
                // Only a key that is a non-empty text is compared, so several records without a
                // key can be stored. The search is within the tenant: another tenant may hold the
                // same key.
                if (key != columns.end() && key->second.is_string() && !key->second.get<std::string>().empty() &&
                    !ctx.db.query("SELECT 1 FROM nfce WHERE tenant = ? AND key = ?", {s[2], key->second}).empty())
                    throw std::domain_error("the NFC-e " + key->second.get<std::string>() + " is already recorded");
                // The tenant comes from the route. It is not among the model's writable columns,
                // so a "tenant" member in the record is skipped and cannot replace it.
                columns.emplace_back("tenant", s[2]);
            }
            std::string names, marks;
            std::vector<Json> values;
            // Names, marks and values grow together, since the marks are bound by position:
            // number, value and tenant give "number, value, tenant" and "?, ?, ?".
            for (auto& [column, value] : columns) {
                names += (names.empty() ? "" : ", ") + column;
                marks += marks.empty() ? "?" : ", ?";
                values.push_back(value);
            }
            const std::string sql = names.empty()
                ? std::string("INSERT INTO ") + model->table + " DEFAULT VALUES RETURNING *"
                : std::string("INSERT INTO ") + model->table + " (" + names + ") VALUES (" + marks + ") RETURNING *";
            // RETURNING * hands back the stored row, with its new id and the columns that the
            // database filled, so no second query is needed.
            for (auto& row : ctx.db.query(sql, values)) created.push_back(std::move(row));
        }
        return envelope(ctx, 200, "Registro gravado", model->datatype, std::move(created));
    });
}

// Changes one record, named by the id in the route, and answers with the whole row as it then
// stands. Only the columns present in the request are touched.
Reply handlePatch(ServerContext& ctx, const std::vector<std::string>& s, const std::string& body) {
    if (s.size() != 5 || s[0] != "system" || s[1] != "1008") return failure(ctx, 404, "Route not found");
    const Model* model = findModel(s[3]);
    if (!model) return failure(ctx, 404, "Model not found: " + s[3]);
    const bool support = std::string(model->table) == "dfeconfig";
    // The dfeconfig model is reached only under "suporte", as in /system/1008/suporte/dfeconfig/1;
    // the other models need a known tenant in that place.
    if (support ? s[2] != "suporte" : !ctx.knownTenant(s[2])) return failure(ctx, 404, "Tenant not found: " + s[2]);
    const auto id = toInteger(s[4]);
    if (!id) return failure(ctx, 400, "Invalid record id");
    Json data;
    if (Reply r = readRequest(ctx, body, data); r.status != 200) return r;

    return ctx.db.transaction([&] {
        const std::string where = std::string(" FROM ") + model->table + " WHERE id = ?";
        // An UPDATE that finds no row is not an error in SQL, so without this test a wrong id
        // would be answered as a success.
        if (ctx.db.query("SELECT 1" + where, {*id}).empty())
            return failure(ctx, 404, "Record not found: " + std::string(s[3]) + " " + s[4]);
        // All elements apply to the same record, in order: with status 1 in the first and 2 in the
        // second, 2 remains. An "id" inside an element is skipped, as no model lists it as
        // writable.
        for (const auto& record : data) {
            auto columns = columnsOf(*model, record);
            // With no known member there would be nothing after SET, which is not valid SQL.
            if (columns.empty()) continue;
            std::string sets;
            std::vector<Json> values;
            for (auto& [column, value] : columns) {
                sets += (sets.empty() ? "" : ", ") + column + " = ?";
                values.push_back(value);
            }
            // The id goes last because its mark, in the WHERE, follows those of the SET.
            values.push_back(*id);
            ctx.db.exec(std::string("UPDATE ") + model->table + " SET " + sets + " WHERE id = ?", values);
        }
        Json updated = Json::array();
        for (auto& row : ctx.db.query("SELECT *" + where, {*id})) updated.push_back(std::move(row));
        return envelope(ctx, 200, "Registro alterado", model->datatype, std::move(updated));
    });
}

// --- faults ------------------------------------------------------------------------------

struct Fault {
    // 0 leaves the reply to the real handler, so a fault may consist of a delay alone.
    int status = 0;
    std::string body;
    std::string contentType;
    int delayMs = 0;
    bool drop = false;
};

// Picks the matching fault with the lowest id and uses up one of its turns. A fault without a verb
// fits every verb, and its stored route is a LIKE pattern, so "%" in it matches any text. A
// positive remaining counts down to 0, where the fault is spent: with 2, the third request passes
// it by. A negative one is not reduced and lasts. The caller holds ctx.work, so two requests
// cannot take the same last turn.
std::optional<Fault> takeFault(ServerContext& ctx, const std::string& verb, const std::string& route) {
    auto found = ctx.db.query(
        "SELECT id, COALESCE(status, 0) AS status, COALESCE(body, '') AS body, "
        "COALESCE(contentType, 'text/plain') AS contentType, COALESCE(delayMs, 0) AS delayMs, "
        "COALESCE(dropConnection, 0) AS dropConnection, remaining FROM backend_fault "
        "WHERE (verb IS NULL OR verb = ?) AND ? LIKE route AND remaining <> 0 ORDER BY id LIMIT 1",
        {verb, route});
    if (found.empty()) return std::nullopt;
    const Json& f = found[0];
    ctx.db.exec("UPDATE backend_fault SET remaining = remaining - 1 WHERE id = ? AND remaining > 0", {f["id"]});
    return Fault{int(f["status"].get<long long>()), f["body"].get<std::string>(), f["contentType"].get<std::string>(),
                 int(f["delayMs"].get<long long>()), f["dropConnection"].get<long long>() != 0};
}

void unauthorized(ServerContext& ctx, httplib::Response& res) {
    Reply r = failure(ctx, 401, "Unauthorized");
    res.status = 401;
    // A Digest client needs this challenge to learn the realm and algorithm with which to compute
    // its answer.
    res.set_header("WWW-Authenticate",
                   "Digest realm=\"" + ctx.options.realm + "\", qop=\"auth\", nonce=\"\", algorithm=MD5");
    res.set_content(jsonText(r.body), "application/json; charset=utf-8");
}

}  // namespace

// Serves one request in three steps: under the lock it checks the Digest, logs the request and
// takes a fault; without the lock it acts the fault out; under the lock again it runs the handler
// and completes the log entry. Paths outside the base are answered before any of this and are not
// logged.
void handleBackend(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
    // URL = base + "/" + route, and routes begin with "/": the path holds "//" at the seam.
    std::string path = req.path;
    if (path.compare(0, kBasePath.size(), kBasePath) != 0 || path.size() == kBasePath.size()) {
        std::lock_guard lock(ctx.work);
        Reply r = failure(ctx, 404, "Not found");
        res.status = 404;
        res.set_content(jsonText(r.body), "application/json; charset=utf-8");
        return;
    }
    std::string route = path.substr(kBasePath.size());
    // A path ending in "index.php//system/1000" leaves "//system/1000", which becomes
    // "/system/1000"; a route with a single slash is left alone.
    if (route.rfind("//", 0) == 0) route.erase(0, 1);

    std::optional<Fault> fault;
    Json logId;
    {
        std::lock_guard lock(ctx.work);
        std::map<std::string, std::string> digest;
        const std::string header = req.get_header_value("Authorization");
        parseDigestHeader(header, digest);
        // The Digest uri is the route as sent, before percent-decoding.
        std::string rawRoute = req.target.substr(0, req.target.find('?'));
        // Cut in the same way as route but from the undecoded target: the client hashed "%20",
        // while the handlers work with the space.
        rawRoute = rawRoute.size() > kBasePath.size() ? rawRoute.substr(kBasePath.size()) : std::string();
        if (rawRoute.rfind("//", 0) == 0) rawRoute.erase(0, 1);
        const bool authorised =
            checkDigest(header, req.method, rawRoute, {ctx.options.user, ctx.options.realm, ctx.options.password});
        // Written before the refusal below, so that refused requests are logged too, with 401. For
        // the others 0 stands until the reply is known, and a request ended by a fault keeps it.
        // The id returned is used to complete the entry at the end.
        logId = ctx.db.query("INSERT INTO request_log (server, verb, route, nc, body, status) "
                             "VALUES ('backend', ?, ?, ?, ?, ?) RETURNING id",
                             {req.method, route, digest.count("nc") ? Json(digest["nc"]) : Json(nullptr), req.body,
                              authorised ? 0 : 401})[0]["id"];
        if (!authorised) {
            unauthorized(ctx, res);
            return;
        }
        // Taken after the Digest check, so a refused request uses up no turn of a fault.
        fault = takeFault(ctx, req.method, route);
    }
    // The lock has been released by now, so a delayed request does not hold up the others. After a
    // full pause the request goes on, to the drop, the fixed reply or the normal handling.
    if (fault && fault->delayMs > 0 && !ctx.pause(fault->delayMs)) {
        res.status = 503;
        return;
    }
    // Tested before the status, so a fault that sets both drops the connection.
    if (fault && fault->drop) {
        dropMidReply(res);
        return;
    }
    if (fault && fault->status > 0) {
        res.status = fault->status;
        res.set_content(fault->body, fault->contentType);
        return;
    }

    // Other requests may have run since the first lock was released, so the handlers read the
    // tables afresh. This lock is held until the log entry is complete.
    std::lock_guard lock(ctx.work);
    const auto segments = split(route);
    Reply reply;
    if (req.method == "GET") {
        auto r = handleGet(ctx, segments);
        reply = r ? *r : failure(ctx, 404, "Route not found: " + route);
    } else if (req.method == "POST") {
        try {
            reply = handlePost(ctx, segments, req.body);
        } catch (const std::invalid_argument& e) {
            reply = failure(ctx, 400, e.what());
        } catch (const std::domain_error& e) {
            reply = failure(ctx, 409, e.what());
        }
    } else if (req.method == "PATCH") {
        reply = handlePatch(ctx, segments, req.body);
    } else {
        reply = failure(ctx, 405, "Method not allowed");
    }
    // Made once, so that the log holds the very text sent to the client.
    const std::string text = jsonText(reply.body);
    ctx.db.exec("UPDATE request_log SET status = ?, reply = ? WHERE id = ?", {reply.status, text, logId});
    res.status = reply.status;
    res.set_content(text, "application/json; charset=utf-8");
}

}  // namespace sandbox
