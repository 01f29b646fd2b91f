/*
 * Gives tests a temporary folder with file helpers, and access to the repository's read-only
 * inputs through testDataPath().
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace testsupport {

// A fatal failure here makes googletest skip the test body.
void TempDirTest::SetUp() { ASSERT_TRUE(dir_.isValid()); }

QString TempDirTest::path(const QString& name) const {
    QString base = dir_.path() + QLatin1Char('/');
    return name.isEmpty() ? base : base + name;
}

void TempDirTest::writeFile(const QString& name, const QByteArray& bytes) const {
    QString full = path(name);
    // Creates missing parents, so "a/b.xml" needs no folder made first.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
    f.write(bytes);
}

QByteArray TempDirTest::readFile(const QString& name) const {
    QFile f(path(name));
    // A missing file reads like an empty one, unlike testDataFile().
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString testDataPath(const QString& relative) {
    const QString full = QStringLiteral(PDV_TEST_DATA_DIR "/") + relative;
    // Accepts folders as well as files.
    if (!QFileInfo::exists(full)) throw std::runtime_error("missing test data: " + full.toStdString());
    return full;
}

QByteArray testDataFile(const QString& relative) {
    QFile f(testDataPath(relative));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read test data: " + f.fileName().toStdString());
    return f.readAll();
}

}  // namespace testsupport
