/*
 * Logs file operations while still carrying them out: each override adds its operation and the
 * bare file names to a shared log, then calls the base class. The entry goes in before the call,
 * so a failing step is logged too. Tests pass that log to emSequencia to check that steps ran back
 * to back.
 */
#pragma once
#include "tef/core/TefFiles.h"

#include <QStringList>

// Records the order of the writes, moves and flushes.
class RecordingFiles : public tef::FileSystem {
public:
    void write(const QString& name, const QByteArray& bytes) override {
        log << "write " + base(name);
        FileSystem::write(name, bytes);
    }
    bool flush(const QString& name) override {
        log << "flush " + base(name);
        return FileSystem::flush(name);
    }
    bool rename(const QString& from, const QString& to) override {
        log << "rename " + base(from) + " " + base(to);
        return FileSystem::rename(from, to);
    }
    bool replace(const QString& from, const QString& to) override {
        log << "replace " + base(from) + " " + base(to);
        return FileSystem::replace(from, to);
    }
    bool flushFolder(const QString& name) override {
        log << "folder " + base(name);
        return FileSystem::flushFolder(name);
    }
    // Without a backslash lastIndexOf gives -1, so the whole name is kept.
    static QString base(const QString& name) { return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1); }
    QStringList log;
};

// Whether the steps appear one right after the other in the log.
inline bool emSequencia(const QStringList& log, const QStringList& passos) {
    // A log shorter than passos gives false; empty passos match at once.
    for (qsizetype i = 0; i + passos.size() <= log.size(); ++i)
        if (log.mid(i, passos.size()) == passos) return true;
    return false;
}
