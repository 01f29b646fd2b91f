/*
 * Builds the backend client and its result set from the state's host and the stored credentials.
 * GetConfig must have filled m.host first.
 */
#include "app/plugin/module/Backend.h"

#include "app/backend/BackendSettings.h"
#include "app/plugin/module/ModuleState.h"
#include "platform/IniFile.h"

QString BackendUrlBase(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral(":8000/korvane/v1/tavrune/index.php");
}

void CreateBackend(ModuleState& m, const IniFile& ini) {
    const TBackendCredentials c = ReadBackendCredentials(ini);
    m.db = TDB::CreateWithHA1(BackendUrlBase(m.host), c.User, c.HA1, c.Realm);
    // Assigned last: GetConfig takes a non-null result set as the sign that the backend exists, so
    // an exception above leaves creation to the next call.
    m.resultSet = std::make_unique<TResultSet>();
}
