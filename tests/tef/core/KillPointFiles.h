#pragma once
#include "tef/core/TefFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <functional>

// The disk as a kill right after each step would leave it: once `armar` first holds, every
// write, move and delete the layer makes is followed by a copy of the files below the given
// folders (relative to the test's drive C), which a restart can then be run on.
template <class Base = tef::FileSystem>
class KillPointFiles : public Base {
public:
    struct Ponto {
        QString passo;
        QMap<QString, QByteArray> arquivos;
        QString nota;  // what `anotar` said at the point (what else had happened by then)
    };

    KillPointFiles(QString raiz, QStringList pastas, std::function<bool()> armar,
                   std::function<QString()> anotar = {})
        : raiz_(std::move(raiz)), pastas_(std::move(pastas)), armar_(std::move(armar)), anotar_(std::move(anotar)) {}

    void write(const QString& name, const QByteArray& bytes) override {
        Base::write(name, bytes);
        depois(QStringLiteral("write ") + name);
    }
    bool rename(const QString& from, const QString& to) override {
        const bool ok = Base::rename(from, to);
        depois(QStringLiteral("rename ") + from + QLatin1Char(' ') + to);
        return ok;
    }
    bool replace(const QString& from, const QString& to) override {
        const bool ok = Base::replace(from, to);
        depois(QStringLiteral("replace ") + from + QLatin1Char(' ') + to);
        return ok;
    }
    bool remove(const QString& name) override {
        const bool existia = tef::FileSystem::exists(name);
        const bool ok = Base::remove(name);
        if (existia) depois(QStringLiteral("remove ") + name);
        return ok;
    }

    // Puts the folders back as they were at the point.
    void restaurar(const Ponto& p) const {
        for (const QString& pasta : pastas_) {
            QDirIterator it(raiz_ + pasta, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) QFile::remove(it.next());
        }
        for (auto i = p.arquivos.cbegin(); i != p.arquivos.cend(); ++i) {
            QFile f(raiz_ + i.key());
            if (f.open(QIODevice::WriteOnly)) f.write(i.value());
        }
    }

    QList<Ponto> pontos;

private:
    void depois(const QString& passo) {
        if (!armado_) armado_ = armar_();
        if (!armado_) return;
        Ponto p{passo, {}, anotar_ ? anotar_() : QString()};
        for (const QString& pasta : pastas_) {
            QDirIterator it(raiz_ + pasta, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString nome = it.next();
                QFile f(nome);
                if (f.open(QIODevice::ReadOnly)) p.arquivos[nome.mid(raiz_.size())] = f.readAll();
            }
        }
        pontos << p;
    }

    QString raiz_;
    QStringList pastas_;
    std::function<bool()> armar_;
    std::function<QString()> anotar_;
    bool armado_ = false;
};
