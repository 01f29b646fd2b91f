/*
 * Passes HTTP exchanges on to an upstream server, one connection at a time on a thread of its own,
 * and spoils those a test has picked. Tests queue rules through on() and beforeReply(); serve()
 * takes out the first rule whose text occurs in the request, so each rule works once. The mutex
 * guards the rule list, and a byte written to the wake pipe ends the thread.
 */
#include "BreakingProxy.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

namespace testsupport {
namespace {

sockaddr_in addressOf(const std::string& host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    return a;
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Reads one HTTP message (headers, then a Content-Length body) from the socket.
std::optional<QByteArray> readMessage(int fd) {
    QByteArray in;
    char buf[65536];
    qsizetype headerEnd = -1;
    qint64 length = 0;
    for (;;) {
        if (headerEnd < 0 && (headerEnd = in.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray& line : in.left(headerEnd).split('\n'))
                if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        // With the blank line at offset 100 and a length of 20, the message is complete at 124
        // bytes. Without a Content-Length it ends at the blank line.
        if (headerEnd >= 0 && in.size() >= headerEnd + 4 + length) return in.left(headerEnd + 4 + length);
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return std::nullopt;
        in.append(buf, r);
    }
}

}  // namespace

BreakingProxy::BreakingProxy(const std::string& address, const std::string& upstreamAddress, int upstreamPort)
    : upstreamAddress_(upstreamAddress), upstreamPort_(upstreamPort) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free one, which getsockname() reads back below.
    sockaddr_in a = addressOf(address, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 8) != 0 || ::pipe(wake_) != 0)
        throw std::runtime_error("proxy: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, since run() uses the sockets and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

BreakingProxy::~BreakingProxy() {
    (void)::write(wake_[1], "x", 1);
    // Joined before the descriptors are closed, because run() still polls them; an exchange in
    // progress is finished first.
    thread_.join();
    ::close(listenFd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void BreakingProxy::on(const QByteArray& match, Fault fault, qint64 hugeBytes) {
    std::lock_guard lock(mutex_);
    rules_.push_back({match, fault, hugeBytes, {}});
}

void BreakingProxy::beforeReply(const QByteArray& match, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    rules_.push_back({match, std::nullopt, 0, std::move(action)});
}

void BreakingProxy::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serve(client);
        ::close(client);
    }
}

void BreakingProxy::serve(int client) {
    const auto request = readMessage(client);
    if (!request) return;
    std::optional<Rule> rule;
    {
        std::lock_guard lock(mutex_);
        for (auto it = rules_.begin(); it != rules_.end(); ++it)
            if (request->contains(it->match)) {
                // Copied out before the erase, so the fault and the action are carried out without
                // holding the lock.
                rule = *it;
                rules_.erase(it);
                break;
            }
    }
    if (rule && rule->fault && *rule->fault == Fault::Huge) {
        // Answered without asking the upstream. No length is announced: the closing of the
        // connection marks the end of the body.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                                "{\"stat\":107,\"motive\":\"";
        if (!sendAll(client, head.constData(), size_t(head.size()))) return;
        const QByteArray chunk(65536, 'A');
        // Whole chunks are sent, so the size is a minimum: 100000 bytes asked for become two
        // chunks, 131072 bytes, plus the head.
        for (qint64 sent = head.size(); sent < rule->hugeBytes; sent += chunk.size())
            if (!sendAll(client, chunk.constData(), size_t(chunk.size()))) return;  // the client gave up
        sendAll(client, "\"}", 2);
        return;
    }
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = addressOf(upstreamAddress_, upstreamPort_);
    if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        !sendAll(upstream, request->constData(), size_t(request->size()))) {
        if (upstream >= 0) ::close(upstream);
        return;
    }
    const auto reply = readMessage(upstream);
    ::close(upstream);
    if (!reply) return;
    // The upstream has already answered by now, while the client is still waiting.
    if (rule && rule->action) rule->action();
    qsizetype n = reply->size();
    if (rule && rule->fault && *rule->fault == Fault::Cut) {
        const qsizetype bodyStart = reply->indexOf("\r\n\r\n") + 4;
        // A body of 200 bytes is cut to 100 while the headers still announce 200, so the client
        // can tell that it is incomplete.
        n = bodyStart + (reply->size() - bodyStart) / 2;  // the server answered; half of it arrives
    }
    sendAll(client, reply->constData(), size_t(n));
}

}  // namespace testsupport
