#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "printing/report/ReportTypes.h"

struct TemplateContent {
    bool doublePass = true;
    std::vector<std::pair<QString, QString>> variables;
    std::vector<std::unique_ptr<ReportPage>> pages;
};

// Raises EReportError naming where the text breaks the format; `source` names the file.
TemplateContent readReportTemplate(const QByteArray& text, const QString& source);
