/*
 * Passes page steps to an optional progress object and turns its refusal into a cancellation
 * message for the stage.
 */
#include "printing/report/ReportProgress.h"

ReportProgress::~ReportProgress() = default;

ReportProgressScope::~ReportProgressScope() {
    if (progress_ && stepped_) progress_->finish();
}

void ReportProgressScope::step(int page, int total) {
    if (!progress_) return;
    // Set before the call, so that finish() also follows a step that throws.
    stepped_ = true;
    if (progress_->step(stage_, page, total)) return;
    switch (stage_) {
    case ReportStage::Preparing: throw EReportCancelled(QStringLiteral("Preparação do relatório cancelada pelo usuário"));
    case ReportStage::Printing: throw EReportCancelled(QStringLiteral("Impressão cancelada pelo usuário"));
    case ReportStage::Exporting: throw EReportCancelled(QStringLiteral("Exportação cancelada pelo usuário"));
    }
}
