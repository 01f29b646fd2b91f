/*
 * Maps Windows paths to Linux ones and finds the program's folder, which an override can replace.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString& imageOverride() {
    static QString dir;
    return dir;
}

QString withSlash(QString dir) {
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}
}

QString mapWindowsPath(const QString& path) {
    QString p = path;
    // Only a bare drive or one followed by a slash counts: "C:a.ini" merely gets its backslashes
    // turned. The letter must be ASCII, as it becomes part of a variable name.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128 &&
        (p.size() == 2 || p.at(2) == QLatin1Char('\\') || p.at(2) == QLatin1Char('/'))) {
        QByteArray var = "PDV_DRIVE_" + QByteArray(1, static_cast<char>(p.at(0).toUpper().unicode()));
        QString root = qEnvironmentVariableIsSet(var.constData()) ? qEnvironmentVariable(var.constData())
                                                                  : QStringLiteral("/");
        if (root.isEmpty()) root = QStringLiteral("/");
        // With PDV_DRIVE_C set to "/mnt/c", "c:\a\B.ini" gives "/mnt/c/a/B.ini"; leading slashes
        // are dropped because withSlash supplies one.
        QString rest = p.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
        return withSlash(root) + rest;
    }
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString processImageDir() {
    if (!imageOverride().isEmpty()) return withSlash(imageOverride());
    // Resolved once and kept; the override is tested first on each call, so it still works
    // afterwards.
    static const QString dir = withSlash(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath());
    return dir;
}

void setProcessImageDirForTests(const QString& dir) { imageOverride() = dir; }
