#pragma once
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/memtable/MemTable.h"
#include "printing/report/ReportProgress.h"
#include "printing/report/ReportTypes.h"

// Something the engine is about to print: a band or an object. Handlers may hide it,
// change its text or give a picture a bitmap.
struct ReportComponent {
    ReportBand* band = nullptr;
    ReportObject* object = nullptr;
    QString name() const { return object ? object->name : band->name; }
    void setVisible(bool v) const { if (object) object->visible = v; else band->visible = v; }
    bool visible() const { return object ? object->visible : band->visible; }
};

struct PdfInfo {
    QString author, creator, producer, title, subject, keywords;
};

// A band-based report: a template of pages, bands and named objects, datasets bound by
// name, report variables, a before-print event, and prepared pages ready to export or print.
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Templates (a strict JSON document). A template that breaks the format raises
    // EReportError naming where; the report keeps its previous template then. Loading from
    // text clears the file name.
    void loadFromFile(const QString& fileName);
    void loadFromText(const QString& text);
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    void clear();

    // Datasets under their user names (found without regard to case); not owned.
    void addDataset(const QString& userName, MemTable* table);
    void clearDatasets();
    MemTable* dataset(const QString& userName) const;

    ReportObject* findObject(const QString& name) const;
    ReportBand* findBand(const QString& name) const;
    // A band or an object by name (names are unique in a template).
    std::optional<ReportComponent> findComponent(const QString& name) const;
    // Pages of the template.
    const std::vector<std::unique_ptr<ReportPage>>& pages() const { return pages_; }

    // Report variables hold expressions: a text variable is written quoted ('S').
    void setVariable(const QString& name, const QString& expression);
    QString variable(const QString& name) const;

    // Runs for every band and object about to print, before its visibility is read.
    std::function<void(const ReportComponent&)> onBeforePrint;

    bool doublePass = true;
    // Told of every page prepared and printed; the operator may stop there (EReportCancelled).
    std::shared_ptr<ReportProgress> progress;

    // Prepares the template against the datasets. Fresh: the prepared pages are replaced;
    // appended: the new pages follow those already prepared. Returns whether anything was
    // prepared (a report without template prepares nothing). A growing page ends at 5 m,
    // where PDF pages must end, and the rest goes on a next page.
    bool prepare(bool append = false);
    std::vector<PreparedPage>& preparedPages() { return prepared_; }
    const std::vector<PreparedPage>& preparedPages() const { return prepared_; }

    // Outputs of the prepared pages; `progress` is told of every page exported.
    void exportPdf(const QString& fileName, const PdfInfo& info, ReportProgress* progress = nullptr) const;
    QByteArray pdfBytes(const PdfInfo& info, ReportProgress* progress = nullptr) const;
    // Needs a QGuiApplication (text is drawn with the system's fonts).
    QImage renderPage(int index, double dpi) const;

private:
    struct Run;
    std::vector<std::unique_ptr<ReportPage>> pages_;
    QString fileName_;
    QHash<QString, QPointer<MemTable>> datasets_;  // keys in lower case
    std::vector<std::pair<QString, QString>> variables_;
    std::vector<PreparedPage> prepared_;
    // The template's bands and objects by lower-case name, built on the first look-up after a
    // load: before-print handlers look names up for every printed object.
    mutable QHash<QString, ReportComponent> names_, exactNames_;
    mutable bool namesBuilt_ = false;
};
