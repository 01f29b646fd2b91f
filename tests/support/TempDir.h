#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Absolute path of a name inside the folder ("" gives the folder with a trailing "/").
    QString path(const QString& name = QString()) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// A file or folder below the repository's test data (tests/data, e.g. "nfe/documents/...").
// A missing one throws, so the test fails there instead of reading nothing further on.
QString testDataPath(const QString& relative);
QByteArray testDataFile(const QString& relative);

}  // namespace testsupport
