#pragma once
#include <QDialog>
#include <vector>

#include "printing/report/Report.h"

class QLabel;
class QVBoxLayout;

// The prepared pages on screen, without editing: zoom, print (with the print dialog) and
// export to PDF.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const Report& report, QWidget* parent = nullptr, const PdfInfo& pdfInfo = {});
    int pageCount() const { return int(labels_.size()); }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

private:
    void exportPdf();
    void print();
    void render();

    const Report& report_;
    PdfInfo pdfInfo_;
    double zoom_ = 1.0;
    std::vector<QLabel*> labels_;
};

// Shows the preview modally.
void showReportPreview(const Report& report, QWidget* parent = nullptr, const PdfInfo& pdfInfo = {});
