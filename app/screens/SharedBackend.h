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

