#pragma once
// A small client that speaks to the sandbox the way the module does (pre-computed Digest header).
#include "sandbox/Database.h"
#include "sandbox/Server.h"

#include <httplib.h>

#include <string>

namespace sandboxtest {

struct Reply {
    int status = 0;        // 0 when the exchange failed
    std::string body;
    sandbox::Json json;    // null when the body is not JSON
};

class SandboxClient {
public:
    explicit SandboxClient(std::string address, std::string password = sandbox::kDefaultPassword);

    // The module's header value for a verb and route, with the next request counter.
    std::string authorization(const std::string& verb, const std::string& route);
    Reply get(const std::string& route);
    Reply send(const std::string& verb, const std::string& route, const sandbox::Json& body);
    Reply raw(const std::string& verb, const std::string& route, const std::string& header, const std::string& body);

    int timeoutMs = 5000;
    std::string password;

private:
    std::string address_;
    unsigned counter_ = 0;
};

// A request envelope as the module writes it around records.
sandbox::Json request(const std::string& message, sandbox::Json records);

}  // namespace sandboxtest
