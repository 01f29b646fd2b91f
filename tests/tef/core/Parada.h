#pragma once
// The stop points of the crash tests' point-of-sale programs. PDV_PARADA="event:n" kills the
// process with SIGKILL at the n-th time the event happens; the file layer below raises the
// events of the exchange with the manager and of the backups:
//   antes:H / pedido:H   before / after a request with header H is moved into place
//   status:H             a status file read for request H
//   resposta             a response file read
//   backup-meio          half of a write in the backup folder done (a torn write)
//   backup               a backup saved (the same name again too)
//   marca                a backup saved with a confirmation mark
//   registro             the sale's confirmation record saved
//   backup-apagado       a backup deleted
// PDV_DISCO_CHEIO=n: after n backups were written, nothing more can be written to the backup
// folder, as on a full disk.
#include "fiscal/util/TulkUtil.h"
#include "tef/core/TefFiles.h"

#include <QString>

#include <csignal>
#include <map>
#include <unistd.h>

class Parada {
public:
    Parada() {
        const QByteArray spec = qgetenv("PDV_PARADA");
        const qsizetype p = spec.lastIndexOf(':');
        if (p > 0) {
            evento_ = QString::fromLatin1(spec.left(p));
            vez_ = spec.mid(p + 1).toInt();
        }
    }
    // True when this occurrence of the event is the one to stop at.
    bool chegou(const QString& evento) { return evento == evento_ && ++contagem_[evento] == vez_; }
    [[noreturn]] static void morrer() {
        ::kill(::getpid(), SIGKILL);
        for (;;) ::pause();
    }
    void depois(const QString& evento) {
        if (chegou(evento)) morrer();
    }

private:
    QString evento_;
    int vez_ = 0;
    std::map<QString, int> contagem_;
};

inline Parada gParada;

// The file layer with the stop points of the exchange and of the backups.
class ArquivosComParada : public tef::FileSystem {
public:
    ArquivosComParada() : backupsAteCheio_(qEnvironmentVariableIsSet("PDV_DISCO_CHEIO")
                                               ? qEnvironmentVariableIntValue("PDV_DISCO_CHEIO")
                                               : -1) {}
    bool rename(const QString& from, const QString& to) override {
        QByteArray texto;
        FileSystem::read(from, texto);
        const QString h = cabecalho(texto);
        gParada.depois(QStringLiteral("antes:") + h);
        const bool ok = FileSystem::rename(from, to);
        if (ok) {
            ultimo_ = h;
            ++pedidos_;
            statusLido_ = false;
            gParada.depois(QStringLiteral("pedido:") + h);
        }
        return ok;
    }
    bool read(const QString& name, QByteArray& bytes) override {
        const bool ok = FileSystem::read(name, bytes);
        if (ok && name.endsWith(QLatin1String("INTTCS.RET"))) statusLido_ = true;
        if (ok && name.endsWith(QLatin1String("intpos.sts"))) {
            statusLido_ = true;
            gParada.depois(QStringLiteral("status:") + ultimo_);
        }
        if (ok && name.endsWith(QLatin1String("resp\\intpos.001"))) gParada.depois(QStringLiteral("resposta"));
        return ok;
    }
    void write(const QString& name, const QByteArray& bytes) override {
        if (name.contains(QLatin1String("Tulk_"))) {
            if (backupsAteCheio_ == 0) throw EFCreateError(QStringLiteral("disco cheio: ") + name);
            if (gParada.chegou(QStringLiteral("backup-meio"))) {
                FileSystem::write(name, bytes.left(bytes.size() / 2));
                Parada::morrer();
            }
        }
        FileSystem::write(name, bytes);
        if (backupsAteCheio_ > 0 && name.contains(QLatin1String(".tef"))) --backupsAteCheio_;
    }
    bool replace(const QString& from, const QString& to) override {
        QByteArray texto;
        FileSystem::read(from, texto);
        const bool ok = FileSystem::replace(from, to);
        if (ok && to.contains(QLatin1String("Tulk_")) && to.endsWith(QLatin1String(".tef"))) gParada.depois(QStringLiteral("backup"));
        if (ok && to.contains(QLatin1String("Tulk_")) && texto.contains("899-004 = ")) gParada.depois(QStringLiteral("marca"));
        if (ok && to.contains(QLatin1String("Tulk_ConfirmacaoFinal"))) gParada.depois(QStringLiteral("registro"));
        return ok;
    }
    bool remove(const QString& name) override {
        const bool backup = name.endsWith(QLatin1String(".tef")) && exists(name);
        const bool ok = FileSystem::remove(name);
        if (ok && backup) gParada.depois(QStringLiteral("backup-apagado"));
        return ok;
    }

    // The header of the last request moved into place, how many were, and whether the last
    // one's status was read since.
    const QString& ultimoPedido() const { return ultimo_; }
    int pedidos() const { return pedidos_; }
    bool statusLido() const { return statusLido_; }

private:
    static QString cabecalho(const QByteArray& texto) {
        const qsizetype p = texto.indexOf("000-000 = ");
        if (p < 0) return QString();
        const qsizetype fim = texto.indexOf('\r', p);
        return QString::fromLatin1(texto.mid(p + 10, fim - p - 10));
    }

    QString ultimo_;
    bool statusLido_ = false;
    int pedidos_ = 0;
    int backupsAteCheio_;
};
