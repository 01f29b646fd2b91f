#pragma once
#include <QDialog>
#include <memory>

#include "printing/report/ReportProgress.h"

class QLabel;
class QPushButton;

// The engine's progress window: which page is being prepared, printed or exported, and a
// "Cancelar" button that stops the operation at the next page.
class ReportProgressWindow : public QDialog, public ReportProgress {
    Q_OBJECT
public:
    explicit ReportProgressWindow(QWidget* parent = nullptr);
    bool step(ReportStage stage, int page, int total) override;
    void finish() override;
    QString statusText() const;
    void cancel() { cancelled_ = true; }

private:
    QLabel* label_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

// A progress window for a report, or none where the process has no widgets to show one.
std::shared_ptr<ReportProgress> makeReportProgressWindow(QWidget* parent = nullptr);
