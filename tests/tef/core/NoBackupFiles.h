#pragma once
#include "fiscal/util/TulkUtil.h"
#include "tef/core/TefFiles.h"

// A disk on which no backup (Tulk_*.tef) can be written, as a full one: every other file is.
// With "Tulk_", nothing of the backup folder can: neither a backup, nor a mark in one, nor a
// record of the sale.
class NoBackupFiles : public tef::FileSystem {
public:
    explicit NoBackupFiles(QString pattern = QStringLiteral(".tef")) : pattern_(std::move(pattern)) {}
    void write(const QString& name, const QByteArray& bytes) override {
        if (name.contains(pattern_)) throw EFCreateError(QStringLiteral("disco cheio"));
        FileSystem::write(name, bytes);
    }

private:
    QString pattern_;
};
