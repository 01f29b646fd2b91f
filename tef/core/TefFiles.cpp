/*
 * Carries out the payment components' file operations on local paths mapped from Windows-form
 * names. The two whole-file writes, save and publish, share one sequence: write a temporary, force
 * it to the disk, move it, force the folder. They go through the virtual primitives, so an
 * installed layer governs their steps too.
 */
#include "tef/core/TefFiles.h"

#include "fiscal/util/TulkUtil.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tef {

FileSystem::~FileSystem() = default;

// Only a file counts: an empty name or a folder answers false, and remove then reports success
// without deleting anything.
bool FileSystem::exists(const QString& name) {
    return !name.isEmpty() && QFileInfo(mapWindowsPath(name)).isFile();
}

bool FileSystem::remove(const QString& name) {
    if (!exists(name)) return true;
    return QFile::remove(mapWindowsPath(name));
}

bool FileSystem::rename(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(mapWindowsPath(from));
    const QByteArray b = QFile::encodeName(mapWindowsPath(to));
    // The kernel checks for the target and moves the file in one step, so a file that appears at
    // the last moment makes the call fail instead of being overwritten.
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0;
}

bool FileSystem::replace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(mapWindowsPath(from));
    const QByteArray b = QFile::encodeName(mapWindowsPath(to));
    return ::rename(a.constData(), b.constData()) == 0;
}

void FileSystem::write(const QString& name, const QByteArray& bytes) {
    QFile f(mapWindowsPath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(name, f.errorString()));
    // Flushing here brings out a failed write while it can still be raised; left to the closing of
    // the file, it would go unnoticed.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EWriteError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2").arg(name, f.errorString()));
}

bool FileSystem::flush(const QString& name) {
    const QByteArray path = QFile::encodeName(mapWindowsPath(name));
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // fsync works on the file, not on one descriptor, so this also covers the bytes that write
    // stored and closed earlier.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool FileSystem::flushFolder(const QString& name) {
    const QByteArray path = QFile::encodeName(QFileInfo(mapWindowsPath(name)).absolutePath());
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

namespace {

// The steps every whole-file write shares; false when the move failed.
bool gravarEMover(FileSystem& files, const QString& tmp, const QString& name, const QByteArray& bytes,
                  bool substituir) {
    try {
        files.write(tmp, bytes);
    } catch (...) {
        files.remove(tmp);
        throw;
    }
    // The data must be on the disk before the move, or a crash could leave the final name on an
    // empty or partial file.
    if (!files.flush(tmp)) {
        files.remove(tmp);
        throw EWriteError(QStringLiteral("Erro ao gravar o arquivo \"%1\"").arg(name));
    }
    if (!(substituir ? files.replace(tmp, name) : files.rename(tmp, name))) return false;
    // The file already stands under its name, so a failed folder flush is not reported as a failed
    // write.
    files.flushFolder(name);
    return true;
}

}  // namespace

void FileSystem::save(const QString& name, const QByteArray& bytes) {
    const QString tmp = temporaryName(name);
    if (!gravarEMover(*this, tmp, name, bytes, true)) {
        remove(tmp);
        throw EWriteError(QStringLiteral("Erro ao gravar o arquivo \"%1\"").arg(name));
    }
}

bool FileSystem::publish(const QString& temporary, const QString& name, const QByteArray& bytes) {
    return gravarEMover(*this, temporary, name, bytes, false);
}

bool FileSystem::read(const QString& name, QByteArray& bytes) {
    QFile f(mapWindowsPath(name));
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.readAll();
    return true;
}

bool FileSystem::append(const QString& name, const QByteArray& bytes) {
    QFile f(mapWindowsPath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return f.write(bytes) == bytes.size();
}

bool FileSystem::makePath(const QString& folder) { return QDir().mkpath(mapWindowsPath(folder)); }

QStringList FileSystem::list(const QString& mask) {
    QStringList names;
    ListarArquivos(mask, names, true);
    return names;
}

namespace {
FileSystem gRealFiles;
FileSystem* gFiles = &gRealFiles;
}  // namespace

FileSystem& fileSystem() { return *gFiles; }
// Only the address is kept, so the installed object must live until another one is set.
void setFileSystem(FileSystem* files) { gFiles = files ? files : &gRealFiles; }

}  // namespace tef
