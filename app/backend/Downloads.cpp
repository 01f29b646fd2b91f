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

bool download(const QString& url, const QString& fileName) {
    http::Request r;
    r.url = url;
    const http::Response resp = http::send(r);
    if (resp.status >= 300) throw EHttpProtocolError(resp);
    QSaveFile out(mapWindowsPath(fileName));
    if (!out.open(QIODevice::WriteOnly) || out.write(resp.body) != resp.body.size() || !out.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName));
    return true;
}

}  // namespace

bool DownloadXML(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj) {
    checkForm(key, yearMonth, cnpj);
    return download(baseUrl + QStringLiteral("/?path=dfe&file=/xml/") + cnpj + QStringLiteral("/NFCe/") + yearMonth +
                        u'/' + key + QStringLiteral("-nfe.xml&type=xml"),
                    fileName);
}

bool DownloadPDF(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj) {
    checkForm(key, yearMonth, cnpj);
    return download(baseUrl + QStringLiteral("/?path=dfe&file=/pdf/") + cnpj + QStringLiteral("/NFCe/") + yearMonth +
                        u'/' + key + QStringLiteral("-nfe.pdf&type=pdf"),
                    fileName);
}
