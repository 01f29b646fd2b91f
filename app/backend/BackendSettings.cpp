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
