// The command-file managers, Banese and TicketCar, as a program of their own for the crash tests:
//   tef_simulador_comando banese|ticketcar <drive C> <stop> <ledger>
// It approves every payment and administrative request until the stop file appears (or a
// minute has gone). Each approval is written to the ledger ("CRT n" or "ADM n") before its
// files, and so is each Banese confirmation ("CNF n", of the last approval). Banese reads
// "C:\bcard\req\pergunta.txt" and answers with status.txt, then resposta.txt; TicketCar reads
// "C:\TCS\TX\INTTCS.001" and answers with its response and then its status "INTTCS.RET". Every
// answer file appears whole, unless SIM_ORDEM says otherwise:
//   status-antes  the status first, the response SIM_ATRASO_MS later
//   vazia         the status, the response created empty, and filled SIM_ATRASO_MS later
//   partida       the status, the response's first half, and the rest SIM_ATRASO_MS later
// Whenever it finds nothing to do, it deletes <stop>.ocioso.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {

void anexar(const QString& arquivo, const QByteArray& linha) {
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(linha + "\n");
    f.flush();
    ::fsync(f.handle());
}

void publicar(const QString& nome, const QByteArray& bytes) {
    QFile f(nome + QStringLiteral(".sim"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(bytes);
    f.close();
    QFile::remove(nome);
    QFile::rename(nome + QStringLiteral(".sim"), nome);
}

// Writes in place, as a manager that does not rename its files does.
void escrever(const QString& nome, const QByteArray& bytes, QIODevice::OpenMode modo = QIODevice::Truncate) {
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly | modo)) return;
    f.write(bytes);
    f.close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const bool banese = QByteArray(argv[1]) == "banese";
    const QString raiz = QString::fromLocal8Bit(argv[2]);
    const QString stop = QString::fromLocal8Bit(argv[3]);
    const QString livro = QString::fromLocal8Bit(argv[4]);
    const QString pasta = raiz + (banese ? QStringLiteral("/bcard") : QStringLiteral("/TCS"));
    const QString pedido = pasta + (banese ? QStringLiteral("/req/pergunta.txt") : QStringLiteral("/TX/INTTCS.001"));
    const QString status = pasta + (banese ? QStringLiteral("/resp/status.txt") : QStringLiteral("/RX/INTTCS.RET"));
    const QString resposta = pasta + (banese ? QStringLiteral("/resp/resposta.txt") : QStringLiteral("/RX/INTTCS.001"));
    const QByteArray ordem = qgetenv("SIM_ORDEM");
    const int atraso = qEnvironmentVariableIntValue("SIM_ATRASO_MS");
    // The answer's two files, in the order and the pieces the manager writes them.
    auto responder = [&](const QByteArray& resp, const QByteArray& sts, bool statusPrimeiro) {
        if (ordem == "status-antes") {
            publicar(status, sts);
            QThread::msleep(atraso);
            publicar(resposta, resp);
        } else if (ordem == "vazia" || ordem == "partida") {
            publicar(status, sts);
            const qsizetype metade = ordem == "vazia" ? 0 : resp.size() / 2;
            escrever(resposta, resp.left(metade));
            QThread::msleep(atraso);
            escrever(resposta, resp.mid(metade), QIODevice::Append);
        } else if (statusPrimeiro) {
            publicar(status, sts);
            publicar(resposta, resp);
        } else {
            publicar(resposta, resp);
            publicar(status, sts);
        }
    };
    int nsu = 1000;
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(stop) && timer.elapsed() < 60000) {
        QFile f(pedido);
        if (!f.open(QIODevice::ReadOnly)) {
            if (QFile::exists(stop + QStringLiteral(".ocioso"))) QFile::remove(stop + QStringLiteral(".ocioso"));
            QThread::msleep(1);
            continue;
        }
        const QByteArray texto = f.readAll();
        f.close();
        QFile::remove(pedido);
        if (banese) {
            if (texto.startsWith("CF")) {
                anexar(livro, "CNF " + QByteArray::number(nsu));
                continue;
            }
            ++nsu;
            anexar(livro, (texto.startsWith("SP0001TTTTC") ? "CRT " : "ADM ") + QByteArray::number(nsu));
            responder(QByteArray(18, '9') + "00    APROVADA NSU " + QByteArray::number(nsu) + "\r\n", "0\r\n", true);
        } else {
            ++nsu;
            anexar(livro, (texto.contains("500-000 = CRT") ? "CRT " : "ADM ") + QByteArray::number(nsu));
            responder("514-000 = 1\r\n515-001 = \"APROVADA NSU " + QByteArray::number(nsu) + "\"\r\n999-999 = 0\r\n",
                      "517-000 = 0\r\n999-999 = 0\r\n", false);
        }
    }
    return 0;
}
