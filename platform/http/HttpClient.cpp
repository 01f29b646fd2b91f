/*
 * Performs one blocking HTTP request through libcurl and turns the outcome into a Response or an
 * exception. send keeps a Transfer on its stack and hands it to the curl callbacks, which collect
 * the reply and enforce the size and silence limits. A callback stops the transfer by setting a
 * flag and returning a value curl takes as failure; send then reads the flags to choose the
 * exception. Error statuses such as 404 are not exceptions here: they come back as ordinary
 * responses.
 */
#include "platform/http/HttpClient.h"

#include "platform/Codec.h"

#include <QIODevice>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace http {
namespace {

void globalInit() {
    static std::once_flag once;
    // libcurl needs its global setup before any handle is made; call_once lets several threads
    // make their first request together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    QByteArray body;
    QIODevice* sink = nullptr;
    qint64 limit = 0;
    qint64 received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
    QByteArray statusLine;
    int readTimeoutMs = 0;
    CURL* curl = nullptr;
    // No real byte count is -1, so the first progress call always registers as activity.
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    bool timedOut = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    // Tested before anything is stored, so no byte beyond the limit is kept: with limit 100 and 90
    // received, a chunk of 10 passes and one of 11 is refused. A limit of 0 means none.
    if (t->limit > 0 && t->received + n > t->limit) {
        t->tooLarge = true;
        return 0;  // stops the transfer
    }
    t->received += n;
    if (t->sink) {
        // The sink is written as data arrives, so a transfer that fails later leaves the earlier
        // part in it.
        if (t->sink->write(data, n) != n) {
            t->sinkFailed = true;
            return 0;
        }
    } else {
        t->body.append(data, static_cast<qsizetype>(n));
    }
    return size * count;
}

// A length announced beyond the limit is refused before any of the body is read.
bool announcedTooLarge(const char* data, size_t n, qint64 limit) {
    static const char name[] = "content-length:";
    const size_t len = sizeof(name) - 1;
    // curl's header data is not null-terminated, so the length is checked before comparing; header
    // names ignore case.
    if (limit <= 0 || n <= len || qstrnicmp(data, name, len) != 0) return false;
    bool ok = false;
    const qint64 value = QByteArray(data + len, static_cast<qsizetype>(n - len)).trimmed().toLongLong(&ok);
    // An unreadable length is let through, because onBody still counts the bytes that really
    // arrive.
    return ok && value > limit;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        // Each status line replaces the one before, so the final reply's line is the one that
        // remains.
        t->statusLine = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
        t->received = 0;  // a new reply (after "100 Continue") starts its own count
    }
    if (announcedTooLarge(data, n, t->limit)) {
        t->tooLarge = true;
        return 0;
    }
    return n;
}

// The read time-out counts silence only: the clock restarts whenever bytes move, and stands
// still until the connection is made (that phase has its own limit).
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connected = 0;
    curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connected);
    // With a limit of 5000 ms, a long download that moves bytes every 4 seconds goes on, while
    // more than 5 seconds without movement in either direction ends it.
    if (connected == 0 || dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->lastActivity = now;
        return 0;
    }
    if (now - t->lastActivity > std::chrono::milliseconds(t->readTimeoutMs)) {
        t->timedOut = true;
        return 1;
    }
    return 0;
}

// The two deleters let unique_ptr release curl's objects on every way out of send, exceptions
// included.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

QByteArray mediaType(const QByteArray& contentType) {
    const qsizetype semi = contentType.indexOf(';');
    // "Text/XML; charset=x" gives "text/xml", ready for the lower-case comparisons in text().
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

}  // namespace

QByteArray Response::charset() const {
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so the search starts at 1. Quotes are removed and case is folded:
    // charset="UTF-8" gives utf-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.size() > 8 && p.left(8).toLower() == "charset=") {
            QByteArray v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
            return v.toLower();
        }
    }
    return {};
}

QString Response::text() const {
    QByteArray cs = charset();
    if (cs.isEmpty()) {
        const QByteArray type = mediaType(contentType);
        // Without a charset, JSON and XML types, including suffixed ones such as
        // "application/problem+json", are read as UTF-8 and everything else as Latin-1.
        const bool unicode = type.endsWith("/json") || type.endsWith("+json") || type.endsWith("/xml") ||
                             type.endsWith("+xml");
        cs = unicode ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    }
    if (cs == "utf-8" || cs == "utf8") return codec::fromUtf8(body);
    if (cs == "windows-1252" || cs == "cp1252") return codec::fromAnsi(body);
    // Any other charset name ends here too; Latin-1 has a character for every byte, so decoding
    // cannot fail.
    return QString::fromLatin1(body);
}

Response send(const Request& request) {
    globalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw EHttpError(QStringLiteral("Não foi possível iniciar o cliente HTTP"));
    CURL* c = curl.get();
    Transfer t;
    t.curl = c;
    t.readTimeoutMs = request.readTimeoutMs;
    t.limit = request.replyLimit;
    t.sink = request.bodySink;
    char error[CURL_ERROR_SIZE] = {};

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals, which would affect the other threads of the process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The empty text also overrides proxy settings from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // the servers are reached directly
    // A redirect is returned to the caller as a response with its 3xx status.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    if (request.connectTimeoutMs > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    if (request.readTimeoutMs > 0) {
        // Progress callbacks are off by default, so without this onProgress would not run. A read
        // time-out of 0 leaves silence unlimited.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    }

    const QByteArray method = request.method.toUpper();
    const bool withBody = method == "POST" || method == "PATCH" || method == "PUT";
    if (withBody) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // curl keeps only the pointer, so the body must stay alive and unchanged until the
        // transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // The POST setup supplies the body handling; this changes just the verb sent for PUT and
        // PATCH.
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // Other verbs, DELETE for one, go out without a body, and request.body is ignored.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    curl_slist* list = nullptr;
    for (const auto& h : request.headers) {
        const QByteArray line = h.first + ": " + h.second;
        // curl copies the text, so the temporary line may die with each pass.
        list = curl_slist_append(list, line.constData());
    }
    // A name with nothing after the colon tells curl to leave out the header it would add itself.
    list = curl_slist_append(list, "Expect:");  // no wait for "100 Continue"
    // curl does not copy the list; this owner keeps it alive through the transfer and frees it
    // afterwards.
    std::unique_ptr<curl_slist, SlistDeleter> headers(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The flags come first because curl reports a stop by a callback only as a general write
        // or abort error, which would hide the cause.
        if (t.tooLarge)
            throw EHttpReplyTooLarge(QStringLiteral("Resposta do servidor maior que o limite de %1 bytes: %2")
                                         .arg(t.limit)
                                         .arg(request.url));
        if (t.sinkFailed) throw EHttpError(QStringLiteral("Não foi possível gravar a resposta de %1").arg(request.url));
        if (t.timedOut) throw EHttpTimeout(QStringLiteral("Read timed out."));
        // The buffer stays empty when curl has no details; the general text for the code is used
        // then.
        const QString detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
        if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST) throw EHttpNotConnected(detail);
        if (rc == CURLE_OPERATION_TIMEDOUT) throw EHttpTimeout(detail);
        throw EHttpError(detail);
    }
    Response r;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    char* type = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
    // The text belongs to the curl handle, so it is copied before the handle is released; it is
    // null when the reply had no Content-Type.
    if (type) r.contentType = type;
    r.statusLine = t.statusLine;
    // Empty when a sink was given, since the data went there.
    r.body = std::move(t.body);
    return r;
}

}  // namespace http

// send does not raise this itself; it is built from a finished response. The message is the status
// line, or for example "HTTP 404" when there is none, and status and body are copied so they
// outlive the response.
EHttpProtocolError::EHttpProtocolError(const http::Response& response)
    : EHttpError(response.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status)
                                               : QString::fromLatin1(response.statusLine)),
      status_(response.status),
      body_(response.body) {}
