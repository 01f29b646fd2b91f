#pragma once
// The services table carried inside the library, and the platform errors of reading it.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

PDV_DECLARE_EXCEPTION(EResNotFound, Exception)
PDV_DECLARE_EXCEPTION(EFOpenError, Exception)

// The bytes of the raw-data resource of that name (compared without regard to case);
// EResNotFound when the library carries none.
QByteArray RecursoBruto(const QString& nome);
