#pragma once
#include "platform/IniFile.h"

#include <QByteArray>
#include <QString>

// The backend's Digest credentials as the installation keeps them in the host's ini, section
// "General": "BackendUser" (default "admin"), "BackendRealm" (default "Korvane") and
// "BackendHA1", the MD5 of user:realm:password in hexadecimal, so the password itself is never
// stored. An HA1 that is not 32 hexadecimal digits raises Exception; a missing one gives empty
// text, and every request is then refused by the backend.
struct TBackendCredentials {
    QString User = QStringLiteral("admin");
    QString Realm = QStringLiteral("Korvane");
    QByteArray HA1;
};

TBackendCredentials ReadBackendCredentials(const IniFile& ini);
