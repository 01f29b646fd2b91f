#pragma once
// Starting the sandbox from tests: in-process or as a child process, on a loopback address of
// the test process's own (the backend's port is fixed at 8000).
#include "sandbox/Server.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sandbox {

inline constexpr int kBackendPort = 8000;
inline constexpr int kDfePort = 8001;

// A loopback address 127.0.0.N (N from 2) that no other process of this machine holds through
// this function and whose port 8000 is free; the same address for every call of one process.
std::string allocateLoopbackAddress();
// Runs start with this process's loopback address. A port is free when the address is chosen,
// but another program may take it before start binds it: when start raises BindError, the
// process moves on to the next free address and start runs again there. Gives the address used.
std::string onLoopbackAddress(const std::function<void(const std::string&)>& start);
// Waits until something accepts connections on the address and port.
bool waitUntilListening(const std::string& address, int port, int timeoutMs = 10000);
std::string backendBaseUrl(const std::string& address);

// A fault for the next backend replies whose verb and route match (route: an SQL LIKE pattern,
// "%" for any text). The reply is delayed, then dropped mid-body, or replaced by status + body.
struct BackendFault {
    std::string route = "%";
    std::string verb;           // empty: any verb
    int status = 0;             // 0: the route's own reply
    std::string body;
    std::string contentType = "text/plain";
    int delayMs = 0;
    bool dropConnection = false;
    int uses = 1;               // -1: every matching reply
};
void addBackendFault(SandboxDb& db, const BackendFault& fault);
// A fault for the next DFe jobs of a procedure ("CreateNFCe", ..., "DownloadXML", "DownloadPDF",
// "*" for any): "stat110" (the issue is denied), "stat204" (the number is taken, with no document
// named), "delay", "drop", "http500", "notjson", and "silent": the job is taken and never
// answered, nothing is issued, and the connection closes after delayMs (when the sandbox stops
// if 0).
void addDfeFault(SandboxDb& db, const std::string& proc, const std::string& kind, int delayMs = 0, int uses = 1);

// A port of the address on which no connection is ever made: the queue of connections waiting
// to be accepted is full, so a client's connect waits until its own time-out.
class UnansweredPort {
public:
    explicit UnansweredPort(const std::string& address);
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return port_; }

private:
    void release();

    int listenFd_ = -1;
    int fillFd_ = -1;
    int port_ = 0;
};

// The sandbox on this process's loopback address, backend on 8000 and DFe service on 8001.
class InProcessSandbox {
public:
    // now: ISO 8601 time to fix the sandbox's clock at (seeded dates and issue times follow it).
    explicit InProcessSandbox(const std::string& dataDir, bool seedDemo = true, const std::string& now = {});
    enum class Seed { None, Demo, Busy };
    InProcessSandbox(const std::string& dataDir, Seed seed, const std::string& now = {});
    ~InProcessSandbox();

    const std::string& address() const { return address_; }
    std::string backendUrl() const { return backendBaseUrl(address_); }
    int dfePort() const { return server_->dfePort(); }
    Server& server() { return *server_; }
    SandboxDb& db() { return server_->db(); }

private:
    std::string address_;
    std::unique_ptr<Server> server_;
};

// The pdv-sandbox program as a child process (targets using it depend on pdv-sandbox).
class ChildSandbox {
public:
    // Extra arguments (--user, --realm, --password) follow the address, data and seed ones;
    // the password reaches the program on its standard input, never on its command line.
    explicit ChildSandbox(const std::string& dataDir, bool seedDemo = true,
                          const std::vector<std::string>& extraArgs = {});
    ~ChildSandbox();

    const std::string& address() const { return address_; }
    std::string backendUrl() const { return backendBaseUrl(address_); }
    pid_t pid() const { return pid_; }
    // Sends the signal and waits for the exit; gives the exit status (-1 when killed or gone).
    int stop(int signal = 15);
    static std::string programPath();

private:
    void start(const std::string& dataDir, bool seedDemo, const std::vector<std::string>& extraArgs);
    void closeOutput();

    std::string address_;
    pid_t pid_ = -1;
    int output_ = -1;  // the program's standard output
};

}  // namespace sandbox
