#pragma once
#include <QString>

class TDB;
class TResultSet;

// What every screen reads the backend through: the one client and result set of the process
// and the tenant, all from the module-wide state. The client and the result set exist once the
// configuration has been read; asking for them before raises Exception.
TDB& SharedDB();
TResultSet& SharedResultSet();
QString Tenant();

// Reads a list's route into the shared result set; a list of a date range may be as large as
// the list limit (ListReplyLimitMB). When the reply was beyond the limit in force, the operator
// is told, the result set is left as it was and the result is false: the caller then keeps its
// list as it was rather than showing it empty.
enum class ListSize { Lookup, DateRange };
bool LoadList(const QString& route, ListSize size = ListSize::Lookup);

