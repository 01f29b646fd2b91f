#include "platform/library/SharedLibrary.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace sharedlib {
namespace {

// The paths to try for a name, most specific first.
QStringList candidates(const QString& name) {
    const QString file = fileName(name);
    if (file.contains(QLatin1Char('/'))) return {file};
    QStringList list;
    const QString beside = processImageDir() + file;
    if (QFileInfo::exists(beside)) list << beside;
    list << file;
    return list;
}

void* open(const QString& name, int flags, QString* error) {
    if (name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("nome de biblioteca vazio");
        return nullptr;
    }
    for (const QString& path : candidates(name)) {
        const QByteArray local = path.toLocal8Bit();
        if (void* h = dlopen(local.constData(), flags)) return h;
    }
    if (error) {
        const char* e = dlerror();
        *error = e ? QString::fromLocal8Bit(e) : QString();
    }
    return nullptr;
}

}  // namespace

QString fileName(const QString& name) {
    QString file = mapWindowsPath(name.trimmed());
    if (file.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) file = file.left(file.size() - 4) + QLatin1String(".so");
    return file;
}

void* load(const QString& name, QString* error) { return open(name, RTLD_NOW | RTLD_LOCAL, error); }

void* symbol(void* handle, const char* function) {
    if (!handle || !function) return nullptr;
    return dlsym(handle, function);
}

bool isLoaded(const QString& name) {
    void* h = open(name, RTLD_NOW | RTLD_NOLOAD, nullptr);
    if (!h) return false;
    dlclose(h);  // the look-up itself took a reference
    return true;
}

bool unload(const QString& name) {
    void* h = open(name, RTLD_NOW | RTLD_NOLOAD, nullptr);
    if (!h) return true;
    dlclose(h);  // the look-up's own reference
    return dlclose(h) == 0;
}

}  // namespace sharedlib
