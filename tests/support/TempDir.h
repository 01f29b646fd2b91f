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

// The bytes of a file below the shared NF-e material folder (shared/nfe/...).
QByteArray sharedFile(const QString& relative);
QString sharedPath(const QString& relative);

}  // namespace testsupport
