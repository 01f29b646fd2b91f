#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tef {

// Every file the payment components touch goes through this layer, so that tests can make
// a delete, a rename or a write fail (as root, permissions would not). Names are given in
// the Windows form the settings use; the layer maps them to local paths.
class FileSystem {
public:
    virtual ~FileSystem();
    virtual bool exists(const QString& name);
    // False when the file exists and could not be deleted; a missing file counts as deleted.
    virtual bool remove(const QString& name);
    // Never replaces an existing target.
    virtual bool rename(const QString& from, const QString& to);
    // Moves a file over the target, replacing it in one step.
    virtual bool replace(const QString& from, const QString& to);
    // Creates or truncates the file; raises EFCreateError / EWriteError of TulkUtil.
    virtual void write(const QString& name, const QByteArray& bytes);
    // Forces the file's data to the disk; false when that failed.
    virtual bool flush(const QString& name);
    // Forces the folder holding the file to the disk, so that a rename in it survives a crash.
    virtual bool flushFolder(const QString& name);
    virtual bool read(const QString& name, QByteArray& bytes);
    // Appends; false on any failure (the folder is not created).
    virtual bool append(const QString& name, const QByteArray& bytes);
    virtual bool makePath(const QString& folder);
    // Names (with the mask's folder as written) of the files matching "folder\pattern", sorted.
    virtual QStringList list(const QString& mask);

    // Writes a file so that a crash leaves either its old or its new content, never a part:
    // the bytes go to a temporary name beside it, reach the disk, and the temporary then
    // replaces the file. Raises EFCreateError / EWriteError of TulkUtil.
    void save(const QString& name, const QByteArray& bytes);
    // Makes a file appear whole under its name, as a request for a manager must: the bytes go
    // to the given temporary name in the same folder and reach the disk, the temporary is moved
    // to the name without replacing a file already there, and the folder reaches the disk.
    // False when the move failed (the temporary stays); raises EFCreateError / EWriteError of
    // TulkUtil when the bytes could not be written.
    bool publish(const QString& temporary, const QString& name, const QByteArray& bytes);
    // The temporary name save uses for a file.
    static QString temporaryName(const QString& name) { return name + QStringLiteral(".tmp"); }
};

FileSystem& fileSystem();
// Installs a file layer (not owned); nullptr restores the real one.
void setFileSystem(FileSystem* files);

}  // namespace tef
