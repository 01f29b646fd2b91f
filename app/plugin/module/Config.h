#pragma once
#include <QString>

// The host's configuration file, as the host product names it.
extern const QString ConfigFileName;  // "C:\Qarvo\Bin\Qarvo.ini"
extern const QString ConfigSection;   // "General"
extern const QString TefNaoIntegrado; // "NÃO INTEGRADO"

// The tenant of a store name: lower case, with the one alias of the backend.
QString TenantFromStore(const QString& storeDefault);

// Reads the configuration file into the module-wide state; the first call of the process
// also creates the backend client.
void GetConfig();

// Text to a 32-bit integer as the class library reads it (blanks before it, a sign, decimal
// digits, or hexadecimal after "$" or "0x"); anything else raises EConvertError.
int StrToInt(const QString& text);

// The configuration dialog of the main window's menu: shows TFormConfig over the current
// settings and, when accepted, takes and writes them.
void ShowConfigDialog();
