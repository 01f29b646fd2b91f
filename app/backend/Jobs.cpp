/*
 * Posts a job as JSON to the DFe service, and loads the service's configuration from a text file
 * to look up its entries by enterprise. Both directions rely on the field lists of the model
 * classes, through ToJsonBytes and ReadJsonText.
 */
#include "app/backend/Jobs.h"

#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/http/HttpClient.h"

#include <QFile>
#include <QRegularExpression>

QString TJobRequest::Execute() const {
    http::Request r;
    r.method = "POST";
    r.url = QStringLiteral("http://%1:%2").arg(Host).arg(Port);
    r.headers = {{"Content-Type", "application/json"}, {"Content-Encoding", "utf-8"}};
    r.body = ToJsonBytes();
    r.replyLimit = ReplyLimit;
    r.connectTimeoutMs = Timeouts.Connect;
    r.readTimeoutMs = Timeouts.Reply;
    const http::Response resp = http::send(r);
    if (resp.status >= 300) throw EHttpProtocolError(resp);
    return resp.text();
}

TJobs::TJobs(const QString& fileName) {
    QFile f(mapWindowsPath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo %1").arg(fileName));
    const QString text = codec::decodeFileText(f.readAll());
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    // JSON allows no raw line break inside a string, so a value split as "ab" and "cd" over two
    // lines is read as "abcd".
    ReadJsonText(*this, QString(text).remove(lineBreaks));
}

namespace {
// The result refers into the list or to the fallback, so it holds only while the TJobs lives and
// the list is unchanged. Null entries are passed over.
template <class T>
const T& findEnterprise(const std::vector<std::unique_ptr<T>>& list, const QString& enterprise, const T& fallback) {
    for (const auto& e : list)
        if (e && e->Enterprise.compare(enterprise, Qt::CaseInsensitive) == 0) return *e;
    return fallback;
}
}  // namespace

const TTEF& TJobs::GetTEF(const QString& enterprise) const { return findEnterprise(TEF, enterprise, emptyTEF_); }
// Without a match, WebService and Certificate of the result are null.
const TDFe& TJobs::GetDFe(const QString& enterprise) const { return findEnterprise(DFe, enterprise, emptyDFe_); }
