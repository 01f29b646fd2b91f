// The point of sale's card payments through the application's TEF adapter, as a program of its
// own, for the crash tests (the same arguments as tef_caixa_teste):
//   app_tef_caixa_teste <drive C> venda <confirm before vouchers 0|1> <card amounts, comma separated>
//   app_tef_caixa_teste <drive C> recuperar|adm <confirm before vouchers 0|1>
// The adapter is prepared as the sale screen prepares it, with the TEF settings of the DFe
// service at PDV_DFE (host:port), which the test runs; the start recovers what an earlier run
// left. "venda" pays the sale's cards and then records its NFC-e as authorised in the NFC-e
// journal, as the sale screen does once the service authorised it; "adm" runs the
// administrative function; "recuperar" only starts and ends. Every message box, and every
// failure the screen would show, goes to mensagens.txt, one line each, after a line "== mode"
// that starts each run. Stop points: Parada.h, and "nfce" once the NFC-e is in the journal. The
// card-payment library's stand-in reads its script from script.txt and keeps its ledger in
// chamadas.txt, where a line "Registro" tells that the sale's confirmation record was saved.
// PDV_ESC=1 has the operator press Esc as soon as a card's wait for its response shows: at once
// on the library, once the card's request is out on Banese (whose status the wait takes), and
// once its status was read on the others (not the ATV's before it); PDV_ESC=2, on the
// file-exchange managers, in the wait for the card's status instead. With PDV_REPETIR=1 he does
// it in the first such wait only and pays the card again at once. Either makes the clock real,
// and so does PDV_RELOGIO_REAL=1.
#include "app/screens/IssueJournal.h"
#include "app/tef/HandleTEF.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/ui/Prompter.h"
#include "tests/tef/core/Parada.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

QString gRaiz;
const QString kTenant = QStringLiteral("lojademo");
const int kCupom = 123;

void anexar(const QString& linha) {
    QFile f(gRaiz + QStringLiteral("/mensagens.txt"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(QString(linha).replace("\r\n", "|").toUtf8() + "\n");
    f.flush();
    ::fsync(f.handle());
}

// The operator reads every box and answers yes.
class Operador : public ui::Prompter {
public:
    ui::Reply ask(const ui::Prompt& p) override {
        anexar(p.text);
        return {p.kind == ui::PromptKind::Question ? ui::Answer::Yes : ui::Answer::Ok, p.value};
    }
};

// Besides the stop points, the library's ledger learns when the sale's confirmation record is
// saved: from then on a start confirms the sale's cards again.
class ArquivosDoCaixa : public ArquivosComParada {
public:
    bool replace(const QString& from, const QString& to) override {
        if (to.contains(QLatin1String("Tulk_ConfirmacaoFinal"))) {
            QFile f(qEnvironmentVariable("CLISITEF_LOG"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write("Registro\n");
        }
        return ArquivosComParada::replace(from, to);
    }
};

void registrarNFCe() {
    TJournalEntry e;
    e.Tenant = kTenant;
    e.IssuerCNPJ = QStringLiteral("11222333000181");
    e.Number = kCupom;
    e.Param = QStringLiteral("{}");
    e.Time = QStringLiteral("2026-12-29T10:00:00");
    e.Authorised = true;
    IssueJournal().Store(e);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    QCoreApplication app(argc, argv);
    gRaiz = QString::fromLocal8Bit(argv[1]);
    const QString modo = QString::fromLatin1(argv[2]);
    qputenv("PDV_DRIVE_C", gRaiz.toLocal8Bit());
    setProcessImageDirForTests(gRaiz + QLatin1Char('/'));
    const bool escNoStatus = qEnvironmentVariableIntValue("PDV_ESC") == 2;
    bool esc = qEnvironmentVariableIntValue("PDV_ESC") == 1 || escNoStatus;
    const bool repetir = qEnvironmentVariableIntValue("PDV_REPETIR") == 1;
    const bool relogioReal = esc || qEnvironmentVariableIntValue("PDV_RELOGIO_REAL") == 1;
    FakeClock relogio(EncodeDateTime(2026, 12, 29, 10, 0, 0, 0));
    if (!relogioReal) setCurrentClock(&relogio);
    qputenv("CLISITEF_LOG", (gRaiz + QStringLiteral("/chamadas.txt")).toLocal8Bit());
    qputenv("CLISITEF_SCRIPT", (gRaiz + QStringLiteral("/script.txt")).toLocal8Bit());
    ArquivosDoCaixa arquivos;
    tef::setFileSystem(&arquivos);
    Operador operador;
    ui::setPrompter(&operador);
    anexar(QStringLiteral("== ") + modo);  // each run's messages after a line of its own

    THandleTEF tef;
    const QString dfe = qEnvironmentVariable("PDV_DFE");
    tef.ServiceHost = dfe.section(QLatin1Char(':'), 0, 0);
    tef.ServicePort = dfe.section(QLatin1Char(':'), 1).toInt();
    // The manager's process runs between the polls; the operator's Esc reaches the application
    // as a key of the screen would.
    QObject tela;
    bool pagando = false;
    int pedidosAntes = 0;  // the requests before the payment's own
    const QByteArray gp = qgetenv("PDV_GP");
    tef.OnResponse = [&](TEFAdapter&, const QString& texto) {
        if (!texto.startsWith(QLatin1String("Aguardar Resposta"))) return;
        const bool pedidoFora = arquivos.pedidos() > pedidosAntes && arquivos.ultimoPedido() != QLatin1String("ATV");
        const bool resposta = escNoStatus ? pedidoFora && !arquivos.statusLido()
                                          : gp == "gpCliSiTef" || (pedidoFora && (gp == "gpBanese" || arquivos.statusLido()));
        if (esc && pagando && resposta && texto == THandleTEF::WaitText()) {
            QCoreApplication::postEvent(&tela, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            if (repetir) esc = false;
        }
        if (!relogioReal) QThread::usleep(300);
    };
    tef.CompTEF().ConfirmarAntesDosComprovantes = QByteArray(argv[3]) == "1";
    const QStringList cartoes = argc > 4 ? QString::fromLatin1(argv[4]).split(QLatin1Char(',')) : QStringList();

    try {
        tef.PrepareTEFConp(kTenant);
        if (modo == QLatin1String("venda")) {
            for (const QString& valor : cartoes) {
                TAutorization a;
                auto pagar = [&] {
                    pagando = true;
                    pedidosAntes = arquivos.pedidos();
                    tef.Payment(kTenant, QStringLiteral("03"), a, QString::number(kCupom), valor.toDouble());
                    pagando = false;
                };
                if (repetir) {
                    // Stopped by the operator, the card is paid again at once.
                    try {
                        pagar();
                    } catch (const std::exception& e) {
                        anexar(QString::fromUtf8(e.what()));
                    }
                    if (!a.Success) pagar();
                } else {
                    pagar();
                }
                if (!a.Success) return 3;
            }
            registrarNFCe();
            gParada.depois(QStringLiteral("nfce"));
            tef.SaleEnded();
        } else if (modo == QLatin1String("adm")) {
            tef.Administration(kTenant);
        }
        tef.EndTEF(kTenant);
    } catch (const std::exception& e) {
        // What the screen shows the operator.
        const QString texto = QString::fromUtf8(e.what());
        std::fprintf(stderr, "%s\n", e.what());
        anexar(texto);
    }
    return 0;
}
