#include "tests/support/TempDir.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct Saida {
    int codigo = -1;
    QStringList linhas;
    QString erro;
};

Saida executar(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PDV_NFCE_TOOL), args);
    p.waitForFinished(30000);
    Saida s;
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    s.erro = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QString documento(const char* nome) { return testsupport::testDataPath(QStringLiteral("nfe/documents/") + nome); }

// The qrCode patterns of the public NF-e 4.00 schema (versions 1 and 2).
bool segueOEsquema(const QString& qr) {
    static const QRegularExpression kPadroes[] = {
        QRegularExpression(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?chNFe=[0-9]{44}&nVersao=100&tpAmb=[1-2](&cDest=([A-Za-z0-9.:+-/)(]{0}|[A-Za-z0-9.:+-/)(]{5,20})?)?&dhEmi=[A-Fa-f0-9]{50}&vNF=(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)&vICMS=(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)&digVal=[A-Fa-f0-9]{56}&cIdToken=[0-9]{6}&cHashQRCode=[A-Fa-f0-9]{40})$)")),
        QRegularExpression(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?p=([0-9]{34}(1|3|4)[0-9]{9})\|[2]\|[1-2]\|(0|[1-9]{1}([0-9]{1,5})?)\|[A-Fa-f0-9]{40})$)")),
        QRegularExpression(QStringLiteral(
            R"(^((HTTPS?|https?)://.*\?p=([0-9]{34}9[0-9]{9})\|[2]\|[1-2]\|([0]{1}[1-9]{1}|[1-2]{1}[0-9]{1}|[3]{1}[0-1]{1})\|(0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?)\|[A-Fa-f0-9]{56}\|(0|[1-9]{1}([0-9]{1,5})?)\|[A-Fa-f0-9]{40})$)")),
    };
    for (const QRegularExpression& p : kPadroes)
        if (p.match(qr).hasMatch()) return true;
    return false;
}

TEST(NfceToolTest, QrcodeGivesSchemaValidTextsAndConsultUrls) {
    for (const char* nome : {"nfce-3.10-homologation.xml", "nfce-4.00-production.xml", "nfe-4.00-unwrapped.xml"}) {
        SCOPED_TRACE(nome);
        const Saida s = executar({QStringLiteral("qrcode"), documento(nome), QStringLiteral("--csc"),
                                  QStringLiteral("SEU-CODIGO-CSC-CONTRIBUINTE-36-CARACTERES"), QStringLiteral("--idcsc"),
                                  QStringLiteral("1")});
        ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
        ASSERT_EQ(s.linhas.size(), 2);
        EXPECT_TRUE(segueOEsquema(s.linhas[0])) << s.linhas[0].toStdString();
        EXPECT_TRUE(s.linhas[1].startsWith(QLatin1String("http"))) << s.linhas[1].toStdString();
    }
}

TEST(NfceToolTest, QrcodeOfTheVersion310DocumentRepeatsItsOwnParameters) {
    const Saida s = executar({QStringLiteral("qrcode"), documento("nfce-3.10-homologation.xml")});
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    const QByteArray xml = testsupport::testDataFile(QStringLiteral("nfe/documents/nfce-3.10-homologation.xml"));
    const QString proprio = QString::fromUtf8(xml.mid(xml.indexOf("chNFe="), xml.indexOf("cIdToken=") - xml.indexOf("chNFe=")));
    ASSERT_FALSE(proprio.isEmpty());
    const QString nosso = s.linhas.value(0);
    EXPECT_EQ(nosso.mid(nosso.indexOf(QLatin1String("chNFe="))).left(proprio.size()), proprio);
    // No identifier configured: six zeros.
    EXPECT_TRUE(nosso.contains(QLatin1String("&cIdToken=000000&cHashQRCode=")));
}

TEST(NfceToolTest, ContingencyAndErrors) {
    const Saida s = executar({QStringLiteral("contingency"), documento("nfce-4.00-production.xml")});
    ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
    ASSERT_EQ(s.linhas.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{36}$")).match(s.linhas[0]).hasMatch());

    EXPECT_EQ(executar({QStringLiteral("contingency")}).codigo, 2);
    EXPECT_EQ(executar({QStringLiteral("qrcode"), QStringLiteral("--bogus")}).codigo, 2);
    const Saida falta = executar({QStringLiteral("qrcode"), QStringLiteral("/nonexistent/x.xml")});
    EXPECT_EQ(falta.codigo, 1);
    EXPECT_TRUE(falta.erro.contains(QLatin1String("Cannot open file")));
}

}  // namespace
