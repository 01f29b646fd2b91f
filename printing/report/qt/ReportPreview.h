#pragma once
#include <QDialog>
#include <QString>

#include "printing/report/Report.h"
#include "printing/report/qt/ReportPrinter.h"

class QLabel;
class QScrollArea;
class QSpinBox;
class QTreeWidget;

// The prepared pages on screen, one at a time, without editing. Its buttons print, open and
// save a prepared report, export (PDF, or PNG images of the pages), zoom, find a text, show an
// outline of the pages, set the pages up, offer the view's tools, move between pages and export
// straight to PDF. Files, printer and page setup come from reportDialogs(), the text to find
// and every message from the prompter.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(Report& report, QWidget* parent = nullptr, const PdfInfo& pdfInfo = {},
                           const PrintOptions& printOptions = {});
    int pageCount() const { return int(report_.preparedPages().size()); }
    // Counts from 1; 0 when there are no pages.
    int currentPage() const { return page_ + 1; }
    void setCurrentPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // The occurrence that the last search found, highlighted on its page.
    struct Found {
        int page = -1, item = -1, line = -1, position = -1, length = 0;
        bool valid() const { return page >= 0; }
    };
    const Found& found() const { return found_; }
    // The page on screen as drawn, highlight included.
    const QImage& pageImage() const { return image_; }

protected:
    // Once its frame is known, the window is fitted again.
    void showEvent(QShowEvent* event) override;

private:
    void print();
    void open();
    void save();
    void exportAs();
    void quickExportPdf();
    void find();
    void findNext();
    void pageSetup();
    void fitPage(bool wholePage);
    void toggleFullScreen();
    void pagesChanged();
    void render();

    Report& report_;
    PdfInfo pdfInfo_;
    PrintOptions printOptions_;
    double zoom_ = 1.0;
    int page_ = -1;
    QString findText_;
    Found found_;
    QImage image_;
    QLabel* sheet_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageTotal_ = nullptr;
    QTreeWidget* outline_ = nullptr;
};

// Shows the preview modally.
void showReportPreview(Report& report, QWidget* parent = nullptr, const PdfInfo& pdfInfo = {},
                       const PrintOptions& printOptions = {});
