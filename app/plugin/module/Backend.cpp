#include "app/plugin/module/Backend.h"

#include "app/plugin/module/ModuleState.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QtGlobal>
#include <sys/stat.h>

const QString CredentialsFileName = QStringLiteral("C:\\Qarvo\\Bin\\Korvane.ini");

BackendCredentials ReadBackendCredentials() {
    const QString file = mapWindowsPath(CredentialsFileName);
    const IniFile ini(file);
    const QString section = QStringLiteral("Backend");
    BackendCredentials c;
    c.user = ini.readString(section, QStringLiteral("User"), QStringLiteral("admin"));
    c.realm = ini.readString(section, QStringLiteral("Realm"), QStringLiteral("Korvane"));
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return c;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qWarning("%s may be read by others: its backend password is not used", qPrintable(file));
        return c;
    }
    c.password = ini.readString(section, QStringLiteral("Password"));
    return c;
}

QString BackendUrlBase(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral(":8000/korvane/v1/tavrune/index.php");
}

void CreateBackend(ModuleState& m) {
    m.backendUrlBase = BackendUrlBase(m.host);
    m.backendCreated = true;
}
