#pragma once
// Shared between the server's parts; not for the server's users.
#include "sandbox/Database.h"
#include "sandbox/Server.h"

#include <QDateTime>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace httplib {
struct Request;
struct Response;
}

namespace sandbox {

struct ServerContext {
    ServerOptions options;
    SandboxDb db;
    // Requests are handled one at a time against the database; waits happen outside it.
    std::mutex work;
    std::mutex waitMutex;
    std::condition_variable waitCv;
    std::atomic<bool> stopping{false};

    explicit ServerContext(ServerOptions o) : options(std::move(o)), db(options.dataDir) {}

    // Waits up to ms milliseconds; returns early (false) when the server stops.
    bool pause(int ms);
    // The sandbox's clock: the setting "now" (ISO 8601) when present, else the system clock.
    QDateTime now();
    std::string documentStore() const;
    bool knownTenant(const std::string& tenant);
};

std::string lowerAscii(std::string text);
// A member looked up without regard to letter case (nullptr when missing).
const Json* memberCi(const Json& object, const std::string& name);
// A member as text: a string's characters, other values in their JSON form, "" when missing.
std::string memberText(const Json& object, const std::string& name);

void handleBackend(ServerContext& ctx, const httplib::Request& req, httplib::Response& res);
void handleDfeJob(ServerContext& ctx, const httplib::Request& req, httplib::Response& res);
void handleDfeDownload(ServerContext& ctx, const httplib::Request& req, httplib::Response& res);
// Ends the reply after its headers and part of its body, so the peer sees a broken reply.
void dropMidReply(httplib::Response& res);

void seedDemo(ServerContext& ctx);

std::string jsonText(const Json& value);

}  // namespace sandbox
