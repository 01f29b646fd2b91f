// The DFe service: JSON jobs posted to "/" and the document downloads.
#include "sandbox/BusySeed.h"
#include "sandbox/FiscalText.h"
#include "sandbox/NfceXml.h"
#include "sandbox/ServerContext.h"

#include <httplib.h>

#include <QFile>

#include <limits>
#include <optional>

namespace sandbox {

namespace {

// Rejections and successes share these five members, so a client reads stat first; key and
// protocol stay empty and total 0 when no document is concerned.
Json response(int stat, const std::string& motive, const std::string& key = {}, const std::string& protocol = {},
              double total = 0) {
    return {{"stat", stat}, {"motive", motive}, {"key", key}, {"protocol", protocol}, {"total", total}};
}

void reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(jsonText(body), "application/json; charset=utf-8");
}

// A fault queued for a procedure ("*" for any): "stat110", "stat204" (taken, without naming the
// document), "delay", "drop", "http500", "notjson", "silent" (no answer for delayMs, or until the
// server stops when 0; then part of a reply and the connection closes).
struct Fault {
    std::string kind;
    int delayMs = 0;
};

// The lowest id wins, so faults fire in the order they were queued. A row with remaining 3 serves
// three requests, while a negative value passes "<> 0" but is never decremented and so serves
// without end. Select and update are separate steps: call this with ctx.work held, as both
// handlers do.
std::optional<Fault> takeFault(ServerContext& ctx, const std::string& proc) {
    auto rows = ctx.db.query("SELECT id, kind, COALESCE(delayMs, 0) AS delayMs FROM dfe_fault "
                             "WHERE (lower(proc) = lower(?) OR proc = '*') AND remaining <> 0 ORDER BY id LIMIT 1",
                             {proc});
    if (rows.empty()) return std::nullopt;
    ctx.db.exec("UPDATE dfe_fault SET remaining = remaining - 1 WHERE id = ? AND remaining > 0", {rows[0]["id"]});
    return Fault{rows[0]["kind"], int(rows[0]["delayMs"].get<long long>())};
}

// Applies a fault that replaces the reply; true when the reply is done.
bool applyFault(ServerContext& ctx, const std::optional<Fault>& fault, httplib::Response& res) {
    // The handlers call this without ctx.work, so a long pause does not hold up other requests. A
    // finished "delay", "stat110" and "stat204" all fall through to false, and the normal job then
    // runs; the two stat kinds are acted on in handleDfeJob.
    if (!fault) return false;
    if (fault->kind == "delay" && !ctx.pause(fault->delayMs)) {
        res.status = 503;
        return true;
    }
    if (fault->kind == "silent") {
        // The result of the pause is ignored because the connection is dropped either way. For 0
        // the largest int is used, which is nearly 25 days in milliseconds.
        ctx.pause(fault->delayMs > 0 ? fault->delayMs : std::numeric_limits<int>::max());
        dropMidReply(res);
        return true;
    }
    if (fault->kind == "drop") {
        dropMidReply(res);
        return true;
    }
    if (fault->kind == "http500") {
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return true;
    }
    if (fault->kind == "notjson") {
        // Status 200 is deliberate here: a client that checks only the status goes on to parse
        // HTML as JSON.
        res.status = 200;
        res.set_content("<html><body>Servi\xc3\xa7o indispon\xc3\xadvel</body></html>", "text/html; charset=utf-8");
        return true;
    }
    return false;
}

// fromJob and issueDocument refuse a job by throwing Rejection, which handleDfeJob turns into a
// reply; the refusals returned directly here can also carry a key.
Json createNFCe(ServerContext& ctx, const Json& param, bool deny) {
    IssueRequest request = IssueRequest::fromJob(ctx, param);
    if (!ctx.knownTenant(request.enterprise)) return response(999, "Empresa não configurada: " + request.enterprise);
    // A number the issuer already holds authorised (204) or denied (205) is named by the document
    // that holds it, so that a client whose reply was lost can tell its own NFC-e.
    const auto held = ctx.db.query(
        "SELECT d.key, d.protocol, d.total, d.status FROM dfe_document d JOIN issuer i ON i.corporateCode = d.cnpj "
        "WHERE i.id = ? AND d.series = ? AND d.number = ? AND d.status IN (1, 3)",
        {request.issuerId, request.series, request.number});
    if (!held.empty()) {
        const bool denied = held[0]["status"].get<long long>() == 3;
        return response(denied ? 205 : 204,
                        denied ? "Rejeição: NF-e está denegada na base de dados da SEFAZ" : "Rejeição: Duplicidade de NF-e",
                        held[0]["key"], held[0]["protocol"], held[0]["total"].get<double>());
    }
    // The protocol counter and the document row change together, so both belong in one
    // transaction.
    return ctx.db.transaction([&] {
        const IssuedDocument doc = issueDocument(ctx, request, ctx.now(), deny ? 110 : 100);
        return response(doc.stat, doc.stat == 100 ? "Autorizado o uso da NF-e" : "Uso Denegado", doc.key, doc.protocol,
                        doc.total);
    });
}

// The order of the checks decides the answer: a cancelled document sent with a wrong protocol gets
// 222 here, not the 218 that cancelDocument would throw.
Json cancel(ServerContext& ctx, const Json& param) {
    const std::string key = fiscal::onlyDigits(memberText(param, "key"));
    const std::string justify = memberText(param, "justify");
    auto found = ctx.db.query("SELECT protocol, total FROM dfe_document WHERE key = ?", {key});
    if (found.empty()) return response(217, "Rejeição: NF-e não consta na base de dados da SEFAZ");
    // Counting in QString measures characters, not UTF-8 bytes: "ção" counts as 3 although it
    // takes 5 bytes. Surrounding blanks do not count towards the 15.
    if (QString::fromStdString(justify).trimmed().size() < 15)
        return response(215, "Rejeição: Falha no schema XML (justificativa com menos de 15 caracteres)", key);
    // This is the protocol given when the document was issued. The reply carries a different one,
    // drawn for the cancellation.
    if (memberText(param, "protocol") != found[0]["protocol"].get<std::string>())
        return response(222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado", key);
    return ctx.db.transaction([&] {
        const std::string protocol = cancelDocument(ctx, key, justify, ctx.now());
        return response(135, "Evento registrado e vinculado a NF-e", key, protocol, found[0]["total"].get<double>());
    });
}

// name@domain.tld, without blanks or a second "@".
bool plausibleMail(const std::string& address) {
    const size_t at = address.find('@');
    if (at == 0 || at == std::string::npos || address.find('@', at + 1) != std::string::npos) return false;
    if (address.find_first_of(" \t\r\n") != std::string::npos) return false;
    const size_t dot = address.rfind('.');
    return dot != std::string::npos && dot > at + 1 && dot + 1 < address.size();
}

// The store's own layout: /xml|pdf/<CNPJ>/NFCe/<yyyymm>/<key>-nfe.xml|pdf, of the type asked for.
bool storeFile(const std::string& file, const std::string& type) {
    // The name is matched as a whole, with digits in each variable place, so a ".." or an
    // additional folder cannot match. handleDfeDownload relies on this before it joins the name to
    // the store's path.
    if (type != "xml" && type != "pdf") return false;
    const std::string head = "/" + type + "/";
    const std::string tail = "-nfe." + type;
    // head + 14 digits + "/NFCe/" + 6 digits + "/" + 44 digits + tail
    if (file.size() != head.size() + 14 + 6 + 6 + 1 + 44 + tail.size()) return false;
    if (file.compare(0, head.size(), head) != 0 || file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string middle = file.substr(head.size(), file.size() - head.size() - tail.size());
    // onlyDigits drops other characters, so an unchanged length means that the whole slice is
    // digits.
    auto digits = [&](size_t at, size_t n) { return fiscal::onlyDigits(middle.substr(at, n)).size() == n; };
    return digits(0, 14) && middle.compare(14, 6, "/NFCe/") == 0 && digits(20, 6) && middle[26] == '/' &&
           digits(27, 44);
}

// The message is only recorded as an outbox row; the document must exist before the address is
// looked at.
Json sendMail(ServerContext& ctx, const Json& param) {
    const std::string key = fiscal::onlyDigits(memberText(param, "key"));
    const std::string address = memberText(param, "address");
    if (ctx.db.query("SELECT 1 FROM dfe_document WHERE key = ?", {key}).empty())
        return response(217, "NFC-e não encontrada: " + key);
    if (!plausibleMail(address)) return response(999, "Endereço de e-mail inválido: " + address, key);
    ctx.db.exec("INSERT INTO outbox (key, address, month, year, enterprise) VALUES (?, ?, ?, ?, ?)",
                {key, address, memberCi(param, "month") ? *memberCi(param, "month") : Json(0),
                 memberCi(param, "year") ? *memberCi(param, "year") : Json(0), memberText(param, "enterprise")});
    return response(100, "E-mail enviado para " + address, key);
}

}  // namespace

// Works in two locked sections with an unlocked wait between them: first the request is logged,
// parsed and matched with a fault, then the fault may pause or replace the reply, and last the job
// itself runs under the lock again.
void handleDfeJob(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
    if (req.path != "/") return reply(res, 404, response(999, "Rota desconhecida: " + req.path));
    std::string module, proc;
    Json param;
    std::optional<Fault> fault;
    {
        std::lock_guard lock(ctx.work);
        Json job;
        // The parse error is swallowed so that the request is still logged with its raw body
        // before it is refused.
        try {
            job = Json::parse(req.body);
        } catch (const std::exception&) {
        }
        const Json* m = memberCi(job, "module");
        module = m ? memberText(*m, "name") : "";
        proc = m ? memberText(*m, "proc") : "";
        ctx.db.exec("INSERT INTO request_log (server, verb, route, body, status) VALUES ('dfe', 'POST', ?, ?, 0)",
                    {module + "/" + proc, req.body});
        if (!m) return reply(res, 400, response(999, "Job inválido: o corpo não traz \"module\""));
        // param is JSON text inside the JSON job, hence the second parse. When it is empty, param
        // stays null, which "status" and "config" can do without and fromJob refuses with 225.
        const std::string paramText = memberText(*m, "param");
        if (!paramText.empty()) {
            try {
                param = Json::parse(paramText);
            } catch (const std::exception&) {
                return reply(res, 400, response(999, "Job inválido: \"param\" não é JSON"));
            }
        }
        // Taken only once the job has parsed, so a malformed request does not use up a queued
        // fault.
        fault = takeFault(ctx, proc);
    }
    if (applyFault(ctx, fault, res)) return;

    std::lock_guard lock(ctx.work);
    const bool deny = fault && fault->kind == "stat110";
    try {
        drawBusyDocument(ctx, fiscal::onlyDigits(memberText(param, "key")));
        if (lowerAscii(module) == "nfce" && lowerAscii(proc) == "createnfce") {
            // Answered before createNFCe runs, so nothing is issued and the number stays free.
            if (fault && fault->kind == "stat204") return reply(res, 200, response(204, "Rejeição: Duplicidade de NF-e"));
            return reply(res, 200, createNFCe(ctx, param, deny));
        }
        if (lowerAscii(module) == "nfce" && lowerAscii(proc) == "cancel") return reply(res, 200, cancel(ctx, param));
        if (lowerAscii(module) == "nfce" && lowerAscii(proc) == "sendmail") return reply(res, 200, sendMail(ctx, param));
        if (lowerAscii(module) == "nfce" && lowerAscii(proc) == "status") {
            const std::string motive = ctx.db.setting("status_motive");
            return reply(res, 200, response(107, motive.empty() ? "Serviço em Operação" : motive));
        }
        // An empty setting becomes "{}" because parsing empty text would throw.
        if (lowerAscii(module) == "tef" && lowerAscii(proc) == "config")
            return reply(res, 200, Json::parse(ctx.db.setting("jobs_config").empty() ? "{}" : ctx.db.setting("jobs_config")));
    } catch (const Rejection& r) {
        // A refusal by the fiscal rules is still HTTP 200; the client finds the reason in stat.
        // Other exception types are not handled here.
        return reply(res, 200, response(r.stat, r.what()));
    }
    reply(res, 404, response(999, "Procedimento desconhecido: " + module + "/" + proc));
}

// Any type other than "pdf" takes its fault under the name "DownloadXML". The fault is taken
// before the address is checked, but applied only to a well-formed one.
void handleDfeDownload(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string type = req.get_param_value("type");
    const std::string file = req.get_param_value("file");
    std::optional<Fault> fault;
    {
        std::lock_guard lock(ctx.work);
        ctx.db.exec("INSERT INTO request_log (server, verb, route, body, status) VALUES ('dfe', 'GET', ?, '', 0)",
                    {req.target});
        fault = takeFault(ctx, type == "pdf" ? "DownloadPDF" : "DownloadXML");
    }
    if (req.path != "/" || req.get_param_value("path") != "dfe" || !storeFile(file, type)) {
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return;
    }
    if (applyFault(ctx, fault, res)) return;
    {
        std::lock_guard lock(ctx.work);
        // Both tails have 8 characters, so one length serves XML and PDF: 84 - 44 - 8 = 32 is
        // where the key starts. storeFile has already fixed the total length.
        drawBusyDocument(ctx, file.substr(file.size() - 44 - std::string("-nfe.xml").size(), 44));
    }
    QFile f(QString::fromStdString(ctx.documentStore() + file));
    if (!f.open(QIODevice::ReadOnly)) {
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return;
    }
    const QByteArray bytes = f.readAll();
    res.status = 200;
    res.set_content(bytes.toStdString(), type == "xml" ? "application/xml" : "application/pdf");
}

}  // namespace sandbox
