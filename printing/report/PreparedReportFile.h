#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "printing/report/ReportTypes.h"

class Report;

// Prepared pages in the engine's own file format (".fp3"): a JSON document that holds every
// page, text line and picture as prepared, so that a report loaded back prints as it did.
QByteArray preparedPagesToBytes(const std::vector<PreparedPage>& pages);
// Raises EReportError, naming `source`, when the bytes are not a prepared report.
std::vector<PreparedPage> preparedPagesFromBytes(const QByteArray& bytes, const QString& source);

void savePreparedReport(const Report& report, const QString& fileName);
// Replaces the report's prepared pages; a file that cannot be read leaves them as they were.
void loadPreparedReport(Report& report, const QString& fileName);
