#pragma once
#include <QString>
#include <memory>

#include "platform/json/Json.h"

class TDB;
class TResultSet;

// What every screen reads the backend through: the one client and result set of the process
// and the tenant, all from the module-wide state. The client and the result set exist once the
// configuration has been read; asking for them before raises Exception.
TDB& SharedDB();
TResultSet& SharedResultSet();
QString Tenant();

// Why the client's last read gave no reply that a screen can take, in the operator's words
// (for example "o servidor respondeu com o status HTTP 500"); empty when it gave one. A reply
// beyond the limit in force, a status of 300 or more, a failed exchange, a reply that is no
// JSON object, an empty one and one that says it did not succeed all count.
QString FailedRead(const TDB& db, const std::shared_ptr<const Json>& reply);

// Reads a list's route into the shared result set; a list of a date range may be as large as
// the list limit (ListReplyLimitMB). When the read failed (FailedRead), the operator is told
// why and that the list was not loaded, the result set is left as it was and the result is
// false: the caller then keeps its list as it was rather than showing it empty.
enum class ListSize { Lookup, DateRange };
bool LoadList(const QString& route, ListSize size = ListSize::Lookup);

// Reads a route of records that make no list (a product, a customer) into the shared result set.
// A failed read raises Exception: why, then " e " and `notRead` ("o produto 1001 não foi
// consultado"), so that the action stops before it takes anything from it.
void ReadRecords(const QString& route, const QString& notRead);
