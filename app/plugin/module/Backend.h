#pragma once
#include <QString>

class IniFile;
struct ModuleState;

// "http://" + host + ":8000/korvane/v1/tavrune/index.php"
QString BackendUrlBase(const QString& host);

// Creates the backend client of the process and its result set, for the state's Host and
// the credentials the configuration file holds (the Digest HA1, never the password).
void CreateBackend(ModuleState& m, const IniFile& ini);
