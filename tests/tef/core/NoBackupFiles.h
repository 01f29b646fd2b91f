#pragma once
#include "fiscal/util/TulkUtil.h"
#include "tef/core/TefFiles.h"

// A disk on which no backup can be written (a full disk): every other file is written.
class NoBackupFiles : public tef::FileSystem {
public:
    void write(const QString& name, const QByteArray& bytes) override {
        if (name.contains(QLatin1String("Tulk_"))) throw EFCreateError(QStringLiteral("disco cheio"));
        FileSystem::write(name, bytes);
    }
};
