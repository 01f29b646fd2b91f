#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP peer that answers each connection from a script: raw reply bytes, a reply
// cut short, or silence. It records every request it reads.
class ScriptedPeer {
public:
    enum class Action { Reply, Hang, Close };
    struct Step {
        Action action = Action::Reply;
        QByteArray bytes;  // sent as they stand
    };
    struct Captured {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };

    explicit ScriptedPeer(const char* address = "127.0.0.1");
    ~ScriptedPeer();

    int port() const { return port_; }
    QString baseUrl() const;

    // Steps are used in order, one per connection; the last one repeats.
    void push(Step step);
    void reply(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    std::vector<Captured> requests() const;

    // A complete reply with Content-Length and "Connection: close".
    static QByteArray response(int status, const QByteArray& body, const QByteArray& contentType = "application/json");

    // A port on which nothing listens.
    static int closedPort(const char* address = "127.0.0.1");

private:
    void run();
    void serve(int fd);

    QByteArray address_;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::deque<Step> steps_;
    std::vector<Captured> captured_;
    std::thread thread_;
};

}  // namespace testsupport
