#pragma once
#include <QString>

struct ModuleState;

// The backend's credentials are settings of the installation. They are kept out of the
// host's shared ini: "C:\Qarvo\Bin\Korvane.ini", section "Backend", keys "User" (default
// "admin"), "Realm" (default "Korvane") and "Password" (no default), read only when the file
// is readable by its owner alone.
extern const QString CredentialsFileName;

struct BackendCredentials {
    QString user;
    QString realm;
    QString password;
};

// Never fails: a missing file gives the defaults and an empty password; a file that others
// may read gives an empty password and a warning naming the file.
BackendCredentials ReadBackendCredentials();

// "http://" + host + ":8000/korvane/v1/tavrune/index.php"
QString BackendUrlBase(const QString& host);

// Creates the backend client of the process and its result set from the state's Host.
void CreateBackend(ModuleState& m);
