#pragma once
#include <QList>
#include <QPair>
#include <QString>

// What this test program, standing for the host, received through its exports.
QList<QPair<QString, int>>& handShakeCalls();
