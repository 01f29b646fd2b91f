#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

void TempDirTest::SetUp() { ASSERT_TRUE(dir_.isValid()); }

QString TempDirTest::path(const QString& name) const {
    QString base = dir_.path() + QLatin1Char('/');
    return name.isEmpty() ? base : base + name;
}

void TempDirTest::writeFile(const QString& name, const QByteArray& bytes) const {
    QString full = path(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
    f.write(bytes);
}

QByteArray TempDirTest::readFile(const QString& name) const {
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString sharedPath(const QString& relative) {
#ifdef PDV_SHARED_DIR
    return QStringLiteral(PDV_SHARED_DIR "/") + relative;
#else
    return relative;
#endif
}

QByteArray sharedFile(const QString& relative) {
    QFile f(sharedPath(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing shared file " << f.fileName().toStdString();
        return {};
    }
    return f.readAll();
}

}  // namespace testsupport
