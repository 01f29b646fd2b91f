#include "app/screens/SharedBackend.h"

#include "app/backend/BackendSettings.h"
#include "app/backend/DB.h"
#include "app/plugin/module/ModuleState.h"
#include "platform/Exception.h"
#include "platform/ui/Prompter.h"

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

bool LoadList(const QString& route, ListSize size) {
    TDB& db = SharedDB();
    JsonPtr reply;
    qint64 limit = 0;
    {
        TListReplyLimit scope(db, size == ListSize::DateRange ? ReplyLimits().List : 0);
        limit = db.ReplyLimit;
        reply = db.Get(route);
    }
    if (db.LastReplyTooLarge()) {
        ui::showMessage(QStringLiteral("A resposta do servidor passou do limite de %1 MB e a lista não foi carregada.")
                            .arg(limit >> 20));
        return false;
    }
    SharedResultSet().LoadData(std::move(reply));
    return true;
}
