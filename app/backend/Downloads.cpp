#include "app/backend/Downloads.h"

#include "platform/Paths.h"
#include "platform/http/HttpClient.h"

#include <QSaveFile>

namespace {

bool allDigits(const QString& s, qsizetype length) {
    if (s.size() != length) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void checkForm(const QString& key, const QString& yearMonth, const QString& cnpj) {
    if (!allDigits(key, 44)) throw EDownloadError(QStringLiteral("Chave de acesso inválida: %1").arg(key));
    if (!allDigits(cnpj, 14)) throw EDownloadError(QStringLiteral("CNPJ inválido: %1").arg(cnpj));
    if (!allDigits(yearMonth, 6)) throw EDownloadError(QStringLiteral("Ano e mês inválidos: %1").arg(yearMonth));
}

// The body streams into the file's temporary copy, which replaces the file only once the
// whole reply has arrived with a good status.
bool download(const QString& url, const QString& fileName, qint64 replyLimit) {
    const auto cannotWrite = [&] { return Exception(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName)); };
    QSaveFile out(mapWindowsPath(fileName));
    if (!out.open(QIODevice::WriteOnly)) throw cannotWrite();
    http::Request r;
    r.url = url;
    r.replyLimit = replyLimit;
    r.bodySink = &out;
    http::Response resp;
    try {
        resp = http::send(r);
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    if (resp.status >= 300) {
        out.cancelWriting();
        throw EHttpProtocolError(resp);
    }
    if (!out.commit()) throw cannotWrite();
    return true;
}

}  // namespace

bool DownloadXML(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj, qint64 replyLimit) {
    checkForm(key, yearMonth, cnpj);
    return download(baseUrl + QStringLiteral("/?path=dfe&file=/xml/") + cnpj + QStringLiteral("/NFCe/") + yearMonth +
                        u'/' + key + QStringLiteral("-nfe.xml&type=xml"),
                    fileName, replyLimit);
}

bool DownloadPDF(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj, qint64 replyLimit) {
    checkForm(key, yearMonth, cnpj);
    return download(baseUrl + QStringLiteral("/?path=dfe&file=/pdf/") + cnpj + QStringLiteral("/NFCe/") + yearMonth +
                        u'/' + key + QStringLiteral("-nfe.pdf&type=pdf"),
                    fileName, replyLimit);
}
