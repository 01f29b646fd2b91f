#pragma once
// A loopback HTTP proxy in front of one server, for the faults a real network makes: each
// request goes upstream as it came and the reply comes back whole, unless a rule for the
// request says to cut the reply after the server has answered, or to send a huge reply of the
// proxy's own instead. One connection at a time, closed after its reply.
#include <QByteArray>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace testsupport {

class BreakingProxy {
public:
    enum class Fault {
        Cut,   // the server's status line, headers and part of its body, then the connection closes
        Huge,  // a 200 JSON reply of the given size without Content-Length, generated as it goes
    };

    BreakingProxy(const std::string& address, const std::string& upstreamAddress, int upstreamPort);
    ~BreakingProxy();

    int port() const { return port_; }
    // The next request whose bytes contain `match` gets the fault, once.
    void on(const QByteArray& match, Fault fault, qint64 hugeBytes = 0);
    // Runs, on the proxy's thread, once the server has answered the next request containing
    // `match` and before the answer goes back.
    void beforeReply(const QByteArray& match, std::function<void()> action);

private:
    struct Rule {
        QByteArray match;
        std::optional<Fault> fault;  // none: only the action
        qint64 hugeBytes = 0;
        std::function<void()> action;
    };
    void run();
    void serve(int client);

    std::string upstreamAddress_;
    int upstreamPort_;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::deque<Rule> rules_;
    std::thread thread_;
};

}  // namespace testsupport
