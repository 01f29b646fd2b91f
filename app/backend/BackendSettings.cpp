/*
 * Reads the "General" section of the host's ini into credentials, reply limits and time-outs. Each
 * reader starts from a struct that holds the defaults and returns it by value, so reading alone
 * changes nothing in force. ReplyLimits and DFeTimeouts return references to process-wide objects,
 * which the caller assigns to put new values into effect.
 */
#include "app/backend/BackendSettings.h"

#include "platform/Exception.h"

TBackendCredentials ReadBackendCredentials(const IniFile& ini) {
    const QString section = QStringLiteral("General");
    TBackendCredentials c;
    c.User = ini.readString(section, QStringLiteral("BackendUser"), c.User);
    c.Realm = ini.readString(section, QStringLiteral("BackendRealm"), c.Realm);
    const QString ha1 = ini.readString(section, QStringLiteral("BackendHA1"));
    if (ha1.isEmpty()) return c;
    bool hex = ha1.size() == 32;
    for (QChar ch : ha1) {
        const char16_t u = ch.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) hex = false;
    }
    if (!hex) throw Exception(QStringLiteral("Configuração inválida: \"BackendHA1\" deve ter 32 dígitos hexadecimais"));
    c.HA1 = ha1.toLatin1().toLower();
    return c;
}

namespace {
qint64 readMiB(const IniFile& ini, const QString& key, qint64 def) {
    const int mib = ini.readInteger(QStringLiteral("General"), key, 0);
    // A missing key reads as 0, which is out of range and so selects def. The widening comes
    // before the shift because 4096 << 20 is 4294967296, too large for an int.
    return mib >= 1 && mib <= 4096 ? qint64(mib) << 20 : def;
}
}

TReplyLimits ReadReplyLimits(const IniFile& ini) {
    TReplyLimits l;
    l.Reply = readMiB(ini, QStringLiteral("ReplyLimitMB"), l.Reply);
    l.List = readMiB(ini, QStringLiteral("ListReplyLimitMB"), l.List);
    l.Download = readMiB(ini, QStringLiteral("DownloadLimitMB"), l.Download);
    return l;
}

TReplyLimits& ReplyLimits() {
    static TReplyLimits limits;
    return limits;
}

TDFeTimeouts ReadDFeTimeouts(const IniFile& ini) {
    const auto ms = [&](const char* key, int def) {
        const int v = ini.readInteger(QStringLiteral("General"), QLatin1String(key), 0);
        // 0 falls outside the range here too, so a missing key keeps def.
        return v >= 1 && v <= 600000 ? v : def;
    };
    TDFeTimeouts t;
    t.Connect = ms("DFeConnectTimeoutMS", t.Connect);
    t.Reply = ms("DFeReplyTimeoutMS", t.Reply);
    return t;
}

TDFeTimeouts& DFeTimeouts() {
    static TDFeTimeouts timeouts;
    return timeouts;
}
