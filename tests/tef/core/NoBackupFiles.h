#pragma once
#include "fiscal/util/TulkUtil.h"
#include "tef/core/TefFiles.h"

// A disk on which no backup (Tulk_*.tef) can be written, as a full one: every other file is.
class NoBackupFiles : public tef::FileSystem {
public:
    void write(const QString& name, const QByteArray& bytes) override {
        if (name.contains(QLatin1String(".tef"))) throw EFCreateError(QStringLiteral("disco cheio"));
        FileSystem::write(name, bytes);
    }
};
