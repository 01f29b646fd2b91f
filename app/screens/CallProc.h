#pragma once
#include <QString>
#include <cstdint>

class QWidget;

// The work of the module's entry points CallProc and NewPosition (app/plugin exports them).

// Opens a new main window inside `parent` (none: a window of its own), tells the host, reads
// the configuration, loads the issuers, salespeople and today's NFC-e, and shows it without
// waiting. A failure on the way is shown in an information box; a window already made stays.
void RunCallProc(const QString& caption, QWidget* parent, int32_t hostValue, const QByteArray& hostUserAnsi);

// Hides the latest main window and shows it again maximised; whether it was visible just
// before being shown again.
int32_t RunNewPosition();
