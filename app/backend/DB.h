#pragma once
#include "app/backend/Controller.h"
#include "app/backend/Request.h"
#include "platform/json/Json.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>

namespace http { struct Response; }

// A parsed reply, shared by the client's caller and the result set that reads it; nullptr
// stands for "no reply object".
using JsonPtr = std::shared_ptr<const Json>;

// Reading a record that the result set does not have.
PDV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, Exception)

// The HTTP Digest header (RFC 2617, MD5, qop "auth", empty nonce), computed in advance for
// each request without a challenge. Only the HA1 is kept, never the password.
class TDigestAuthentication {
public:
    TDigestAuthentication(const QString& username, const QString& realm, const QByteArray& ha1);

    // The header value for one request; every header built advances the request counter.
    QString Authentication(const QString& uri, const QString& method);
    uint32_t RequestCount() const { return counter_; }

private:
    QString username_;
    QString realm_;
    QByteArray ha1_;
    uint32_t counter_ = 0;
};

// MD5 of user:realm:password as 32 lower-case hexadecimal digits.
QByteArray DigestHA1(const QString& user, const QString& realm, const QString& password);

// The client of the tenant REST backend. Requests never raise: a failed read gives an empty
// object (or no object), a failed write no reply, and OnError hears about it.
class TDB {
public:
    using TNotifyError = std::function<void(TDB& sender, const QString& className, const QString& errorMessage)>;
    using TNotifyResponse = std::function<void(TDB& sender, int count, int offset, int limit)>;
    using TNotifyEvent = std::function<void(TDB& sender)>;

    TDB(const QString& urlBase, const QString& authUser, const QString& authPassword, const QString& authRealm);
    // For installations that keep only the Digest HA1 of the password.
    static std::unique_ptr<TDB> CreateWithHA1(const QString& urlBase, const QString& authUser,
                                              const QByteArray& authHA1, const QString& authRealm);

    QString URLBase;
    int TimeOut = 15000;  // connect and read time-out of each request, milliseconds
    qint64 ReplyLimit;    // most bytes of a reply body; a larger one fails the request
    int DataLimit = 0;
    int DataCount = 0;
    TNotifyError OnError;
    TNotifyResponse OnResponse;
    TNotifyEvent OnCancelled;

    const QString& LastMessage() const { return lastMessage_; }
    // The class name and message of the failure of the last request; empty when it did not fail.
    const QString& LastErrorClass() const { return lastErrorClass_; }
    const QString& LastErrorMessage() const { return lastErrorMessage_; }
    // True when the last request failed because its reply was beyond ReplyLimit.
    bool LastReplyTooLarge() const;
    // The HTTP status of the last request's reply; 0 when no reply came.
    int LastStatus() const { return lastStatus_; }

    QString GetAuthentication(const QString& uri, const QString& method);

    // The reply object; an empty object on failure, nullptr when the reply is not JSON.
    JsonPtr Get(const QString& route, bool toJson = true);
    // The reply's "data" array (an empty array when there is none).
    JsonPtr Get(const QString& route, bool toJson, bool onlyData);
    // The reply as a controller, or nullptr.
    std::unique_ptr<TController> Get(const QString& route, const QString& modelReturnName);
    std::unique_ptr<TController> Get(const QString& route, const char* modelReturnName) {
        return Get(route, QString::fromUtf8(modelReturnName));
    }

    std::unique_ptr<TController> Post(const QString& route, const TRequest& request,
                                      const QStringList& ignoreDataAttributes = {});
    std::unique_ptr<TController> Patch(const QString& route, const TRequest& request,
                                       const QStringList& ignoreDataAttributes = {});
    std::unique_ptr<TController> Put(const QString& route, const TRequest& request,
                                     const QStringList& ignoreDataAttributes = {});
    std::unique_ptr<TController> Delete(const QString& route);

    // A write in two steps, for callers that keep the body to send it again later: the body
    // Post, Patch and Put send, and the exchange of such a body. httpStatus, when given, gets
    // the reply's HTTP status (0 when no reply came), so that a caller can tell a refusal.
    static QByteArray WriteBody(const TRequest& request, const QStringList& ignoreDataAttributes);
    std::unique_ptr<TController> SendWrite(const char* method, const QString& route, const QByteArray& body,
                                           int* httpStatus = nullptr);

    JsonPtr Options(const QString& route, bool toJson = true);
    JsonPtr Options(const QString& route, bool toJson, bool onlyData);
    std::unique_ptr<TController> Options(const QString& route, const QString& modelReturnName);

    // Writes LastMessage to the file as lines of text.
    void SaveToFile(const QString& fileName) const;

    // The reply rules, exposed for tests: nullptr for text that is not JSON; failures raise.
    JsonPtr ParseResponse(const QString& body);
    static QString RemoveIgnoredAttributes(const QString& requestJson, const QStringList& keys);
    static std::unique_ptr<TController> CreateController(const Json& reply, const QString& name = QString());
    static QString CapitalizeName(const QString& name);

private:
    TDB(const QString& urlBase, const QString& authUser, const QByteArray& ha1, const QString& authRealm, int);

    http::Response Send(const char* method, const QString& route, const QByteArray& body);
    JsonPtr ReadObject(const char* method, const QString& route);
    JsonPtr ReadData(const char* method, const QString& route);
    std::unique_ptr<TController> ReadController(const char* method, const QString& route, const QString& name);
    std::unique_ptr<TController> Write(const char* method, const QString& route, const TRequest& request,
                                       const QStringList& ignore);
    std::unique_ptr<TController> Exchange(const char* method, const QString& route,
                                          const std::function<QByteArray()>& body, int* httpStatus = nullptr);
    void Fail(const std::exception& e);

    TDigestAuthentication digest_;
    QString lastMessage_;
    QString lastErrorClass_;
    QString lastErrorMessage_;
    int lastStatus_ = 0;
};

// A larger reply limit for the reads of one list (never a smaller one), until it ends.
class TListReplyLimit {
public:
    TListReplyLimit(TDB& db, qint64 limit) : db_(db), old_(db.ReplyLimit) { db.ReplyLimit = std::max(old_, limit); }
    ~TListReplyLimit() { db_.ReplyLimit = old_; }
    TListReplyLimit(const TListReplyLimit&) = delete;
    TListReplyLimit& operator=(const TListReplyLimit&) = delete;

private:
    TDB& db_;
    qint64 old_;
};

// One field of the current record, read once.
class TValue {
public:
    TValue(const QString& fieldName, const Json* record) : FieldName(fieldName), record_(record) {}

    QString FieldName;

    QString AsString() const;
    int32_t AsInteger() const;
    double AsFloat() const;
    TDateTime AsDate() const;
    TDateTime AsTime() const;
    TDateTime AsDateTime() const;

private:
    const Json& Member() const;  // raises "Value '%s' not found"
    const Json* record_;
};

// A 1-based cursor over the "data" array of a reply.
class TResultSet {
public:
    TResultSet() = default;
    explicit TResultSet(JsonPtr response) { LoadData(std::move(response)); }

    void LoadData(JsonPtr response);
    TValue FieldByName(const QString& fieldName);
    void First() { recNo_ = 1; }
    void Prior() { --recNo_; }
    void Next() { ++recNo_; }
    void Last() { recNo_ = Count(); }
    bool Bof() const { return recNo_ < 0; }
    bool Eof() const { return Count() < recNo_; }
    int Count() const { return static_cast<int>(data_.size()); }
    int RecNo() const { return recNo_; }
    bool GetValidDataModel(const QString& modelName) const;

private:
    int recNo_ = -1;
    JsonPtr response_;
    Json data_ = Json::array();
};
