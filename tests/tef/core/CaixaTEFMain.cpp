// The point of sale's TEF side as a program of its own, for the crash tests:
//   tef_caixa_teste <drive C> venda <confirm before vouchers 0|1> <card amounts, comma separated>
//   tef_caixa_teste <drive C> recuperar|adm|cnc <confirm before vouchers 0|1>
//   tef_caixa_teste <drive C> pre <confirm before vouchers 0|1> <amount>
// Every mode starts the component on TEF_DIAL, or on the file-exchange manager that PDV_GP
// names (its identifier, such as gpTefAuttar), recovering what an earlier run left; "venda"
// then pays the sale's cards, "adm" runs the administrative function, "pre" a
// pre-authorisation, and "cnc" pays one card of 50,00 and then cancels it. The printer lives in
// the file ecf.txt ("letter subtotal"), so it outlasts the process; every message box goes to
// mensagens.txt, one line each. The test-only stop point PDV_PARADA="event:n" kills the
// process with SIGKILL at the n-th time the event happens (see Parada.h).
// PDV_REPETIR=1 presses it at the first wait only, and the operation is tried again at once.
// PDV_ESC=1 presses Esc at the first poll of each wait for a response; PDV_LIMITE=s sets the
// longest wait for a response; PDV_RELOGIO_REAL=1 makes the clock real. Either of the first two
// makes it real too, and after a stopped wait the
// program waits 1.5 s and sends one more request, as the next operation would.
#include "platform/DateTime.h"
#include "tef/core/TulkTEFD.h"
#include "tests/tef/core/Parada.h"

#include <QFile>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

QString gRaiz;

QString local(const QString& nome) { return gRaiz + QLatin1Char('/') + nome; }

void anexar(const QString& nome, const QString& linha) {
    QFile f(local(nome));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(linha.toUtf8() + "\n");
    f.flush();
    ::fsync(f.handle());
}

struct ECF {
    QString estado = QStringLiteral("P");
    double subTotal = 0;
    void ler() {
        QFile f(local(QStringLiteral("ecf.txt")));
        if (!f.open(QIODevice::ReadOnly)) return;
        const QStringList p = QString::fromLatin1(f.readAll()).split(QLatin1Char(' '));
        estado = p.value(0);
        subTotal = p.value(1).toDouble();
    }
    void gravar() {
        QFile f(local(QStringLiteral("ecf.txt")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QStringLiteral("%1 %2").arg(estado).arg(subTotal, 0, 'f', 2).toLatin1());
        f.flush();
        ::fsync(f.handle());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    gRaiz = QString::fromLocal8Bit(argv[1]);
    const QString modo = QString::fromLatin1(argv[2]);
    qputenv("PDV_DRIVE_C", gRaiz.toLocal8Bit());
    // The fake clock moves with every poll; the short real pause lets the manager's process run.
    bool esc = qEnvironmentVariableIntValue("PDV_ESC") == 1;
    const bool repetir = qEnvironmentVariableIntValue("PDV_REPETIR") == 1;
    const int limite = qEnvironmentVariableIntValue("PDV_LIMITE");
    const bool relogioReal = esc || limite > 0 || qEnvironmentVariableIntValue("PDV_RELOGIO_REAL") == 1;
    FakeClock relogio(EncodeDateTime(2026, 12, 29, 10, 0, 0, 0));
    if (!relogioReal) setCurrentClock(&relogio);
    ArquivosComParada arquivos;
    tef::setFileSystem(&arquivos);
    ECF ecf;

    TTulkTEFD tef;
    TTulkTEFDTipo gp = gpTefDial;
    for (int t = gpNenhum; t <= gpConvCard; ++t)
        if (IdentificadorTipo(static_cast<TTulkTEFDTipo>(t)) == qEnvironmentVariable("PDV_GP"))
            gp = static_cast<TTulkTEFDTipo>(t);
    tef.setPathBackup(local(QStringLiteral("TEF")));
    tef.setEsperaSleep(relogioReal ? 10 : 100);
    if (limite > 0) tef.EsperaMaximaResposta = limite;
    tef.setEsperaSTS(60);
    tef.Cliente(gp)->AutoAtivarGP = false;
    tef.setAutoFinalizarCupom(true);
    tef.ConfirmarAntesDosComprovantes = QByteArray(argv[3]) == "1";
    const QStringList cartoes = argc > 4 ? QString::fromLatin1(argv[4]).split(QLatin1Char(',')) : QStringList();
    tef.setMultiplosCartoes(cartoes.size() > 1);
    const bool relogioDeEsc = esc;
    tef.OnAguardaResp = [&esc, repetir, relogioDeEsc](const QString& arquivo, int segundos, bool& interromper) {
        if (esc && segundos >= 0 && arquivo.endsWith(QLatin1String("resp\\intpos.001"))) {
            interromper = true;
            if (repetir) esc = false;
        }
        if (!relogioDeEsc) QThread::usleep(300);
    };
    QString nsuVendido;
    tef.OnDepoisConfirmarTransacoes = [&](TTulkTEFDRespostasPendentes& l) {
        if (l.Count() > 0) nsuVendido = l.Objects(0)->NSU;
    };
    tef.OnExibeMsg = [](TTulkTEFDOperacaoMensagem op, const QString& msg, int& resultado) {
        if (op == opmOK || op == opmYesNo) anexar(QStringLiteral("mensagens.txt"), QString(msg).replace("\r\n", "|"));
        resultado = mrYes;
    };
    tef.OnInfoECF = [&](TTulkTEFDInfoECF op, QString& ret) {
        ecf.ler();
        ret = op == ineEstadoECF ? ecf.estado : op == ineSubTotal ? QString::number(ecf.subTotal, 'f', 2) : "0";
    };
    tef.OnComandaECF = [&](TTulkTEFDOperacaoECF op, TTulkTEFDResp&, int& ret) {
        ret = 1;
        if (op != opeFechaCupom && op != opeCancelaCupom) return;
        ecf.ler();
        ecf.estado = QStringLiteral("L");
        ecf.gravar();
        if (op == opeFechaCupom) gParada.depois(QStringLiteral("cupom-fechado"));
    };
    tef.OnComandaECFPagamento = [&](const QString&, double valor, int& ret) {
        ecf.ler();
        ecf.subTotal = ArredondarTEF(ecf.subTotal - valor);
        ecf.gravar();
        ret = 1;
        gParada.depois(QStringLiteral("pagamento"));
    };
    tef.OnComandaECFAbreVinculado = [](const QString&, const QString&, double, int& ret) { ret = 1; };
    tef.OnComandaECFImprimeVia = [](TTulkTEFDTipoRelatorio, int, const QStringList&, int& ret) {
        ret = 1;
        gParada.depois(QStringLiteral("via"));
    };

    try {
        tef.Inicializar(gp);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    auto operar = [&]() -> int {
        if (modo == QLatin1String("venda")) {
            for (const QString& valor : cartoes)
                if (!tef.CRT(valor.toDouble(), QStringLiteral("01"), QStringLiteral("123"))) return 3;
        } else if (modo == QLatin1String("adm")) {
            ecf.estado = QStringLiteral("L");
            ecf.gravar();
            tef.ADM(gp);
        } else if (modo == QLatin1String("pre")) {
            tef.PRE(cartoes.value(0).toDouble(), QStringLiteral("123"));
        } else if (modo == QLatin1String("cnc")) {
            if (!tef.CRT(50.0, QStringLiteral("01"), QStringLiteral("123"))) return 3;
            tef.CNC(QStringLiteral("REDECARD"), nsuVendido, Now(), 50.0);
        }
        return 0;
    };
    try {
        const int r = operar();
        if (r) return r;
    } catch (const Exception& e) {
        if (!relogioReal) {
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            return 1;
        }
        if (repetir) {
            try {
                return operar();
            } catch (const Exception& e2) {
                std::fprintf(stderr, "%s\n", e2.message().toUtf8().constData());
                return 1;
            }
        }
        // The wait was stopped: the answer comes late, and the next request finds it.
        QThread::msleep(1500);
        try {
            tef.ATV(gp);
        } catch (const Exception& e2) {
            std::fprintf(stderr, "%s\n", e2.message().toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
