#pragma once
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

#include "printing/report/qt/ReportDialogs.h"

namespace reporttest {

// The preview's dialogs answered from a test: file names in the order asked, the printer and
// the page setup given. A dialog nobody scripted fails the test and is cancelled.
class ScriptedReportDialogs : public ReportDialogs {
public:
    struct FileAnswer {
        QString fileName;
        QString filter = {};  // the filter chosen; empty: the first offered
    };
    std::deque<FileAnswer> files;
    std::optional<PrintOptions> printer;
    std::optional<ReportPageSetup> page;
    QStringList asked;  // captions, in order

    ScriptedReportDialogs() { setReportDialogs(this); }
    ~ScriptedReportDialogs() override {
        setReportDialogs(nullptr);
        EXPECT_TRUE(files.empty()) << "file dialogs never asked: " << files.size();
    }

    QString openFileName(QWidget*, const QString& caption, const QString&) override { return next(caption, nullptr, QString()); }
    QString saveFileName(QWidget*, const QString& caption, const QString& filters, QString* selected) override {
        return next(caption, selected, filters.section(";;", 0, 0));
    }
    bool printSetup(QWidget*, PrintOptions& options) override {
        asked << "Imprimir";
        if (!printer) return false;
        options.printerName = printer->printerName;
        options.copies = printer->copies;
        return true;
    }
    bool pageSetup(QWidget*, ReportPageSetup& setup) override {
        asked << "Configurar página";
        if (!page) return false;
        setup = *page;
        return true;
    }

private:
    QString next(const QString& caption, QString* selected, const QString& firstFilter) {
        asked << caption;
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog " << caption.toStdString();
            return {};
        }
        FileAnswer a = files.front();
        files.pop_front();
        if (selected) *selected = a.filter.isEmpty() ? firstFilter : a.filter;
        return a.fileName;
    }
};

}  // namespace reporttest
