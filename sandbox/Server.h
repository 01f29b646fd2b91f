#pragma once
#include "sandbox/Database.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace sandbox {

// The sandbox's credentials and demo facts; every one of them is also a setting.
inline constexpr const char* kDefaultUser = "admin";
inline constexpr const char* kDefaultRealm = "Korvane";
inline constexpr const char* kDefaultPassword = "5a1f3c9e0b7d4e2a8c6f1b3d5e7a9c0f";

struct ServerOptions {
    std::string backendAddress = "127.0.0.1";
    int backendPort = 8000;       // 0 picks a free port
    std::string dfeAddress;       // empty: no DFe service
    int dfePort = 0;              // 0 picks a free port
    std::string dataDir;          // SQLite file and document store
    bool seedDemo = false;        // seeds the demo store into an empty database
    bool seedBusy = false;        // the demo store with a busy month of NFC-e (BusySeed.h)
    std::string user = kDefaultUser;
    std::string realm = kDefaultRealm;
    std::string password = kDefaultPassword;
    std::string now;              // ISO 8601 local time to fix the sandbox's clock at (tests)
};

// An address the server cannot listen on, most often because another program holds it.
class BindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The pdv-sandbox program's exit status for a BindError (2: a usage error, 1: other failures).
inline constexpr int kExitAddressInUse = 3;

// The stand-in tenant backend (REST routes behind a checked Digest header) and DFe service
// (JSON jobs and document downloads), over one SQLite database in the data folder.
class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds both listeners and serves on background threads; throws BindError when an address
    // cannot be bound, an address another server listens on included.
    void start();
    // Stops serving and waits for the threads; committed data stays in the database.
    void stop();

    int backendPort() const;
    int dfePort() const;
    const ServerOptions& options() const;
    // The server's own connection (tests may also open a SandboxDb on the data folder).
    SandboxDb& db();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sandbox
