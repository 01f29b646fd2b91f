/*
 * Signs and sends requests to the sandbox server over HTTP and turns each answer into a Reply.
 * get() and send() build a fresh Digest header with authorization() and hand it to raw(), which
 * does the exchange; a test calls raw() directly to send a header of its own.
 */
#include "SandboxClient.h"

#include "sandbox/Digest.h"
#include "sandbox/TestPeer.h"

#include <cstdio>

namespace sandboxtest {

SandboxClient::SandboxClient(std::string address, std::string pw) : password(std::move(pw)), address_(std::move(address)) {}

std::string SandboxClient::authorization(const std::string& verb, const std::string& route) {
    using sandbox::md5Hex;
    char nc[9];
    // Eight hex digits and the terminator fill nc exactly. The first header carries 00000000, the
    // next 00000001.
    std::snprintf(nc, sizeof nc, "%08X", counter_++);
    const std::string cnonce = md5Hex("29/12/2026 10:00:00");
    const std::string ha1 = md5Hex(std::string(sandbox::kDefaultUser) + ":" + sandbox::kDefaultRealm + ":" + password);
    const std::string ha2 = md5Hex(verb + ":" + route);
    // The hash covers the same nc, cnonce and route text as the header below, so a change to one
    // must be made in both. The route is signed without the path prefix that raw() adds.
    const std::string response = md5Hex(ha1 + "::" + nc + ":" + cnonce + ":auth:" + ha2);
    return std::string("Digest username=\"") + sandbox::kDefaultUser + "\", realm=\"" + sandbox::kDefaultRealm +
           "\", nonce=\"\", algorithm=\"MD5\", uri=\"" + route + "\", qop=\"auth\", nc=" + nc + ", cnonce=\"" + cnonce +
           "\", response=\"" + response + "\"";
}

Reply SandboxClient::raw(const std::string& verb, const std::string& route, const std::string& header,
                         const std::string& body) {
    httplib::Client client(address_, sandbox::kBackendPort);
    client.set_connection_timeout(0, timeoutMs * 1000);
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
    client.set_read_timeout(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    httplib::Headers headers;
    // An empty header sends the request without Authorization.
    if (!header.empty()) headers.emplace("Authorization", header);
    headers.emplace("Content-Encoding", "utf-8");
    const std::string path = "/korvane/v1/tavrune/index.php/" + route;
    // Any verb other than GET, POST and PATCH goes out as DELETE; GET and DELETE ignore the body.
    httplib::Result r = verb == "GET"     ? client.Get(path, headers)
                        : verb == "POST"  ? client.Post(path, headers, body, "application/json")
                        : verb == "PATCH" ? client.Patch(path, headers, body, "application/json")
                                          : client.Delete(path, headers);
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    // A body that does not parse is no failure here: status and body are already filled in.
    try {
        reply.json = sandbox::Json::parse(r->body);
    } catch (const std::exception&) {
    }
    return reply;
}

Reply SandboxClient::get(const std::string& route) { return raw("GET", route, authorization("GET", route), ""); }

Reply SandboxClient::send(const std::string& verb, const std::string& route, const sandbox::Json& body) {
    return raw(verb, route, authorization(verb, route), body.dump());
}

sandbox::Json request(const std::string& message, sandbox::Json records) {
    sandbox::Json r = sandbox::Json::object();
    r["message"] = message;
    r["timestamp"] = "2026-03-10T11:00:00.000Z";
    r["data"] = std::move(records);
    return r;
}

}  // namespace sandboxtest
