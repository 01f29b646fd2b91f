#include "app/backend/Downloads.h"

#include "platform/Paths.h"
#include "platform/http/HttpClient.h"

#include <QSaveFile>
#include <algorithm>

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

// Passes the body on to the file and keeps its first bytes, so that its kind can be told.
class HeadKeepingSink : public QIODevice {
public:
    explicit HeadKeepingSink(QIODevice& target) : target_(target) { open(QIODevice::WriteOnly); }
    const QByteArray& head() const { return head_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (head_.size() < kHead) head_.append(data, qsizetype(std::min<qint64>(size, kHead - head_.size())));
        return target_.write(data, size);
    }

private:
    static constexpr qsizetype kHead = 64;
    QIODevice& target_;
    QByteArray head_;
};

// What a file's body starts with when it is of the file's kind.
struct FileKind {
    const char* name;  // as the operator is told it
    bool (*starts)(const QByteArray& head);
};

bool startsAsPdf(const QByteArray& head) { return head.startsWith("%PDF-"); }

// An XML document, after an optional byte-order mark and blanks; a web page is markup too, but
// no NFC-e.
bool startsAsXml(const QByteArray& head) {
    QByteArray h = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    h = h.trimmed().toLower();
    return h.startsWith('<') && !h.startsWith("<html") && !h.startsWith("<!doctype html");
}

const FileKind kXml{"XML", &startsAsXml};
const FileKind kPdf{"PDF", &startsAsPdf};

// The body streams into the file's temporary copy, which replaces the file only once the
// whole reply has arrived with a good status and starts as a file of its kind.
bool download(const QString& url, const QString& fileName, qint64 replyLimit, const FileKind& kind) {
    const auto cannotWrite = [&] { return Exception(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName)); };
    QSaveFile out(mapWindowsPath(fileName));
    if (!out.open(QIODevice::WriteOnly)) throw cannotWrite();
    HeadKeepingSink sink(out);
    http::Request r;
    r.url = url;
    r.replyLimit = replyLimit;
    r.connectTimeoutMs = DFeTimeouts().Connect;
    r.readTimeoutMs = DFeTimeouts().Reply;
    r.bodySink = &sink;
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
    if (!kind.starts(sink.head())) {
        out.cancelWriting();
        throw EDownloadError(QStringLiteral("O arquivo recebido não é um %1 e não foi gravado: %2")
                                 .arg(QLatin1String(kind.name), fileName));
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
                    fileName, replyLimit, kXml);
}

bool DownloadPDF(const QString& baseUrl, const QString& key, const QString& fileName, const QString& yearMonth,
                 const QString& cnpj, qint64 replyLimit) {
    checkForm(key, yearMonth, cnpj);
    return download(baseUrl + QStringLiteral("/?path=dfe&file=/pdf/") + cnpj + QStringLiteral("/NFCe/") + yearMonth +
                        u'/' + key + QStringLiteral("-nfe.pdf&type=pdf"),
                    fileName, replyLimit, kPdf);
}
