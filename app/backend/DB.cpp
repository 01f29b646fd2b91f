/*
 * Runs the exchanges with the backend and turns replies into JSON, controllers or a record cursor.
 * The public verbs lead to ReadObject, ReadController or Exchange, which call Send, check the
 * status, give the text to ParseResponse and pass a caught exception to Fail. Send clears the last
 * error and status, but LastMessage and DataCount are set in ParseResponse, so a request that
 * fails earlier leaves their previous values. TResultSet then walks the reply's "data" array and
 * TValue converts one field of a record.
 */
#include "app/backend/DB.h"

#include "app/backend/BackendSettings.h"
#include "app/backend/DateText.h"
#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace {

// Returns 32 lower-case hexadecimal characters, not the 16 raw bytes, because the Digest scheme
// hashes that text again.
QByteArray md5Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// The statuses whose body a GET still reads as a reply.
bool acceptedByGet(int status) {
    // A 404 is therefore parsed like a 200 and is no failure by itself, while 308, 422 or 506
    // raises EHttpProtocolError. Writes are stricter: Exchange refuses everything from 300 up.
    return status < 300 || (status >= 300 && status <= 307) || (status >= 400 && status <= 417) ||
           (status >= 500 && status <= 505);
}

// The class library's Trim: blanks and control characters.
bool isBlank(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 32) return false;
    return true;
}

// Text that toInt refuses, such as "" or "2.5", counts as 0.
int intOrZero(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

// Most replies are ASCII already; only the others need the best-fit reduction.
QByteArray toAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return codec::toAscii(text);
    return text.toLatin1();
}

JsonPtr emptyObject() { return std::make_shared<const Json>(Json::object()); }

}  // namespace

// The HA1 enters the response hash as text, so its letter case matters; lower case matches what
// md5Hex produces.
TDigestAuthentication::TDigestAuthentication(const QString& username, const QString& realm, const QByteArray& ha1)
    : username_(username), realm_(realm), ha1_(ha1.toLower()) {}

QString TDigestAuthentication::Authentication(const QString& uri, const QString& method) {
    // Without a user name only the scheme name goes out, and the counter stays where it is.
    if (username_.isEmpty()) return QStringLiteral("Digest");
    const QByteArray ha2 = md5Hex(method.toUtf8() + ':' + uri.toUtf8());
    // The counter is used before it advances: the first header carries nc 00000000 and the
    // eleventh 0000000A.
    const QByteArray nc = QByteArray::number(counter_, 16).toUpper().rightJustified(8, '0');
    ++counter_;
    const QByteArray cnonce = md5Hex(DateTimeToStr(Now()).toUtf8());
    // The hashed order is HA1, nonce, nc, cnonce, qop, HA2. The nonce is empty, which leaves two
    // colons side by side, and it must agree with the nonce="" sent in the header.
    const QByteArray response = md5Hex(ha1_ + "::" + nc + ':' + cnonce + ":auth:" + ha2);
    // One arg call fills all the places in a single pass. With chained calls, an escape in the uri
    // such as %20 would be taken for a place marker.
    return QStringLiteral("Digest username=\"%1\", realm=\"%2\", nonce=\"\", algorithm=\"MD5\", uri=\"%3\", "
                          "qop=\"auth\", nc=%4, cnonce=\"%5\", response=\"%6\"")
        .arg(username_, realm_, uri, QString::fromLatin1(nc), QString::fromLatin1(cnonce),
             QString::fromLatin1(response));
}

// User and realm are part of the hash, so a change to either needs a new HA1 even when the
// password stays the same.
QByteArray DigestHA1(const QString& user, const QString& realm, const QString& password) {
    return md5Hex(user.toUtf8() + ':' + realm.toUtf8() + ':' + password.toUtf8());
}

TDB::TDB(const QString& urlBase, const QString& authUser, const QString& authPassword, const QString& authRealm)
    : TDB(urlBase, authUser, DigestHA1(authUser, authRealm, authPassword), authRealm, 0) {}

// The unnamed int tells this constructor from the public one, whose third argument is a password.
// ReplyLimit is copied here, so a later change to ReplyLimits() does not reach a client that
// already exists.
TDB::TDB(const QString& urlBase, const QString& authUser, const QByteArray& ha1, const QString& authRealm, int)
    : URLBase(urlBase), ReplyLimit(ReplyLimits().Reply), digest_(authUser, authRealm, ha1) {}

std::unique_ptr<TDB> TDB::CreateWithHA1(const QString& urlBase, const QString& authUser, const QByteArray& authHA1,
                                        const QString& authRealm) {
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<TDB>(new TDB(urlBase, authUser, authHA1, authRealm, 0));
}

QString TDB::GetAuthentication(const QString& uri, const QString& method) {
    return digest_.Authentication(uri, method);
}

http::Response TDB::Send(const char* method, const QString& route, const QByteArray& body) {
    // Cleared before anything here can raise, so that the previous request's error and status do
    // not pass for this one's.
    lastErrorClass_.clear();
    lastErrorMessage_.clear();
    lastStatus_ = 0;
    http::Request r;
    r.method = method;
    r.url = URLBase + u'/' + route;
    // The digest covers the route as the caller gave it, without URLBase or the slash that joins
    // them in the URL.
    r.headers = {{"Authorization", GetAuthentication(route, QString::fromLatin1(method)).toUtf8()},
                 {"Content-Type", "application/json"},
                 {"Content-Encoding", "utf-8"}};
    r.body = body;
    r.connectTimeoutMs = TimeOut;
    r.readTimeoutMs = TimeOut;
    r.replyLimit = ReplyLimit;
    http::Response resp = http::send(r);
    lastStatus_ = resp.status;
    return resp;
}

void TDB::Fail(const std::exception& e) {
    // The program's own exceptions carry a class name and a QString message; others, such as
    // std::bad_alloc, are reported as "Exception" with what() read as UTF-8. Both texts are stored
    // before OnError runs, so the handler can also query the client.
    if (const auto* ex = dynamic_cast<const Exception*>(&e)) {
        lastErrorClass_ = QString::fromLatin1(ex->className());
        lastErrorMessage_ = ex->message();
    } else {
        lastErrorClass_ = QStringLiteral("Exception");
        lastErrorMessage_ = QString::fromUtf8(e.what());
    }
    if (OnError) OnError(*this, lastErrorClass_, lastErrorMessage_);
}

// Rests on the recorded class name, so a rename of that exception has to be repeated here.
bool TDB::LastReplyTooLarge() const { return lastErrorClass_ == QLatin1String("EHttpReplyTooLarge"); }

JsonPtr TDB::ParseResponse(const QString& body) {
    // Kept before any check, so SaveToFile can also write a reply that is not valid JSON.
    lastMessage_ = body;
    if (isBlank(body)) return emptyObject();
    auto parsed = std::make_shared<Json>();
    // Text that does not parse gives nullptr, whereas valid JSON that is not an object, such as
    // [1], raises.
    if (!parseJson(toAscii(body), *parsed)) return nullptr;
    if (!parsed->is_object()) throw EJSONException(QStringLiteral("The input value is not a valid Object"));
    const Json& reply = *parsed;
    // A refusal in the envelope, by success or by a code from 300 up, is returned as it stands:
    // DataCount keeps its value, no event fires, and the caller has to look into the reply.
    if (jsonAsText(requireMember(reply, QStringLiteral("success"))) == QLatin1String("false")) return parsed;
    if (jsonAsInteger(requireMember(reply, QStringLiteral("code"))) >= 300) return parsed;
    DataCount = jsonAsInteger(requireMember(reply, QStringLiteral("count")));
    // "offset" and "limit" are required only when a handler is set; "count" is required in either
    // case.
    if (OnResponse) {
        const int count = intOrZero(jsonAsText(requireMember(reply, QStringLiteral("count"))));
        const int offset = intOrZero(jsonAsText(requireMember(reply, QStringLiteral("offset"))));
        const int limit = intOrZero(jsonAsText(requireMember(reply, QStringLiteral("limit"))));
        OnResponse(*this, count, offset, limit);
    }
    // A DataLimit of 0 means no limit. With DataLimit 500, a count of 800 fires the event and a
    // count of 500 does not; the reply is returned in both cases.
    if (OnCancelled && DataLimit > 0 && DataLimit < DataCount) OnCancelled(*this);
    return parsed;
}

JsonPtr TDB::ReadObject(const char* method, const QString& route) {
    try {
        const http::Response resp = Send(method, route, {});
        if (!acceptedByGet(resp.status)) throw EHttpProtocolError(resp);
        return ParseResponse(resp.text());
    } catch (const std::exception& e) {
        Fail(e);
        return emptyObject();
    }
}

JsonPtr TDB::ReadData(const char* method, const QString& route) {
    const JsonPtr reply = ReadObject(method, route);
    // A failed request ({}), text that is not JSON (nullptr) and a reply without the array all end
    // as [], so callers can iterate without a test.
    if (reply) {
        if (const Json* data = findMember(*reply, "data"); data && data->is_array())
            return std::make_shared<const Json>(*data);
    }
    return std::make_shared<const Json>(Json::array());
}

std::unique_ptr<TController> TDB::ReadController(const char* method, const QString& route, const QString& name) {
    try {
        const http::Response resp = Send(method, route, {});
        if (!acceptedByGet(resp.status)) throw EHttpProtocolError(resp);
        const JsonPtr reply = ParseResponse(resp.text());
        // ReadObject passes nullptr on to its caller; here it becomes an error, so that OnError
        // hears of it.
        if (!reply) throw EJSONException(QStringLiteral("The input value is not a valid Object"));
        return CreateController(*reply, name);
    } catch (const std::exception& e) {
        Fail(e);
        return nullptr;
    }
}

std::unique_ptr<TController> TDB::Write(const char* method, const QString& route, const TRequest& request,
                                        const QStringList& ignore) {
    // The body is built inside Exchange's try block, so a request that cannot be turned into JSON
    // is reported through Fail and not raised to the caller of Post.
    return Exchange(method, route, [&] { return WriteBody(request, ignore); });
}

QByteArray TDB::WriteBody(const TRequest& request, const QStringList& ignore) {
    // RemoveIgnoredAttributes made its text with fromLatin1, so toLatin1 restores exactly the
    // bytes that writeJson produced.
    return RemoveIgnoredAttributes(request.ToJsonString(), ignore).toLatin1();
}

std::unique_ptr<TController> TDB::SendWrite(const char* method, const QString& route, const QByteArray& body,
                                            int* httpStatus) {
    // Only the body is reused when it is sent again; Send computes a new Authorization header for
    // each attempt.
    return Exchange(method, route, [&] { return body; }, httpStatus);
}

// A write's reply must be an envelope; every failure, the body's own included, is reported.
std::unique_ptr<TController> TDB::Exchange(const char* method, const QString& route,
                                           const std::function<QByteArray()>& body, int* httpStatus) {
    // Zeroed first, so that a failure to build the body or to get a reply leaves 0.
    if (httpStatus) *httpStatus = 0;
    try {
        const http::Response resp = Send(method, route, body());
        // Stored before the check, so the caller still learns of a 409, say, although the result
        // is nullptr.
        if (httpStatus) *httpStatus = resp.status;
        if (resp.status >= 300) throw EHttpProtocolError(resp);
        const JsonPtr reply = ParseResponse(resp.text());
        if (!reply) throw EJSONException(QStringLiteral("The input value is not a valid Object"));
        // A blank body arrives here as {} and fails for want of "datatype", so a write answered
        // without a body also returns nullptr.
        return CreateController(*reply);
    } catch (const std::exception& e) {
        Fail(e);
        return nullptr;
    }
}

// The overload picks the form of the result, not the values of the flags: one flag gives the whole
// reply, two give its "data" array.
JsonPtr TDB::Get(const QString& route, bool) { return ReadObject("GET", route); }
JsonPtr TDB::Get(const QString& route, bool, bool) { return ReadData("GET", route); }
std::unique_ptr<TController> TDB::Get(const QString& route, const QString& modelReturnName) {
    return ReadController("GET", route, modelReturnName);
}
JsonPtr TDB::Options(const QString& route, bool) { return ReadObject("OPTIONS", route); }
JsonPtr TDB::Options(const QString& route, bool, bool) { return ReadData("OPTIONS", route); }
std::unique_ptr<TController> TDB::Options(const QString& route, const QString& modelReturnName) {
    return ReadController("OPTIONS", route, modelReturnName);
}

std::unique_ptr<TController> TDB::Post(const QString& route, const TRequest& request, const QStringList& ignore) {
    return Write("POST", route, request, ignore);
}
std::unique_ptr<TController> TDB::Patch(const QString& route, const TRequest& request, const QStringList& ignore) {
    return Write("PATCH", route, request, ignore);
}
std::unique_ptr<TController> TDB::Put(const QString& route, const TRequest& request, const QStringList& ignore) {
    return Write("PUT", route, request, ignore);
}

std::unique_ptr<TController> TDB::Delete(const QString& route) {
    return Exchange("DELETE", route, [] { return QByteArray(); });
}

QString TDB::RemoveIgnoredAttributes(const QString& requestJson, const QStringList& keys) {
    Json request;
    if (!parseJson(requestJson.toUtf8(), request) || !request.is_object())
        throw EJSONException(QStringLiteral("The input value is not a valid Object"));
    const Json* data = findMember(request, "data");
    if (!data || !data->is_array()) throw EJSONException(QStringLiteral("Value 'data' not found"));
    std::vector<std::string> ignored;
    // Both sides are compared in lower case, so ignoring "ID" turns {"id":0,"name":"A"} into
    // {"name":"A"}. Only a record's own keys are tested; objects nested in it are kept whole.
    for (const QString& k : keys) ignored.push_back(k.toLower().toStdString());
    Json cleaned = Json::array();
    for (const Json& element : *data) {
        if (!element.is_object()) throw EJSONException(QStringLiteral("The input value is not a valid Object"));
        Json kept = Json::object();
        for (const auto& item : element.items()) {
            const QString lower = QString::fromStdString(item.key()).toLower();
            if (std::find(ignored.begin(), ignored.end(), lower.toStdString()) == ignored.end())
                kept[item.key()] = item.value();
        }
        cleaned.push_back(std::move(kept));
    }
    request.erase("data");
    request["data"] = std::move(cleaned);
    return QString::fromLatin1(writeJson(request));
}

// "MODEL" and "model" both give "Model"; a first character outside a to z stays in lower case.
QString TDB::CapitalizeName(const QString& name) {
    QString s = name.toLower();
    if (!s.isEmpty() && s[0] >= u'a' && s[0] <= u'z') s[0] = s[0].toUpper();
    return s;
}

std::unique_ptr<TController> TDB::CreateController(const Json& reply, const QString& name) {
    // No descendant controller exists for any name, so a plain one reads the reply; without a
    // name the reply must still say its data type.
    if (name.isEmpty()) CapitalizeName(jsonAsText(requireMember(reply, QStringLiteral("datatype"))));
    auto controller = std::make_unique<TController>();
    ReadJson(*controller, reply);
    return controller;
}

void TDB::SaveToFile(const QString& fileName) const {
    QFile f(mapWindowsPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName));
    // CR LF is replaced before a lone CR, or each pair would count as two line ends. The copy is
    // needed because replace changes the string in place.
    const QStringList lines = QString(lastMessage_).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').split(u'\n');
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A final line break leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and
        // two lines are written. An empty message gives an empty file.
        if (i == lines.size() - 1 && lines[i].isEmpty()) break;
        out += codec::toAnsi(lines[i]) + "\r\n";
    }
    f.write(out);
}

// --- TResultSet / TValue ---------------------------------------------------------------

void TResultSet::LoadData(JsonPtr response) {
    // -1 means that the cursor has not been placed yet: Bof is true, and the next FieldByName
    // moves to the first record.
    recNo_ = -1;
    response_ = std::move(response);
    data_ = Json::array();
    if (response_ && !(response_->is_object() && response_->empty())) {
        // The reply was already reduced to 7-bit ASCII, and escapes survive a rewrite, so the
        // "data" array is taken as it stands.
        if (const Json* data = findMember(*response_, "data"); data && data->is_array()) data_ = *data;
    }
}

TValue TResultSet::FieldByName(const QString& fieldName) {
    if (recNo_ < 0 && Count() > 0) First();
    if (recNo_ < 1 || recNo_ > Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    // The cursor counts from 1 and the array from 0. The TValue points into data_, so it must not
    // be used after another LoadData or after this set is gone.
    return TValue(fieldName, &data_[static_cast<size_t>(recNo_ - 1)]);
}

bool TResultSet::GetValidDataModel(const QString& modelName) const {
    if (!response_) return false;
    try {
        const Json* success = findMember(*response_, "success");
        const Json* type = findMember(*response_, "datatype");
        // A missing member gives false and not an exception, so this can be asked of any reply, {}
        // included.
        if (!success || !type || !jsonAsBoolean(*success)) return false;
        return jsonAsText(*type).toLower() == modelName.toLower();
    } catch (const Exception&) {
        return false;
    }
}

const Json& TValue::Member() const {
    // Stands in for a missing record, and is static because the function returns a reference.
    static const Json none;
    return requireMember(record_ ? *record_ : none, FieldName);
}

QString TValue::AsString() const { return jsonAsText(Member()); }
int32_t TValue::AsInteger() const { return jsonAsInteger(Member()); }
double TValue::AsFloat() const { return jsonAsFloat(Member()); }
// The three date readers share one conversion, so AsDate and AsTime do not cut off the other part
// of the value.
TDateTime TValue::AsDate() const { return jsonAsDateTime(Member()); }
TDateTime TValue::AsTime() const { return jsonAsDateTime(Member()); }
TDateTime TValue::AsDateTime() const { return jsonAsDateTime(Member()); }
