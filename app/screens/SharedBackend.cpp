#include "app/screens/SharedBackend.h"

#include "app/backend/DB.h"
#include "app/plugin/module/ModuleState.h"
#include "platform/Exception.h"

namespace {
[[noreturn]] void NotCreated() { throw Exception(QStringLiteral("O cliente do servidor ainda não foi criado.")); }
}  // namespace

TDB& SharedDB() {
    if (!moduleState().db) NotCreated();
    return *moduleState().db;
}

TResultSet& SharedResultSet() {
    if (!moduleState().resultSet) NotCreated();
    return *moduleState().resultSet;
}

QString Tenant() { return moduleState().tenant; }
