/*
 * Fetches a route with the process-wide client, judges the reply and moves a good one into the one
 * shared result set. LoadList and ReadRecords both go through Read and differ in how a failure
 * surfaces: a message and false, or an Exception. Because the result set is shared, a caller must
 * take its rows out before the next read.
 */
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

// The first cause that applies wins, so a status of 500 with an unreadable body is reported by its
// status. The two named errors must stand before the "EHttp" prefix test, which would match them
// as well.
QString FailedRead(const TDB& db, const JsonPtr& reply) {
    // ReplyLimit is in bytes; the shift by 20 gives whole megabytes, so 33554432 is shown as 32.
    if (db.LastReplyTooLarge())
        return QStringLiteral("a resposta do servidor passou do limite de %1 MB").arg(db.ReplyLimit >> 20);
    if (db.LastStatus() >= 300) return QStringLiteral("o servidor respondeu com o status HTTP %1").arg(db.LastStatus());
    const QString& failure = db.LastErrorClass();
    if (failure == QLatin1String("EHttpNotConnected")) return QStringLiteral("não foi possível conectar ao servidor");
    if (failure == QLatin1String("EHttpTimeout")) return QStringLiteral("o servidor não respondeu a tempo");
    if (failure.startsWith(QLatin1String("EHttp")))
        return QStringLiteral("a conexão com o servidor falhou ou foi interrompida");
    if (!failure.isEmpty() || !reply || !reply->is_object()) return QStringLiteral("a resposta do servidor não pôde ser lida");
    if (reply->empty()) return QStringLiteral("o servidor não enviou resposta");
    const Json* success = findMember(*reply, "success");
    if (success && jsonAsText(*success) == QLatin1String("false")) return QStringLiteral("o servidor recusou a consulta");
    return {};
}

namespace {
// Reads the route into the shared result set unless the read failed; gives why it failed.
QString Read(const QString& route, qint64 limit) {
    TDB& db = SharedDB();
    // Lives to the end of the function, so FailedRead runs while this object still exists.
    TListReplyLimit scope(db, limit);
    JsonPtr reply = db.Get(route);
    QString why = FailedRead(db, reply);
    if (why.isEmpty()) SharedResultSet().LoadData(std::move(reply));
    return why;
}

// The reasons start in lower case; this turns one into the start of a sentence.
QString Capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}
}  // namespace

bool LoadList(const QString& route, ListSize size) {
    const QString why = Read(route, size == ListSize::DateRange ? ReplyLimits().List : 0);
    if (why.isEmpty()) return true;
    ui::showMessage(Capitalised(why) + QStringLiteral(" e a lista não foi carregada."));
    return false;
}

void ReadRecords(const QString& route, const QString& notRead) {
    const QString why = Read(route, 0);
    if (!why.isEmpty()) throw Exception(Capitalised(why) + QStringLiteral(" e ") + notRead + QLatin1Char('.'));
}
