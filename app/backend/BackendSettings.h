#pragma once
#include "platform/IniFile.h"
#include "platform/http/HttpClient.h"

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

// The most bytes a reply may carry, as the installation sets them in the host's ini, section
// "General": "ReplyLimitMB" for the backend and the DFe service (default 4),
// "ListReplyLimitMB" for the lists of a date range (default 64: a 31-day range of a store that
// issues 1,600 NFC-e a day) and "DownloadLimitMB" for the XML and PDF files downloaded
// (default 64). A value that is not a whole number from 1 to 4096 keeps its default.
struct TReplyLimits {
    qint64 Reply = http::kReplyLimit;
    qint64 List = qint64(64) << 20;
    qint64 Download = http::kDownloadLimit;
};

TReplyLimits ReadReplyLimits(const IniFile& ini);

// The limits in force in this process: the defaults until the configuration is read.
TReplyLimits& ReplyLimits();

// How long an exchange with the DFe service (a job or a download) may wait, as the installation
// sets it in the host's ini, section "General": "DFeConnectTimeoutMS" for the connection
// (default 15000 ms) and "DFeReplyTimeoutMS" for the service's silence once the request is sent
// (default 60000 ms: the service answers an issue only when the tax authority has). A value
// that is not a whole number from 1 to 600000 keeps its default.
struct TDFeTimeouts {
    int Connect = 15000;
    int Reply = 60000;
};

TDFeTimeouts ReadDFeTimeouts(const IniFile& ini);

// The time-outs in force in this process: the defaults until the configuration is read.
TDFeTimeouts& DFeTimeouts();
