#include "app/screens/SharedBackend.h"

#include "app/backend/DB.h"
#include "platform/Exception.h"

namespace {
struct Shared {
    TDB* db = nullptr;
    TResultSet* resultSet = nullptr;
    QString tenant;
};
Shared& shared() {
    static Shared s;
    return s;
}
}  // namespace

void SetSharedBackend(TDB* db, TResultSet* resultSet, const QString& tenant) {
    shared() = {db, resultSet, tenant};
}

TDB& SharedDB() {
    if (!shared().db) throw Exception(QStringLiteral("O cliente do servidor ainda não foi criado."));
    return *shared().db;
}

TResultSet& SharedResultSet() {
    if (!shared().resultSet) throw Exception(QStringLiteral("O cliente do servidor ainda não foi criado."));
    return *shared().resultSet;
}

QString Tenant() { return shared().tenant; }
