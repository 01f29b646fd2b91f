/*
 * Implements a one-thread HTTP server for tests that answers from a queue of steps. The
 * constructor opens the socket and starts run, which accepts one connection at a time and passes
 * it to serve; serve reads a request, stores it and carries out the next step. The queue and the
 * captured requests are shared with the test's thread under one mutex. A pipe wakes the blocking
 * polls when the object is destroyed.
 */
#include "tests/platform/http/ScriptedPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {
namespace {

// Opens a listening socket and gives its descriptor, which the caller has to close. Port 0 lets
// the system pick a free port, and getsockname then tells which, so tests running side by side do
// not collide.
int listenOn(const char* address, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        // The descriptor is closed before the throw, as no caller would have it.
        throw std::runtime_error("cannot listen");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The port is in network byte order until converted.
    port = ntohs(a.sin_port);
    return fd;
}

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 418: return "I'm a teapot";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

// The name matches in any case, the first of several equal headers wins, and an absent one gives
// an empty value.
QByteArray ScriptedPeer::Captured::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

ScriptedPeer::ScriptedPeer(const char* address) : address_(address) {
    listenFd_ = listenOn(address, port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Started last, because run polls both the socket and the pipe from its first step.
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // The byte in the pipe is never read, so the pipe stays readable and ends every later poll as
    // well, first in serve and then in run. The descriptors are closed only after the join, when
    // the thread no longer uses them.
    const char c = 0;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

QString ScriptedPeer::baseUrl() const {
    return QStringLiteral("http://%1:%2").arg(QString::fromLatin1(address_)).arg(port_);
}

void ScriptedPeer::push(Step step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
}

void ScriptedPeer::reply(int status, const QByteArray& body, const QByteArray& contentType) {
    push({Action::Reply, response(status, body, contentType)});
}

// Gives a copy taken under the lock, so the caller can walk through it while the thread goes on
// capturing.
std::vector<ScriptedPeer::Captured> ScriptedPeer::requests() const {
    std::lock_guard lock(mutex_);
    return captured_;
}

// Builds a full reply whose Content-Length fits the body. Connection: close is there because serve
// handles one request per connection.
QByteArray ScriptedPeer::response(int status, const QByteArray& body, const QByteArray& contentType) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty()) r += "Content-Type: " + contentType + "\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return r;
}

// Binds a port and releases it at once, which gives a number that was free a moment ago and has no
// listener.
int ScriptedPeer::closedPort(const char* address) {
    int port = 0;
    ::close(listenOn(address, port));
    return port;
}

void ScriptedPeer::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A poll that fails, for instance when interrupted by a signal, is simply tried again.
        if (::poll(fds, 2, -1) < 0) continue;
        // Checked before the socket, so shutting down wins over a waiting connection.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                serve(fd);
                ::close(fd);
            }
        }
    }
}

void ScriptedPeer::serve(int fd) {
    QByteArray in;
    qsizetype headerEnd = -1;
    qsizetype need = -1;
    Captured req;
    // Reads one request: headers, then as many body bytes as Content-Length says.
    for (;;) {
        // Tested before each read, since the body may come with the headers or in later pieces.
        // Until the headers are complete, headerEnd is -1 and reading goes on.
        if (headerEnd >= 0 && in.size() >= headerEnd + need) break;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Five seconds of silence or the wake-up ends the connection, and the incomplete request
        // is not captured.
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents) return;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        in.append(buf, n);
        if (headerEnd < 0 && (headerEnd = in.indexOf("\r\n\r\n")) >= 0) {
            // Moves past the blank line. For "GET / HTTP/1.1" and nothing more, the mark is found
            // at 14 and the body starts at 18.
            headerEnd += 4;
            // Splitting at the line feed leaves a carriage return at each end, which trimmed()
            // removes below.
            const QList<QByteArray> lines = in.left(headerEnd - 4).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            // A request without Content-Length has no body to wait for.
            need = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon < 0) continue;
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                if (line.left(colon).trimmed().toLower() == "content-length") need = line.mid(colon + 1).trimmed().toLongLong();
            }
        }
    }
    req.body = in.mid(headerEnd, need);
    Step step;
    {
        std::lock_guard lock(mutex_);
        // Stored before the answer goes out, so a client that has its reply will find its request
        // in requests().
        captured_.push_back(req);
        if (!steps_.empty()) {
            step = steps_.front();
            // The last step stays in the queue and answers every further request.
            if (steps_.size() > 1) steps_.pop_front();
        }
    }
    switch (step.action) {
    case Action::Close: return;
    case Action::Hang: {
        pollfd w{wake_[0], POLLIN, 0};
        ::poll(&w, 1, -1);
        return;
    }
    case Action::Reply: {
        qsizetype off = 0;
        while (off < step.bytes.size()) {
            // The call may take only part of the bytes, so the loop goes on from where it stopped.
            // MSG_NOSIGNAL turns a client that has hung up into an error return, where the signal
            // would end the whole test program.
            const ssize_t n = ::send(fd, step.bytes.constData() + off, static_cast<size_t>(step.bytes.size() - off), MSG_NOSIGNAL);
            if (n <= 0) break;
            off += n;
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read everything before the socket closes.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, 2000);
        return;
    }
    }
}

}  // namespace testsupport
