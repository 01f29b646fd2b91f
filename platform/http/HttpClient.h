#pragma once
#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

// A synchronous HTTP client: one request per call, each on its own connection.
namespace http {

// Replies of the backend and the DFe service are small; a peer that sends more is refused
// before it can fill the memory.
inline constexpr qint64 kReplyLimit = qint64(4) << 20;
// Files downloaded (XML, PDF) stream to disk and may be larger.
inline constexpr qint64 kDownloadLimit = qint64(64) << 20;

struct Request {
    QByteArray method = "GET";  // GET, POST, PATCH, PUT, DELETE, OPTIONS
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;  // sent for POST, PATCH and PUT
    int connectTimeoutMs = 0;  // 0: the library's own limit
    int readTimeoutMs = 0;     // longest silence while the reply is awaited; 0: none
    qint64 replyLimit = kReplyLimit;  // most body bytes taken; more raises EHttpReplyTooLarge
    QIODevice* bodySink = nullptr;    // when set, the body is written here instead of Response::body
};

struct Response {
    int status = 0;
    QByteArray statusLine;  // "HTTP/1.1 404 Not Found"
    QByteArray contentType;
    QByteArray body;

    // The "charset" of the content type in lower case, or empty.
    QByteArray charset() const;
    // The body decoded by its declared character set; without one, JSON and XML read as
    // UTF-8 and everything else as ISO-8859-1.
    QString text() const;
};

// Sends the request and returns the reply whatever its status. A connection that cannot be
// made (EHttpNotConnected), breaks, or stays silent past a time-out (EHttpTimeout) raises
// EHttpError; a body larger than the request's limit is not read further and raises
// EHttpReplyTooLarge.
Response send(const Request& request);

}  // namespace http

// The exchange failed: no connection, a broken connection, a malformed reply.
PDV_DECLARE_EXCEPTION(EHttpError, Exception)
// No connection could be opened (refused, or no such host): nothing of the request was sent.
PDV_DECLARE_EXCEPTION(EHttpNotConnected, EHttpError)
// No reply within a time-out.
PDV_DECLARE_EXCEPTION(EHttpTimeout, EHttpError)
// The peer sent (or announced) a body larger than the request allows.
PDV_DECLARE_EXCEPTION(EHttpReplyTooLarge, EHttpError)

// A reply whose status the caller does not accept; the message is the status line.
class EHttpProtocolError : public EHttpError {
public:
    explicit EHttpProtocolError(const http::Response& response);
    const char* className() const override { return "EHttpProtocolError"; }
    int status() const { return status_; }
    const QByteArray& body() const { return body_; }

private:
    int status_;
    QByteArray body_;
};
